// The static settings of the field's effects: loaded once after the resources, released
// before the time manager goes (the prototypes hold timers).
#pragma once

namespace brim::effects {

// Runs every static settings loader of the field, its effects and its caps once, in a fixed
// order. Call after loading has finished, with the application's settings and resources in
// place; a second call loads everything afresh.
void LoadEffectsSettings();
// Drops the prototypes that LoadEffectsSettings made. The application's shutdown calls it
// before the time manager goes; nothing happens when nothing was loaded.
void ReleaseEffectsSettings();

}  // namespace brim::effects
