// The field's matches, their destruction and the frame: the cascade and the refill.
#include "game/gameplay/GameField.h"

#include "framework/core/TimeManager.h"
#include "framework/misc/Assert.h"
#include "game/effects/DestroyMatch.h"
#include "game/effects/DropField.h"
#include "game/effects/DropNewCaps.h"
#include "game/effects/EffectSounds.h"
#include "game/effects/cap/BaseCapEffect.h"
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

void CGameField::ProcessMatches(const CMatchFinder::MatchesT& _matches, bool _by_player)
{
    // The map visits the groups in ascending number.
    for (const auto& [number, cells] : _matches)
        AddEffect(new effects::CDestroyMatch(cells, this, _by_player, m_GameTimer));
}

void CGameField::OnMatchDestroyed(const CellsT& _cells, bool _as_match, bool /*_by_player*/)
{
    if (_cells.empty())
        return;
    for (CFieldCell* cell : _cells)
        if (cell)
            cell->DecLock();
    int multipliers = 0;
    int bonuses = 0;
    for (CFieldCell* cell : _cells)
        DestroyCap(cell, _as_match, &multipliers, &bonuses);
}

int CGameField::DestroyCap(CFieldCell* _cell, bool _in_match, int* /*_multipliers*/, int* /*_bonuses*/)
{
    if (!OXEL_ASSERT(_cell))
        return 0;
    CFieldCap* cap = _cell->GetCap();
    if (!cap)
        return 0;
    if (cap->IsChain())
    {
        // The first blow only breaks the chain; the cap stays.
        ++m_TurnChains;
        if (!_in_match)
            effects::PlayEffectSound(L"cap_unlock02");
        cap->SetChain(false);
        effects::cap::CBaseCapEffect* chain_effect = cap->GetEffect("chain_effect");
        if (OXEL_ASSERT(chain_effect))
            chain_effect->SetFinished(true);
        --m_ChainCount;
        return 0;
    }
    ++m_CapsDestroyedThisFrame;
    ++m_TurnCaps;
    if (cap->IsSteel())
        --m_SteelCount;
    _cell->SetCap(nullptr);
    ++m_SnapShot.DestroyedCapsCount;
    return 0;
}

bool CGameField::DropField()
{
    if (IsEffectsOnField())
        return false;
    AddEffect(new effects::CDropField(this, m_GameTimer));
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
        if (empty > m_EmptyCellsCount)
        {
            m_EmptyCellsCount = empty;
            needed = true;
        }
    }
    if (needed)
        AddEffect(new effects::CDropNewCaps(this, false, m_GameTimer));
}

bool CGameField::IsEffectsOnField() const
{
    return m_EffectLists.GetEffectsCount() != 0 || m_LuaEffectsCount != 0;
}

void CGameField::Update()
{
    const float dt = m_GameTimer ? m_GameTimer->GetFrameDelta() : 0.0f;

    // Visual effects, then the field's; each finished one is deleted at once.
    m_EffectLists.Update();
    for (auto& column : m_Cells)
        for (CFieldCell& cell : column)
            cell.Update(dt);

    // At rest the holes are filled; the refill ends with a match check, which destroys what
    // it finds, whose holes are filled in turn: the cascade.
    if (!IsEffectsOnField() && !m_Finishing)
        DropNewCapsIfNeeded();
    if (m_MatchCheckRequest)
    {
        m_MatchCheckRequest = false;
        CheckMatches(true);
    }

    m_MovesSearcher.Search(m_PossibleMoves);
    UpdateHover(dt);
}

}  // namespace brim
