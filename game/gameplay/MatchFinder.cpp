// The field's match finder.
#include "game/gameplay/MatchFinder.h"

#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"

namespace brim {

namespace {

constexpr int MinRunLength = 3;
// A run starting past this position cannot reach three caps before the line ends.
constexpr int LastRunStart = 5;

bool TakesPart(const CFieldCell* _cell)
{
    const CFieldCap* cap = _cell ? _cell->GetCap() : nullptr;
    return cap && _cell->IsFree() && !cap->IsSteel();
}

}  // namespace

CMatchFinder::CMatchFinder(CGameField* _field) : m_Field(_field)
{
}

void CMatchFinder::FindMatches(MatchesT& _result)
{
    for (int x = 0; x < FieldSize; ++x)
        for (int y = 0; y < FieldSize; ++y)
            m_Table[x][y] = Entry{m_Field->GetCell(x, y), 0};
    ScanLines(_result, DirectionRows);
    ScanLines(_result, DirectionColumns);
}

void CMatchFinder::ScanLines(MatchesT& _result, int _direction)
{
    int group = _result.empty() ? 0 : _result.rbegin()->first;
    Entry* run[FieldSize];
    int run_length = 0;
    int run_type = -1;
    for (int line = 0; line < FieldSize; ++line)
    {
        for (int i = 0; i < FieldSize; ++i)
        {
            Entry& entry = _direction == DirectionRows ? m_Table[i][line] : m_Table[line][i];
            Entry* start = nullptr;
            bool continued = false;
            if (TakesPart(entry.Cell))
            {
                if (entry.Cell->GetCap()->GetType() == run_type && i > 0)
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
                run_type = start->Cell->GetCap()->GetType();
            }
        }
    }
}

void CMatchFinder::MakeGroup(MatchesT& _result, int& _group, Entry* const* _run, int _run_length)
{
    ++_group;
    MatchGroup cells;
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
        const auto older = _result.find(entry->Group);
        if (older == _result.end())
            continue;
        for (CFieldCell* cell : older->second)
        {
            const oxel::misc::Vector<int> pos = cell->GetCellPos();
            m_Table[pos.X][pos.Y].Group = _group;
            cells.push_back(cell);
        }
        _result.erase(older);
    }
    _result[_group] = std::move(cells);
}

}  // namespace brim
