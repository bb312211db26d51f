// The level catalogue: difficulty levels, chapters and their levels, prize times, the
// difficulty parameters and the start fields, read from files in a temporary folder.
#include "game/levels/GameStruct.h"

#include "framework/misc/Assert.h"
#include "framework/misc/StringTable.h"
#include "game/levels/DifLevelInfo.h"
#include "game/levels/LevelInfo.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XmlTree.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <string>

using namespace brim;

namespace {

// Kept as a plain pointer, so it can only be joined with + when the other side is already a
// std::string.
const char* const Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Builds the caps_options block that the catalogues here put before their chapters. Only the steel
// probability can be replaced; the other three parameters are fixed, and two of them give a base
// alone, so the tests can also see a value without growth.
std::string CapsOptions(const std::string& _steel_probability = R"(base="0.1" step="0.05" koef="2" start_level="3")")
{
    return R"(<caps_options chain_on_steel="true" bonus_on_steel="false">)"
           R"(<param id="steel_probability" )" + _steel_probability + "/>"
           R"(<param id="steel_max_count" base="2"/><param id="chain_probability" base="0.5"/>)"
           R"(<param id="chain_max_count" base="4.9" step="1" koef="1" start_level="1"/></caps_options>)";
}

// Each test gets its own folder, current directory and empty catalogue, so no levels carry over
// from one test to the next.
class LevelsSystem : public testing::Test
{
protected:
    // Writes the catalogue file and reads it.
    void Load(const std::string& _body)
    {
        // The inner parentheses matter: they make a std::string first. Without them Declaration +
        // "<DifLevels>" would add two pointers and not compile.
        Folder.Write("levels.xml", Declaration + ("<DifLevels>" + _body + "</DifLevels>"));
        Catalogue.Load(L"levels.xml");
    }

    // Gives null both when there is no such level and when the level is of another kind, such as a
    // hog level. Callers assert on the result before they dereference it.
    const CMatchLevelInfo* Match(int _dif, int _index) const
    {
        return dynamic_cast<const CMatchLevelInfo*>(Catalogue.GetLevel(_dif, _index));
    }

