// The field's construction, generation, restore, refill, snapshot and prize index.
#include "game/gameplay/GameField.h"

#include "framework/core/Settings.h"
#include "framework/misc/RuntimeRandom.h"
#include "game/gameplay/FieldCap.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/Profile.h"
#include "game/profiles/ProfileAchievements.h"
#include "game/profiles/ProfileManager.h"
#include "game/levels/DifLevelInfo.h"
#include "tests/game/support/FieldFixture.h"
#include "tools/field_text/FieldText.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brim;

namespace {

// A start field without three of a kind in any line.
const std::vector<std::string> PlainField = {
    "0 1 2 3 4 5 6 0", "2 3 4 5 6 0 1 2", "4 5 6 0 1 2 3 4", "6 0 1 2 3 4 5 6",
    "1 2 3 4 5 6 0 1", "3 4 5 6 0 1 2 3", "5 6 0 1 2 3 4 5", "0 1 2 3 4 5 6 0",
};

class GameFieldTest : public test::CFieldFixture
{
protected:
    // The kinds overlap, since a cap may be a gem and chained at once, so the numbers need not add
    // up to 64.
    struct Counts
    {
        int Steel = 0;
        int Chains = 0;
        int Gems = 0;
        int Empty = 0;
    };

    // Counts from the caps themselves and never asks the field's counters, so that the two can be
    // held against each other.
    Counts CountCaps()
    {
        Counts counts;
        for (int x = 0; x < CGameField::FieldSize; ++x)
            for (int y = 0; y < CGameField::FieldSize; ++y)
            {
                const CFieldCap* cap = Field().GetCell(x, y)->GetCap();
                if (!cap)
                {
                    ++counts.Empty;
                    continue;
                }
                counts.Steel += cap->IsSteel() ? 1 : 0;
                counts.Chains += cap->IsChain() ? 1 : 0;
                counts.Gems += cap->IsGem() ? 1 : 0;
            }
        return counts;
    }

