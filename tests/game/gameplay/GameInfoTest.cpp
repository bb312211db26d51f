// The game snapshot record: its XML form, the kept values of a partial element and save files
// that break the record's bounds.
#include "game/gameplay/GameInfo.h"

#include "framework/misc/XmlWriter.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/XmlTree.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace brim;

namespace {

// The inner block destroys the element before the text is taken, so whatever its destructor still
// has to write is already in the returned string.
std::string Saved(const GameInfo& _info)
{
    oxel::misc::CXmlWriter writer(false);
    {
        oxel::misc::CXmlElement element(&writer, "field_info");
        _info.Save(element);
    }
    return writer.GetText();
}

// The start tag of the element as written.
std::string StartTag(const GameInfo& _info)
{
    const std::string text = Saved(_info);
    // The cut ends at the first '>', which works as long as no attribute value contains that
    // character. If there is no '>' at all, npos + 1 wraps to 0 and the result is an empty string,
    // so the comparisons built on it fail.
    return text.substr(0, text.find('>') + 1);
}

// A record with nearly every field set by hand, used both as text to write and as old content that
// a load must keep or replace. The fractions .5 and .25 are exact in binary, so their
// three-decimal form has no rounding in it.
GameInfo Busy()
{
    GameInfo info;
    info.Time = 61500.5f;
    info.DustCount = 3.25f;
    info.HintBonusTime = 1000.0f;
    info.ChainShield = true;
    info.SteelShield = true;
    info.DestroyedGems = 4;
    info.CurrentActiveTotem = 2;
    info.CurrentTotemStage = 1;
    info.PlayersDropsCount = 0;
    info.HintResumeTime = 250.0f;
    info.BestCombo = 7;
    info.DestroyedCapsCount = 120;
    info.BonusUsed = 3;
    info.TotemsUsedCount = 5;
    info.AchievementsReceivedCount = 6;
    info.MovesCount = 33;
    info.ScoreFrenzyCount = 2;
    // The cells include both ends of the grid, [0][0] and [7][7], and one inside it, so a shift in
    // rows or columns shows up in the saved text.
    info.Caps[0][0].SetType(CFieldCap::CapTypeEmpty);
    info.Caps[3][5].SetType(CFieldCap::CapTypeSteel);
    info.Caps[3][5].SetChain(true);
    info.Caps[7][7].SetType(CFieldCap::CapTypeViolet);
    info.Caps[7][7].SetBonus(bonus::TypeDynamite);
    info.Caps[7][7].SetBonusForce(2);
    info.GemColors[0] = 0;
    info.GemColors[1] = 3;
    info.GemColors[2] = 6;
    info.GemColors[3] = 3;
    // This is the index of the last gem, not a count: four gems give 3, and -1 stands for none.
    info.LastGemIndex = 3;
    return info;
}

// Comparing the saved text covers whatever Save writes. The colours are compared again directly
// because the writer replaces a colour that is no gem with 0, so two different records could give
// the same text. Slots past LastGemIndex are not compared.
void ExpectEqual(const GameInfo& _expected, const GameInfo& _got)
{
    EXPECT_EQ(Saved(_expected), Saved(_got));
    EXPECT_EQ(_expected.LastGemIndex, _got.LastGemIndex);
    for (int k = 0; k <= _expected.LastGemIndex; ++k)
        EXPECT_EQ(_expected.GemColors[k], _got.GemColors[k]) << k;
}

TEST(GameInfo, WritesEveryAttributeOnceInItsOrder)
{
    // The whole tag is compared, so the order, the key names and the number formats are all fixed
    // here: time keeps three decimals while hint_bonus_time has none. The gems value has one digit
    // per slot, 0363 for colours 0, 3, 6, 3.
    EXPECT_EQ(R"(<field_info time="61500.500" dust_count="3.250" chain_shield="true" steel_shield="true" )"
              R"(destroyed_gems="4" current_active_totem="2" current_totem_stage="1" hint_bonus_time="1000" )"
              R"(drops_count="0" hint_resume_time="250" bset_combo="7" caps_destr="120" bonus_used="3" )"
              R"(totems_used="5" ach_count="6" score_frenzy_count="2" moves_count="33" gems="0363" >)",
              StartTag(Busy()));
    // With no gems the attribute is still written, with an empty value.
    const std::string fresh = StartTag(GameInfo());
    EXPECT_NE(std::string::npos, fresh.find(R"(gems="")")) << fresh;
    const std::string text = Saved(Busy());
    EXPECT_NE(std::string::npos, text.find(R"(<cap_info type="7" chain="true" />)")) << text;
}

TEST(GameInfo, ASavedRecordReadsBackWhole)
{
    oxel::test::CXmlTree tree;
    for (const GameInfo& original : {GameInfo(), Busy()})
    {
        GameInfo read;
        read.Load(tree.Load(Saved(original)));
        ExpectEqual(original, read);
    }
    GameInfo fresh;
    // ExpectEqual only shows that both sides agree; this load also pins the actual index that an
    // empty gems value gives.
    fresh.Load(tree.Load(Saved(GameInfo())));
    EXPECT_EQ(-1, fresh.LastGemIndex);
}

TEST(GameInfo, APartialElementKeepsEveryOtherFieldButTheGems)
{
    oxel::test::CXmlTree tree;
    GameInfo info = Busy();
    info.Load(tree.Load(R"(<field_info time="5"/>)"));
    GameInfo expected = Busy();
    expected.Time = 5.0f;
    // A missing gems attribute empties the gem list, whereas a missing count or cap leaves the old
    // value alone.
    expected.LastGemIndex = -1;
    ExpectEqual(expected, info);
}

TEST(GameInfo, ReadsGemDigitsAndRefusesOthers)
{
    struct Case
    {
        std::string Gems;
        int LastIndex;
    };
    // One bad digit refuses the whole string: "09" gives -1, not 0 for its valid first digit. A
    // hundred digits is the longest accepted, with 99 as the last index.
    const Case cases[] = {
        {"0363", 3},
        {"", -1},
        {"09", -1},                             // 9 is no gem colour
        {"0a", -1},
        {std::string(100, '6'), 99},
        {std::string(101, '1'), -1},            // more than the gem bar holds
    };
    oxel::test::CXmlTree tree;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Gems);
        // Starting with four gems shows that a refused string clears the old ones instead of
        // leaving them.
        GameInfo info = Busy();
        info.Load(tree.Load(R"(<field_info gems=")" + c.Gems + R"("/>)"));
        EXPECT_EQ(c.LastIndex, info.LastGemIndex);
        for (int k = 0; k <= info.LastGemIndex; ++k)
            EXPECT_EQ(c.Gems[k] - '0', info.GemColors[k]);
    }
}

