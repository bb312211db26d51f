// The field's match finder.
#include "game/gameplay/MatchFinder.h"

#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"

#include <limits>

namespace brim {

namespace {

constexpr int MinRunLength = 3;
// A run starting past this position cannot reach three caps before the line ends.
constexpr int LastRunStart = 5;
// More than a field's groups at once: 64 cells in runs of three.
constexpr size_t MaxSpareGroups = 32;

}  // namespace

const int CMatchFinder::NoType = std::numeric_limits<int>::min();

CMatchFinder::CMatchFinder(CGameField* _field) : m_Field(_field)
{
    m_Spare.reserve(MaxSpareGroups);
}

void CMatchFinder::FindMatches(MatchesT& _result)
{
    for (int x = 0; x < FieldSize; ++x)
    {
        for (int y = 0; y < FieldSize; ++y)
        {
            CFieldCell* cell = m_Field->GetCell(x, y);
            const CFieldCap* cap = cell ? cell->GetCap() : nullptr;
            // Locked, empty and steel cells break runs.
            const bool takes_part = cap && cell->IsFree() && !cap->IsSteel();
            m_Table[x][y] = Entry{cell, 0, takes_part ? cap->GetType() : NoType};
        }
    }
    ScanLines(_result, DirectionRows);
    ScanLines(_result, DirectionColumns);
}

void CMatchFinder::ScanLines(MatchesT& _result, int _direction)
{
    // The table is [x][y]: along a row the next entry is a column further on.
    const int along = _direction == DirectionRows ? FieldSize : 1;
    const int across = _direction == DirectionRows ? 1 : FieldSize;
    int group = _result.empty() ? 0 : _result.rbegin()->first;
    Entry* run[FieldSize];
    int run_length = 0;
    int run_type = -1;
    for (int line = 0; line < FieldSize; ++line)
    {
        Entry* const first = &m_Table[0][0] + line * across;
        for (int i = 0; i < FieldSize; ++i)
        {
            Entry& entry = first[i * along];
            Entry* start = nullptr;
            bool continued = false;
            if (entry.Type != NoType)
            {
                if (entry.Type == run_type && i > 0)
                {
                    run[run_length++] = &entry;
                    continued = true;
                }
                else
                {
                    start = &entry;
                }
            }
            if (!continued || i == FieldSize - 1)
            {
                if (run_length >= MinRunLength)
                    MakeGroup(_result, group, run, run_length);
                run_length = 0;
                run_type = -1;
            }
            if (start)
            {
                if (i > LastRunStart)
                    break;
                run[run_length++] = start;
                run_type = start->Type;
            }
        }
    }
}

void CMatchFinder::Recycle(MatchesT& _result)
{
    while (!_result.empty() && m_Spare.size() < MaxSpareGroups)
        m_Spare.push_back(_result.extract(_result.begin()));
    _result.clear();
}

void CMatchFinder::MakeGroup(MatchesT& _result, int& _group, Entry* const* _run, int _run_length)
{
    ++_group;
    // The new group's size, so that its list grows once: its new cells and the older groups
    // it takes in, each once.
    int older[FieldSize];
    int older_count = 0;
    size_t size = 0;
    for (int i = 0; i < _run_length; ++i)
    {
        const int number = _run[i]->Group;
        if (number < 1)
        {
            ++size;
            continue;
        }
        int seen = 0;
        while (seen < older_count && older[seen] != number)
            ++seen;
        if (seen < older_count)
            continue;
        older[older_count++] = number;
        const auto found = _result.find(number);
        size += found != _result.end() ? found->second.size() : 0;
    }

    MatchGroup& cells = AddGroup(_result, _group);
    cells.reserve(size);
    for (int i = 0; i < _run_length; ++i)
    {
        Entry* entry = _run[i];
        if (entry->Group == _group)
            continue;                               // came in with a group merged before
        if (entry->Group < 1)
        {
            entry->Group = _group;
            cells.push_back(entry->Cell);
            continue;
        }
        // The older group joins this one whole, in its order.
        const auto older_group = _result.find(entry->Group);
        if (older_group == _result.end())
            continue;
        for (CFieldCell* cell : older_group->second)
        {
            const oxel::misc::Vector<int> pos = cell->GetCellPos();
            m_Table[pos.X][pos.Y].Group = _group;
            cells.push_back(cell);
        }
        if (m_Spare.size() < MaxSpareGroups)
            m_Spare.push_back(_result.extract(older_group));
        else
            _result.erase(older_group);
    }
}

CMatchFinder::MatchGroup& CMatchFinder::AddGroup(MatchesT& _result, int _group)
{
    // The number is above every number in the result: the new group goes last.
    if (m_Spare.empty())
        return _result.emplace_hint(_result.end(), _group, MatchGroup())->second;
    MatchesT::node_type node = std::move(m_Spare.back());
    m_Spare.pop_back();
    node.key() = _group;
    node.mapped().clear();
    return _result.insert(_result.end(), std::move(node))->second;
}

}  // namespace brim
