// The static settings of the field's effects.
#include "game/effects/EffectsSettings.h"

#include "game/effects/CapsMove.h"
#include "game/effects/CursorLight.h"
#include "game/effects/DestroyMatch.h"
#include "game/effects/cap/Selector.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/GameField.h"

namespace brim::effects {

void LoadEffectsSettings()
{
    cap::CSelector::LoadSettings();
    CDestroyMatch::LoadSettings();
    CCapsMove::LoadSettings();
    CFieldCap::LoadImages();
    CGameField::LoadSettings();
    CCursorLight::LoadSettings();
}

void ReleaseEffectsSettings()
{
    cap::CSelector::ReleaseSettings();
    CDestroyMatch::ReleaseSettings();
    CCapsMove::ReleaseSettings();
}

}  // namespace brim::effects