    // The field's counters against its caps.
    void ExpectCountersMatchCaps()
    {
        const Counts counts = CountCaps();
        EXPECT_EQ(counts.Steel, Field().GetSteelCount());
        EXPECT_EQ(counts.Chains, Field().GetChainCount());
        EXPECT_EQ(counts.Gems, Field().GetGemsOnField());
    }
};

TEST_F(GameFieldTest, ConstructionLaysTheStartFieldCallsTheScoreHookOnceAndTakesOneStartSnapshot)
{
    // Every cell has a colour of its own here, so the field must come out exactly as written.
    SetStartField(PlainField);
    MakeField();
    EXPECT_EQ(PlainField, Rows());
    // Calls() is compared as a whole, so a second call of the hook or a call of another one would
    // show as well.
    EXPECT_EQ("game.OnAddScore()", Calls());
    EXPECT_EQ(std::vector<int>{CGameField::SnapshotOnStart}, ProfileData.SnapshotKinds);
    EXPECT_EQ(0, Field().CheckMatches(false));
    // One step outside, -1 on the low side and 8 on the high side, gives null instead of a cell.
    EXPECT_EQ(nullptr, Field().GetCell(-1, 0));
    EXPECT_EQ(nullptr, Field().GetCell(0, 8));
    // The column comes first in GetCell: (7, 3) has X = 7.
    EXPECT_EQ(7, Field().GetCell(7, 3)->GetCellPos().X);
}

// Every try starts its counters anew: a fixed row of three keeps all 200 tries matching, and the
// last one still holds exactly the steel limit.
TEST_F(GameFieldTest, EveryGenerationTryRecountsSoTheSteelLimitHoldsAfterAllTwoHundredTries)
{
    SetStartField({"1 1 1"});
    // At probability 1 steel is drawn until the limit stops it, so each try uses up all 4. Had the
    // counter kept its value from one try to the next, the later tries would lay no steel and the
    // last field would hold none.
    Settings().SteelProbability = 1.0f;
    Settings().SteelLimit = 4;
    MakeField();
    const Counts counts = CountCaps();
    EXPECT_EQ(4, counts.Steel);
    EXPECT_EQ(4, Field().GetSteelCount());
    EXPECT_EQ(0, counts.Empty);
    // At least one and not exactly one, because the last try is kept even though its random caps
    // may have formed further matches.
    EXPECT_GE(Field().GetEffectLists().GetEffectsCount(), 1) << "the fixed row stays, and burns";
}

// With every cell given, each try draws two numbers per cap (the colour, then the template's
// colour again), so the generator shows how many tries ran.
TEST_F(GameFieldTest, AFixedRowOfThreeRunsAllTwoHundredTries)
{
    std::vector<std::string> rows = PlainField;
    // Cells (0, 2) to (2, 2) are a ready match that no redraw can remove, so no try succeeds.
    rows[2] = "3 3 3 0 1 2 3 4";
    SetStartField(rows);
    constexpr uint32_t Seed = 77;
    constexpr int DrawsPerTry = 2 * 64;
    // The same seed is set twice: first the field draws from it, then the loop below skips as many
    // numbers as the field should have used.
    oxel::misc::RuntimeSrand(Seed);
    MakeField();
    // The first number after the construction marks how far the field got in the sequence.
    const int next = oxel::misc::RuntimeRand();
    oxel::misc::RuntimeSrand(Seed);
    // The shake's first direction is drawn before the tries, the burn's sound of the row that
    // stays after them.
    for (int i = 0; i < 1 + 200 * DrawsPerTry + 1; ++i)
        oxel::misc::RuntimeRand();
    // The loop skipped 1 + 200 * 128 + 1 = 25602 numbers, so the next one equals the field's next
    // only if exactly that many were drawn.
    EXPECT_EQ(oxel::misc::RuntimeRand(), next);
    EXPECT_EQ(rows, Rows());
    EXPECT_EQ(1, Field().GetEffectLists().GetEffectsCount()) << "the row burns";
}

TEST_F(GameFieldTest, TemplatesDecideTypeAndFlags)
{
    SetStartField(PlainField);
    // Steel is as likely as it can be and the limit leaves room for it, so a coloured template
    // that let chance decide would show up as steel.
    Settings().SteelProbability = 1.0f;
    Settings().SteelLimit = 64;
    MakeField();
    struct Case
    {
        const char* Template;
        bool Empty, Colored, Steel, Gem, Chain, Fixed;
        int Bonus, Force;
    };
    // A question mark leaves the colour to chance, while the letters after it are binding: g is a
    // gem, c a chain. In 4fb3x2 the cap is fixed and has bonus 3 with force 2.
    const Case cases[] = {
        {".", true, false, false, false, false, false, 0, 0},
        {"?g", false, true, false, true, false, false, 0, 0},
        {"?c", false, true, false, false, true, false, 0, 0},
        {"4fb3x2", false, true, false, false, false, true, 3, 2},
        {"7", false, false, true, false, false, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Template);
        CFieldCap pattern;
        ASSERT_TRUE(field_text::ParseCap(c.Template, pattern));
        // The templates with a question mark draw at random, so one cap would prove little; the
        // flags must hold in all 50.
        for (int draw = 0; draw < 50; ++draw)
        {
            // The cap is never put into a cell, so the test owns it and frees it after each draw.
            std::unique_ptr<CFieldCap> cap(Field().CreateCap(&pattern, false));
            if (c.Empty)
            {
                EXPECT_EQ(nullptr, cap);
                continue;
            }
            ASSERT_NE(nullptr, cap);
            EXPECT_EQ(c.Colored, cap->IsColored());
            EXPECT_EQ(c.Steel, cap->IsSteel());
            EXPECT_EQ(c.Gem, cap->IsGem());
            EXPECT_EQ(c.Chain, cap->IsChain());
            EXPECT_EQ(c.Fixed, cap->IsFixed());
            EXPECT_EQ(c.Bonus, cap->GetBonus());
            EXPECT_EQ(c.Force, cap->GetBonusForce());
        }
    }
}

TEST_F(GameFieldTest, GeneratedFieldsHaveNoReadyMatchTheirCountersAgreeAndASeedRepeatsItsField)
{
    // The template mixes given and open cells: steel at (2, 0), a gem at (1, 0), chains at (3, 0)
    // and (1, 2), and one empty cell at (0, 1). Cells it does not mention are filled at random.
    SetStartField({"? ?g 7 ?c", ". ? ? ?", "? 2c"});
    Settings().SteelProbability = 0.2f;
    Settings().SteelLimit = 3;
    Settings().ChainProbability = 0.2f;
    Settings().ChainLimit = 4;
    Settings().GemTarget = 5;
    Settings().GemLimit = 5;
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE(seed);
        oxel::misc::RuntimeSrand(seed);
        MakeField();
        EXPECT_EQ(0, Field().CheckMatches(false));
        ExpectCountersMatchCaps();
        const Counts counts = CountCaps();
        EXPECT_EQ(1, counts.Empty);
        EXPECT_EQ(1, counts.Gems) << "only the template's: generation draws no gems";
        // The bound is the limit of 3 for drawn steel plus the one steel cap that the template
        // itself gives.
        EXPECT_LE(counts.Steel, 3 + 1);
        // The rows are copied out as text because the next MakeField replaces the field they came
        // from.
        const std::vector<std::string> rows = Rows();
        oxel::misc::RuntimeSrand(seed);
        MakeField();
        EXPECT_EQ(rows, Rows());
    }
}

