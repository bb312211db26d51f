// The list of profiles: creation, the current profile, lookups by position and name, deletion.
#include "game/profiles/ProfileManager.h"

#include "framework/misc/Assert.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

using namespace brim;

namespace {

// The second argument of CreateProfile decides whether the new profile becomes the current one.
// Equal names are told apart by GUID, so a lookup by name alone cannot reach the second Ann.
TEST(ProfileManager, ANewProfileHasItsNameAFreshGuidAndFreshData)
{
    CProfileManager manager;
    EXPECT_EQ(nullptr, manager.GetCurrentProfile());
    CProfile* first = manager.CreateProfile(L"Ann", false);
    CProfile* second = manager.CreateProfile(L"Ann", false);     // names need not be unique
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Both were created with false, so a list that is no longer empty still has no current
    // profile.
    EXPECT_EQ(nullptr, manager.GetCurrentProfile());
    EXPECT_EQ(2u, manager.EnumProfiles());
    EXPECT_EQ(L"Ann", second->GetName());
    EXPECT_FALSE(first->GetGUID().empty());
    EXPECT_NE(first->GetGUID(), second->GetGUID());
    EXPECT_EQ(0, first->GetClassicData().GetMoney());
    EXPECT_EQ(first, manager.GetProfile(L"Ann"));               // the first of the name
    EXPECT_EQ(nullptr, manager.GetProfile(L"ann"));             // case matters

    CProfile* current = manager.CreateProfile(L"Bob", true);
    EXPECT_EQ(current, manager.GetCurrentProfile());
    // A profile constructed without a name gets no GUID, unlike the named one in the last test.
    EXPECT_TRUE(CProfile().GetGUID().empty());
}

TEST(ProfileManager, PointersStayValidAndTheCurrentProfileFollowsDeletion)
{
    CProfileManager manager;
    CProfile* p1 = manager.CreateProfile(L"P1", false);
    CProfile* p2 = manager.CreateProfile(L"P2", false);
    CProfile* p3 = manager.CreateProfile(L"P3", false);
    // Fifty more entries make the list grow well past its first three, so a container that moved
    // its profiles would leave p1 to p3 dangling. The money set through p1 must then show up at
    // position 0.
    for (int i = 0; i < 50; ++i)
        manager.CreateProfile(L"filler", false);
    p1->GetClassicData().SetMoney(7);
    EXPECT_EQ(7, manager.GetProfile(0u)->GetClassicData().GetMoney());

    manager.SetCurrentProfile(L"P2");
    EXPECT_EQ(p2, manager.GetCurrentProfile());
    manager.SetCurrentProfile(L"nobody");                       // changes nothing
    // With 53 profiles the positions end at 52, so 1000 is out of range and the current profile
    // stays.
    manager.SetCurrentProfile(1000u);
    EXPECT_EQ(p2, manager.GetCurrentProfile());

    // Deleting another profile keeps the current one and shifts the positions.
    manager.DeleteProfile(L"P1");
    EXPECT_EQ(p2, manager.GetCurrentProfile());
    EXPECT_EQ(p3, manager.GetProfile(1u));
    EXPECT_EQ(nullptr, manager.GetProfile(L"P1"));
    // The count is one past the last position, the nearest value that must give null.
    EXPECT_EQ(nullptr, manager.GetProfile(manager.EnumProfiles()));
    manager.DeleteProfile(L"nobody");
    // 3 + 50 - 1 = 52: only P1 has gone, and the unknown name removed nothing.
    EXPECT_EQ(52u, manager.EnumProfiles());

    // No neighbour takes over when the current profile itself is deleted; the caller has to choose
    // again. P3 has moved to position 0 by now.
    manager.DeleteProfile(L"P2");
    EXPECT_EQ(nullptr, manager.GetCurrentProfile());
    manager.SetCurrentProfile(0u);
    EXPECT_EQ(p3, manager.GetCurrentProfile());
}

TEST(ProfileManager, DeletingTheFirstOfTwoNamesakesOfTheCurrentLeavesNoneCurrent)
{
    CProfileManager manager;
    manager.CreateProfile(L"Sam", false);
    CProfile* second = manager.CreateProfile(L"Sam", true);
    manager.DeleteProfile(L"Sam");
    // The current profile was the second Sam, which survives at position 0, yet the selection is
    // cleared: sharing the deleted name is enough.
    EXPECT_EQ(nullptr, manager.GetCurrentProfile());
    EXPECT_EQ(second, manager.GetProfile(0u));
}

TEST(ProfileManager, NamesakesAreFoundRenamedAndMadeCurrentAsTheFirst)
{
    CProfileManager manager;
    CProfile* first = manager.CreateProfile(L"Sam", false);
    CProfile* second = manager.CreateProfile(L"Sam", false);
    manager.SetCurrentProfile(L"Sam");
    EXPECT_EQ(first, manager.GetCurrentProfile());
    // Only the first match is renamed, which leaves the second as the first Sam for later lookups.
    manager.Rename(L"Sam", L"Max");
    EXPECT_EQ(L"Max", first->GetName());
    EXPECT_EQ(L"Sam", second->GetName());
    EXPECT_EQ(second, manager.GetProfile(L"Sam"));
}

TEST(Profile, AGameTypeOutsideTheThreeFailsItsCheckAndGivesTheCampaign)
{
    CProfile profile(L"Ann");
    EXPECT_EQ(&profile.GetEndlessData(), profile.GetGameData(CGameStruct::GameTypeEndless));
    EXPECT_EQ(&profile.GetPuzzleData(), profile.GetGameData(CGameStruct::GameTypePuzzle));
    oxel::test::CExpectAssertReports reports{"_type >= CGameStruct::GameTypeClassic && _type < CGameStruct::GameTypesCount", 4};
    // -1 and 3 lie just outside the valid range 0 to 2, and 70 far outside; each must add one
    // report, hence the count of 3.
    for (const int type : {-1, 3, 70})
        EXPECT_EQ(&profile.GetClassicData(), profile.GetGameData(static_cast<CGameStruct::GameTypes>(type)));
    EXPECT_EQ(3u, reports.Count());
    EXPECT_FALSE(profile.SaveGameType(CGameStruct::GameTypeUnknown));
    EXPECT_FALSE(profile.IsFemale());
    EXPECT_EQ(0.0f, profile.GetGameplayTime());
    EXPECT_EQ(0, profile.GetGameModeFlags().GetFlags());
    EXPECT_EQ(32u, profile.GetGUID().size());
}

}  // namespace
