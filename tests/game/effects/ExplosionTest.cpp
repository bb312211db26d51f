// The explosion and the end-of-level sweep: the cells they take and when they end.
#include "game/effects/Explosion.h"

#include "game/effects/FinishLevel.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "tests/game/support/FieldFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace brim;

namespace {

// Checks which cells an explosion of each force takes and locks, how its delay ends it, and how
// the end-of-level sweep carries the caps down and frees their cells. The fixture lays out the
// same full field for each test. A test then either builds an explosion on its own and reads its
// cells, or hands an effect to the field and advances time until it is gone. The cell locks are
// the state they share, as an explosion leaves out a cell that is already locked.
const std::vector<std::string> PlainField = {
    "0 1 2 3 4 5 6 0", "2 3 4 5 6 0 1 2", "4 5 6 0 1 2 3 4", "6 0 1 2 3 4 5 6",
    "1 2 3 4 5 6 0 1", "3 4 5 6 0 1 2 3", "5 6 0 1 2 3 4 5", "0 1 2 3 4 5 6 0",
};

class ExplosionTest : public test::CFieldFixture
{
protected:
    ExplosionTest()
    {
        // PlainField holds type (x + 2y) mod 7 at column x, row y: at (3, 2) that is 7 mod 7 = 0.
        // Neighbours in a row or column therefore differ, and no match burns beside the effect
        // under test.
        SetStartField(PlainField);
        MakeField();
    }

    // The explosions among the field's effects; the refill after a blow counts apart.
    int Explosions()
    {
        int count = 0;
        for (const effects::CBaseFieldEffect* effect : Field().GetEffectLists().GetEffects())
            count += dynamic_cast<const effects::CExplosion*>(effect) ? 1 : 0;
        return count;
    }

    static std::set<std::pair<int, int>> Positions(const std::vector<CFieldCell*>& _cells)
    {
        // A set makes the order of the cells irrelevant, and a cell listed twice would count once.
        std::set<std::pair<int, int>> positions;
        for (const CFieldCell* cell : _cells)
            positions.insert({cell->GetCellPos().X, cell->GetCellPos().Y});
        return positions;
    }
};

TEST_F(ExplosionTest, EachForceTakesItsPatternOfFreeCellsOnTheField)
{
    struct Case
    {
        int Force, X, Y;
        size_t Count;
        std::vector<std::pair<int, int>> Some;      // cells that must be among them
    };
    // Force 1 covers a 2 by 2 square to the right and down, so one cell is left at (7, 7). Force 5
    // has 5 * 5 - 4 corners = 21 cells, and at (0, 0) the edge leaves 3 * 3 - 1 = 8.
    const Case cases[] = {
        {0, 4, 4, 1, {{4, 4}}},
        {1, 4, 4, 4, {{4, 4}, {5, 4}, {4, 5}, {5, 5}}},
        {1, 7, 7, 1, {{7, 7}}},
        {2, 4, 4, 5, {{4, 3}, {3, 4}, {5, 4}, {4, 5}}},
        {3, 4, 4, 9, {{3, 3}, {5, 5}}},
        {4, 4, 4, 13, {{4, 2}, {2, 4}, {6, 4}, {4, 6}, {3, 3}}},
        {4, 0, 0, 6, {{0, 0}, {2, 0}, {0, 2}, {1, 1}}},
        {5, 4, 4, 21, {{2, 3}, {6, 5}}},
        {5, 0, 0, 8, {{0, 0}, {2, 1}, {1, 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "force " << c.Force << " at " << c.X << ", " << c.Y);
        effects::CExplosion explosion(Field().GetCell(c.X, c.Y), &Field(), c.Force, GameTimer, 250.0f);
        const auto taken = Positions(explosion.GetCells());
        EXPECT_EQ(c.Count, taken.size());
        for (const auto& cell : c.Some)
            EXPECT_EQ(1u, taken.count(cell)) << cell.first << ", " << cell.second;
        // The constructor alone has locked these cells. The lock is taken off by hand, or the next
        // case around (4, 4) would leave them out.
        for (CFieldCell* cell : explosion.GetCells())
        {
            EXPECT_FALSE(cell->IsFree());
            cell->DecLock();
        }
    }
}

TEST_F(ExplosionTest, LockedCellsAreLeftOutAndTheDelayDecidesTheEnd)
{
    // Force 2 takes five cells when all are free, so this lock leaves four.
    Field().GetCell(4, 3)->AddLock();
    auto* explosion = new effects::CExplosion(Field().GetCell(4, 4), &Field(), 2, GameTimer, 250.0f);
    EXPECT_EQ(4u, explosion->GetCells().size());
    Field().AddEffect(explosion);
    Advance(240.0f);
    EXPECT_EQ(1, Explosions());
    // 240 + 16 = 256 ms, past the delay of 250. The field drops the finished effect, so the
    // pointer must not be used after this.
    Advance(16.0f);
    EXPECT_EQ(0, Explosions()) << "done once 250 ms have passed";

    SCOPED_TRACE("a delay of 0 ends at the first update with time");
    auto* at_once = new effects::CExplosion(Field().GetCell(1, 1), &Field(), 0, GameTimer, 0.0f);
    Field().AddEffect(at_once);
    Field().Update();
    EXPECT_EQ(1, Explosions()) << "no time has passed yet";
    Frame(16.0f);
    EXPECT_EQ(0, Explosions());
}

TEST_F(ExplosionTest, TheFinishSweepSlidesEveryCapDownAndFreesTheCells)
{
    Field().AddEffect(new effects::CFinishLevel(&Field(), GameTimer));
    EXPECT_FALSE(Field().GetCell(3, 3)->IsFree());
    Advance(625.0f, 25.0f);
    // 432 is half of the final 864, so the caps are halfway after 625 ms.
    EXPECT_NEAR(432.0f, Field().GetCell(3, 3)->GetCapOffset().Y, 0.01f);
    EXPECT_FALSE(Field().GetCell(7, 7)->IsFree());
    // 625 + 650 = 1275 ms, one frame of 25 ms more than twice the halfway time.
    Advance(650.0f, 25.0f);
    EXPECT_EQ(0, Field().GetEffectLists().GetEffectsCount());
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
        {
            EXPECT_TRUE(Field().GetCell(x, y)->IsFree());
            EXPECT_EQ(864.0f, Field().GetCell(x, y)->GetCapOffset().Y);
            EXPECT_EQ(0.0f, Field().GetCell(x, y)->GetCapOffset().X);
        }
}

}  // namespace
