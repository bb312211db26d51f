// The mix effect: its time and easing, the offsets and locks at its end, its settings, and the
// order of the effects' settings loaders.
#include "game/effects/MixCaps.h"

#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "game/effects/EffectsSettings.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace brim;

namespace {

class MixCapsTest : public test::CFieldFixture
{
protected:
    MixCapsTest()
    {
        SetStartField(QuietRows());
        MakeField();
    }

    // Constants with only the given group under "Constants".
    void LoadConstants(const std::string& _group)
    {
        // The group found under "Constants" goes before the file is loaded, so that a mix_field
        // left by an earlier case cannot answer for one the present case leaves out.
        WriteFile("mix_constants.xml", "<Constants>" + _group + "</Constants>");
        oxel::core::CSettings& settings = Application.GetSettings();
        if (oxel::core::CSettingsGroup* constants = settings.GetChildRef(L"Constants"))
            settings.RemoveChild(constants);
        ASSERT_TRUE(settings.LoadXml(L"mix_constants.xml"));
    }
};

TEST_F(MixCapsTest, TheMixTimeIsReadOrStaysAtItsDefault)
{
    oxel::test::CExpectAssertReports refused{"mix_info"};
    struct Case
    {
        const char* Name;
        const char* Group;
        float Time;
        bool Reported;
    };
    const Case cases[] = {
        {"a time given", R"(<mix_field mix_time="500"/>)", 500.0f, false},
        {"the group without a time", R"(<mix_field/>)", 850.0f, false},
        {"no group at all", "", 850.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // 123 is neither 500 nor 850, so a result of 850 shows that LoadSettings wrote the default
        // itself instead of keeping the time it found.
        effects::CMixCaps::SetMixTime(123.0f);
        LoadConstants(c.Group);
        testing::internal::CaptureStderr();
        effects::CMixCaps::LoadSettings();
        const std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.Time, effects::CMixCaps::GetMixTime());
        EXPECT_EQ(c.Reported, reported.find("mix_info") != std::string::npos) << reported;
    }
}

// The frames add up to the mix time: 1 + 424 = 425 ms is k = 0.5 of 850, another 424 makes 849,
// still running, and the last 1 ms reaches 850. A different time here needs different steps below.
TEST_F(MixCapsTest, CapsStartAtTheirOldPlacesPassHalfWayAtHalfTimeAndEndExactlyAtRest)
{
    effects::CMixCaps::SetMixTime(850.0f);
    // Two caps drawn where they stood: odd offsets that only an exact end brings to 0.
    Field().GetCell(1, 2)->SetCapOffset(-83.0f * 3.0f, 83.0f * 2.0f);
    // Neither 0.1 nor 7.3 has an exact binary form, so offsets brought down in small steps could
    // end near 0; the checks at the end ask for 0 itself.
    Field().GetCell(6, 5)->SetCapOffset(0.1f, -7.3f);
    auto* mix = new effects::CMixCaps(&Field(), Field().GetTimer());
    Field().AddEffect(mix);
    // 8 x 8: the lock covers the whole field, not just the two caps with an offset.
    EXPECT_EQ(64, CountLockedCells());

    Frame(1.0f);
    // Easing at a constant rate would have moved the cap 249 / 850 = 0.29 by now, well over the
    // tolerance, so this also pins the slow start of the curve.
    EXPECT_NEAR(-249.0f, Field().GetCell(1, 2)->GetCapOffset().X, 0.01f) << "the first frame keeps the old place";
    Advance(424.0f, 8.0f);
    EXPECT_NEAR(-124.5f, Field().GetCell(1, 2)->GetCapOffset().X, 0.01f) << "half way at k = 0.5";
    EXPECT_NEAR(83.0f, Field().GetCell(1, 2)->GetCapOffset().Y, 0.01f);
    EXPECT_EQ(64, CountLockedCells());
    Advance(424.0f, 8.0f);
    EXPECT_FALSE(mix->IsFinished());
    // At 849 ms the small offset is still there, so the zeros below come from the final frame.
    EXPECT_NE(0.0f, Field().GetCell(6, 5)->GetCapOffset().Y);
    Frame(1.0f);
    for (int x = 0; x < CGameField::FieldSize; ++x)
        for (int y = 0; y < CGameField::FieldSize; ++y)
        {
            EXPECT_EQ(0.0f, Field().GetCell(x, y)->GetCapOffset().X);
            EXPECT_EQ(0.0f, Field().GetCell(x, y)->GetCapOffset().Y);
        }
    EXPECT_EQ(0, CountLockedCells());
}

TEST_F(MixCapsTest, AMixTimeOfNothingIsReportedAndEndsAtTheFirstUpdateWithTime)
{
    LoadConstants(R"(<mix_field mix_time="0"/>)");
    testing::internal::CaptureStderr();
    effects::CMixCaps::LoadSettings();
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(0.0f, effects::CMixCaps::GetMixTime());
    Field().GetCell(3, 3)->SetCapOffset(83.0f, 83.0f);
    auto* mix = new effects::CMixCaps(&Field(), Field().GetTimer());
    // With elapsed and mix time both 0 the plain ratio would be 0 / 0; the effect must neither end
    // nor disturb the offset.
    mix->Update();                              // no time yet
    EXPECT_FALSE(mix->IsFinished());
    EXPECT_EQ(83.0f, Field().GetCell(3, 3)->GetCapOffset().X);
    Field().AddEffect(mix);
    Frame(1.0f);
    EXPECT_EQ(0.0f, Field().GetCell(3, 3)->GetCapOffset().X);
    EXPECT_EQ(0, CountLockedCells());
    // The time belongs to the class, not to one effect, and would stay 0 for later tests.
    effects::CMixCaps::SetMixTime(850.0f);
}

// The slots take plain function pointers, which carry no state, so the loaders note their runs in
// a global.
std::vector<int> g_Ran;

template <int N>
void Loader()
{
    g_Ran.push_back(N);
}

TEST(EffectsSettingsTest, TheLoadersKeepTheirNamedPlacesAndTheFilledOnesRunInThatOrder)
{
    const std::vector<std::string> names = {
        "CBonusTime", "CBonusHint", "CGemGlow", "CChain", "CBonusSolidarity", "CBonusScoreMul", "CBonusLightning",
        "CBonusDynamite", "CSelector", "CDestroyMatch", "CCapDust", "CFlyScore", "CImageBlow", "CSolidarity",
        "FirePost", "CCapsMove", "CFieldCap", "CHintForMove", "SolidarityLightning", "CSuperModeBar", "CImageWave",
        "CGameField", "CGemBarDrawer", "CCursorLight", "CMixCaps"};
    const auto& slots = effects::GetEffectsSettingsSlots();
    ASSERT_EQ(names.size(), effects::EffectsSettingsSlotsCount);
    std::vector<std::string> filled;
    for (size_t i = 0; i < effects::EffectsSettingsSlotsCount; ++i)
    {
        EXPECT_EQ(names[i], slots[i].Loader);
        if (slots[i].Load)
            filled.push_back(slots[i].Loader);
    }
    // The list equals names in full, so a slot whose Load is null fails here. The extra
    // parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ((std::vector<std::string>{"CBonusTime", "CBonusHint", "CGemGlow", "CChain", "CBonusSolidarity",
                                        "CBonusScoreMul", "CBonusLightning", "CBonusDynamite", "CSelector",
                                        "CDestroyMatch", "CCapDust", "CFlyScore", "CImageBlow", "CSolidarity",
                                        "FirePost", "CCapsMove", "CFieldCap", "CHintForMove", "SolidarityLightning",
                                        "CSuperModeBar", "CImageWave", "CGameField", "CGemBarDrawer", "CCursorLight",
                                        "CMixCaps"}),
              filled);
    // Counted from 0, 24 is the last name and 21 is CGameField. A wrong function beside a right
    // name would pass the checks above but not these.
    EXPECT_EQ(&effects::CMixCaps::LoadSettings, slots[24].Load);
    EXPECT_EQ(&CGameField::LoadSettings, slots[21].Load);

    // The runner goes down the table and passes the empty slots by.
    const effects::EffectsSettingsSlot table[] = {
        {"a", "", &Loader<1>}, {"b", "", nullptr}, {"c", "", &Loader<3>}, {"d", "", &Loader<2>}};
    // 1, 3, 2 is neither sorted nor reversed, so it shows a walk in table order.
    g_Ran.clear();
    effects::RunEffectsSettingsSlots(table, 4);
    EXPECT_EQ((std::vector<int>{1, 3, 2}), g_Ran);
}

}  // namespace
