// The field's moves searcher.
#include "game/gameplay/MovesSearcher.h"

#include "framework/misc/Assert.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"

namespace brim {

namespace {

constexpr int FieldSize = 8;

// A quarter turn.
oxel::misc::Vector<int> Rot(const oxel::misc::Vector<int>& _d)
{
    return oxel::misc::Vector<int>(-_d.Y, _d.X);
}

}  // namespace

void MoveInfo::AddCell(CFieldCell* _cell)
{
    if (!OXEL_ASSERT(m_CellsCount < ConstMaxCellsInMoveInfo))
        return;
    Cells[m_CellsCount++] = _cell;
}

CMovesSearcher::CMovesSearcher(CGameField* _field) : m_Field(_field)
{
}

const CFieldCell* CMovesSearcher::ColorCell(int _x, int _y) const
{
    const CFieldCell* cell = m_Field->GetCell(_x, _y);
    if (!cell || !cell->IsFree() || !cell->GetCap() || !cell->GetCap()->IsColored())
        return nullptr;
    return cell;
}

void CMovesSearcher::Search(MovesT& _moves) const
{
    _moves.clear();
    // Rows (axis 0), then columns (axis 1): the same walk with x and y exchanged.
    for (int axis = 0; axis < 2; ++axis)
    {
        for (int line = 0; line < FieldSize; ++line)
        {
            for (int i = 0; i < FieldSize - 1; ++i)
            {
                const auto at = [&](int _i) -> CFieldCell* {
                    return axis == 0 ? m_Field->GetCell(_i, line) : m_Field->GetCell(line, _i);
                };
                const CFieldCell* c = axis == 0 ? ColorCell(i, line) : ColorCell(line, i);
                if (!c)
                    continue;
                const int type = c->GetCap()->GetType();
                CFieldCell* n = at(i + 1);
                if (!n->GetCap() || !n->IsFree())
                    continue;
                if (n->GetCap()->GetType() == type && n->GetCap()->IsColored())
                {
                    if (i > 0)
                        Probe(_moves, at(i - 1), c, type, true);
                    if (i + 2 < FieldSize)
                        Probe(_moves, at(i + 2), n, type, true);
                    continue;
                }
                if (i + 2 < FieldSize)
                {
                    CFieldCell* m = at(i + 2);
                    if (m->GetCap() && m->GetCap()->GetType() == type && m->IsFree())
                        Probe(_moves, n, m, type, false);
                }
            }
        }
    }
}

void CMovesSearcher::Probe(MovesT& _moves, CFieldCell* _target, const CFieldCell* _end, int _type,
                           bool _straight) const
{
    const CFieldCap* target_cap = _target->GetCap();
    if (!target_cap || target_cap->IsChain() || target_cap->GetType() == _type || !_target->IsFree())
        return;
    const oxel::misc::Vector<int> target_pos = _target->GetCellPos();
    const oxel::misc::Vector<int> end_pos = _end->GetCellPos();
    const oxel::misc::Vector<int> d(end_pos.X - target_pos.X, end_pos.Y - target_pos.Y);
    oxel::misc::Vector<int> side = Rot(d);
    for (int k = 0; k < 3; ++k)
    {
        if (k != 1 || _straight)
        {
            CFieldCell* source = m_Field->GetCell(target_pos.X + side.X, target_pos.Y + side.Y);
            if (source)
                Consider(_moves, _target, source, _type, side);
        }
        side = Rot(side);
    }
}

void CMovesSearcher::Consider(MovesT& _moves, CFieldCell* _target, CFieldCell* _source, int _type,
                              oxel::misc::Vector<int> _direction) const
{
    const CFieldCap* cap = _source->GetCap();
    if (!cap || cap->GetType() != _type || cap->IsChain() || !_source->IsFree())
        return;
    MoveInfo& move = _moves.emplace_back();
    move.CapType = _type;
    move.SourceCell = _source;
    move.TargetCell = _target;
    if (!m_CollectCells)
        return;
    move.AddCell(_source);
    const oxel::misc::Vector<int> target_pos = _target->GetCellPos();
    for (int turn = 0; turn < 3; ++turn)
    {
        _direction = Rot(_direction);
        for (int m = 1; m <= 2; ++m)
        {
            CFieldCell* cell = m_Field->GetCell(target_pos.X + m * _direction.X, target_pos.Y + m * _direction.Y);
            if (!cell || !cell->GetCap() || cell->GetCap()->GetType() != _type || !cell->IsFree())
                break;
            move.AddCell(cell);
        }
    }
}

}  // namespace brim
