// The field's scoring: destroyed caps, scores, combos, bonuses and the score frenzy.
#include "game/gameplay/GameField.h"

#include "framework/lua/Lua.h"
#include "framework/misc/Assert.h"
#include "game/gameplay/FieldCap.h"

namespace brim {

void CGameField::NotifyAddScore()
{
    if (m_Lua)
        m_Lua->CallLuaFunction("game.OnAddScore");
}

void CGameField::AddBonusToCell(CFieldCell* _cell, int _type, bool /*_quiet*/, int _force)
{
    if (!OXEL_ASSERT(_cell))
        return;
    CFieldCap* cap = _cell->GetCap();
    if (!OXEL_ASSERT(cap))
        return;
    if (_force > 0)
        cap->SetBonusForce(_force);
    cap->SetBonus(static_cast<bonus::BonusTypes>(_type));
    CreateCapEffects(cap);
}

}  // namespace brim
