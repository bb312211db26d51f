// Lists the possible moves of the field: swaps of two neighbouring caps that would make a run
// of three, found from pairs and from two caps with a gap.
#pragma once

#include "framework/misc/Vector.h"

#include <vector>

namespace brim {

class CFieldCell;
class CGameField;

constexpr int ConstMaxCellsInMoveInfo = 7;

// One possible move: the source cap would go into the target cell and line up the cells.
struct MoveInfo
{
    // Appends a cell; never more than ConstMaxCellsInMoveInfo.
    void AddCell(CFieldCell* _cell);

    int CapType = -1;                           // the colour that would make the run
    CFieldCell* SourceCell = nullptr;
    CFieldCell* TargetCell = nullptr;
    CFieldCell* Cells[ConstMaxCellsInMoveInfo] = {};    // filled only while cells are collected
    int m_CellsCount = 0;
};

class CMovesSearcher
{
public:
    using MovesT = std::vector<MoveInfo>;

    explicit CMovesSearcher(CGameField* _field);

    void SetCollectCells(bool _collect) { m_CollectCells = _collect; }
    bool IsCollectCells() const { return m_CollectCells; }

    // Empties the list and appends every move found, rows first, then columns. A swap found by
    // two shapes is listed twice. The list keeps its capacity, so a warm search allocates
    // nothing.
    void Search(MovesT& _moves) const;

private:
    // A colour cell: free, holding a cap of types 0..6.
    const CFieldCell* ColorCell(int _x, int _y) const;
    void Probe(MovesT& _moves, CFieldCell* _target, const CFieldCell* _end, int _type, bool _straight) const;
    void Consider(MovesT& _moves, CFieldCell* _target, CFieldCell* _source, int _type,
                  oxel::misc::Vector<int> _direction) const;

    CGameField* m_Field;                        // not owned: the field owns the searcher
    bool m_CollectCells = false;
};

}  // namespace brim
