// The moves searcher: the pair and gap shapes, the candidates of each, the order and the
// repeats of the list, what blocks a move, and the cells a move lines up.
#include "game/gameplay/MovesSearcher.h"

#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "tests/game/support/FieldFixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace brim;

namespace {

using Cells = std::vector<std::pair<int, int>>;

// A layout on an empty field: rows not given, and cells past a row's tokens, stay empty.
struct SearchCase
{
    const char* Name;
    std::vector<std::string> Rows;
    // Each pair is column, then row. The test locks these cells before searching and unlocks them
    // again afterwards.
    Cells Locked;
    // One record a line: "type source>target [cells collected]".
    const char* Moves;
};

// Cells read as column,row from the top left. In the first case the pair 0,0 1,0 wants a third 1
// at 2,0, and the cap at 2,1 can move up into it. The collected list starts with the source, then
// goes clockwise round the target from the source's side, nearest cell first: source 2,1 is below,
// so the left arm 1,0 0,0 follows. Three arms of two cells plus the source give the limit of
// seven. A swap reached through several shapes is listed once for each, so repeats are expected
// and their order matters.
const SearchCase SearchCases[] = {
    {"a pair and the cap below its target", {"1 1 2 3", ". . 1"}, {},
     "1 2,1>2,0 [2,1 1,0 0,0]"},
    {"the cap beyond a pair's target", {"1 1 2 1"}, {},
     "1 3,0>2,0 [3,0 1,0 0,0]"},
    {"a gap, never its ends", {". 1", "1 2 1"}, {},
     "1 1,0>1,1 [1,0 2,1 0,1]"},
    {"steel may be a target", {"1 1 7", ". . 1"}, {},
     "1 2,1>2,0 [2,1 1,0 0,0]"},
    {"a chained cap may be in the pair", {"1c 1 2", ". . 1"}, {},
     "1 2,1>2,0 [2,1 1,0 0,0]"},
    {"a chained target", {"1 1 2c", ". . 1"}, {}, ""},
    {"a chained source", {"1 1 2", ". . 1c"}, {}, ""},
    {"a chained source of a gap", {". 1c", "1 2 1"}, {}, ""},
    {"a locked target", {"1 1 2", ". . 1"}, {{2, 0}}, ""},
    {"a locked source", {"1 1 2", ". . 1"}, {{2, 1}}, ""},
    {"a locked cell of the pair", {"1 1 2", ". . 1"}, {{1, 0}}, ""},
    {"a locked end of a gap", {". 1", "1 2 1"}, {{2, 1}}, ""},
    {"a steel pair", {"7 7 2", ". . 7"}, {}, ""},
    {"a swap making a row by a pair one way and a column by a gap the other",
     {". . . 1", "2 2 1 2", ". . . 1"}, {},
     "2 3,1>2,1 [3,1 1,1 0,1]\n"
     "1 2,1>3,1 [2,1 3,0 3,2]"},
    {"one swap found by both pairs and the gap between them", {"1 1 2 1 1", ". . 1"}, {},
     "1 3,0>2,0 [3,0 2,1 1,0 0,0]\n"
     "1 2,1>2,0 [2,1 1,0 0,0 3,0 4,0]\n"
     "1 2,1>2,0 [2,1 1,0 0,0 3,0 4,0]\n"
     "1 2,1>2,0 [2,1 1,0 0,0 3,0 4,0]\n"
     "1 1,0>2,0 [1,0 3,0 4,0 2,1]"},
    {"a target with pairs and gaps on all sides: rows first, seven cells at most",
     {". . . 1", ". . . 1", ". 1 1 2 1 1", ". . . 1"}, {},
     "1 3,1>3,2 [3,1 4,2 5,2 3,3 2,2 1,2]\n"
     "1 4,2>3,2 [4,2 3,3 2,2 1,2 3,1 3,0]\n"
     "1 3,3>3,2 [3,3 2,2 1,2 3,1 3,0 4,2 5,2]\n"
     "1 3,3>3,2 [3,3 2,2 1,2 3,1 3,0 4,2 5,2]\n"
     "1 3,1>3,2 [3,1 4,2 5,2 3,3 2,2 1,2]\n"
     "1 3,3>3,2 [3,3 2,2 1,2 3,1 3,0 4,2 5,2]\n"
     "1 2,2>3,2 [2,2 3,1 3,0 4,2 5,2 3,3]\n"
     "1 3,1>3,2 [3,1 4,2 5,2 3,3 2,2 1,2]\n"
     "1 4,2>3,2 [4,2 3,3 2,2 1,2 3,1 3,0]\n"
     "1 3,3>3,2 [3,3 2,2 1,2 3,1 3,0 4,2 5,2]\n"
     "1 2,2>3,2 [2,2 3,1 3,0 4,2 5,2 3,3]\n"
     "1 2,2>3,2 [2,2 3,1 3,0 4,2 5,2 3,3]\n"
     "1 4,2>3,2 [4,2 3,3 2,2 1,2 3,1 3,0]"},
};

// One field serves every case, so whatever a case changes on it must be reset or overwritten
// before the next search.
class MovesSearcherTest : public test::CFieldFixture
{
protected:
    MovesSearcherTest()
    {
        // The start field has to be set before MakeField, which builds the field the cases share.
        SetStartField({});
        MakeField();
    }

