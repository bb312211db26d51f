// The field's moves searcher.
#include "game/gameplay/MovesSearcher.h"

#include "framework/misc/Assert.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"

#include <limits>

namespace brim {

namespace {

constexpr int FieldSize = 8;

// New records are copies of this one: cheaper than value-initialising each in place.
const MoveInfo BlankMove;

}  // namespace

const int CMovesSearcher::NoCap = std::numeric_limits<int>::min();

void MoveInfo::AddCell(CFieldCell* _cell)
{
    if (!OXEL_ASSERT(m_CellsCount < ConstMaxCellsInMoveInfo))
        return;
    Cells[m_CellsCount++] = _cell;
}

CMovesSearcher::CMovesSearcher(CGameField* _field) : m_Field(_field)
{
    for (Slot& slot : m_Grid)
        slot.Type = NoCap;
}

void CMovesSearcher::ReadCells() const
{
    for (int x = 0; x < FieldSize; ++x)
    {
        for (int y = 0; y < FieldSize; ++y)
        {
            Slot& slot = m_Grid[Offset(x + Border, y + Border)];
            CFieldCell* cell = m_Field->GetCell(x, y);
            const CFieldCap* cap = cell ? cell->GetCap() : nullptr;
            slot.Cell = cell;
            // Every shape and candidate wants a cap in a free cell.
            const bool usable = cap && cell->IsFree();
            slot.Type = usable ? cap->GetType() : NoCap;
            slot.Colored = usable && cap->IsColored();
            slot.Chain = usable && cap->IsChain();
        }
    }
}

void CMovesSearcher::Search(MovesT& _moves) const
{
    _moves.clear();
    ReadCells();
    const Slot* const origin = &m_Grid[Offset(Border, Border)];
    // Rows (axis 0), then columns (axis 1): the same walk with x and y exchanged.
    for (int axis = 0; axis < 2; ++axis)
    {
        const int dx = axis == 0 ? 1 : 0;           // one step along the line
        const int dy = 1 - dx;
        const int along = Offset(dx, dy);
        const int across = Offset(dy, dx);
        for (int line = 0; line < FieldSize; ++line)
        {
            const Slot* const first = origin + line * across;
            for (int i = 0; i < FieldSize - 1; ++i)
            {
                const Slot* c = first + i * along;
                if (!c->Colored)
                    continue;
                const int type = c->Type;
                const Slot* n = c + along;
                if (n->Type == NoCap)
                    continue;
                if (n->Type == type && n->Colored)
                {
                    // A pair: the cells just before and just after it.
                    if (i > 0)
                        Probe(_moves, c - along, dx, dy, type, true);
                    if (i + 2 < FieldSize)
                        Probe(_moves, n + along, -dx, -dy, type, true);
                    continue;
                }
                // A gap: the cell between.
                if (i + 2 < FieldSize && (n + along)->Type == type)
                    Probe(_moves, n, dx, dy, type, false);
            }
        }
    }
}

void CMovesSearcher::Probe(MovesT& _moves, const Slot* _target, int _dx, int _dy, int _type, bool _straight) const
{
    if (_target->Type == NoCap || _target->Chain || _target->Type == _type)
        return;
    // A quarter turn from the shape: one side, then beyond the target on the line, then the
    // other side.
    int side_x = -_dy;
    int side_y = _dx;
    for (int k = 0; k < 3; ++k)
    {
        const Slot* source = _target + Offset(side_x, side_y);
        // Off the field a slot has no cap, so no type matches it.
        if ((k != 1 || _straight) && source->Type == _type && !source->Chain)
            Consider(_moves, _target, source, _type, side_x, side_y);
        const int turned_x = -side_y;
        side_y = side_x;
        side_x = turned_x;
    }
}

void CMovesSearcher::Consider(MovesT& _moves, const Slot* _target, const Slot* _source, int _type, int _dx,
                              int _dy) const
{
    MoveInfo& move = _moves.emplace_back(BlankMove);
    move.CapType = _type;
    move.SourceCell = _source->Cell;
    move.TargetCell = _target->Cell;
    if (!m_CollectCells)
        return;
    move.AddCell(_source->Cell);
    for (int turn = 0; turn < 3; ++turn)
    {
        const int turned_x = -_dy;
        _dy = _dx;
        _dx = turned_x;
        const int step = Offset(_dx, _dy);
        for (int m = 1; m <= 2; ++m)
        {
            const Slot* cell = _target + m * step;
            if (cell->Type != _type)
                break;
            move.AddCell(cell->Cell);
        }
    }
}

}  // namespace brim
