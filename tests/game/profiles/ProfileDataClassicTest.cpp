// The campaign's profile data as the field uses it: item levels, money and score, the kept
// snapshot, and the play time of the base.
#include "game/profiles/ProfileDataClassic.h"

#include "framework/misc/XmlWriter.h"
#include "game/gameplay/NameTables.h"
#include "tests/support/XmlTree.h"

#include <gtest/gtest.h>

#include <memory>

using namespace brim;

namespace {

// Checks the classic profile data through its item levels, its money and score, and a game
// snapshot, then the plain base class. Unknown item ids answer -1, known ones 0 until a level is
// set. A snapshot stores the game together with money and score, and returning to it overwrites
// later changes. The base refuses snapshots and ignores score, but saves and loads the total time.
TEST(ProfileDataClassic, AFreshProfileReadsZeroForEveryItemUntilOneIsSet)
{
    CProfileDataClassic data;
    for (const wchar_t* id : items::g_ItemIds)
    {
        EXPECT_EQ(0, data.GetItemLevel(id));
        EXPECT_FALSE(data.WasNotZero(id));
    }
    EXPECT_EQ(-1, data.GetItemLevel(L"golden_totem"));
    EXPECT_FALSE(data.WasNotZero(L"golden_totem"));

    // Setting a level of 0 is enough for WasNotZero: it tells that a level was set, not that it is
    // above 0.
    data.SetItemLevel(L"time_bonus", 0);
    EXPECT_EQ(0, data.GetItemLevel(L"time_bonus"));
    EXPECT_TRUE(data.WasNotZero(L"time_bonus"));
    data.SetItemLevel(L"hint_bonus", 3);
    EXPECT_EQ(3, data.GetItemLevel(L"hint_bonus"));
    data.SetItemLevel(L"golden_totem", 2);
    EXPECT_EQ(-1, data.GetItemLevel(L"golden_totem"));
}

TEST(ProfileDataClassic, TheSnapshotKeepsTheGameAndThePlayersValues)
{
    CProfileDataClassic data;
    data.SetMoney(40);
    data.SetScore(100);
    data.AddScore(25);
    EXPECT_EQ(125, data.GetScore());

    GameInfo game;
    game.MovesCount = 12;
    game.Caps[2][3].SetType(CFieldCap::CapTypeWhite);
    // Called through the base, so the overrides of the classic data must answer; the base itself
    // returns false.
    CBaseProfileData& base = data;
    EXPECT_TRUE(base.CreateGameSnapShot(game, 2));
    data.SetMoney(0);
    data.AddScore(1000);

    GameInfo back;
    EXPECT_TRUE(base.ReturnToGameSnapShot(back, 0));
    EXPECT_EQ(12, back.MovesCount);
    EXPECT_EQ(CFieldCap::CapTypeWhite, back.Caps[2][3].GetType());
    EXPECT_EQ(40, data.GetMoney());
    // The 1000 points added after the snapshot are gone: 100 + 25 remain.
    EXPECT_EQ(125, data.GetScore());
}

TEST(BaseProfileData, AnswersNothingAndKeepsThePlayTime)
{
    std::unique_ptr<CBaseProfileData> data = std::make_unique<CBaseProfileData>();
    GameInfo game;
    EXPECT_EQ(-1, data->GetScore());
    data->AddScore(5);
    EXPECT_EQ(-1, data->GetScore());
    EXPECT_FALSE(data->CreateGameSnapShot(game, 1));
    EXPECT_FALSE(data->ReturnToGameSnapShot(game, 0));

    data->SetTotalTime(1234.5f);
    oxel::misc::CXmlWriter writer(false);
    {
        oxel::misc::CXmlElement element(&writer, "game_info");
        data->Save(element);
    }
    EXPECT_EQ("<game_info total_time=\"1234.500\" />\n", writer.GetText());
    oxel::test::CXmlTree tree;
    CBaseProfileData read;
    read.Load(tree.Load(writer.GetText()));
    EXPECT_EQ(1234.5f, read.GetTotalTime());
    read.Load(tree.Load("<game_info/>"));
    // An element without total_time keeps the earlier value. 1234.5 is exact in a float, so
    // comparing for equality is sound.
    EXPECT_EQ(1234.5f, read.GetTotalTime());
}

}  // namespace
