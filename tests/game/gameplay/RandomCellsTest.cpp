// The random-cell pickers: which cells each kind may give.
#include "game/gameplay/GameHelpers.h"

#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "tests/game/support/FieldFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace brim;

namespace {

// The pickers are random, so the tests compare the set of cells seen over many draws, not single
// results.
class RandomCellsTest : public test::CFieldFixture
{
protected:
    RandomCellsTest()
    {
        SetStartField({});
        MakeField();
    }

    // Every cell the picker gives over many draws.
    std::set<std::pair<int, int>> Picks(CFieldCell* (*_picker)(CGameField*))
    {
        // The set folds repeated draws together, and a null result adds nothing, so a picker that
        // finds no cell gives an empty set. With at most five candidates in these tests, 400 draws
        // leave very little chance of missing one.
        std::set<std::pair<int, int>> picks;
        for (int draw = 0; draw < 400; ++draw)
            if (CFieldCell* cell = _picker(&Field()))
                picks.insert({cell->GetCellPos().X, cell->GetCellPos().Y});
        return picks;
    }
};

using Cells = std::set<std::pair<int, int>>;

TEST_F(RandomCellsTest, EachPickerKeepsToItsKindOfCell)
{
    // Row 0 holds one cell of each kind; every other cell is locked.
    SetCaps({"0 1g 2c 3b5 7 . 4 5"});
    // Rows start at 1, which leaves row 0 as the only source of candidates.
    for (int x = 0; x < 8; ++x)
        for (int y = 1; y < 8; ++y)
            Field().GetCell(x, y)->AddLock();
    // A plain coloured cap like the one at 6,0, so only its lock can keep it out of the results.
    Field().GetCell(7, 0)->AddLock();

    Settings().BonusOnSteel = false;
    EXPECT_EQ((Cells{{0, 0}, {6, 0}}), Picks(&game_helpers::GetRandomCellForBonus));
    Settings().BonusOnSteel = true;
    EXPECT_EQ((Cells{{0, 0}, {4, 0}, {6, 0}}), Picks(&game_helpers::GetRandomCellForBonus));
    // BonusOnSteel is still true here, yet the steel cap at 4,0 is not offered for a gem.
    EXPECT_EQ((Cells{{0, 0}, {6, 0}}), Picks(&game_helpers::GetRandomCellForGem));
    // Gems, chains and bonuses don't rule a cap out here; steel does.
    EXPECT_EQ((Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {6, 0}}), Picks(&game_helpers::GetRandomColoredCell));
    EXPECT_EQ((Cells{{5, 0}}), Picks(&game_helpers::GetRandomNullCell));
}

TEST_F(RandomCellsTest, AFieldWhoseCellsAreAllLockedGivesNoCell)
{
    // Plain caps and an empty cell give every picker a candidate but for the locks.
    SetCaps({"0 . 2 3"});
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            Field().GetCell(x, y)->AddLock();
    // The pickers must return null when nothing fits, so callers have to check the result, as
    // Picks does.
    for (auto picker : {&game_helpers::GetRandomCellForBonus, &game_helpers::GetRandomCellForGem,
                        &game_helpers::GetRandomColoredCell, &game_helpers::GetRandomNullCell})
        EXPECT_EQ(nullptr, picker(&Field()));
}

}  // namespace