    // The order of these members is needed. Current is built from Folder.Path(), so Folder must
    // come first, and as members are destroyed in reverse, Current is gone before the folder is.
    oxel::test::CTempDir Folder;
    oxel::test::CCurrentDir Current{Folder.Path()};
    CLevelsSystem Catalogue;
};

// ParsePrizeTime is called without a catalogue here, so the format is tested apart from the file
// reading.
TEST(LevelInfo, PrizeTimesAreMinutesAndSeconds)
{
    struct Case
    {
        const wchar_t* Text;
        float Ms;
    };
    // A valid text is (minutes * 60 + seconds) * 1000, so 2:05 is 125 * 1000 = 125000. A text with
    // no colon, an empty one, a negative one or one with a letter gives 0, which stands for no
    // limit.
    const Case cases[] = {
        {L"1:30", 90000.0f}, {L"2:05", 125000.0f}, {L"90", 0.0f},   {L"", 0.0f},
        {L"0:45", 45000.0f}, {L"-1:30", 0.0f},     {L"1:x", 0.0f},  {L"10:00", 600000.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Ms, CMatchLevelInfo::ParsePrizeTime(c.Text)) << "text \"" << std::string(c.Text, c.Text + wcslen(c.Text)) << "\"";
}

// A part beyond the integer range, or below 0, makes the text unreadable: no limit, never a
// negative time, and the level file says which text it was.
TEST_F(LevelsSystem, APrizeTimeOutOfRangeGivesNoLimitWithAWarning)
{
    // Has to exist before Load, because the warnings are written while the file is being read.
    oxel::test::CLogRecorder log;
    // The limit is the largest int of milliseconds, 2147483647. 35791:23 is 2147483 seconds, or
    // 2147483000 ms, and still fits; one second more gives 2147484000 and does not. 0:2147483
    // reaches the same time by seconds alone, so seconds above 59 are accepted.
    Load("<Levels>" + CapsOptions() +
         R"(<chapter><level gold_time="99999999999999999999:1" silver_time="0:99999999999999999999"/>)"
         R"(<level gold_time="-2:30" silver_time="35791:23"/><level gold_time="35791:24" silver_time="0:2147483"/>)"
         R"(</chapter></Levels>)");
    ASSERT_EQ(3, Catalogue.GetLevelsCount(0));
    struct Case
    {
        int Level;
        int Prize;
        float Ms;
    };
    // Gold and silver are judged separately: levels 1 and 2 lose their gold time but keep the
    // silver one. The largest time is not exact as a float, but the expected literal rounds in the
    // same way, so the exact comparison holds.
    const Case cases[] = {
        {0, CMatchLevelInfo::PrizeTimeGold, 0.0f},   {0, CMatchLevelInfo::PrizeTimeSilver, 0.0f},
        {1, CMatchLevelInfo::PrizeTimeGold, 0.0f},   {1, CMatchLevelInfo::PrizeTimeSilver, 2147483000.0f},
        {2, CMatchLevelInfo::PrizeTimeGold, 0.0f},   {2, CMatchLevelInfo::PrizeTimeSilver, 2147483000.0f},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(nullptr, Match(0, c.Level));
        EXPECT_EQ(c.Ms, Match(0, c.Level)->GetPrizeTimeInfo(c.Prize).Time) << c.Level << " " << c.Prize;
    }
    // Each rejected text must appear in its own warning. The wide text is narrowed character by
    // character for the failure message, which is enough for these ASCII strings.
    for (const wchar_t* text : {L"99999999999999999999:1", L"0:99999999999999999999", L"-2:30", L"35791:24"})
        EXPECT_TRUE(log.WaitFor(std::wstring(L"Prize time \"") + text + L"\" is out of range; the level has no limit"))
            << std::string(text, text + wcslen(text));
}

// The note element between the two levels separates the two ways of counting: it takes a place in
// the chapter but is not a level that can be played.
TEST_F(LevelsSystem, ChaptersCountEveryChildButOnlyLevelsRun)
{
    Load("<Levels>" + CapsOptions() +
         R"(<chapter><level/><note/><level/></chapter>)"
         R"(<chapter><hog_level level_id="study" scene_id="s1" button_image="b" score="70" prize_image="p"/></chapter>)"
         "</Levels>");
    ASSERT_EQ(1, Catalogue.GetDifLevelsCount());
    // Two levels from the first chapter and one from the second; the note adds nothing. A
    // difficulty level that does not exist answers -1 rather than 0.
    ASSERT_EQ(3, Catalogue.GetLevelsCount(0));
    EXPECT_EQ(-1, Catalogue.GetLevelsCount(1));
    const CBaseLevelInfo* second = Catalogue.GetLevel(0, 1);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(0, second->GetChapterIndex());
    // The note holds place 1 in the chapter, so the second level stands at 2 there, while its
    // index in the difficulty level is 1.
    EXPECT_EQ(2, second->GetLevelIndexInChapter());
    EXPECT_EQ(1, second->GetIndexInDifLevel());
    // Level indices run on across chapters, so index 2 is the first entry of the second chapter,
    // and its place in the chapter starts again from 0.
    const auto* hog = dynamic_cast<const CHogLevelInfo*>(Catalogue.GetLevel(0, 2));
    ASSERT_NE(nullptr, hog);
    EXPECT_EQ(1, hog->GetChapterIndex());
    EXPECT_EQ(0, hog->GetLevelIndexInChapter());
    EXPECT_EQ("study", hog->GetLevelId());
    EXPECT_EQ("s1", hog->GetSceneId());
    EXPECT_EQ(70, hog->GetPrizePoints());
    EXPECT_EQ(L"p", hog->GetPrizeImage());
    // Index 3 is one past the end. Too large, negative and unknown difficulty indices all give
    // null.
    EXPECT_EQ(nullptr, Catalogue.GetLevel(0, 3));
    EXPECT_EQ(nullptr, Catalogue.GetLevel(0, -1));
    EXPECT_EQ(nullptr, Catalogue.GetLevel(1, 0));

    // The name: difficulty name, a space, chapter-level from 1.
    const std::wstring name = oxel::misc::CStringTable::Instance().FormatByStringsID(L"$449");
    // Both numbers are the stored indices plus one: chapter 0 and place 2 become 1-3. The number
    // shown to the player therefore skips the note's place.
    EXPECT_EQ(name + L" 1-3", Catalogue.GetLevelName(0, 1));
    EXPECT_EQ(L"", Catalogue.GetLevelName(0, 3));
    Catalogue.SetUseDifLevelNames(false);
    // With the difficulty names off only the name goes; the space that follows it stays at the
    // front.
    EXPECT_EQ(L" 2-1", Catalogue.GetLevelName(0, 2));
}

// The attributes on Levels act as defaults for its levels, and an attribute on a level overrides
// them.
TEST_F(LevelsSystem, StartLevelsForbidSteelAndChainsAndDefaultsFillTheGaps)
{
    Load(R"(<Levels steel_start_level="3" chain_start_level="2" def_dust_out_speed="0.25" def_def_time_money="50">)" +
         CapsOptions() +
         R"(<chapter><level gold_time="1:30" silver_time="2:05" gold_money="30" silver_money="20"/>)"
         R"(<level forbid_steel="false" dust_out_speed="0.5" def_money="7"/><level/><level forbid_steel="true"/>)"
         R"(</chapter></Levels>)");
    ASSERT_EQ(4, Catalogue.GetLevelsCount(0));
    // Start levels count from 1. With steel_start_level 3, levels 1 and 2 would forbid steel, but
    // the second says false itself; the third is past the limit, and the fourth says true itself.
    // With chain_start_level 2 only the first level forbids chains.
    const bool steel[] = {true, false, false, true};
    const bool chain[] = {true, false, false, false};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(nullptr, Match(0, i));
        EXPECT_EQ(steel[i], Match(0, i)->IsSteelForbidden());
        EXPECT_EQ(chain[i], Match(0, i)->IsChainForbidden());
    }
    // Taking a reference is possible because the loop above has already asserted that level 0 is a
    // match level.
    const CMatchLevelInfo& first = *Match(0, 0);
    EXPECT_EQ(90000.0f, first.GetPrizeTimeInfo(CMatchLevelInfo::PrizeTimeGold).Time);
    EXPECT_EQ(125000.0f, first.GetPrizeTimeInfo(CMatchLevelInfo::PrizeTimeSilver).Time);
    EXPECT_EQ(20, first.GetPrizeTimeInfo(CMatchLevelInfo::PrizeTimeSilver).Money);
    // The first level has no def_money, so the 50 from Levels is used. There is no default time,
    // so the time stays 0.
    EXPECT_EQ(50, first.GetPrizeTimeInfo(CMatchLevelInfo::PrizeTimeDef).Money);
    EXPECT_EQ(0.0f, first.GetPrizeTimeInfo(CMatchLevelInfo::PrizeTimeDef).Time);
    EXPECT_EQ(0.25f, first.GetDustOutSpeed());
    // -1 marks a level whose file gives no min_moves_to_win.
    EXPECT_EQ(-1, first.GetMinMovesForWin());
    // A prize index outside the known kinds falls back to the gold entry, whose money is 30 here.
    // 3 is the first index past the end.
    for (int index : {5, -1, 3})
        EXPECT_EQ(30, first.GetPrizeTimeInfo(index).Money) << index;
    // The level's own def_money and dust_out_speed win over the defaults of 50 and 0.25.
    EXPECT_EQ(7, Match(0, 1)->GetPrizeTimeInfo(CMatchLevelInfo::PrizeTimeDef).Money);
    EXPECT_EQ(0.5f, Match(0, 1)->GetDustOutSpeed());
    EXPECT_EQ(0.0f, Match(0, 2)->GetPrizeTimeInfo(CMatchLevelInfo::PrizeTimeSilver).Time);
}

TEST_F(LevelsSystem, TheDifficultyParametersGrowWithTheLevel)
{
    // Five levels are needed so that index 4, the one the expected values are worked out for,
    // exists.
    Load("<Levels>" + CapsOptions() + "<chapter><level/><level/><level/><level/><level/></chapter></Levels>");
    const CDifLevelInfo* dif = Catalogue.GetDifLevelInfo(0);
    ASSERT_NE(nullptr, dif);
    EXPECT_TRUE(dif->IsChainOnSteel());
    EXPECT_FALSE(dif->IsBonusOnSteel());
    // Index 4 is the fifth level. Steel starts to grow at level 3, so two levels add 0.05 * 2
    // each: 0.1 + 0.2 = 0.3.
    EXPECT_EQ(0.3f, dif->GetValue(0, 4));
    // This parameter has a base and no step, so it keeps its base on a later level.
    EXPECT_EQ(2.0f, dif->GetValue(1, 4));
    // Four levels past level 1 add 1 each to 4.9. The fraction is kept even though the parameter
    // is a count.
    EXPECT_EQ(8.9f, dif->GetValue(3, 4));
    // The same object is expected, not an equal copy: each level points back to the difficulty
    // level that holds its parameters.
    EXPECT_EQ(dif, Match(0, 4)->GetDifLevelInfo());
    // Declared just before the two bad calls, each of which must report once and still return 0.
    // Index 4 is one past the last parameter.
    oxel::test::CExpectAssertReports reports{"_value >= 0 && _value < CDifLevelInfo::CalcValuesCount", 2};
    EXPECT_EQ(0.0f, dif->GetValue(4, 0));
    EXPECT_EQ(0.0f, dif->GetValue(-1, 0));
    EXPECT_EQ(2u, reports.Count());
}

// GetLevelIndex turns a difficulty and a level into one running number by adding up the levels of
// the difficulties before it.
TEST_F(LevelsSystem, LevelIndicesRunOverTheDifficultyLevels)
{
    std::string ten = "<chapter>";
    for (int i = 0; i < 10; ++i)
        ten += "<level/>";
    ten += "</chapter>";
    // The third block is called Extra and is still counted as a difficulty level, so the element's
    // name does not decide. The sizes are 10, 2 and 1.
    Load("<Levels>" + CapsOptions() + ten + "</Levels><Levels>" + CapsOptions() +
         "<chapter><level/><level/></chapter></Levels><Extra>" + CapsOptions() + "<chapter><level/></chapter></Extra>");
    ASSERT_EQ(3, Catalogue.GetDifLevelsCount());
    // 10 levels of the first difficulty plus 3. The second has only two levels, so the level index
    // is added without being checked against the count.
    EXPECT_EQ(13, Catalogue.GetLevelIndex(1, 3));
    // Beyond the last difficulty, every existing one is added: 10 + 2 + 1 + 0 = 13.
    EXPECT_EQ(13, Catalogue.GetLevelIndex(5, 0));
    oxel::test::CExpectAssertReports reports{"_dif_level >= 0", 1};
    // A negative difficulty is reported, adds no earlier levels and returns the level index as it
    // is.
    EXPECT_EQ(2, Catalogue.GetLevelIndex(-1, 2));
    EXPECT_EQ(1u, reports.Count());
}

// The start field lives in a file of its own, which the level names through level_info_guid, so
// that file is written before the catalogue is loaded.
TEST_F(LevelsSystem, AMatchLevelReadsItsLimitsDependencesAndStartField)
{
    Folder.Write("properties/common_settings/level_info/start1.xml",
                 Declaration + std::string(R"(<LevelInfo><row index="2"><cap index="0" type="3" gem="true"/>)"
                                           R"(<cap index="5" type="-2"/><cap type="7" chain="true"/></row>)"
                                           R"(<row><cap index="1" bonus="1"/></row></LevelInfo>)"));
    // The empty dependence is reported, and kept.
    const oxel::test::CExpectAssertReports no_building{"!dependence.BuildingId.empty()", 1};
    // The bare building_dep lacks both the id and the level, so it sets off one report of each
    // kind. Both expectations must stand before Load, where the reports occur.
    const oxel::test::CExpectAssertReports no_level{"dependence.BuildingLevel != 0", 1};
    Load("<Levels>" + CapsOptions() +
         R"(<chapter><level gems="12" forbid_caps="8" char_level_limit="4" min_moves_to_win="9" )"
         R"(level_info_guid="start1"><building_dep item_id="mill" level="2"/><building_dep/></level>)"
         R"(<level forbid_caps="7"/></chapter></Levels>)");
    const CMatchLevelInfo* level = Match(0, 0);
    ASSERT_NE(nullptr, level);
    EXPECT_EQ(12, level->GetGemsTarget());
    EXPECT_EQ(4, level->GetCharacterLevelLimit());
    EXPECT_EQ(9, level->GetMinMovesForWin());
    // forbid_caps is a set of bits, one for each cap type: 8 is bit 3, so type 3 is forbidden. 7
    // is bits 0 to 2, which forbids type 2 and leaves type 3 allowed.
    EXPECT_FALSE(level->IsCapAllowed(3));
    EXPECT_TRUE(Match(0, 1)->IsCapAllowed(3));
    EXPECT_FALSE(Match(0, 1)->IsCapAllowed(2));
    // Two, because the empty dependence is counted with the complete one. The assertion also
    // guards the access to element 0 below.
    ASSERT_EQ(2u, level->EnumDependences());
    EXPECT_EQ(L"mill", level->GetDependences()[0].BuildingId);
    EXPECT_EQ(2, level->GetDependences()[0].BuildingLevel);
    // The hint file shares the start field's folder and name, with backslashes and another
    // extension. A level without level_info_guid has no hint file.
    EXPECT_EQ(L"properties\\common_settings\\level_info\\start1.hint", level->GetHintFileName());
    EXPECT_EQ(L"", Match(0, 1)->GetHintFileName());

    // Cells keep the order of the file. X comes from the cap's index and Y from the row's index,
    // and each is 0 when its attribute is missing.
    const auto& cells = level->GetStartCells();
    ASSERT_EQ(4u, cells.size());
    EXPECT_EQ(oxel::misc::Vector<int>(0, 2), cells[0].Position);
    EXPECT_EQ(3, cells[0].Cap.GetType());
    EXPECT_TRUE(cells[0].Cap.IsGem());
    EXPECT_EQ(oxel::misc::Vector<int>(5, 2), cells[1].Position);
    EXPECT_EQ(CFieldCap::CapTypeEmpty, cells[1].Cap.GetType());
    // The cap without an index lands on (0, 2), where the first cap already is. Both entries stay
    // in the list; the later one does not replace the earlier.
    EXPECT_EQ(oxel::misc::Vector<int>(0, 2), cells[2].Position);
    EXPECT_TRUE(cells[2].Cap.IsChain());
    EXPECT_EQ(oxel::misc::Vector<int>(1, 0), cells[3].Position);
    // A cap without a type is CapTypeNone, which differs from the CapTypeEmpty asked for by type
    // -2, and it can still carry a bonus.
    EXPECT_EQ(CFieldCap::CapTypeNone, cells[3].Cap.GetType());
    EXPECT_EQ(bonus::TypeDynamite, cells[3].Cap.GetBonus());
    EXPECT_EQ(1, level->GetGemsOnStartLevel());
    // Only three of the four cells count as caps here, so this is not simply the size of the list.
    EXPECT_EQ(3, level->GetCupsOnStartLevel());
}

TEST(GameStruct, TheSampleCataloguesLoadWithThreeClassicDifficultyLevels)
{
    // The tests run in the program's folder, beside the staged sample data.
    CGameStruct::Instance().Init();
    const CLevelsSystem* classic = CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypeClassic);
    ASSERT_NE(nullptr, classic);
    EXPECT_EQ(CGameStruct::DifLevelsCount, classic->GetDifLevelsCount());
    for (int dif = 0; dif < classic->GetDifLevelsCount(); ++dif)
        EXPECT_GT(classic->GetLevelsCount(dif), 0) << dif;
    const CLevelsSystem* puzzle = CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypePuzzle);
    ASSERT_NE(nullptr, puzzle);
    ASSERT_GT(puzzle->GetLevelsCount(0), 0);
    // The leading space shows that the puzzle levels carry no difficulty name.
    EXPECT_EQ(L" 1-1", puzzle->GetLevelName(0, 0));
    EXPECT_NE(nullptr, CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypeEndless));
    {
        // The block ends the expectation right after the one call that should report. The cast is
        // needed to pass a value outside the enumeration.
        const oxel::test::CExpectAssertReports refused{"_type >= GameTypeClassic && _type <= GameTypePuzzle", 1};
        EXPECT_EQ(nullptr, CGameStruct::Instance().GetLevelsSystem(static_cast<CGameStruct::GameTypes>(3)));
    }

    // The first level's start field gives every cell, with each kind of cap, and no ready match.
    const auto* first = dynamic_cast<const CMatchLevelInfo*>(classic->GetLevel(0, 0));
    ASSERT_NE(nullptr, first);
    const auto& cells = first->GetStartCells();
    // 8 * 8 cells. With the range check in the loop, this keeps the writes to types inside the
    // array.
    ASSERT_EQ(64u, cells.size());
    int types[8][8];
    bool gem = false, chain = false, fixed = false, bonus = false, empty = false;
    for (const StartCell& cell : cells)
    {
        ASSERT_TRUE(cell.Position.X >= 0 && cell.Position.X < 8 && cell.Position.Y >= 0 && cell.Position.Y < 8);
        types[cell.Position.X][cell.Position.Y] = cell.Cap.GetType();
        gem = gem || cell.Cap.IsGem();
        chain = chain || cell.Cap.IsChain();
        fixed = fixed || cell.Cap.IsFixed();
        bonus = bonus || cell.Cap.HasBonus();
        empty = empty || cell.Cap.GetType() == CFieldCap::CapTypeEmpty;
    }
    // The flags are gathered over the whole field, so the sample must show each feature at least
    // once, on any cell.
    EXPECT_TRUE(gem && chain && fixed && bonus && empty);
    // b is the start of a run of three and goes from 0 to 5, so b + 2 stays within the 8 cells.
    // types is indexed by X first: types[b][a] moves along a row and types[a][b] down a column.
    // Only types 0 to 6 can match, so neighbouring empty cells are no run.
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b + 2 < 8; ++b)
        {
            const int row = types[b][a];
            const int column = types[a][b];
            EXPECT_FALSE(row >= 0 && row <= 6 && row == types[b + 1][a] && row == types[b + 2][a]) << b << ", " << a;
            EXPECT_FALSE(column >= 0 && column <= 6 && column == types[a][b + 1] && column == types[a][b + 2])
                << a << ", " << b;
        }
    // The second sample level covers the other case, a start field that gives only some of the 64
    // cells.
    const auto* sparse = dynamic_cast<const CMatchLevelInfo*>(classic->GetLevel(0, 1));
    ASSERT_NE(nullptr, sparse);
    EXPECT_GT(sparse->GetStartCells().size(), 0u);
    EXPECT_LT(sparse->GetStartCells().size(), 64u);
}

}  // namespace

