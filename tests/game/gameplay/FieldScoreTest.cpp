// The field's scores, the score frenzy, explosions asked for by bonuses and scripts, and the
// achievements it reports.
#include "game/gameplay/GameField.h"

#include "game/effects/Explosion.h"
#include "game/effects/visual/CompositeParticleEffect.h"
#include "game/effects/visual/FlyScore.h"
#include "game/effects/visual/TextClip.h"
#include "game/gameplay/FieldCap.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/Profile.h"
#include "game/profiles/ProfileAchievements.h"
#include "game/profiles/ProfileManager.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace brim;

namespace {

// Checks what the field pays out and reports: points with multipliers and frenzy, the flying texts
// that show them, popups for achievements, and blows with values out of range. Points go to the
// profile and the text to the list of visual effects, so the tests compare both. Script calls are
// read through Calls(), which empties its record each time, so an expected string covers only what
// happened since the last read. An ended level must leave score and texts untouched.
const std::vector<std::string> PlainField = {
    "0 1 2 3 4 5 6 0", "2 3 4 5 6 0 1 2", "4 5 6 0 1 2 3 4", "6 0 1 2 3 4 5 6",
    "1 2 3 4 5 6 0 1", "3 4 5 6 0 1 2 3", "5 6 0 1 2 3 4 5", "0 1 2 3 4 5 6 0",
};

class FieldScoreTest : public test::CFieldFixture
{
protected:
    FieldScoreTest()
    {
        // The colours follow (x + 2 * y) % 7, so neighbours differ in every row and column and no
        // match can add points of its own.
        SetStartField(PlainField);
        Settings().ScoreMulKoef = 3;
        Settings().ScoreMulText = L"x3";
        MakeField();
        Calls();
    }

    // The visual effects of one kind, in list order.
    template <class T>
    std::vector<const T*> Visuals() const
    {
        std::vector<const T*> found;
        // Field() is not const, hence the cast; the effects are only read.
        for (const auto* effect : const_cast<FieldScoreTest*>(this)->Field().GetEffectLists().GetVisualEffects())
            if (const T* typed = dynamic_cast<const T*>(effect))
                found.push_back(typed);
        return found;
    }
};

TEST_F(FieldScoreTest, ScoresFlyWithTheirMultipliersAndAScaleByTheirSize)
{
    struct Case
    {
        int Multipliers, Value;
        bool Frenzy;
        const wchar_t* Text;
        float Scale;
        int Profile;
    };
    // Each multiplier is a factor of 3, and frenzy doubles the value before it is shown: 1200
    // becomes 2400, then 7200. Below 1000 the scale is 0.4 plus a tenth of score / 1000, so 900
    // gives 0.49. From 1000 it starts at 0.7 and grows by 0.3 over the next 9000, so 5500 gives
    // 0.85; above 10000 it stays at 1.
    const Case cases[] = {
        {0, 100, false, L"100", 0.41f, 100},   {2, 100, false, L"100x3x3=900", 0.49f, 900},
        {0, 500, false, L"500", 0.45f, 500},    {0, 1000, false, L"1000", 0.7f, 1000},
        {0, 5500, false, L"5500", 0.85f, 5500}, {0, 10000, false, L"10000", 1.0f, 10000},
        {0, 20000, false, L"20000", 1.0f, 20000}, {1, 1200, true, L"2400x3=7200", 0.7f + 0.3f * 6200.0f / 9000.0f, 7200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Value);
        // The profile's score grows from case to case, so only the difference belongs to this one.
        const int before = ProfileData.GetScore();
        // Ends the frenzy of an earlier case, which would double this value too.
        Field().StopScoreFrenzy();
        if (c.Frenzy)
            Field().RunScoreFrenzy();
        Field().AddScore(c.Multipliers, c.Value, 10.0f, 20.0f);
        const auto scores = Visuals<effects::visual::CFlyScore>();
        ASSERT_FALSE(scores.empty());
        // Among equal layers the newest comes first.
        const effects::visual::CFlyScore& score = *scores.front();
        EXPECT_EQ(c.Text, score.GetText().Text);
        EXPECT_NEAR(c.Scale, score.GetText().Scale, 1e-5f);
        EXPECT_EQ(20, score.GetLayer());
        EXPECT_EQ(c.Profile, ProfileData.GetScore() - before);
    }
    // A global switch, so it has to be turned on again or later tests would see no flying scores.
    g_ShowFlyScores = false;
    const size_t shown = Visuals<effects::visual::CFlyScore>().size();
    Field().AddScore(0, 50, 0.0f, 0.0f);
    g_ShowFlyScores = true;
    EXPECT_EQ(shown, Visuals<effects::visual::CFlyScore>().size()) << "the switch hides the score, not its points";
}

// A multiplier cap forced onto the field while the player's multiplier item is at level 0 has no
// factor from the settings: it counts as 1, never 0. Scores stay within the integer range.
TEST_F(FieldScoreTest, AMultiplierNeverLowersAScoreAndScoresSaturate)
{
    constexpr int Largest = std::numeric_limits<int>::max();
    struct Case
    {
        int Koef;
        int Multipliers, Value;
        bool Frenzy;
        const wchar_t* Text;
        int Profile;
    };
    // A factor of 0 counts and is shown as x1. 2000000000 * 9 and 2000000000 * 2 both exceed the
    // integer range and end at 2147483647; the text still lists the factors of the first.
    const Case cases[] = {
        {0, 1, 150, false, L"150x1=150", 150},
        {0, 2, 150, true, L"300x1x1=300", 300},
        {3, 2, 2000000000, false, L"2000000000x3x3=2147483647", Largest},
        {3, 0, 2000000000, true, L"2147483647", Largest},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Text);
        Settings().ScoreMulKoef = c.Koef;
        // For a factor of 0 this sets "x0", yet "x1" is expected, so the text must not be taken
        // from the settings unchanged.
        Settings().ScoreMulText = L"x" + std::to_wstring(c.Koef);
        // Starting at 0 keeps the limit of the profile's total apart from the limit of a single
        // score; after a saturated case nothing more could be added.
        ProfileData.SetScore(0);
        Field().StopScoreFrenzy();
        if (c.Frenzy)
            Field().RunScoreFrenzy();
        Field().AddScore(c.Multipliers, c.Value, 10.0f, 20.0f);
        const auto scores = Visuals<effects::visual::CFlyScore>();
        ASSERT_FALSE(scores.empty());
        EXPECT_EQ(c.Text, scores.front()->GetText().Text);
        EXPECT_EQ(c.Profile, ProfileData.GetScore());
    }
    // The player's score saturates too.
    ProfileData.SetScore(Largest - 10);
    Field().StopScoreFrenzy();
    Field().AddScore(0, 50, 10.0f, 20.0f);
    EXPECT_EQ(Largest, ProfileData.GetScore());
}

