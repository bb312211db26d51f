// The static settings of the field's effects.
#include "game/effects/EffectsSettings.h"

#include "game/effects/DestroyMatch.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/GameField.h"

namespace brim::effects {

void LoadEffectsSettings()
{
    CDestroyMatch::LoadSettings();
    CFieldCap::LoadImages();
    CGameField::LoadSettings();
}

void ReleaseEffectsSettings()
{
    CDestroyMatch::ReleaseSettings();
}

}  // namespace brim::effects
