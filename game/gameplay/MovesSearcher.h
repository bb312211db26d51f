// Lists the possible moves of the field: swaps of two neighbouring caps that would make a run
// of three, found from pairs and from two caps with a gap.
#pragma once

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
    // A cell as the search sees it. The grid has a border of off-field cells two wide, so
    // that no probe tests the field's bounds.
    struct Slot
    {
        CFieldCell* Cell = nullptr;             // null off the field
        int Type = 0;                           // the cap's type; NoCap when empty, locked or off the field
        bool Colored = false;                   // a colour cell: free, holding a cap of types 0..6
        bool Chain = false;
    };

    static const int NoCap;
    static constexpr int Border = 2;
    static constexpr int GridSize = 8 + 2 * Border;

    static constexpr int Offset(int _dx, int _dy) { return _dx * GridSize + _dy; }
    // Reads the field's cells into the grid.
    void ReadCells() const;
    // _dx, _dy: from the target to the end cell of the shape.
    void Probe(MovesT& _moves, const Slot* _target, int _dx, int _dy, int _type, bool _straight) const;
    // Lists the move of a source that holds a cap of the type, not chained, in a free cell;
    // _dx, _dy: from the target to the source.
    void Consider(MovesT& _moves, const Slot* _target, const Slot* _source, int _type, int _dx, int _dy) const;

    CGameField* m_Field;                        // not owned: the field owns the searcher
    bool m_CollectCells = false;
    mutable Slot m_Grid[GridSize * GridSize];   // [x][y], the search's scratch
};

}  // namespace brim
