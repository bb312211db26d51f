// The gameplay settings of a level: from the level and its difficulty, the player's items and
// the "Items" and "Constants" settings.
#include "game/gameplay/GameplaySettings.h"

#include "framework/core/Application.h"
#include "framework/misc/Assert.h"
#include "game/levels/DifLevelInfo.h"
#include "game/levels/GameStruct.h"
#include "game/profiles/ProfileDataClassic.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XmlTree.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brim;

namespace {

// Builds a level's settings from small XML texts and checks each stage of their making. The
// fixture loads the constants and item values into the application and fills a difficulty and a
// level. Constructing the settings reads these, GetInfoFromProfile then takes the player's item
// levels, and FormSettingsInfo turns the levels into values, bonus lists and prize times. The
// order matters: the last step works from the levels set before it and has to run again after one
// changes. The final test follows the same path with the sample data.
const char* const Constants = R"(<Constants>
  <shake_options fade="8" max_force="8" fps="30">
    <dynamite base="2" incres_by_level="1.5"/>
    <score_frenzy on_start="6" on_match="2.5"/>
  </shake_options>
  <avatart_options no_moves_sad_time="15000"/>
  <bonus_list>
    <weak_bonuses_list><bonus id="dynamite_bonus"/><other id="lightning_bonus"/><bonus id="hint_bonus"/></weak_bonuses_list>
    <strong_bonuses_list><bonus id="green_totem"/><bonus id="lightning_bonus"/><bonus id="time_bonus"/></strong_bonuses_list>
  </bonus_list>
</Constants>)";

// Values by item id. The item "gems_count" is named like the field it would fill: a lookup by
// the value's name instead of the item's id would read it.
const char* const Items = R"(<Items>
  <upgrades>
    <item id="gems_count_upgrade"><item_value level="0" value="3"/><item_value level="2" value="5"/></item>
    <item id="gems_count"><item_value level="0" value="99"/></item>
    <item id="level_time_upgrade"><item_value level="0" value="25"/></item>
    <item id="frenzy_time_upgrade"><item_value level="0" value="8000"/></item>
  </upgrades>
  <bonuses>
    <item id="time_bonus"><item_value level="2" value="7000.5"/></item>
    <item id="hint_bonus"><item_value level="1" value="3000"/></item>
    <item id="score_mul_bonus"><item_value level="3" value="4"/></item>
  </bonuses>
</Items>)";

// Members are built in the order of their declaration, so Dif exists before Level takes its
// address, and Level is destroyed before it. Folder likewise outlives Application. Each test gets
// a fixture of its own, so a level changed in one does not reach the next.
class GameplaySettingsTest : public testing::Test
{
protected:
    GameplaySettingsTest()
    {
        const auto constants = Folder.Write("constants.xml", std::string(Declaration) + Constants);
        const auto items = Folder.Write("upgrades.xml", std::string(Declaration) + Items);
        EXPECT_TRUE(Application.GetSettings().LoadXml(constants.wstring()));
        EXPECT_TRUE(Application.GetSettings().LoadXml(items.wstring()));
        oxel::test::CXmlTree tree;
        // The two max counts have a fraction that the settings drop: 2.9 is read as 2 and 3.5 as
        // 3. The steel probability is the one parameter here with a step and a start level; for
        // the index 4 given to the level below it comes to 0.3.
        Dif.Load(tree.Load(R"(<Levels><caps_options chain_on_steel="true" bonus_on_steel="true">)"
                           R"(<param id="steel_probability" base="0.1" step="0.05" koef="2" start_level="3"/>)"
                           R"(<param id="steel_max_count" base="2.9"/><param id="chain_probability" base="0.25"/>)"
                           R"(<param id="chain_max_count" base="3.5"/></caps_options></Levels>)"));
        // forbid_caps is a bit mask over the cap types: 18 is 2 + 16, bits 1 and 4, which leaves
        // types 0, 2, 3, 5 and 6. The prize times are written as minutes and seconds but held in
        // milliseconds, so 1:00 becomes 60000.
        Level.Load(tree.Load(R"(<level gold_time="1:00" silver_time="1:30" gold_money="30" silver_money="20" )"
                             R"(def_money="10" gems="6" forbid_caps="18" forbid_chain="true" dust_out_speed="0.5"/>)"));
        Level.SetPrizeTime(CMatchLevelInfo::PrizeTimeDef, 10, 120000.0f);
        Level.SetIndexInDifLevel(4);
    }

    static constexpr const char* Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

    oxel::test::CTempDir Folder;
    oxel::core::CApplication Application;
    CDifLevelInfo Dif;
    CMatchLevelInfo Level{0, 0, &Dif};
};