TEST_F(GameFieldTest, ARestoredFieldTakesTheSavedCapsAndCountsThem)
{
    SetStartField(PlainField);
    GameInfo saved;
    // With (x + 2y) % 7 neighbours in a row differ by 1 and in a column by 2, so the saved field
    // holds no match by itself. The caps changed below each test one thing.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            saved.Caps[x][y].SetType((x + 2 * y) % 7);
    saved.Caps[7][4].SetType(CFieldCap::CapTypeEmpty);
    saved.Caps[3][3].SetChain(true);
    saved.Caps[2][6].SetType(CFieldCap::CapTypeSteel);
    saved.Caps[1][1].SetGem(true);
    saved.Caps[5][0].SetBonus(bonus::TypeTime);
    saved.Caps[0][0].SetType(CFieldCap::CapTypeNone);     // damaged: gets a colour
    saved.DustCount = 0.25f;
    ProfileData.CreateGameSnapShot(saved, CGameField::SnapshotOnTurnEnd);
    // Saving the prepared game is itself noted as a snapshot, so the list is emptied to leave only
    // what the construction takes.
    ProfileData.SnapshotKinds.clear();

    // The damaged cap at (0, 0) may be reported while the field is restored; the output is caught
    // and dropped to keep the test's log readable.
    testing::internal::CaptureStderr();
    // With true the saved caps win over the start field, although one is set.
    MakeField(true);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(nullptr, Field().GetCell(7, 4)->GetCap());
    EXPECT_TRUE(Field().GetCell(3, 3)->GetCap()->IsChain());
    EXPECT_TRUE(Field().GetCell(2, 6)->GetCap()->IsSteel());
    EXPECT_TRUE(Field().GetCell(1, 1)->GetCap()->IsGem());
    EXPECT_EQ(bonus::TypeTime, Field().GetCell(5, 0)->GetCap()->GetBonus());
    EXPECT_TRUE(Field().GetCell(0, 0)->GetCap()->IsColored());
    // An untouched cell keeps its saved type: (1 + 4) % 7 = 5 at (1, 2).
    EXPECT_EQ((1 + 2 * 2) % 7, Field().GetCell(1, 2)->GetCap()->GetType());
    EXPECT_EQ(1, Field().GetSteelCount());
    EXPECT_EQ(1, Field().GetChainCount());
    EXPECT_EQ(1, Field().GetGemsOnField());
    EXPECT_FLOAT_EQ(0.25f, Field().GetGameInfo().DustCount);
    EXPECT_EQ(std::vector<int>{CGameField::SnapshotOnStart}, ProfileData.SnapshotKinds);
}

TEST_F(GameFieldTest, FillEmptyCellsGoesColumnByColumnTopDownWithGemsAllowed)
{
    SetStartField(PlainField);
    Settings().GemTarget = 10;
    // Every new cap would become a gem at this probability, and as the target of 10 is far off,
    // only the limit of 2 stops it.
    Settings().GemProbability = 1.0f;
    Settings().GemLimit = 2;
    MakeField();
    // The gaps are (1, 0), (0, 1) and (2, 2), one in each of the first three columns.
    SetCaps({"0 . 2 3 4 5 6 0", ". 3 4 5 6 0 1 2", "4 5 . 0 1 2 3 4"});
    Field().SetDropNewCaps(false);
    Field().FillEmptyCells();
    EXPECT_EQ(nullptr, Field().GetCell(1, 0)->GetCap()) << "nothing while new caps do not drop";

    Field().SetDropNewCaps(true);
    Field().FillEmptyCells();
    // Column 0 comes first, so (0, 1) and then (1, 0) take the two gems the limit allows.
    EXPECT_TRUE(Field().GetCell(0, 1)->GetCap()->IsGem());
    EXPECT_TRUE(Field().GetCell(1, 0)->GetCap()->IsGem());
    // Column 2 is filled last, when both gems are spent, so its new cap is an ordinary one.
    EXPECT_FALSE(Field().GetCell(2, 2)->GetCap()->IsGem());
    EXPECT_EQ(2, Field().GetGemsOnField());
}

