// The match finder: runs, breaking cells, joined groups, their numbers and their order.
#include "game/gameplay/MatchFinder.h"

#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "tests/game/support/FieldFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace brim;

namespace {

using Cells = std::vector<std::pair<int, int>>;

// A layout on an empty field: rows not given, and cells past a row's tokens, stay empty.
struct FinderCase
{
    const char* Name;
    std::vector<std::string> Rows;
    Cells Locked;
    bool HoldsGroup5;                           // the result already holds group 5 (no cells)
    const char* Groups;                         // "n: x,y x,y ...", groups joined by " | "
};

const FinderCase FinderCases[] = {
    {"two runs of three, the last pair too short", {"1 1 1 2 2 2 1 1"}, {}, false,
     "1: 0,0 1,0 2,0 | 2: 3,0 4,0 5,0"},
    {"a locked middle cell", {"1 1 1"}, {{1, 0}}, false, ""},
    {"steel between two pairs", {"1 1 7 1 1"}, {}, false, ""},
    {"an empty cell between two pairs", {"1 1 . 1 1"}, {}, false, ""},
    {"a chained cap in a run", {"1 1c 1"}, {}, false, "1: 0,0 1,0 2,0"},
    {"gem, fixed and bonus caps take part", {". . . 1g 1f 1b1"}, {}, false, "1: 3,0 4,0 5,0"},
    {"a run ending on the line's last cell", {"2 3 4 5 6 1 1 1"}, {}, false, "1: 5,0 6,0 7,0"},
    {"a whole line is one group", {"4 4 4 4 4 4 4 4"}, {}, false, "1: 0,0 1,0 2,0 3,0 4,0 5,0 6,0 7,0"},
    {"two runs of one colour apart", {"1 1 1 2 1 1 1"}, {}, false, "1: 0,0 1,0 2,0 | 2: 4,0 5,0 6,0"},
    {"a column at the bottom", {"", "", "", "", "", "5", "5", "5"}, {}, false, "1: 0,5 0,6 0,7"},
    {"a row and a column crossing take the column's number",
     {"", ". . . 1", ". . . 1", ". . 1 1 1", ". . . 1", ". . . 1"}, {}, false,
     "2: 3,1 3,2 2,3 3,3 4,3 3,4 3,5"},
    {"two rows and a column joining them, in the column's order",
     {"", "1 1 1", ". 1", "1 1 1"}, {}, false,
     "3: 0,1 1,1 2,1 1,2 0,3 1,3 2,3"},
    {"two rows and a short row below merge twice into eight",
     {"1 1 1", "1 1 1", "1 1 2"}, {}, false,
     "4: 0,0 1,0 2,0 0,1 1,1 2,1 0,2 1,2"},
    {"a rows' group and a column's group stay apart", {"3 3 3", "", "", "", ". . . . . . . 6", ". . . . . . . 6",
                                                       ". . . . . . . 6"},
     {}, false, "1: 0,0 1,0 2,0 | 2: 7,4 7,5 7,6"},
    {"new groups come after the highest already held", {"2 2 2"}, {}, true, "5: | 6: 0,0 1,0 2,0"},
};

class MatchFinderTest : public test::CFieldFixture
{
protected:
    MatchFinderTest()
    {
        SetStartField({});
        MakeField();
    }

    // Empties every cell, then puts the layout's caps.
    void Layout(const std::vector<std::string>& _rows)
    {
        SetCaps(std::vector<std::string>(CGameField::FieldSize, ". . . . . . . ."));
        SetCaps(_rows);
    }

    static std::string Describe(const CMatchFinder::MatchesT& _matches)
    {
        std::ostringstream text;
        for (const auto& [number, cells] : _matches)
        {
            if (text.tellp() > 0)
                text << " | ";
            text << number << ":";
            for (const CFieldCell* cell : cells)
                text << " " << cell->GetCellPos().X << "," << cell->GetCellPos().Y;
        }
        return text.str();
    }
};

TEST_F(MatchFinderTest, GroupsNumbersAndOrder)
{
    for (const FinderCase& c : FinderCases)
    {
        SCOPED_TRACE(c.Name);
        Layout(c.Rows);
        for (const auto& [x, y] : c.Locked)
            Field().GetCell(x, y)->AddLock();
        CMatchFinder::MatchesT matches;
        if (c.HoldsGroup5)
            matches[5];
        Field().GetMatchFinder().FindMatches(matches);
        EXPECT_EQ(Describe(matches), c.Groups);
        for (const auto& [x, y] : c.Locked)
            Field().GetCell(x, y)->DecLock();
    }
}

// The groups of one search must not leak into the next: a stale table would merge the new
// runs into groups that are no longer in the result, and a recycled result must come back
// empty, its groups' memory holding none of the old cells.
TEST_F(MatchFinderTest, EachSearchStartsAfresh)
{
    const struct
    {
        std::vector<std::string> Rows;
        const char* Groups;
    } searches[] = {
        {{"1 1 1", "1 1 1", "1 1 2"}, "4: 0,0 1,0 2,0 0,1 1,1 2,1 0,2 1,2"},
        {{"1 1 1", "1 1 1", "1 1 2"}, "4: 0,0 1,0 2,0 0,1 1,1 2,1 0,2 1,2"},
        {{"", ". 3 3 3", "", ". . 5", ". . 5", ". . 5 6 6 6"}, "1: 1,1 2,1 3,1 | 2: 3,5 4,5 5,5 | 3: 2,3 2,4 2,5"},
        {{"2 2 2 2"}, "1: 0,0 1,0 2,0 3,0"},
    };
    CMatchFinder& finder = Field().GetMatchFinder();
    CMatchFinder::MatchesT recycled;
    for (const auto& search : searches)
    {
        SCOPED_TRACE(search.Groups);
        Layout(search.Rows);
        CMatchFinder::MatchesT fresh;
        finder.FindMatches(fresh);
        EXPECT_EQ(Describe(fresh), search.Groups);

        finder.Recycle(recycled);
        EXPECT_TRUE(recycled.empty());
        finder.FindMatches(recycled);
        EXPECT_EQ(Describe(recycled), search.Groups);
    }
}

}  // namespace