namespace {

// The staged string table names the three difficulty levels, so a level's name starts with one.
TEST(LevelsSystemSample, TheSampleStringsNameTheDifficultyLevels)
{
    // The tests run in the program's folder, beside the staged sample data.
    oxel::misc::CStringTable& strings = oxel::misc::CStringTable::Instance();
    // Set before the catalogue is loaded and before any name is looked up. The table is a shared
    // instance, so the setting outlasts this test.
    strings.SetFileName(L"properties\\strings.xml");
    CLevelsSystem catalogue;
    catalogue.Load(L"properties/common_settings/level_info/level_struct.xml");
    ASSERT_GE(catalogue.GetDifLevelsCount(), 1);
    for (int dif = 0; dif < 3; ++dif)
    {
        SCOPED_TRACE(dif);
        // The three names have consecutive ids, 449 to 451, in the order of the difficulty levels.
        const std::wstring name = strings.FormatByStringsID(L"$" + std::to_wstring(449 + dif));
        EXPECT_FALSE(name.empty());
        // A remaining dollar sign would mean that the id was handed back and not replaced by its
        // text.
        EXPECT_EQ(std::wstring::npos, name.find(L'$'));
        // The catalogue is only required to have one difficulty level, so its names are compared
        // just for those it has, while all three strings are checked.
        if (dif < catalogue.GetDifLevelsCount())
        {
            EXPECT_EQ(name, catalogue.GetDifLevelName(dif));
        }
    }
    EXPECT_NE(L' ', catalogue.GetLevelName(0, 0).at(0)) << "no empty name before the level's numbers";
}

}  // namespace
