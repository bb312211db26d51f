// The tutorial of the first move.
#include "game/strategy/FirstMoveTutorialStrategy.h"

#include "framework/lua/Lua.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"

#include <algorithm>

namespace brim::strategy {

namespace {

// Leads the player through two matches by steps kept in m_State: 0 waits for the delay, 1 shows
// the first hint, 2 waits for a possible move with a gem, 3 holds the player to that move, 4 is
// done. Update makes the step from 0 to 1, OnPlayerMatch those to 2 and 4, and OnPossibleMoves the
// one to 3 through FrameMove. In step 3 the cells outside the move are locked; those locks are
// given back at the second match or when the strategy goes.
constexpr float CellPixels = 83.0f;

}  // namespace

CFirstMoveTutorialStrategy::CFirstMoveTutorialStrategy(CGameField& _field, int _hint_cap_type, float _delay)
    : CBaseFieldStrategy(&_field), m_Lua(oxel::lua::GetLua(L"main")), m_HintCapType(_hint_cap_type), m_Delay(_delay)
{
    _field.SetCollectMoveCells(true);
}

CFirstMoveTutorialStrategy::~CFirstMoveTutorialStrategy()
{
    ReleaseLocks();
}

// Runs both at the second match and in the destructor. Each mark is cleared as its lock is
// returned, so a second run does nothing and locks set by others are left alone.
void CFirstMoveTutorialStrategy::ReleaseLocks()
{
    // A field that went took its cells and their locks along.
    CGameField* field = GetFieldQuietly();
    if (!field)
        return;
    for (int x = 0; x < GridSize; ++x)
        for (int y = 0; y < GridSize; ++y)
            if (m_Locked[x][y])
            {
                m_Locked[x][y] = false;
                if (CFieldCell* cell = field->GetCell(x, y))
                    cell->DecLock();
            }
}

void CFirstMoveTutorialStrategy::Update(float _dt)
{
    CGameField* field = GetField();
    // Time counts in step 0 only. A match made before the delay is over leads straight to step 2,
    // and the first hint is never shown.
    if (m_State != 0 || !field)
        return;
    m_Time += _dt;
    if (m_Time >= m_Delay)
    {
        field->SetHintCapType(m_HintCapType);
        m_State = 1;
    }
}

void CFirstMoveTutorialStrategy::OnPlayerMatch(const std::vector<CFieldCell*>& /*_cells*/)
{
    CGameField* field = GetField();
    if (!field)
        return;
    if (m_State == 0 || m_State == 1)
    {
        field->SetHintCapType(-1);
        m_State = 2;
    }
    else if (m_State == 3)
    {
        field->SetHintCapType(-1);
        m_State = 4;
        // The locks are returned before the script is called, so it finds the field free again.
        // Finishing comes last, as a field lets go of a finished strategy.
        ReleaseLocks();
        if (m_Lua)
            m_Lua->CallLuaFunction("gameplay_tutorial.DestroyMatcGem");
        SetFinished(true);
    }
}

void CFirstMoveTutorialStrategy::OnPossibleMoves(CMovesSearcher::MovesT& _moves)
{
    const CGameField* field = GetField();
    // While effects run, no move is framed and the list is left as it is; a later call tries
    // again.
    if (!field || field->IsEffectsOnField())
        return;
    if (m_State == 2)
    {
        if (_moves.empty() || _moves.front().m_CellsCount < 1)
            return;
        // The first gem in list order decides, and the search ends there.
        for (const MoveInfo& move : _moves)
            for (int i = 0; i < move.m_CellsCount; ++i)
            {
                const CFieldCell* cell = move.Cells[i];
                if (cell && cell->GetCap() && cell->GetCap()->IsGem())
                {
                    // The list is the field's own and is not touched while the move is framed.
                    const MoveInfo chosen = move;
                    FrameMove(chosen, *cell);
                    return;
                }
            }
    }
    else if (m_State == 3)
    {
        // Done at each call in step 3, so the field keeps offering the framed move alone, however
        // many others it has found.
        _moves.clear();
        MoveInfo only;
        only.CapType = m_CapType;
        only.SourceCell = m_SourceCell;
        only.TargetCell = m_TargetCell;
        _moves.push_back(only);
    }
}

void CFirstMoveTutorialStrategy::AllowCell(const CFieldCell* _cell)
{
    // A null cell takes no slot, and cells beyond the array's size are dropped.
    if (!_cell || m_AllowedCount >= MaxAllowedCells)
        return;
    const oxel::misc::Vector<int> pos = _cell->GetCellPos();
    m_AllowedCells[m_AllowedCount++] = AllowedCell{pos.X, pos.Y};
}

void CFirstMoveTutorialStrategy::FrameMove(const MoveInfo& _move, const CFieldCell& _gem_cell)
{
    CGameField* field = GetField();
    if (!field)
        return;
    const oxel::misc::Vector<float> offset = field->GetOffsetOnGameWindow();
    const oxel::misc::Vector<float> text = _gem_cell.GetCapPos(true) + offset;
    m_TargetCell = _move.TargetCell;
    m_SourceCell = _move.SourceCell;
    m_CapType = _move.CapType;
    AllowCell(m_TargetCell);
    AllowCell(m_SourceCell);
    field->SetHintCapType(m_CapType);
    // Set before the locks and ValidateSelection, so CanSelectCell is already limited to the
    // allowed cells by then.
    m_State = 3;

    bool outside[GridSize][GridSize];
    for (auto& column : outside)
        std::fill(std::begin(column), std::end(column), true);
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    for (int i = 0; i < _move.m_CellsCount; ++i)
    {
        const oxel::misc::Vector<float> corner = _move.Cells[i]->GetCellOffset();
        // The first cell sets the bounds itself; otherwise the starting zeros would pull the frame
        // to the field's corner. Cells at x 83, 166 and 249 in one row give left 83 and right 332,
        // a frame 249 wide and 83 high.
        left = i ? std::min(left, corner.X) : corner.X;
        top = i ? std::min(top, corner.Y) : corner.Y;
        right = i ? std::max(right, corner.X + CellPixels) : corner.X + CellPixels;
        bottom = i ? std::max(bottom, corner.Y + CellPixels) : corner.Y + CellPixels;
        const oxel::misc::Vector<int> pos = _move.Cells[i]->GetCellPos();
        outside[pos.X][pos.Y] = false;
    }
    // The source and target may lie outside the match. They stay unlocked but do not widen the
    // frame.
    for (const CFieldCell* cell : {m_SourceCell, m_TargetCell})
        if (cell)
            outside[cell->GetCellPos().X][cell->GetCellPos().Y] = false;
    for (int x = 0; x < GridSize; ++x)
        for (int y = 0; y < GridSize; ++y)
            if (outside[x][y])
                if (CFieldCell* cell = field->GetCell(x, y))
                {
                    cell->AddLock();
                    // Marked only where a lock was really added, which is what ReleaseLocks relies
                    // on.
                    m_Locked[x][y] = true;
                }
    field->ValidateSelection();
    if (m_Lua)
        tether::CallLuaFunction(*m_Lua, "gameplay_tutorial.ShowGemMatchTutorial", 6, text.X, text.Y,
                                left + offset.X, top + offset.Y, right - left, bottom - top);
}

bool CFirstMoveTutorialStrategy::CanSelectCell(int _x, int _y) const
{
    // Outside step 3 every cell may be selected. Within it, the match's other cells are unlocked
    // yet still refused here; only the source and the target pass.
    if (m_State != 3)
        return true;
    for (int i = 0; i < m_AllowedCount; ++i)
        if (m_AllowedCells[i].X == _x && m_AllowedCells[i].Y == _y)
            return true;
    return false;
}

}  // namespace brim::strategy