TEST_F(FieldScoreTest, TheFrenzyStartsWithItsClipMoodAndTimeAndEndsWithTheAchievementAfterFive)
{
    Settings().ScoreFrenzyTime = 8000.0f;
    // A value other than zero, so that the reset by the frenzy can be seen.
    Field().GetGameInfo().DustCount = 0.9f;
    Field().RunScoreFrenzy();
    EXPECT_TRUE(Field().IsFrenzy());
    EXPECT_EQ(0.0f, Field().GetGameInfo().DustCount);
    EXPECT_EQ(8000.0f, Field().GetFrenzyTimeLeft());
    EXPECT_EQ(1, Field().GetGameInfo().ScoreFrenzyCount);
    const auto clips = Visuals<effects::visual::CTextClip>();
    ASSERT_EQ(1u, clips.size());
    EXPECT_EQ("score_frenzy01", clips[0]->GetClipId());
    // 332 is half of 8 * 83 = 664, the middle of the field's width.
    EXPECT_EQ(332.0f, clips[0]->GetText().Position.X);
    EXPECT_EQ("avatar_widget.ChangeMood(on_score_frenzy)", Calls());
    // Starting again during a frenzy counts as well, which makes six starts in all. The
    // achievement stays open until the frenzy stops; only then does the popup appear and the flag
    // close.
    for (int i = 0; i < 5; ++i)
        Field().RunScoreFrenzy();
    Calls();
    EXPECT_TRUE(Field().IsAchievementOpen(CGameField::AchievementFlagSuperModePerLevel));
    Field().StopScoreFrenzy();
    EXPECT_FALSE(Field().IsFrenzy());
    EXPECT_FALSE(Field().IsAchievementOpen(CGameField::AchievementFlagSuperModePerLevel));
    EXPECT_EQ("achievements._ShowPopup(super_regime_5_activations, 1, true)", Calls());
}

TEST_F(FieldScoreTest, AchievementProgressShowsAPopupAtCompletionOrWhenAStepIsPassed)
{
    CProfileAchievements* progress = Field().GetAchievements();
    ASSERT_NE(nullptr, progress);
    // "cups_destroyer" of the fixture: target 10000, step 1000.
    EXPECT_FALSE(Field().AddAchievementProgress(progress, "cups_destroyer", 999));
    EXPECT_EQ("", Calls());
    // 999 + 2 = 1001 passes the step at 1000, so a popup appears with the progress reached and
    // false for not yet complete.
    EXPECT_FALSE(Field().AddAchievementProgress(progress, "cups_destroyer", 2));
    EXPECT_EQ("achievements._ShowPopup(cups_destroyer, 1001, false)", Calls());
    // 1501 lies between two steps, so nothing is shown.
    EXPECT_FALSE(Field().AddAchievementProgress(progress, "cups_destroyer", 500));
    EXPECT_EQ("", Calls());
    // The progress stops at the target of 10000. Many steps are passed at once, but there is one
    // popup, the one for completion.
    EXPECT_TRUE(Field().AddAchievementProgress(progress, "cups_destroyer", 20000));
    EXPECT_EQ("achievements._ShowPopup(cups_destroyer, 10000, true)", Calls());
    EXPECT_EQ(1, Field().GetGameInfo().AchievementsReceivedCount);
    // Still returns true, but neither shows a popup nor counts the achievement a second time.
    EXPECT_TRUE(Field().AddAchievementProgress(progress, "cups_destroyer", 1)) << "already complete";
    EXPECT_EQ("", Calls());
    EXPECT_EQ(1, Field().GetGameInfo().AchievementsReceivedCount);
}

