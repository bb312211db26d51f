// The item ids and their lookups, and the tables other parts of the game name files by.
#include "game/gameplay/NameTables.h"

#include "framework/misc/Assert.h"
#include "game/gameplay/GameHelpers.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <string>

using namespace brim;

namespace {

// Index 0 is both the answer for the first item and the fallback for an unknown id, so a caller
// can't tell the two apart from the result alone.
TEST(NameTables, ItemIdsAndIndicesLookUpBothWays)
{
    EXPECT_EQ(L"level_time_upgrade", game_helpers::GetItemIdByIndex(15));
    EXPECT_EQ(L"green_totem", game_helpers::GetItemIdByIndex(0));
    EXPECT_EQ(12, game_helpers::GetItemIndexById(L"score_mul_bonus"));
    EXPECT_EQ(7, game_helpers::GetItemIndexById(L"dynamite_bonus"));
    EXPECT_EQ(0, game_helpers::GetItemIndexById(L"green_totem"));
    // The round trip also shows that the ids are distinct: if two items shared one, the lookup
    // could return only one index and the other would fail.
    for (int i = 0; i < items::ItemsCount; ++i)
        EXPECT_EQ(i, game_helpers::GetItemIndexById(game_helpers::GetItemIdByIndex(i)));
    // An unknown id is the first item, and stays so.
    EXPECT_EQ(0, game_helpers::GetItemIndexById(L"golden_totem"));
    EXPECT_EQ(0, game_helpers::GetItemIndexById(L"golden_totem"));

    // Valid indices run from 0 to 15, so 16 and -1 are the nearest misses on either side. Each
    // must report the assertion once and still return an empty id.
    oxel::test::CExpectAssertReports reports{"_index >= 0 && _index < items::ItemsCount", 2};
    EXPECT_EQ(L"", game_helpers::GetItemIdByIndex(16));
    EXPECT_EQ(L"", game_helpers::GetItemIdByIndex(-1));
    EXPECT_EQ(2u, reports.Count());
}

TEST(NameTables, NameTheFilesAndImagesOfEachKind)
{
    // The std::wstring on the left makes this a comparison of text, even where a table entry is a
    // plain pointer.
    EXPECT_EQ(std::wstring(L"properties\\common_settings\\level_info\\puzzle_struct.xml"),
              g_LevelStructFiles[GameTypesCount - 1]);
    EXPECT_EQ(std::wstring(L"_puzzle"), g_GameTypeSuffixes[2]);
    // The table counts from 0 and the file names from 1, so entry 7 is cap08.
    EXPECT_EQ(std::wstring(L"caps_gray_cap08_gem"), g_GemImageNames[7]);
    EXPECT_EQ(std::wstring(L"caps_caps_specular_cursor_violet_cap_specular_violet"), g_CapSpecularImageNames[6]);
    EXPECT_EQ(std::wstring(L"chain_max_count"), g_FieldGenerationKeys[3]);
    EXPECT_EQ(std::wstring(L"$451"), g_DifLevelNames[2]);
    EXPECT_EQ(oxel::misc::Vector<int>(2, 2), g_ExplosionOriginOffsets[5]);
    EXPECT_EQ(oxel::misc::Vector<int>(3, 3), g_ExplosionMaskExtents[3]);
}

}  // namespace
