// The frame of the player's selected cap.
#include "game/effects/cap/Selector.h"

#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "framework/misc/animation/Clip.h"
#include "game/misc/Constants.h"

#include <memory>
#include <string>

namespace brim::effects::cap {

namespace {

// Keeps one shared clip in a function-local static, which the constructor hands to its base as a
// raw pointer, so LoadSettings has to run before an effect is made and a null pointer is passed
// before it or after ReleaseSettings.
std::unique_ptr<oxel::misc::anim::CClip>& Prototype()
{
    static std::unique_ptr<oxel::misc::anim::CClip> prototype;
    return prototype;
}

}  // namespace

CSelector::CSelector() : CBaseCapEffect(EffectName, EffectLayer, Prototype().get())
{
    Play();
}

void CSelector::LoadSettings()
{
    const oxel::core::CSettingsGroup& group =
        misc::GetConstants().GetChild(L"effects_on_caps").GetChild(L"selector");
    const std::string clip_id = group.GetStringValue(std::string("clip_id"));
    OXEL_ASSERT(clip_id != "");
    auto clip = std::make_unique<oxel::misc::anim::CClip>();
    clip->Load(clip_id, true);
    // The slot changes once Load has returned. A clip already there is destroyed here, so a
    // pointer taken earlier from GetPrototype dangles.
    Prototype() = std::move(clip);
}

void CSelector::ReleaseSettings()
{
    Prototype().reset();
}

const oxel::misc::anim::CClip* CSelector::GetPrototype()
{
    return Prototype().get();
}

}  // namespace brim::effects::cap
