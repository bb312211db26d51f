// The field's matches, their destruction and the frame: the cascade and the refill.
#include "game/gameplay/GameField.h"

#include "framework/core/TimeManager.h"
#include "game/gameplay/FieldCap.h"

namespace brim {

int CGameField::CheckMatches(bool _destroy)
{
    CMatchFinder::MatchesT matches;
    m_MatchFinder.FindMatches(matches);
    if (_destroy)
        ProcessMatches(matches, false);
    return static_cast<int>(matches.size());
}

void CGameField::ProcessMatches(const CMatchFinder::MatchesT& /*_matches*/, bool /*_by_player*/)
{
    // The destroy effects come with the player's move.
}

bool CGameField::DropField()
{
    return false;
}

void CGameField::DropNewCapsIfNeeded()
{
}

bool CGameField::IsEffectsOnField() const
{
    return m_EffectLists.GetEffectsCount() != 0 || m_LuaEffectsCount != 0;
}

}  // namespace brim
