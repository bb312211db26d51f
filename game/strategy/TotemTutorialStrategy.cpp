// The red-totem tutorial.
#include "game/strategy/TotemTutorialStrategy.h"

#include "framework/lua/Lua.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"

#include <cstring>

namespace brim::strategy {

// Limits play to the moves of one cap type and counts down the matches of that type.
// OnPossibleMoves turns the move list into a grid of marks, and CanSelectCell answers from that
// grid. OnPlayerMatch lowers the count until it finishes the strategy, after which the marks no
// longer apply.
CTotemTutorialStrategy::CTotemTutorialStrategy(int _cap_type, int _count)
    : m_Lua(oxel::lua::GetLua(L"main")), m_CapType(_cap_type), m_Remaining(_count)
{
}

void CTotemTutorialStrategy::OnPossibleMoves(CMovesSearcher::MovesT& _moves)
{
    std::memset(m_Allowed, 0, sizeof(m_Allowed));
    m_AllowedCount = 0;
    for (const MoveInfo& move : _moves)
    {
        if (move.CapType != m_CapType)
            continue;
        m_AllowedCount += 2;
        for (const CFieldCell* cell : {move.SourceCell, move.TargetCell})
            if (cell)
                m_Allowed[cell->GetCellPos().X][cell->GetCellPos().Y] = 1;
    }
}

bool CTotemTutorialStrategy::CanSelectCell(int _x, int _y) const
{
    // With no move of the type on the field every cell stays open, since a grid without marks
    // would block all input.
    if (!m_Active || m_AllowedCount == 0)
        return true;
    if (_x < 0 || _x >= GridSize || _y < 0 || _y >= GridSize)
        return false;
    return m_Allowed[_x][_y] != 0;
}

void CTotemTutorialStrategy::OnPlayerMatch(const std::vector<CFieldCell*>& _cells)
{
    // The first cell's cap stands for the whole match.
    if (!m_Active || _cells.empty() || !_cells.front() || !_cells.front()->GetCap() ||
        _cells.front()->GetCap()->GetType() != m_CapType)
        return;
    // With a count of 3, two matches report their centre to the scripts and the third finishes.
    --m_Remaining;
    if (m_Remaining > 0)
    {
        oxel::misc::Vector<float> sum;
        for (const CFieldCell* cell : _cells)
            sum += cell->GetCapPos(true);
        const float count = static_cast<float>(_cells.size());
        if (m_Lua)
            tether::CallLuaFunction(*m_Lua, "totem_tutorial.TutorialOnRedTotem", 2, sum.X / count, sum.Y / count);
        return;
    }
    // A count made 0 or less ends here too, rather than never.
    SetFinished(true);
    m_Active = false;
    if (m_Lua)
        m_Lua->CallLuaFunction("totem_tutorial.OnFinishTutorial");
}

}  // namespace brim::strategy
