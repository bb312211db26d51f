// The field's frame around its effects: no moves, the dust and the fill, the level's end and
// the achievements counted over time.
#include "game/gameplay/GameField.h"

#include "game/effects/Explosion.h"
#include "game/effects/FinishLevel.h"
#include "game/effects/visual/TextClip.h"
#include "game/gameplay/FieldCap.h"
#include "tests/game/support/FieldFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brim;

namespace {

// A field where no swap makes a run of three.
const std::vector<std::string> NoMovesField = {
    "0 1 2 3 4 5 6 0", "2 3 4 5 6 0 1 2", "4 5 6 0 1 2 3 4", "6 0 1 2 3 4 5 6",
    "1 2 3 4 5 6 0 1", "3 4 5 6 0 1 2 3", "5 6 0 1 2 3 4 5", "0 1 2 3 4 5 6 0",
};

class FieldTurnTest : public test::CFieldFixture
{
protected:
    FieldTurnTest()
    {
        SetStartField(NoMovesField);
        Settings().NoMovesSadTime = 1e9f;
    }

    size_t CountOf(const std::string& _calls, const std::string& _call)
    {
        size_t count = 0;
        for (size_t at = _calls.find(_call); at != std::string::npos; at = _calls.find(_call, at + 1))
            ++count;
        return count;
    }
};

TEST_F(FieldTurnTest, NoMovesIsReportedOnceUntilTheFieldWasBusyAgain)
{
    MakeField();
    ASSERT_TRUE(Field().GetPossibleMoves().empty());
    Calls();
    Advance(200.0f);
    EXPECT_EQ(1u, CountOf(Calls(), "game.OnNoMoves()"));
    // Busy for a while: an explosion of a cell that nothing refills (no new caps drop; the
    // drop that follows only lets the empty top cell settle).
    Field().SetDropNewCaps(false);
    Field().AddEffect(new effects::CExplosion(Field().GetCell(0, 0), &Field(), 0, GameTimer, 100.0f));
    Advance(64.0f);
    EXPECT_EQ(0u, CountOf(Calls(), "game.OnNoMoves()"));
    Advance(600.0f);
    EXPECT_EQ(1u, CountOf(Calls(), "game.OnNoMoves()"));
}

TEST_F(FieldTurnTest, TheFillRisesSlowlyToTheDecayingDustAndShowsAFallAtOnce)
{
    Settings().DustOutSpeed = 0.02f;
    MakeField();
    Field().GetGameInfo().DustCount = 0.2f;
    Advance(400.0f, 10.0f);
    ASSERT_NEAR(0.2f, Field().GetDisplayedFill(), 0.01f);
    Field().GetGameInfo().DustCount = 0.5f;
    Advance(400.0f, 10.0f);
    // 0.5 per second for 400 ms, while the dust loses 0.02 per second.
    EXPECT_NEAR(0.4f, Field().GetDisplayedFill(), 0.01f);
    EXPECT_NEAR(0.5f - 0.008f, Field().GetGameInfo().DustCount, 1e-4f);
    Advance(400.0f, 10.0f);
    // Caught up: the fill takes the dust before the dust decays in the same frame.
    EXPECT_NEAR(Field().GetGameInfo().DustCount + 0.02f * 0.01f, Field().GetDisplayedFill(), 1e-5f);
    Field().GetGameInfo().DustCount = 0.1f;
    Frame(10.0f);
    EXPECT_NEAR(0.1f, Field().GetDisplayedFill(), 1e-3f);
}

TEST_F(FieldTurnTest, AFullFillStartsTheFrenzyWhichEndsWhenItsTimeIsUsed)
{
    Settings().ScoreFrenzyTime = 500.0f;
    Settings().DustOutSpeed = 0.0f;             // a decaying dust would stay out of the fill's reach
    MakeField();
    Field().GetGameInfo().DustCount = 1.0f;
    Advance(1900.0f, 20.0f);
    EXPECT_FALSE(Field().IsFrenzy()) << "the fill needs two seconds to rise";
    Advance(200.0f, 20.0f);
    EXPECT_TRUE(Field().IsFrenzy());
    EXPECT_EQ(0.0f, Field().GetGameInfo().DustCount);
    Advance(520.0f, 20.0f);
    EXPECT_FALSE(Field().IsFrenzy());
}

TEST_F(FieldTurnTest, PassingTheLastPrizeTimeLosesTheLevelOnceAndStopsTheTime)
{
    Settings().GemTarget = 5;                   // a level with gems still to collect
    MakeField();
    Settings().PrizeTimes = {{1000.0f, 30}, {2000.0f, 20}, {3000.0f, 10}};
    Field().UpdatePrizeIndex();
    Calls();
    Advance(2990.0f, 10.0f);
    EXPECT_EQ(0u, CountOf(Calls(), "game.OnLoseGame()"));
    Advance(400.0f, 10.0f);
    EXPECT_EQ(1u, CountOf(Calls(), "game.OnLoseGame()"));
    EXPECT_TRUE(Field().IsFinishing());
    EXPECT_TRUE(Field().IsTimeStopped());
    EXPECT_FLOAT_EQ(3000.0f, Field().GetGameTime());
    EXPECT_FALSE(Field().GetCell(3, 3)->IsFree()) << "the finish sweep runs";
    Advance(2000.0f, 20.0f);
    EXPECT_EQ(0u, CountOf(Calls(), "game.OnLoseGame()"));
    EXPECT_EQ(864.0f, Field().GetCell(3, 3)->GetCapOffset().Y);
}

TEST_F(FieldTurnTest, AFinishedLevelNeitherRefillsNorEndsTurns)
{
    MakeField();
    Field().FinishGame();
    Calls();
    Advance(1400.0f, 20.0f);
    EXPECT_EQ(0u, CountOf(Calls(), "game.OnNoMoves()"));
}

}  // namespace
