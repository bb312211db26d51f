// The frame of the player's selected cap: a looping clip restarted each time a cap is selected.
#pragma once

#include "game/effects/cap/BaseCapEffect.h"

namespace brim::effects::cap {

// Made by the field when the player selects a cap and owned by that cap; the field ends it
// through its finished flag and finds it by its name, never by a kept pointer.
class CSelector : public CBaseCapEffect
{
public:
    static constexpr const char* EffectName = "selector";
    static constexpr int32_t EffectLayer = 15;

    // A copy of the prototype clip, played from its start.
    CSelector();

    // Builds the prototype from "Constants"/"effects_on_caps"/"selector" "clip_id"; a second
    // call replaces it. Run once after loading.
    static void LoadSettings();
    // Drops the prototype; its clip objects hold timers, so this runs before the time manager
    // goes.
    static void ReleaseSettings();
    // Null until LoadSettings.
    static const oxel::misc::anim::CClip* GetPrototype();
};

}  // namespace brim::effects::cap
