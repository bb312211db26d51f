// The field's frame around its effects: no moves, the dust and the fill, the level's end and
// the achievements counted over time.
#include "game/gameplay/GameField.h"

#include "framework/misc/StringTable.h"
#include "game/effects/Explosion.h"
#include "game/effects/FinishLevel.h"
#include "game/effects/visual/TextClip.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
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
    // The start field and the settings are in place before a test calls MakeField. The sad time is
    // far longer than a test runs, so it never comes due.
    FieldTurnTest()
    {
        SetStartField(NoMovesField);
        Settings().NoMovesSadTime = 1e9f;
    }

    // Counts how often a call stands in the log. Calls() also empties the log, so each count
    // covers only what happened since the previous Calls().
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
    // The test makes sense only on a field without moves, so it stops here if the rows ever offer
    // one.
    ASSERT_TRUE(Field().GetPossibleMoves().empty());
    // Throws away what was logged while the field was made.
    Calls();
    Advance(200.0f);
    EXPECT_EQ(1u, CountOf(Calls(), "game.OnNoMoves()"));
    // Busy for a while: an explosion of a cell that nothing refills (no new caps drop; the
    // drop that follows only lets the empty top cell settle).
    Field().SetDropNewCaps(false);
    Field().AddEffect(new effects::CExplosion(Field().GetCell(0, 0), &Field(), 0, GameTimer, 100.0f));
    // After 64 ms the field is not yet at rest, so there is no report. The 600 ms that follow let
    // it settle, and the report comes once more.
    Advance(64.0f);
    EXPECT_EQ(0u, CountOf(Calls(), "game.OnNoMoves()"));
    Advance(600.0f);
    EXPECT_EQ(1u, CountOf(Calls(), "game.OnNoMoves()"));
}

TEST_F(FieldTurnTest, TheFillRisesSlowlyToTheDecayingDustAndShowsAFallAtOnce)
{
    Settings().DustOutSpeed = 0.02f;
    MakeField();
    // At 0.5 per second the fill needs 400 ms to reach 0.2. The dust has meanwhile lost 0.008,
    // which the tolerance of 0.01 covers.
    Field().GetGameInfo().DustCount = 0.2f;
    Advance(400.0f, 10.0f);
    ASSERT_NEAR(0.2f, Field().GetDisplayedFill(), 0.01f);
    Field().GetGameInfo().DustCount = 0.5f;
    Advance(400.0f, 10.0f);
    // 0.5 per second for 400 ms, while the dust loses 0.02 per second.
    EXPECT_NEAR(0.4f, Field().GetDisplayedFill(), 0.01f);
    EXPECT_NEAR(0.5f - 0.008f, Field().GetGameInfo().DustCount, 1e-4f);
    // The fill lags by about 0.09 and closes that in some 200 ms, so it has long caught up when
    // these 400 ms are over.
    Advance(400.0f, 10.0f);
    // Caught up: the fill takes the dust before the dust decays in the same frame.
    EXPECT_NEAR(Field().GetGameInfo().DustCount + 0.02f * 0.01f, Field().GetDisplayedFill(), 1e-5f);
    Field().GetGameInfo().DustCount = 0.1f;
    // One frame is enough to tell the two behaviours apart: falling at the rising speed, the fill
    // would lose only 0.005 and still stand near 0.49.
    Frame(10.0f);
    EXPECT_NEAR(0.1f, Field().GetDisplayedFill(), 1e-3f);
}

TEST_F(FieldTurnTest, AFullFillStartsTheFrenzyWhichEndsWhenItsTimeIsUsed)
{
    Settings().ScoreFrenzyTime = 500.0f;
    Settings().DustOutSpeed = 0.0f;             // a decaying dust would stay out of the fill's reach
    MakeField();
    Field().GetGameInfo().DustCount = 1.0f;
    // 1900 ms at 0.5 per second bring the fill to 0.95, just short of full. The next 200 ms take
    // it past 1.
    Advance(1900.0f, 20.0f);
    EXPECT_FALSE(Field().IsFrenzy()) << "the fill needs two seconds to rise";
    Advance(200.0f, 20.0f);
    EXPECT_TRUE(Field().IsFrenzy());
    // Starting the frenzy uses up the dust, so the next one has to be collected from nothing.
    EXPECT_EQ(0.0f, Field().GetGameInfo().DustCount);
    // The frenzy time of 500 ms plus one frame, which is enough even if the frenzy began in the
    // very last frame above.
    Advance(520.0f, 20.0f);
    EXPECT_FALSE(Field().IsFrenzy());
}