// A colour no gem has (a steel cap's, say) is written as the first colour, reported, so that the
// saved text reads back with every other colour in its slot.
TEST(GameInfo, TheWriterNeverWritesAColourThatIsNoGem)
{
    oxel::test::CLogRecorder log;
    oxel::test::CXmlTree tree;
    GameInfo info = Busy();
    info.GemColors[1] = CFieldCap::CapTypeSteel;
    info.GemColors[3] = -1;
    const std::string tag = StartTag(info);
    // The slots hold 0, 7, 6, -1, and the second and fourth are each replaced by 0. Dropping them
    // would give "06" and move colour 6 from slot 2 to slot 1.
    EXPECT_NE(std::string::npos, tag.find(R"(gems="0060")")) << tag;
    GameInfo read;
    read.Load(tree.Load(Saved(info)));
    EXPECT_EQ(3, read.LastGemIndex);
    EXPECT_EQ(6, read.GemColors[2]);
    EXPECT_TRUE(log.WaitFor(L"GameInfo: gem 1 of colour 7 is not a gem colour; saved as 0"));
}

// A save file can be edited: a count below 0 reads as 0 and is reported, the largest count is
// kept, and a cap's bonus that overflows its range gives no bonus.
TEST(GameInfo, CountsReadFromASaveStayWithinZeroAndTheLargestCount)
{
    oxel::test::CLogRecorder log;
    oxel::test::CXmlTree tree;
    GameInfo info;
    info.Load(tree.Load(R"(<field_info moves_count="2147483647" caps_destr="2147483647" bonus_used="-1" )"
                        R"(destroyed_gems="-2147483648" drops_count="-3" bset_combo="-4" totems_used="-5" )"
                        R"(ach_count="-6" score_frenzy_count="-7" current_active_totem="-1">)"
                        R"(<field_struct><row_info><cap_info type="1" bonus="2147483647"/></row_info></field_struct>)"
                        R"(</field_info>)"));
    constexpr int32_t Largest = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(Largest, info.MovesCount);
    EXPECT_EQ(Largest, info.DestroyedCapsCount);
    for (int32_t count : {info.BonusUsed, info.DestroyedGems, info.PlayersDropsCount, info.BestCombo,
                          info.TotemsUsedCount, info.AchievementsReceivedCount, info.ScoreFrenzyCount})
        EXPECT_EQ(0, count);
    // Here -1 is a valid value meaning that no totem is active, so the floor of 0 for counts must
    // not be applied to it.
    EXPECT_EQ(-1, info.CurrentActiveTotem) << "no totem is no count";
    // Only the bonus is dropped; the cap itself keeps the type that was read.
    EXPECT_EQ(CFieldCap::CapTypeYellow, info.Caps[0][0].GetType());
    EXPECT_EQ(bonus::TypeNoBonus, info.Caps[0][0].GetBonus());
    // The reports name the XML key rather than the field, and the smallest int32 value is printed
    // in full.
    for (const wchar_t* text : {L"GameInfo: saved bonus_used of -1 is below 0; 0 kept",
                                L"GameInfo: saved destroyed_gems of -2147483648 is below 0; 0 kept",
                                L"GameInfo: saved score_frenzy_count of -7 is below 0; 0 kept"})
        EXPECT_TRUE(log.WaitFor(text));
}

TEST(GameInfo, ReadsAtMostEightRowsOfEightCaps)
{
    std::string xml = R"(<field_info><field_struct>)";
    // One row and one cap per row more than the grid holds. If the ninth cap of row 0, type 0,
    // spilled into the next row, it would land in [1][0], where type 1 is expected.
    for (int i = 0; i < 9; ++i)
    {
        xml += "<row_info>";
        for (int j = 0; j < 9; ++j)
            xml += R"(<cap_info type=")" + std::to_string((i + j) % 8) + R"("/>)";
        xml += "</row_info>";
    }
    xml += "</field_struct></field_info>";
    oxel::test::CXmlTree tree;
    GameInfo info;
    info.Load(tree.Load(xml));
    for (int i = 0; i < GameInfo::FieldSize; ++i)
        for (int j = 0; j < GameInfo::FieldSize; ++j)
            EXPECT_EQ((i + j) % 8, info.Caps[i][j].GetType()) << i << ", " << j;
}

}  // namespace