// The hash is the MD5 of 4 bytes a cell at 32x + 4y: type, bonus - 1, force - 1 and the flags
// chain 1 | gem 2 | fixed 4; an empty cell is 4 zero bytes. The digests were worked out once
// from those bytes with another MD5 tool.
TEST_F(GameFieldTest, TheHashDigestsTheCapLayoutCellByCell)
{
    SetStartField(PlainField);
    MakeField();
    const std::string plain = Field().GetHash();
    // MD5 gives 16 bytes, written as two lowercase hex digits each.
    EXPECT_EQ(32u, plain.size());
    EXPECT_EQ(std::string::npos, plain.find_first_not_of("0123456789abcdef")) << plain;
    // Only one byte of the input changes: cell (3, 3) starts at 32 * 3 + 4 * 3 = 108 and its flags
    // are the fourth byte, 111. Clearing the flag must bring the first hash back, so nothing but
    // the present caps goes into it.
    Field().GetCell(3, 3)->GetCap()->SetFixed(true);
    EXPECT_NE(plain, Field().GetHash()) << "one more fixed cap";
    Field().GetCell(3, 3)->GetCap()->SetFixed(false);
    EXPECT_EQ(plain, Field().GetHash());

    for (int x = 0; x < CGameField::FieldSize; ++x)
        for (int y = 0; y < CGameField::FieldSize; ++y)
            Field().GetCell(x, y)->SetCap(nullptr);
    EXPECT_EQ("348a9791dc41b89796ec3808b5b5262f", Field().GetHash()) << "256 zero bytes";

    // (0, 0) steel: 7 255 255 0; (1, 0) a gem: 0 255 255 2; (2, 0) chained: 1 255 255 1;
    // (3, 0) fixed: 2 255 255 4; (4, 0) lightning at its default force: 3 0 255 0; (5, 0)
    // dynamite of force 3: 4 1 2 0; (6, 0) empty; (7, 0) all three flags: 5 255 255 7;
    // (0, 1): 6 255 255 0 at byte 4; (7, 7): 2 255 255 0 at byte 252.
    SetCaps({"7 0g 1c 2f 3b1 4b2x3 . 5gcf", "6"});
    // This call adds the cap at (7, 7) to those set just before; both calls together make up the
    // layout described above.
    SetCaps({"", "", "", "", "", "", "", ". . . . . . . 2"});
    EXPECT_EQ("05c2abf5767136299a9f7f67444ba728", Field().GetHash());
}

TEST_F(GameFieldTest, ThePrizeIndexFollowsTheGameTime)
{
    SetStartField(PlainField);
    MakeField();
    struct Case
    {
        float Gold, Silver, Default;
        float Time;
        int Index;
    };
    // A prize time is the first moment at which its prize is lost: 59999 still gives index 0,
    // 60000 gives 1. A default time of 0 sets no end, so index 2 lasts even at 1e7, while with
    // 120000 the index becomes -1 from that moment on.
    const Case cases[] = {
        {60000, 90000, 0, 0, 0},         {60000, 90000, 0, 59999, 0},     {60000, 90000, 0, 60000, 1},
        {60000, 90000, 0, 89999, 1},     {60000, 90000, 0, 90000, 2},     {60000, 90000, 0, 1e7f, 2},
        {60000, 90000, 120000, 119999, 2}, {60000, 90000, 120000, 120000, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Default << " at " << c.Time);
        Settings().PrizeTimes = {{c.Gold, 30}, {c.Silver, 20}, {c.Default, 10}};
        // Past every prize time the index is unknown, and asking for it is reported.
        const oxel::test::CExpectAssertReports unknown{"m_PrizeIndex != -1", c.Index == -1 ? 1u : 0u};
        Field().SetGameTime(c.Time);
        EXPECT_EQ(c.Index, Field().GetPrizeIndex());
    }
}

TEST_F(GameFieldTest, MissingConstantsAreReportedOnceEachAndTheDefaultsStay)
{
    oxel::test::CExpectAssertReports refused1{"_info", 1};
    oxel::test::CExpectAssertReports refused2{"false && \"Fly Score Options not found!\"", 1};
    // The constants are removed from the application's live settings, which has to happen before
    // MakeField, since the construction is what looks them up.
    oxel::core::CSettingsGroup* constants = Application.GetSettings().GetChildRef(L"Constants");
    ASSERT_NE(nullptr, constants);
    constants->RemoveChild(constants->GetChildRef(L"hint_on_field"));
    constants->RemoveChild(constants->GetChildRef(L"fly_score_options"));
    SetStartField(PlainField);
    testing::internal::CaptureStderr();
    MakeField();
    const std::string reports = testing::internal::GetCapturedStderr();
    // Counts how often a text occurs in the caught output; each search starts one character after
    // the last find, so it moves on and ends at npos.
    const auto count = [&](const std::string& _text) {
        size_t found = 0;
        for (size_t at = reports.find(_text); at != std::string::npos; at = reports.find(_text, at + 1))
            ++found;
        return found;
    };
    // The comma after _info belongs to the searched text and keeps out longer conditions that
    // merely begin with the same name.
    EXPECT_EQ(1u, count("Assertion failed: _info,")) << reports;
    EXPECT_EQ(1u, count("Assertion failed: false && \"Fly Score Options not found!\"")) << reports;
    EXPECT_EQ(PlainField, Rows());
}