TEST_F(FieldTurnTest, PassingTheLastPrizeTimeLosesTheLevelOnceAndStopsTheTime)
{
    Settings().GemTarget = 5;                   // a level with gems still to collect
    MakeField();
    Settings().PrizeTimes = {{1000.0f, 30}, {2000.0f, 20}, {3000.0f, 10}};
    // The prize table was replaced after the field was made, so the field has to work out its
    // place in it again.
    Field().UpdatePrizeIndex();
    Calls();
    // Stops one frame of 10 ms short of the last prize time.
    Advance(2990.0f, 10.0f);
    EXPECT_EQ(0u, CountOf(Calls(), "game.OnLoseGame()"));
    Advance(400.0f, 10.0f);
    EXPECT_EQ(1u, CountOf(Calls(), "game.OnLoseGame()"));
    EXPECT_TRUE(Field().IsFinishing());
    EXPECT_TRUE(Field().IsTimeStopped());
    // The frames ran on to 3390 ms, but the game time stands still at the moment the level was
    // lost.
    EXPECT_FLOAT_EQ(3000.0f, Field().GetGameTime());
    EXPECT_FALSE(Field().GetCell(3, 3)->IsFree()) << "the finish sweep runs";
    Advance(2000.0f, 20.0f);
    EXPECT_EQ(0u, CountOf(Calls(), "game.OnLoseGame()"));
    // The field is 8 * 83 = 664 pixels high, so an offset of 864 leaves the cap below it.
    EXPECT_EQ(864.0f, Field().GetCell(3, 3)->GetCapOffset().Y);
}

TEST_F(FieldTurnTest, AFinishedLevelNeitherRefillsNorEndsTurns)
{
    MakeField();
    Field().FinishGame();
    Calls();
    // The rows offer no move, and an unfinished field reports that within 200 ms, as the first
    // test shows. Seven times as long without a report means that finishing suppresses it.
    Advance(1400.0f, 20.0f);
    EXPECT_EQ(0u, CountOf(Calls(), "game.OnNoMoves()"));
}

}  // namespace

namespace {

class TurnEndTest : public test::CFieldFixture
{
protected:
    TurnEndTest()
    {
        // The sample's combo texts.
        oxel::misc::CStringTable::Instance().SetFileName((CurrentDir.Previous() / "properties" / "strings.xml").wstring());
        SetStartField(NoMovesField);
        Settings().NoMovesSadTime = 1e9f;
        MakeField();
        Field().SetDropNewCaps(false);          // the holes stay: the turn ends on a still field
        Calls();
    }

    // Matches of three in row 0 destroyed one after the other, as a turn's cascade does.
    void DestroyMatches(int _count)
    {
        // No frame runs between the matches, so the turn cannot end before all of them are
        // counted: a _count of 4 gives the combo x4.
        for (int i = 0; i < _count; ++i)
        {
            SetCaps({"1 1 1"});
            CGameField::CellsT cells = {Field().GetCell(0, 0), Field().GetCell(1, 0), Field().GetCell(2, 0)};
            for (CFieldCell* cell : cells)
                cell->AddLock();
            // The last argument is true for the first match only; the later ones stand for the
            // cascade that follows it.
            Field().OnMatchDestroyed(cells, true, i == 0);
        }
    }