TEST_F(FieldScoreTest, BlowsTakeTheirForcesIntoRangeAndScriptsCannotSetAnUnknownType)
{
    oxel::test::CExpectAssertReports refused1{"_force >= MinDynamiteForce && _force <= MaxDynamiteForce"};
    oxel::test::CExpectAssertReports refused2{"_force >= effects::CExplosion::MinForce && _force <= effects::CExplosion::MaxForce"};
    oxel::test::CExpectAssertReports refused3{"_type >= CFieldCap::CapTypeGreen && _type <= CFieldCap::CapTypeSteel"};
    oxel::test::CExpectAssertReports refused4{"_type > bonus::TypeNoBonus && _type < bonus::BonusTypesCount"};
    testing::internal::CaptureStderr();
    Field().BlowDynamite(Field().GetCell(4, 4), 9);
    Field().BlowUpCell(2, 2, 11, 0.0f);
    // Column 9 lies outside the field. No explosion may come of it, which is why only two sizes
    // are expected below.
    Field().BlowUpCell(9, 2, 1, 0.0f);
    Field().ChangeCapType(Field().GetCell(1, 1), 12);
    Field().AddBonusToCell(Field().GetCell(1, 2), 9, true, 0);
    const std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, reports.find("_force >= MinDynamiteForce")) << reports;
    EXPECT_NE(std::string::npos, reports.find("_force >= effects::CExplosion::MinForce")) << reports;
    EXPECT_NE(std::string::npos, reports.find("_type >= CFieldCap::CapTypeGreen")) << reports;

    const auto blows = Visuals<effects::visual::CCompositeParticleEffect>();
    ASSERT_EQ(1u, blows.size());
    EXPECT_EQ("DynamiteBlow_4", blows[0]->GetName());
    // The sizes fit a five by five square without its corners, 25 - 4 = 21. The squares around (4,
    // 4) and (2, 2) share the nine cells from 2 to 4, less one corner of each, so seven; the
    // second explosion leaves those to the first and takes 14.
    std::vector<size_t> taken;
    for (const auto* effect : Field().GetEffectLists().GetEffects())
        if (const auto* explosion = dynamic_cast<const effects::CExplosion*>(effect))
            taken.push_back(explosion->GetCells().size());
    // Force 5 twice: the second, around (2, 2), shares seven cells with the first.
    EXPECT_EQ((std::vector<size_t>{21, 21 - 7}), taken);
    // The start field has (1 + 2 * 1) % 7 = 3 in this cell.
    EXPECT_EQ(2 + 1, Field().GetCell(1, 1)->GetCap()->GetType()) << "the type stays";
    EXPECT_EQ(bonus::TypeNoBonus, Field().GetCell(1, 2)->GetCap()->GetBonus());
}

// A level that has ended, won (the scripts finish it) or lost (its time ran out), keeps the score
// it ended with: a match whose burst ends afterwards, a lone cap blown afterwards and a direct
// score give neither points nor a flying score.
TEST_F(FieldScoreTest, NothingScoresOnceTheLevelHasEnded)
{
    // Setting the time alone does not end the level; the loss is noticed in the following update.
    const std::function<void(CGameField&)> ends[] = {
        [](CGameField& _field) { _field.FinishGame(); },
        [](CGameField& _field) {
            _field.SetLoseTime(0);
            _field.Update();
        },
    };
    for (size_t end = 0; end < std::size(ends); ++end)
    {
        SCOPED_TRACE(end);
        Settings().GemTarget = 4;               // no level is won before its gems are in
        MakeField();
        const int before = ProfileData.GetScore();
        CGameField::CellsT match = {Field().GetCell(0, 0), Field().GetCell(0, 1), Field().GetCell(0, 2)};
        const CGameField::CellsT lone = {Field().GetCell(5, 5)};
        // Locked before the level ends, like cells whose burst is still under way at that moment.
        for (CFieldCell* cell : {match[0], match[1], match[2], lone[0]})
            cell->AddLock();
        ends[end](Field());
        // The checks below mean something only once the level is really ending, so the test stops
        // here otherwise.
        ASSERT_TRUE(Field().IsFinishing());
        // Counted after the end, so flying scores shown up to that point do not matter.
        const size_t shown = Visuals<effects::visual::CFlyScore>().size();
        Field().OnMatchDestroyed(match, true, true);
        Field().OnMatchDestroyed(lone, false, false);
        Field().AddScore(0, 50, 0.0f, 0.0f);
        EXPECT_EQ(before, ProfileData.GetScore());
        EXPECT_EQ(shown, Visuals<effects::visual::CFlyScore>().size());
    }
}

}  // namespace
