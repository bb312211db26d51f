// The static settings of the field's effects.
#include "game/effects/EffectsSettings.h"

#include "game/effects/CapsMove.h"
#include "game/effects/CursorLight.h"
#include "game/effects/DestroyMatch.h"
#include "game/effects/ImageWave.h"
#include "game/effects/LightningDraw.h"
#include "game/effects/MixCaps.h"
#include "game/effects/ParticleGroup.h"
#include "game/effects/bonus/FirePost.h"
#include "game/effects/bonus/Solidarity.h"
#include "game/effects/cap/CapEffects.h"
#include "game/effects/cap/Selector.h"
#include "game/effects/visual/CapDust.h"
#include "game/effects/visual/FlyScore.h"
#include "game/effects/visual/HintForMove.h"
#include "game/effects/visual/ImageBlow.h"
#include "game/effects/visual/SuperModeBar.h"
#include "game/effects/visual/TextClip.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GemBarDrawer.h"

namespace brim::effects {

namespace {

// The order is fixed: later loaders use what earlier ones made (the field's settings use the
// cap images, say). A slot without a loader belongs to a class still to come; it keeps its
// place so that the order stays when the class arrives.
const EffectsSettingsSlot Slots[EffectsSettingsSlotsCount] = {
    {"CBonusTime", "bonus_time", &cap::CBonusTime::LoadSettings},
    {"CBonusHint", "bonus_hint", &cap::CBonusHint::LoadSettings},
    {"CGemGlow", "gem_glow", &cap::CGemGlow::LoadSettings},
    {"CChain", "chain", &cap::CChain::LoadSettings},
    {"CBonusSolidarity", "bonus_solidarity", &cap::CBonusSolidarity::LoadSettings},
    {"CBonusScoreMul", "bonus_score_mul", &cap::CBonusScoreMul::LoadSettings},
    {"CBonusLightning", "bonus_lightning", &cap::CBonusLightning::LoadSettings},
    {"CBonusDynamite", "bonus_dynamite", &cap::CBonusDynamite::LoadSettings},
    {"CSelector", "selector", &cap::CSelector::LoadSettings},
    {"CDestroyMatch", "match_blow", &CDestroyMatch::LoadSettings},
    {"CCapDust", "cap_dust, cap_dust02", &visual::CCapDust::LoadSettings},
    {"CFlyScore", "fly_score_options", &visual::CFlyScore::LoadSettings},
    {"CImageBlow", "cap_blow", &visual::CImageBlow::LoadSettings},
    {"CSolidarity", "solidarity_effect", &bonus::CSolidarity::LoadSettings},
    {"FirePost", "lightning, shake_options", &bonus::FirePost::LoadSettings},
    {"CCapsMove", "mpc_gradient_30", &CCapsMove::LoadSettings},
    {"CFieldCap", "cap and gem images", &CFieldCap::LoadImages},
    {"CHintForMove", "hint_on_field", &visual::CHintForMove::LoadSettings},
    {"SolidarityLightning", "solidarity_effect", &CLightningDraw::LoadSettings},
    {"CSuperModeBar", "super_mode_bar", &visual::CSuperModeBar::LoadSettings},
    {"CImageWave", "totems_options", &CImageWave::LoadSettings},
    {"CGameField", "the field's own and the start-level options", &CGameField::LoadSettings},
    {"CGemBarDrawer", "gem bar images", &CGemBarDrawer::LoadSettings},
    {"CCursorLight", "cursor_light_options", &CCursorLight::LoadSettings},
    {"CMixCaps", "mix_field", &CMixCaps::LoadSettings},
};

}  // namespace

// Returns a reference to an array of fixed size, so the count is part of the type and a caller can
// loop over the table without passing a length. The table is static and constant: the reference
// stays valid for the whole run.
const EffectsSettingsSlot (&GetEffectsSettingsSlots())[EffectsSettingsSlotsCount]
{
    return Slots;
}

// Takes a pointer and a count instead of the fixed array, so a shorter run of slots can be passed
// as well. The pointer must lead to at least _count slots; a count of 0 runs nothing.
void RunEffectsSettingsSlots(const EffectsSettingsSlot* _slots, size_t _count)
{
    // Goes strictly from first to last, because a loader may use what an earlier one made. Loaders
    // return nothing, so the loop has no result to check and goes on to the next slot after each.
    for (size_t i = 0; i < _count; ++i)
        if (_slots[i].Load)
            _slots[i].Load();
}

// Runs the complete table through the same loop that serves any other slot list, so the order is
// decided in one place, the table itself.
void LoadEffectsSettings()
{
    RunEffectsSettingsSlots(Slots, EffectsSettingsSlotsCount);
}

// The calls are written out by hand because a slot holds a loader but no release function. A class
// that gains a static prototype needs its line here as well as its slot in the table.
void ReleaseEffectsSettings()
{
    cap::CBonusTime::ReleaseSettings();
    cap::CBonusHint::ReleaseSettings();
    cap::CGemGlow::ReleaseSettings();
    cap::CChain::ReleaseSettings();
    cap::CBonusSolidarity::ReleaseSettings();
    cap::CBonusScoreMul::ReleaseSettings();
    cap::CBonusLightning::ReleaseSettings();
    cap::CBonusDynamite::ReleaseSettings();
    cap::CSelector::ReleaseSettings();
    // Destroys the burn prototype together with the timer it was given, which is why this must run
    // while the time manager still exists.
    CDestroyMatch::ReleaseSettings();
    CCapsMove::ReleaseSettings();
    visual::CCapDust::ReleaseSettings();
    visual::CFlyScore::ReleaseSettings();
    visual::CHintForMove::ReleaseSettings();
    visual::CImageBlow::ReleaseSettings();
    bonus::FirePost::ReleaseSettings();
    bonus::CSolidarity::ReleaseSettings();
    CLightningDraw::ReleaseSettings();
    CImageWave::ReleaseSettings();
    CGemBarDrawer::ReleaseSettings();
    visual::CSuperModeBar::ReleaseSettings();
    // The text clips and the particle group prototypes have no slot in the table, yet they are
    // dropped here with the rest.
    visual::CTextClip::ReleaseClips();
    CParticleGroup::ReleasePrototypes();
}

}  // namespace brim::effects