TEST_F(GameFieldTest, OnlyAchievementsTheProfileHasNotCompletedAreOpen)
{
    CProfile* profile = CProfileManager::Instance().GetCurrentProfile();
    ASSERT_NE(nullptr, profile);
    CProfileAchievements& progress = CAchievements::Instance().GetProfileAchievements(*profile);
    // One step is enough to complete this achievement, and it is added before the field is made.
    progress.AddProgress("reactor", 1);
    SetStartField(PlainField);
    MakeField();
    EXPECT_FALSE(Field().IsAchievementOpen(CGameField::AchievementFlagCapsInCombo));
    // 8191 is 2^13 - 1, thirteen flag bits all set; just the bit of the completed achievement is
    // missing.
    EXPECT_EQ(8191 & ~CGameField::AchievementFlagCapsInCombo, Field().GetOpenAchievements());
}

// Sound behaviour where the field's inputs are broken.
TEST_F(GameFieldTest, BrokenInputsAreReportedAndSkipped)
{
    oxel::test::CExpectAssertReports refused{"!allowed.empty()"};
    SetStartField(PlainField);
    MakeField();

    SCOPED_TRACE("a level forbidding every colour still draws colours");
    // The colours are taken away only after the field stands, so the draws below are what meets
    // the empty list.
    Settings().AllowedCapTypes.clear();
    testing::internal::CaptureStderr();
    for (int draw = 0; draw < 30; ++draw)
    {
        // With nothing allowed the draw falls back on the whole range of colours, 0 to 6.
        const int color = Field().GetRandomColor();
        EXPECT_TRUE(color >= 0 && color <= 6) << color;
    }
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("!allowed.empty()"));
}

TEST_F(GameFieldTest, StartCellsOutsideTheFieldAreSkipped)
{
    // Column 9 and row -1 lie outside the field and must be passed over; type -2 at (0, 0) is a
    // valid entry that leaves the cell empty.
    WriteFile("properties/common_settings/level_info/outside.xml",
              "<LevelInfo><row index=\"0\"><cap index=\"9\" type=\"3\"/><cap index=\"0\" type=\"-2\"/></row>"
              "<row index=\"-1\"><cap index=\"0\" type=\"3\"/></row></LevelInfo>");
    // The guid is the name of the file written above, without its extension.
    WriteFile("level.xml", "<level dust_out_speed=\"0.02\" level_info_guid=\"outside\"/>");
    oxel::core::CSettings level;
    ASSERT_TRUE(level.LoadXml(L"level.xml"));
    // The field is handed the address of the level info, and that one the address of dif. Locals
    // are destroyed in reverse order, so declaring them in this order lets the field go first.
    CDifLevelInfo dif;
    CMatchLevelInfo info(0, 0, &dif);
    info.Load(level.GetChild(L"level"));
    CGameField field(&info, &ProfileData, std::make_shared<GameplaySettings>(&info), false);
    EXPECT_EQ(nullptr, field.GetCell(0, 0)->GetCap());
    int caps = 0;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            caps += field.GetCell(x, y)->GetCap() ? 1 : 0;
    // Of 64 cells only (0, 0) is empty; the entries outside the field neither emptied another cell
    // nor kept one from being filled.
    EXPECT_EQ(63, caps);
}

TEST_F(GameFieldTest, WithoutACurrentProfileNoAchievementOpensAndPlayGoesOn)
{
    oxel::test::CExpectAssertReports refused{"profile"};
    CProfileManager::Instance().DeleteProfile(ProfileName);
    // Checked before going on, because with another profile still current the construction would
    // not meet the case under test.
    ASSERT_EQ(nullptr, CProfileManager::Instance().GetCurrentProfile());
    SetStartField(PlainField);
    testing::internal::CaptureStderr();
    MakeField();
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Assertion failed: profile,"));
    // Without a profile there is no record of what is completed, and the field then opens nothing
    // instead of everything.
    EXPECT_EQ(0, Field().GetOpenAchievements());
    EXPECT_EQ(PlainField, Rows());
}

}  // namespace