    // The clips still belong to the field's effect lists, which delete finished effects during a
    // frame, so the pointers are good only until the next one.
    std::vector<const effects::visual::CTextClip*> TextClips()
    {
        std::vector<const effects::visual::CTextClip*> clips;
        for (const auto* effect : Field().GetEffectLists().GetVisualEffects())
            if (const auto* clip = dynamic_cast<const effects::visual::CTextClip*>(effect))
                clips.push_back(clip);
        return clips;
    }
};

TEST_F(TurnEndTest, TheTurnsEndShowsItsComboTakesOneSnapshotAndCountsTheSuperCombo)
{
    struct Case
    {
        int Combo;
        const char* Mood;           // empty: none
        const char* Clip;
        const wchar_t* Text;
        bool SuperCombo;
    };
    // The rows sit on the limits: 3 shows nothing, and 4, 6 and 10 each bring the next mood and
    // text. The achievement starts only above 10, so 10 and 11 differ in nothing else but the
    // number shown.
    const Case cases[] = {
        {3, "", "", L"", false},
        {4, "combo_good", "combo_x11", L"Combo x4", false},
        {6, "combo_great", "combo_x7", L"Great combo x6!", false},
        {10, "combo_incr", "combo_x5", L"Super combo x10!!", false},
        {11, "combo_incr", "combo_x5", L"Super combo x11!!", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Combo);
        // All cases share one field, and texts and snapshots of earlier ones may still be there,
        // so the checks compare with the counts taken here.
        const size_t clips_before = TextClips().size();
        const size_t snapshots = ProfileData.SnapshotKinds.size();
        Field().OnPlayerDestroyMatch(1);        // a snapshot is due at the turn's end
        Field().GetGameInfo().DustCount = 0.0f;  // no frenzy in between
        DestroyMatches(c.Combo);
        // Empties the log, so that calls below holds only what the end of the turn brought.
        Calls();
        // The caps above settle, then the turn ends.
        for (int frame = 0; frame < 200 && Field().GetCombo() != 0; ++frame)
            Frame(16.0f);
        const std::string calls = Calls();
        EXPECT_EQ(0, Field().GetCombo());
        EXPECT_GE(Field().GetGameInfo().BestCombo, c.Combo);
        // The search stops at the shared prefix, so a case without a mood fails on any combo mood
        // and not just on one of them.
        const bool mood = calls.find("avatar_widget.ChangeMood(combo_") != std::string::npos;
        EXPECT_EQ(*c.Mood != '\0', mood) << calls;
        if (*c.Mood)
        {
            EXPECT_NE(std::string::npos, calls.find(std::string("avatar_widget.ChangeMood(") + c.Mood + ")")) << calls;
        }
        const auto clips = TextClips();
        EXPECT_EQ(clips_before + (*c.Clip ? 1 : 0), clips.size());
        if (*c.Clip && !clips.empty())
        {
            EXPECT_EQ(c.Clip, clips.front()->GetClipId());
            EXPECT_EQ(c.Text, clips.front()->GetText().Text);
            // Half of the field's 664 pixels: the text stands in the middle.
            EXPECT_EQ(332.0f, clips.front()->GetText().Position.X);
        }
        EXPECT_EQ(snapshots + 1, ProfileData.SnapshotKinds.size());
        EXPECT_EQ(CGameField::SnapshotOnTurnEnd, ProfileData.SnapshotKinds.back());
        EXPECT_NE(std::string::npos, calls.find("game.OnCreateSnapshot()"));
        EXPECT_EQ(c.SuperCombo, calls.find("achievements._ShowPopup(supercombo, 1, true)") != std::string::npos)
            << calls;
        Frame(16.0f);
        EXPECT_EQ(snapshots + 1, ProfileData.SnapshotKinds.size()) << "one snapshot per move";
    }
}

TEST_F(TurnEndTest, TheMiddleButtonBlowsACellUpOnlyWhileDebugging)
{
    // 3 * 83 + 10 = 259 lies within column and row 3, which reach from 249 to 331.
    Field().OnMouseDown(oxel::misc::Vector<int>(3 * 83 + 10, 3 * 83 + 10), 2);
    EXPECT_EQ(0, Field().GetEffectLists().GetEffectsCount());
    Application.SetDebugLevel(1);
    Field().OnMouseDown(oxel::misc::Vector<int>(3 * 83 + 10, 3 * 83 + 10), 2);
    // Has to stop the test on failure, since front() of an empty list is undefined.
    ASSERT_EQ(1, Field().GetEffectLists().GetEffectsCount());
    const auto* explosion = dynamic_cast<const effects::CExplosion*>(Field().GetEffectLists().GetEffects().front());
    ASSERT_NE(nullptr, explosion);
    // The cell itself and its four direct neighbours.
    EXPECT_EQ(5u, explosion->GetCells().size()) << "force 2: a plus";
    const int score = ProfileData.GetScore();
    Frame(16.0f);
    EXPECT_EQ(5 * 50, ProfileData.GetScore() - score) << "blown without delay, each cap scoring alone";
    Application.SetDebugLevel(0);
}

}  // namespace
