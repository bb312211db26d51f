// The static settings of the field's effects: loaded once after the resources, released
// before the time manager goes (the prototypes hold timers).
#pragma once

#include <cstddef>

namespace brim::effects {

// One loader of the fixed order: the class it loads for, the settings or resources it reads,
// and its static loader, null while the class has none in this program yet.
struct EffectsSettingsSlot
{
    const char* Loader;
    const char* Reads;
    void (*Load)();
};

constexpr size_t EffectsSettingsSlotsCount = 25;

// The loaders in the order LoadEffectsSettings runs them.
const EffectsSettingsSlot (&GetEffectsSettingsSlots())[EffectsSettingsSlotsCount];

// Runs the filled loaders of the slots, in their order.
void RunEffectsSettingsSlots(const EffectsSettingsSlot* _slots, size_t _count);

// Runs every static settings loader of the field, its effects and its caps once, in a fixed
// order. Call after loading has finished, with the application's settings and resources in
// place; a second call loads everything afresh.
void LoadEffectsSettings();
// Drops the prototypes that LoadEffectsSettings made. The application's shutdown calls it
// before the time manager goes; nothing happens when nothing was loaded.
void ReleaseEffectsSettings();

}  // namespace brim::effects
