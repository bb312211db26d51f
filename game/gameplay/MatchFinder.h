// Finds the ready matches of the field: runs of three or more caps of one type in a row or a
// column, with runs that share a cell joined into one group.
#pragma once

#include <map>
#include <vector>

namespace brim {

class CFieldCell;
class CGameField;

class CMatchFinder
{
public:
    static constexpr int FieldSize = 8;

    // One group's cells, in the order they joined it.
    using MatchGroup = std::vector<CFieldCell*>;
    // Group number (from 1) to its cells; groups are visited in ascending number.
    using MatchesT = std::map<int, MatchGroup>;

    enum Directions
    {
        DirectionRows = 0,
        DirectionColumns = 1
    };

    explicit CMatchFinder(CGameField* _field);

    // Adds every ready match to the result; new groups are numbered above the highest number
    // already there. Cells that are locked, empty or steel break runs.
    void FindMatches(MatchesT& _result);
    void ScanLines(MatchesT& _result, int _direction);
    // Empties the result, keeping its groups' memory for the next searches: a result emptied
    // here and searched again allocates nothing once warm.
    void Recycle(MatchesT& _result);

private:
    struct Entry
    {
        CFieldCell* Cell = nullptr;
        int Group = 0;                              // 0: in no group
        int Type = 0;                               // the cap's type, or NoType when it breaks runs
    };

    static const int NoType;

    // Joins a finished run of three or more into a new group, taking in older groups it
    // touches.
    void MakeGroup(MatchesT& _result, int& _group, Entry* const* _run, int _run_length);
    // A group's entry in the result under the new number, made from a spare one when there is.
    MatchGroup& AddGroup(MatchesT& _result, int _group);

    CGameField* m_Field;                            // not owned: the field owns the finder
    Entry m_Table[FieldSize][FieldSize];            // [x][y]
    std::vector<MatchesT::node_type> m_Spare;       // emptied groups, memory kept
};

}  // namespace brim
