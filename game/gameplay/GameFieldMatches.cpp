// The field's matches and their burning, the refill and the field drop.
#include "game/gameplay/GameField.h"

#include "framework/core/TimeManager.h"
#include "game/effects/DestroyMatch.h"
#include "game/effects/DropField.h"
#include "game/effects/DropNewCaps.h"
#include "game/gameplay/FieldCap.h"
#include "game/strategy/BaseFieldStrategy.h"

namespace brim {

// Finds groups of matching caps, starts their burning, and starts the field drop and the refill.
// CheckMatches returns the number of groups and, if asked, sends them to ProcessMatches as not
// made by the player; there each group gets its own destroy effect. DropField and
// DropNewCapsIfNeeded both do nothing while IsEffectsOnField reports a running effect, so they
// have to be called again later.
int CGameField::CheckMatches(bool _destroy)
{
    CMatchFinder::MatchesT matches;
    m_MatchFinder.FindMatches(matches);
    if (_destroy)
        ProcessMatches(matches, false);
    return static_cast<int>(matches.size());
}

void CGameField::ProcessMatches(const CMatchFinder::MatchesT& _matches, bool _by_player)
{
    // The map visits the groups in ascending number.
    for (const auto& [number, cells] : _matches)
    {
        // The strategy hears of the player's group before its destroy effect is made.
        if (_by_player && m_Strategy)
            CallStrategy([&cells](strategy::CBaseFieldStrategy& _strategy) { _strategy.OnPlayerMatch(cells); });
        AddEffect(new effects::CDestroyMatch(cells, this, _by_player, GetTimer()));
    }
}

bool CGameField::DropField()
{
    if (IsEffectsOnField())
        return false;
    AddEffect(new effects::CDropField(this, GetTimer()));
    return true;
}

void CGameField::DropNewCapsIfNeeded()
{
    if (IsEffectsOnField() || m_Finishing)
        return;
    bool needed = false;
    if (m_DropNewCaps)
    {
        for (int x = 0; x < FieldSize && !needed; ++x)
            for (int y = FieldSize - 1; y >= 0 && !needed; --y)
                needed = m_Cells[x][y].GetCap() == nullptr;
    }
    else
    {
        // New caps are made elsewhere: only a new hole lets the caps above it fall.
        int empty = 0;
        for (auto& column : m_Cells)
            for (CFieldCell& cell : column)
                empty += cell.GetCap() ? 0 : 1;
        // Only growth counts: with 2 holes remembered, 4 holes start a drop and are remembered,
        // and the next call with 4 does nothing.
        if (empty > m_EmptyCellsCount)
        {
            m_EmptyCellsCount = empty;
            needed = true;
        }
    }
    if (needed)
        AddEffect(new effects::CDropNewCaps(this, false, GetTimer()));
}

bool CGameField::IsEffectsOnField() const
{
    // Effects counted for the scripts hold back the drops just like the field's own.
    return m_EffectLists.GetEffectsCount() != 0 || m_LuaEffectsCount != 0;
}

}  // namespace brim