TEST_F(GameplaySettingsTest, ReadsTheLevelItsDifficultyAndTheConstants)
{
    GameplaySettings settings(&Level);
    EXPECT_EQ(0.5f, settings.DustOutSpeed);
    EXPECT_TRUE(settings.ForbidChain);
    EXPECT_FALSE(settings.ForbidSteel);
    EXPECT_TRUE(settings.ChainOnSteel);
    EXPECT_TRUE(settings.BonusOnSteel);
    EXPECT_EQ(0.3f, settings.SteelProbability);
    EXPECT_EQ(2, settings.SteelLimit);
    EXPECT_EQ(0.25f, settings.ChainProbability);
    EXPECT_EQ(3, settings.ChainLimit);
    EXPECT_EQ((std::vector<int32_t>{0, 2, 3, 5, 6}), settings.AllowedCapTypes);
    EXPECT_EQ(6, settings.GetGemTarget());
    EXPECT_EQ(0.3f, settings.GemProbability);
    EXPECT_EQ(-1, settings.GemLimit);
    EXPECT_EQ(6.0f, settings.FrenzyStartShake);
    EXPECT_EQ(2.5f, settings.FrenzyMatchShake);
    EXPECT_EQ(15000.0f, settings.NoMovesSadTime);
    EXPECT_EQ(4, settings.BadMovesForSad);
    EXPECT_EQ(50, settings.CapScore);
    EXPECT_EQ(100, settings.MatchExtraCapScore);
}

TEST_F(GameplaySettingsTest, AFreshPlayerGetsTheLevelZeroValuesAndNoBonusChecks)
{
    CProfileDataClassic profile;
    GameplaySettings settings(&Level);
    settings.GetInfoFromProfile(&profile);
    for (int32_t level : settings.ItemLevels)
        EXPECT_EQ(0, level);
    settings.FormSettingsInfo();
    // Found by the item ids: "gems_count" names a field, not an item.
    EXPECT_EQ(3, settings.GemLimit);
    EXPECT_EQ(8000.0f, settings.ScoreFrenzyTime);
    // The time bonus has a value for level 2 only, the hint bonus for level 1 and the score
    // multiplier for level 3. At level 0 none is found, and the result is zero, not the value of
    // the nearest level.
    EXPECT_EQ(0.0f, settings.BonusTimeCount);
    EXPECT_EQ(0, settings.HintBonusTime);
    EXPECT_EQ(0, settings.ScoreMulKoef);
    EXPECT_EQ(L"x0", settings.ScoreMulText);
    EXPECT_EQ(0, settings.EnumBonusesList(GameplaySettings::BonusesListWeak));
    // "add_time_level" 25 makes every prize time a quarter longer; the money stays.
    const float times[] = {75000.0f, 112500.0f, 150000.0f};
    const int money[] = {30, 20, 10};
    ASSERT_EQ(3u, settings.PrizeTimes.size());
    for (int i = 0; i < 3; ++i)
    {
        // Gold shows the sum: 60000 * (100 + 25) / 100 = 75000. Silver goes from 90000 to 112500
        // and the default prize from 120000 to 150000.
        EXPECT_EQ(times[i], settings.GetPrizeTimeInfo(i).Time) << i;
        EXPECT_EQ(money[i], settings.GetPrizeTimeInfo(i).Money) << i;
    }
    // An index outside 0 to 2, below or above, gives the first prize instead of reading past the
    // list.
    for (int other : {-1, 3})
        EXPECT_EQ(75000.0f, settings.GetPrizeTimeInfo(other).Time) << other;
}

TEST_F(GameplaySettingsTest, HeldBonusesFillTheListsAndReadTheirLevelsValues)
{
    CProfileDataClassic profile;
    profile.SetItemLevel(L"dynamite_bonus", 1);
    profile.SetItemLevel(L"time_bonus", 2);
    profile.SetItemLevel(L"gems_count_upgrade", 2);
    GameplaySettings settings(&Level);
    settings.GetInfoFromProfile(&profile);
    // The force is kept where the item levels are, so score_mul_bonus now stands at level 3
    // although the profile was never given it. Its value there, 4, becomes both the factor and the
    // text x4.
    settings.SetBonusForce(bonus::TypeScoreMul, 3);
    settings.FormSettingsInfo();
    // The weak list names the dynamite and the hint bonus; only the dynamite is held.
    ASSERT_EQ(1, settings.EnumBonusesList(GameplaySettings::BonusesListWeak));
    EXPECT_EQ(bonus::TypeDynamite, settings.GetBonusesListElement(GameplaySettings::BonusesListWeak, 0));
    EXPECT_EQ(0, settings.HintBonusTime);
    ASSERT_EQ(1, settings.EnumBonusesList(GameplaySettings::BonusesListStrong));
    EXPECT_EQ(bonus::TypeTime, settings.GetBonusesListElement(GameplaySettings::BonusesListStrong, 0));
    EXPECT_EQ(5, settings.GemLimit);
    EXPECT_EQ(7000.5f, settings.BonusTimeCount);
    EXPECT_EQ(4, settings.ScoreMulKoef);
    EXPECT_EQ(L"x4", settings.ScoreMulText);
    const float shakes[] = {2.0f, 3.5f, 5.0f, 6.5f};
    // Forces count from 1, the name tables from 0. The shake is base + (f - 1) * incres_by_level,
    // so force 3 gives 2 + 2 * 1.5 = 5.
    for (int f = 1; f <= 4; ++f)
    {
        EXPECT_EQ(shakes[f - 1], settings.GetDynamiteShake(f)) << f;
        EXPECT_EQ(L"FirePostBlow_" + std::to_wstring(f), settings.FirePostBlowNames[f - 1]);
        EXPECT_EQ(L"DynamiteBlow_" + std::to_wstring(f), settings.DynamiteBlowNames[f - 1]);
    }

    // A second FormSettingsInfo refills the lists instead of adding to them: the dynamite was
    // listed before, yet the count becomes 2 and not 3. The order is that of the weak list in the
    // constants, the hint bonus after the dynamite.
    settings.SetItemLevel(L"hint_bonus", 1);
    settings.FormSettingsInfo();
    ASSERT_EQ(2, settings.EnumBonusesList(GameplaySettings::BonusesListWeak));
    EXPECT_EQ(bonus::TypeHint, settings.GetBonusesListElement(GameplaySettings::BonusesListWeak, 1));
    EXPECT_EQ(3000, settings.HintBonusTime);
}