    // Empties every cell, then puts the layout's caps.
    void Layout(const std::vector<std::string>& _rows)
    {
        // A layout may give fewer rows than the field has, so the blank rows go in first;
        // otherwise caps of the previous case would stay below it and add moves.
        SetCaps(std::vector<std::string>(CGameField::FieldSize, ". . . . . . . ."));
        SetCaps(_rows);
    }

    // Writes the moves in list order, one a line, in the format of SearchCase::Moves. With _cells
    // false the bracketed part is left out, even if a move holds cells.
    static std::string Describe(const CMovesSearcher::MovesT& _moves, bool _cells)
    {
        const auto pos = [](const CFieldCell* _cell) {
            return std::to_string(_cell->GetCellPos().X) + "," + std::to_string(_cell->GetCellPos().Y);
        };
        std::ostringstream text;
        for (const MoveInfo& move : _moves)
        {
            // The position is 0 until something is written, so the line break goes between records
            // and an empty list gives an empty string.
            if (text.tellp() > 0)
                text << "\n";
            text << move.CapType << " " << pos(move.SourceCell) << ">" << pos(move.TargetCell);
            if (!_cells)
                continue;
            text << " [";
            for (int i = 0; i < move.m_CellsCount; ++i)
                text << (i > 0 ? " " : "") << pos(move.Cells[i]);
            text << "]";
        }
        return text.str();
    }
};

TEST_F(MovesSearcherTest, MovesInOrderWithTheirCellsOnlyWhileCollecting)
{
    // Cuts the cell lists from the expected text: "1 2,1>2,0 [2,1 1,0 0,0]" becomes "1 2,1>2,0".
    // The match stops at the first closing bracket, so each line loses just its own list.
    const std::regex cells(" \\[[^\\]]*\\]");
    CMovesSearcher::MovesT moves(3);            // whatever the list held goes
    for (const SearchCase& c : SearchCases)
    {
        SCOPED_TRACE(c.Name);
        Layout(c.Rows);
        for (const auto& [x, y] : c.Locked)
            Field().GetCell(x, y)->AddLock();

        // From the second case on, the list still holds the previous case's moves with their
        // cells, so the zero counts below also show that nothing old survives.
        Field().SetCollectMoveCells(false);
        Field().GetMovesSearcher().Search(moves);
        EXPECT_EQ(Describe(moves, false), std::regex_replace(c.Moves, cells, ""));
        for (const MoveInfo& move : moves)
            EXPECT_EQ(move.m_CellsCount, 0);

        Field().SetCollectMoveCells(true);
        Field().GetMovesSearcher().Search(moves);
        EXPECT_EQ(Describe(moves, true), c.Moves);

        // Layout replaces caps and does not touch locks, so each AddLock needs its DecLock here or
        // the cell would block moves in later cases.
        for (const auto& [x, y] : c.Locked)
            Field().GetCell(x, y)->DecLock();
    }
}

}  // namespace