TEST_F(GameplaySettingsTest, RefusedArgumentsAreReportedAndChangeNothingTheyCannotName)
{
    GameplaySettings settings(&Level);
    oxel::test::CExpectAssertReports reports_1{"false && \"a script's call was refused\"", 3};
    oxel::test::CExpectAssertReports reports_2{"_force >= 0 && _force <= 4", 1};
    oxel::test::CExpectAssertReports reports_3{"_type >= 0 && _type < BonusesListsCount", 2};
    oxel::test::CExpectAssertReports reports_4{"_index < Bonuses[_type].size()", 1};
    // The seven reports expected at the end are these four counts together: three refused calls,
    // one force out of range, two list types out of range and one index past the end.
    const auto reports = [&] { return reports_1.Count() + reports_2.Count() + reports_3.Count() + reports_4.Count(); };
    settings.SetBonusForce(bonus::TypeNoBonus, 2);
    settings.SetBonusForce(bonus::BonusTypesCount, 2);
    for (int32_t level : settings.ItemLevels)
        EXPECT_EQ(0, level);
    settings.SetBonusForce(bonus::TypeHint, 5);             // reported, still stored
    EXPECT_EQ(5, settings.GetItemLevel(L"hint_bonus"));
    settings.SetItemLevel(L"golden_totem", 3);              // no item: reported once, changes nothing
    EXPECT_EQ(-1, settings.GetItemLevel(L"golden_totem")) << "as the profile data reads it";
    EXPECT_EQ(0, settings.GetItemLevel(L"green_totem"));
    EXPECT_EQ(0, settings.EnumBonusesList(2));
    // FormSettingsInfo has not run, so list 0 is empty and index 0 is already past its end. The
    // next call fails on its type before the index matters, which is why only one index report is
    // expected.
    EXPECT_EQ(bonus::TypeNoBonus, settings.GetBonusesListElement(0, 0));
    EXPECT_EQ(bonus::TypeNoBonus, settings.GetBonusesListElement(-1, 0));
    EXPECT_EQ(7u, reports());
}

TEST(GameplaySettings, TheSampleDataSetsUpAFreshPlayersFirstLevelWithoutReports)
{
    // The tests run in the program's folder, beside the staged sample data.
    oxel::core::CApplication application;
    ASSERT_TRUE(application.GetSettings().LoadXml(L"properties/constants.xml"));
    ASSERT_TRUE(application.GetSettings().LoadXml(L"properties/common_settings/upgrades.xml"));
    CGameStruct::Instance().Init();
    const auto* level = dynamic_cast<const CMatchLevelInfo*>(
        CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypeClassic)->GetLevel(0, 0));
    ASSERT_NE(nullptr, level);
    CProfileDataClassic profile;
    GameplaySettings settings(level);
    settings.GetInfoFromProfile(&profile);
    settings.FormSettingsInfo();
    EXPECT_GT(settings.GemLimit, 0);
    EXPECT_GT(settings.ScoreFrenzyTime, 0.0f);
    EXPECT_EQ(2.0f, settings.GetDynamiteShake(1));
    EXPECT_EQ(0, settings.EnumBonusesList(GameplaySettings::BonusesListWeak));

    profile.SetItemLevel(L"score_mul_bonus", 4);
    profile.SetItemLevel(L"lightning_bonus", 1);
    // The changed profile takes effect through a new read. A second object makes sure that none of
    // the first one's levels and lists is left over.
    GameplaySettings held(level);
    held.GetInfoFromProfile(&profile);
    held.FormSettingsInfo();
    EXPECT_EQ(L"x5", held.ScoreMulText);
    EXPECT_EQ(1, held.EnumBonusesList(GameplaySettings::BonusesListWeak));
    EXPECT_EQ(1, held.EnumBonusesList(GameplaySettings::BonusesListStrong));
}

}  // namespace
