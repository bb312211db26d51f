// The profile data of the three game types: level lists, item levels, the player level, the
// puzzle's snapshot stack, the flag sets, the catalogue walks and "game_info" read with bounds.
#include "game/profiles/ProfileDataClassic.h"
#include "game/profiles/ProfileDataEndless.h"
#include "game/profiles/ProfileDataPuzzle.h"
#include "game/profiles/ProfileManager.h"

#include "framework/core/SavedFile.h"
#include "framework/core/Settings.h"
#include "framework/misc/XmlWriter.h"
#include "game/gameplay/NameTables.h"
#include "game/levels/GameStruct.h"
#include "tests/support/XmlTree.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

using namespace brim;

namespace {

// The element as its writer puts it.
template <class Data>
std::string Saved(const Data& _data)
{
    // Passing false makes the text begin with the element itself, without an XML declaration,
    // which the comparison from position 0 in the fresh-save test relies on.
    oxel::misc::CXmlWriter writer(false);
    {
        // The inner block ends the element's life, and so closes it, before the text is taken.
        oxel::misc::CXmlElement element(&writer, "game_info");
        _data.Save(element);
    }
    return writer.GetText();
}

LevelProgressInfo Record(int _progress, bool _finished, int _moves = 0)
{
    LevelProgressInfo info;
    info.Progress = _progress;
    // 1500.5 is exact in a float and is written as "1500.500", so both comparisons of records and
    // of saved text are stable.
    info.BestTime = 1500.5f;
    info.Finished = _finished;
    info.MovesCount = _moves;
    return info;
}

TEST(ProfileFlags, RaiseOnlyWithoutAnyBitAndClearOnlyWithOne)
{
    using Flags = misc::CFlags<CProfile::GameModeFlags>;
    // The mask covers two bits, so the cases can tell "some bit of the mask is set" from "all of
    // them are".
    const auto mask = static_cast<CProfile::GameModeFlags>(3);
    const struct
    {
        int Before;
        bool Raise;                             // else clear
        int After;
    } cases[] = {{1, true, 1}, {0, true, 3}, {1, false, 0}, {4, false, 4}};
    // With mask 3, raising on 1 does nothing because one bit is already there, while raising on 0
    // gives 3. Clearing 1 gives 0 because one shared bit is enough, and clearing 4 changes nothing
    // because no bit is shared.
    for (const auto& one : cases)
    {
        Flags flags;
        flags.SetFlags(static_cast<CProfile::GameModeFlags>(one.Before));
        if (one.Raise)
            flags.RaiseFlag(mask);
        else
            flags.ClearFlag(mask);
        EXPECT_EQ(one.After, flags.GetFlags()) << one.Before << (one.Raise ? " raise" : " clear");
    }
    Flags flags;
    flags.SetFlags(static_cast<CProfile::GameModeFlags>(2));
    // 2 and 6 share only the bit 2, and that is enough for ReadFlag to answer true.
    EXPECT_TRUE(flags.ReadFlag(static_cast<CProfile::GameModeFlags>(6)));
    EXPECT_FALSE(flags.ReadFlag(CProfile::GameModeFlagPuzzle));
    // SetFlags replaces the whole value instead of adding bits, so 0 empties it.
    flags.SetFlags(static_cast<CProfile::GameModeFlags>(0));
    EXPECT_EQ(0, flags.GetFlags());
}

TEST(ProfileData, LevelListsGrowToTheEntryButNeverWithoutBound)
{
    CProfileDataClassic classic;
    CProfileDataPuzzle puzzle;
    const LevelProgressInfo r = Record(3, true, 9);
    // Storing at index 4 of an empty list makes it five records long; the loop below finds the
    // default record in places 0 to 3.
    classic.SetLevelProgress(1, 4, r);
    puzzle.SetLevelProgress(1, 4, r);
    for (int index = 0; index < 4; ++index)
    {
        EXPECT_EQ(LevelProgressInfo(), classic.GetLevelProgress(1, index));
        EXPECT_EQ(LevelProgressInfo(), puzzle.GetLevelProgress(1, index));
    }
    EXPECT_EQ(r, classic.GetLevelProgress(1, 4));
    EXPECT_EQ(r, puzzle.GetLevelProgress(1, 4));
    // Reading past the end of a list is allowed and gives the default record. Its -1 values mean
    // "nothing played", unlike a progress of 0.
    const LevelProgressInfo none = classic.GetLevelProgress(1, 7);
    EXPECT_EQ(-1, none.Progress);
    EXPECT_EQ(-1.0f, none.BestTime);
    EXPECT_FALSE(none.Finished);
    EXPECT_EQ(0, none.MovesCount);

    // Out of range: nothing stored, nothing allocated, the default record read.
    for (const auto& [dif, index] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, profiles::MaxLevelsPerDifLevel},
                                     {2, 2000000000}})
    {
        // Covers a difficulty level below and above 0..2, a negative index, the first index past
        // the bound, and one so large that growing the list before checking it would ask for a
        // huge allocation.
        classic.SetLevelProgress(dif, index, r);
        EXPECT_EQ(LevelProgressInfo(), classic.GetLevelProgress(dif, index)) << dif << " " << index;
    }
    // The last index that is still accepted, one below the bound refused above.
    classic.SetLevelProgress(0, profiles::MaxLevelsPerDifLevel - 1, r);
    EXPECT_EQ(r, classic.GetLevelProgress(0, profiles::MaxLevelsPerDifLevel - 1));
    // The finished records are the one at (1, 4) and this last one. The default records that fill
    // the gaps are not finished and do not count.
    EXPECT_EQ(2, classic.GetFinishedLevels());
}

TEST(ProfileData, FinishedLevelsCountProgressOnlyInTheCampaign)
{
    CProfileDataClassic classic;
    CProfileDataPuzzle puzzle;
    for (int index = 0; index < 3; ++index)
    {
        // Index 0 has progress and is finished, index 1 is finished with progress -1, and index 2
        // has progress but is not finished. The campaign counts only the first; the puzzle goes by
        // the finished mark alone and counts two.
        const LevelProgressInfo info = Record(index == 1 ? -1 : 2, index != 2);
        classic.SetLevelProgress(0, index, info);
        puzzle.SetLevelProgress(2, index, info);
    }
    EXPECT_EQ(1, classic.GetFinishedLevels());
    EXPECT_EQ(2, puzzle.GetFinishedLevels());
}

TEST(ProfileData, ThePlayerLevelStaysWithinTheCharacterLevels)
{
    // The table is global and shared with other tests, so its content is kept here and put back at
    // the end.
    const std::vector<int32_t> kept = g_CharacterLevelPoints;
    // Three entries allow the player levels 1 to 3.
    g_CharacterLevelPoints = {0, 500, 1500};
    CProfileDataClassic data;
    data.SetPlayerLevel(3);
    EXPECT_EQ(3, data.GetPlayerLevel());
    // A level outside the range is refused, not moved to the nearest end: after 0 or -1 the level
    // is still 3 and not 1.
    for (const int level : {0, 4, -1})
    {
        data.SetPlayerLevel(level);
        EXPECT_EQ(3, data.GetPlayerLevel()) << level;
    }
    // The deltas below are measured from this moment: level 1 against 3 gives -2, and score 70
    // against 0 gives 70.
    data.CreateSnapshot();
    EXPECT_EQ(0, data.GetScoreDelta());
    data.SetPlayerLevel(1);
    data.AddScore(70);
    EXPECT_EQ(-2, data.GetPlayerLevelDelta());
    EXPECT_EQ(70, data.GetScoreDelta());
    data.ReturnToSnapshot();
    EXPECT_EQ(3, data.GetPlayerLevel());
    EXPECT_EQ(0, data.GetScore());
    // A failed EXPECT does not leave the function, so this line still runs after one. An ASSERT
    // above it could skip the restoring.
    g_CharacterLevelPoints = kept;
}

TEST(ProfileData, ItemLevelsOfTheThreeGameTypes)
{
    CProfileDataClassic classic;
    CProfileDataEndless endless;
    for (const wchar_t* id : items::g_ItemIds)
    {
        EXPECT_EQ(0, classic.GetItemLevel(id));
        EXPECT_EQ(0, endless.GetItemLevel(id));
    }
    EXPECT_EQ(-1, classic.GetItemLevel(L"golden_totem"));
    EXPECT_EQ(-1, endless.GetItemLevel(L"golden_totem"));
    endless.SetItemLevel(L"red_totem", 4);
    // Setting an unknown id is ignored and does not add the item, so it still reads -1 afterwards.
    endless.SetItemLevel(L"golden_totem", 4);
    EXPECT_EQ(4, endless.GetItemLevel(L"red_totem"));
    EXPECT_EQ(-1, endless.GetItemLevel(L"golden_totem"));

    // The town snapshot brings the items back and drops the saved level.
    classic.SetItemLevel(L"time_bonus", 2);
    classic.SetMoney(90);
    classic.SetSavedLevelDifficulty(1);
    classic.SetSavedLevelIndex(2);
    // The saved level is already set when the snapshot is taken, yet returning to the snapshot
    // clears it instead of bringing it back.
    classic.CreateTownSnapshot();
    classic.SetItemLevel(L"time_bonus", 5);
    classic.SetMoney(10);
    classic.ReturnToTownSnapshot();
    EXPECT_EQ(2, classic.GetItemLevel(L"time_bonus"));
    EXPECT_EQ(90, classic.GetMoney());
    EXPECT_FALSE(classic.HasSavedLevelInfo());

    // Dropping the endless player's data keeps the saved level and the flags.
    endless.SetScore(500);
    endless.SetTotalTime(12.0f);
    endless.SetSavedLevelDifficulty(0);
    endless.SetSavedLevelIndex(3);
    // Raised before the drop to show that tutorial flags are not part of the player data that gets
    // reset.
    endless.GetTutorialFlags().RaiseFlag(CProfileDataEndless::TutorialFlagNoMoves);
    endless.DropPlayerData();
    EXPECT_EQ(0, endless.GetScore());
    EXPECT_EQ(0, endless.GetItemLevel(L"red_totem"));
    EXPECT_EQ(0.0f, endless.GetTotalTime());
    EXPECT_TRUE(endless.HasSavedLevelInfo());
    EXPECT_EQ(1, endless.GetTutorialFlags().GetFlags());
}

TEST(ProfileData, TheSavedLevelNeedsBothValues)
{
    CProfileDataClassic data;
    EXPECT_FALSE(data.HasSavedLevelInfo());
    // An index alone is not enough: the difficulty is still -1, which marks a missing value.
    data.SetSavedLevelIndex(2);
    EXPECT_FALSE(data.HasSavedLevelInfo());
    // Difficulty 0 is a real value, so the pair is now complete.
    data.SetSavedLevelDifficulty(0);
    EXPECT_TRUE(data.HasSavedLevelInfo());
    data.DropSavedLevelInfo();
    EXPECT_EQ(-1, data.GetSavedLevelDifficulty());
    EXPECT_EQ(-1, data.GetSavedLevelIndex());
}

TEST(ProfileDataPuzzle, TheSnapshotStackStepsBackButNeverPastTheStartOrItsSlots)
{
    CProfileDataPuzzle data;
    GameInfo s, t, u, out;
    s.MovesCount = 1;
    t.MovesCount = 2;
    u.MovesCount = 3;
    data.DropSavedLevelInfo();
    EXPECT_FALSE(data.StepBack());
    data.SetScore(10);
    // The second argument decides where the game goes: 1 stores the start in slot 0, 2 adds a turn
    // on top. The current score is stored along with the game.
    EXPECT_TRUE(data.CreateGameSnapShot(s, 1));
    EXPECT_EQ(0, data.GetFieldSnapShotIndex());
    data.SetScore(20);
    EXPECT_TRUE(data.CreateGameSnapShot(t, 2));
    EXPECT_EQ(1, data.GetFieldSnapShotIndex());
    EXPECT_FALSE(data.CreateGameSnapShot(u, 1));      // a turn is stored: the start stays
    // Returning copies the newest snapshot out without removing it, so the step back below still
    // has that turn to take off.
    EXPECT_TRUE(data.ReturnToGameSnapShot(out, 0));
    EXPECT_EQ(2, out.MovesCount);
    EXPECT_TRUE(data.StepBack());
    EXPECT_EQ(0, data.GetFieldSnapShotIndex());
    // Slot 0 holds the start of the level and cannot be stepped off.
    EXPECT_FALSE(data.StepBack());
    // A value that neither snapshot holds; returning replaces it with the 10 stored with the
    // start.
    data.SetScore(99);
    EXPECT_TRUE(data.ReturnToGameSnapShot(out, 0));
    EXPECT_EQ(1, out.MovesCount);
    EXPECT_EQ(10, data.GetScore());

    // A full stack drops the first turn: slot 0 keeps the start, the newest is on top.
    for (int turn = 1; turn <= 60; ++turn)
    {
        GameInfo game;
        game.MovesCount = 100 + turn;
        EXPECT_TRUE(data.CreateGameSnapShot(game, 2));
    }
    // With 50 slots, one is taken by the start and 49 are left for turns. After 60 turns these are
    // turns 12 to 60, and the newest has a moves count of 160.
    EXPECT_EQ(CProfileDataPuzzle::SnapShotsCount - 1, data.GetFieldSnapShotIndex());
    EXPECT_TRUE(data.ReturnToGameSnapShot(out, 0));
    EXPECT_EQ(160, out.MovesCount);
    // Steps down until slot 0 refuses; the start with its moves count of 1 must have survived all
    // the dropped turns.
    while (data.StepBack())
    {
    }
    EXPECT_TRUE(data.ReturnToGameSnapShot(out, 0));
    EXPECT_EQ(1, out.MovesCount);
    ASSERT_TRUE(data.CreateGameSnapShot(t, 2));
    ASSERT_TRUE(data.StepBack());
    data.DropSavedLevelInfo();
    EXPECT_FALSE(data.StepBack());
}

TEST(ProfileData, AFreshSaveWritesTheInitialValuesInIdOrder)
{
    // An item that was never set is saved as -1, although GetItemLevel answers 0 for it. The ids
    // come out in alphabetical order.
    const std::string items_minus =
        "blue_totem=\"-1\" dynamite_bonus=\"-1\" frenzy_time_upgrade=\"-1\" gems_count_upgrade=\"-1\" "
        "green_totem=\"-1\" hint_bonus=\"-1\" level_time_upgrade=\"-1\" lightning_bonus=\"-1\" orange_totem=\"-1\" "
        "red_totem=\"-1\" score_mul_bonus=\"-1\" solidarity_bonus=\"-1\" time_bonus=\"-1\" violet_totem=\"-1\" "
        "white_totem=\"-1\" yellow_totem=\"-1\" ";
    const std::string text = Saved(CProfileDataClassic());
    // A find result of 0 means that the save begins with this text. What follows the opening of
    // "field_snap_shot" is left unchecked.
    EXPECT_EQ(0u, text.find("<game_info total_time=\"0\" level_index=\"-1\" dif_level=\"-1\" tutorial_flags=\"0\" >\n"
                            "<profile_data money=\"0\" player_level=\"1\" score=\"0\" />\n"
                            "<game_snap_shot money=\"0\" player_level=\"1\" score=\"0\" />\n"
                            "<items_info " + items_minus + "/>\n"
                            "<win_snap_shot >\n"
                            "<profile_info money=\"0\" player_level=\"1\" score=\"0\" />\n"
                            "<items_info " + items_minus + "/>\n"
                            "</win_snap_shot>\n"
                            "<levels_info >\n"
                            "<dif_level index=\"0\" />\n<dif_level index=\"1\" />\n<dif_level index=\"2\" />\n"
                            "</levels_info>\n"
                            "<field_snap_shot >\n"))
        << text;

    // A record with moves writes them; one without does not.
    CProfileDataClassic data;
    // Storing at index 1 also creates record 0, which is saved with its defaults and without
    // moves_count because it has no moves.
    data.SetLevelProgress(0, 1, Record(2, true, 7));
    const std::string levels = Saved(data);
    EXPECT_NE(std::string::npos, levels.find("<dif_level index=\"0\" >\n"
                                             "<level progress=\"-1\" best_time=\"-1\" finished=\"false\" />\n"
                                             "<level progress=\"2\" best_time=\"1500.500\" finished=\"true\" "
                                             "moves_count=\"7\" />\n</dif_level>\n"))
        << levels;
}

TEST(ProfileData, ReadingKeepsWhatIsMissingAndBoundsWhatIsTooMuch)
{
    oxel::test::CXmlTree tree;
    // Only "profile_data": everything else stays initial, the flags read 0.
    CProfileDataClassic classic;
    // Set before loading to show that a missing tutorial_flags resets the flags to 0, while other
    // missing values keep what they had.
    classic.GetTutorialFlags().SetFlags(CProfileDataClassic::TutorialFlagHOG);
    classic.Load(tree.Load("<game_info><profile_data money=\"7\" /></game_info>"));
    EXPECT_EQ(7, classic.GetMoney());
    EXPECT_EQ(1, classic.GetPlayerLevel());
    EXPECT_EQ(0, classic.GetTutorialFlags().GetFlags());
    // Comparing the whole saved text catches a change in any value that is written, not just in
    // those with a getter checked above.
    EXPECT_EQ(Saved([] {
                  CProfileDataClassic expected;
                  expected.SetMoney(7);
                  return expected;
              }()),
              Saved(classic));

    // A "dif_level" outside 0..2 is ignored; each element after the first "level" adds a record.
    classic.Load(tree.Load("<game_info total_time=\"nan\" level_index=\"4\"><levels_info>"
                           "<dif_level index=\"3\"><level finished=\"true\"/></dif_level>"
                           "<dif_level index=\"-2\"><level finished=\"true\"/></dif_level>"
                           "<dif_level index=\"1\"><level progress=\"5\" finished=\"true\"/><other/></dif_level>"
                           "</levels_info></game_info>"));
    // A total time that is not a finite number must not get into the data, where it would spoil
    // later sums; the time stays 0 here and for "inf" below.
    EXPECT_EQ(0.0f, classic.GetTotalTime());
    EXPECT_EQ(4, classic.GetSavedLevelIndex());
    // The element gives level_index but no dif_level, so the index is taken and the difficulty
    // keeps its -1.
    EXPECT_EQ(-1, classic.GetSavedLevelDifficulty());
    EXPECT_EQ(5, classic.GetLevelProgress(1, 0).Progress);
    // This is the record that "other" added: it has default values, since the element gives none.
    // Index 2 is past the end and reads the same.
    EXPECT_EQ(LevelProgressInfo(), classic.GetLevelProgress(1, 1));
    EXPECT_EQ(LevelProgressInfo(), classic.GetLevelProgress(1, 2));
    // The finished levels under the indices 3 and -2 were skipped; stored anywhere, they would
    // raise this count.
    EXPECT_EQ(1, classic.GetFinishedLevels());
    classic.Load(tree.Load("<game_info total_time=\"inf\"/>"));
    EXPECT_EQ(0.0f, classic.GetTotalTime());

    // A list of more levels than any difficulty level may hold stops at the bound.
    std::string many = "<game_info><levels_info><dif_level index=\"2\">";
    // Five elements more than the bound, all in one list.
    for (int i = 0; i < profiles::MaxLevelsPerDifLevel + 5; ++i)
        many += "<level finished=\"true\"/>";
    many += "</dif_level></levels_info></game_info>";
    CProfileDataPuzzle puzzle;
    puzzle.Load(tree.Load(many));
    // The puzzle counts by the finished mark alone, so the count equals the number of records
    // kept. The campaign data would count none of them, since these levels give no progress.
    EXPECT_EQ(profiles::MaxLevelsPerDifLevel, puzzle.GetFinishedLevels());

    // The snapshot list: at most 50 slots; an empty list leaves slot 0; none keeps the index.
    std::string snapshots = "<game_info><field_snap_shot_list>";
    for (int i = 0; i < 60; ++i)
        snapshots += "<field_snap_shot><field_info moves_count=\"" + std::to_string(i) + "\"/></field_snap_shot>";
    snapshots += "</field_snap_shot_list></game_info>";
    puzzle.Load(tree.Load(snapshots));
    // Reading keeps the first 50 snapshots, moves counts 0 to 49, and leaves the last of them on
    // top. Playing past a full stack is different: there the oldest turns go and the newest stay.
    EXPECT_EQ(CProfileDataPuzzle::SnapShotsCount - 1, puzzle.GetFieldSnapShotIndex());
    GameInfo out;
    puzzle.ReturnToGameSnapShot(out, 0);
    EXPECT_EQ(49, out.MovesCount);
    puzzle.Load(tree.Load("<game_info/>"));
    // Without a list the stack is left as it was, so the index remains at the last slot.
    EXPECT_EQ(CProfileDataPuzzle::SnapShotsCount - 1, puzzle.GetFieldSnapShotIndex());
    puzzle.Load(tree.Load("<game_info><field_snap_shot_list/></game_info>"));
    // A list that is present but empty does reset the index, in contrast to the missing one above.
    EXPECT_EQ(0, puzzle.GetFieldSnapShotIndex());
}

// A save holds numbers only, in lists its reader bounds (the levels of each difficulty level, the
// puzzle's snapshot slots, a field's rows and caps, the gem bar): whatever file was read, and
// whatever is then played, its writer saves it well within the size a saved file is read with,
// so the saves need no measure of their own when read.
TEST(ProfileData, ASaveReadAtItsWidestIsSavedWithinTheLimit)
{
    // The lowest int has the longest text of all ints, 11 characters with its sign.
    const std::string int_min = "\"-2147483648\"";
    // The lowest finite float written out without an exponent, so a saved value of it takes as
    // much room as possible.
    const std::string float_min = "\"-340282346638528859811704183484516925440\"";
    const std::string info = "money=" + int_min + " player_level=" + int_min + " score=" + int_min;
    std::string items;
    // The iterator pair narrows each wide character to a char, which works because the item ids
    // are plain ASCII.
    for (const wchar_t* id : items::g_ItemIds)
        items += std::string(id, id + std::wcslen(id)) + "=" + int_min + " ";
    std::string field = "<field_info time=" + float_min + " dust_count=" + float_min + " hint_bonus_time=" +
                        float_min + " hint_resume_time=" + float_min + " chain_shield=\"false\" steel_shield=\"false\"";
    for (const char* count : {"destroyed_gems", "current_active_totem", "current_totem_stage", "drops_count",
                              "bset_combo", "caps_destr", "bonus_used", "totems_used", "ach_count",
                              "score_frenzy_count", "moves_count"})
        field += std::string(" ") + count + "=" + int_min;
    // The gem bar is filled to its bound with one character for each gem.
    field += " gems=\"" + std::string(GameInfo::MaxGemsCount, '1') + "\"><field_struct>";
    // Each row and each cap of the square field is present, so the bounds on rows and caps are met
    // exactly.
    for (int row = 0; row < GameInfo::FieldSize; ++row)
    {
        field += "<row_info>";
        for (int cap = 0; cap < GameInfo::FieldSize; ++cap)
            field += "<cap_info type=\"1\" gem=\"true\" fixed=\"true\" chain=\"true\" bonus=\"5\" "
                     "bonus_force=\"2147483647\"/>";
        field += "</row_info>";
    }
    field += "</field_struct></field_info>";
    // The same text serves twice: once as the single snapshot and once for each slot of the
    // puzzle's list.
    const std::string snapshot = "<field_snap_shot><profile_info " + info + "/>" + field + "</field_snap_shot>";
    // One element carries the parts of all three game types, so the same file can be loaded into
    // each kind of data.
    std::string file = "<game_info total_time=" + float_min + " level_index=" + int_min + " dif_level=" + int_min +
                       " tutorial_flags=" + int_min + "><profile_data " + info + "/><game_snap_shot " + info +
                       "/><items_info " + items + "/><win_snap_shot><profile_info " + info + "/><items_info " +
                       items + "/></win_snap_shot><levels_info>";
    for (int dif = 0; dif < 3; ++dif)
    {
        file += "<dif_level index=\"" + std::to_string(dif) + "\">";
        // Fills each list exactly to the bound; more records would not be kept and would not make
        // the save any larger.
        for (int level = 0; level < profiles::MaxLevelsPerDifLevel; ++level)
            file += "<level progress=" + int_min + " best_time=" + float_min +
                    " finished=\"false\" moves_count=\"2147483647\"/>";
        file += "</dif_level>";
    }
    file += "</levels_info>" + snapshot + "<field_snap_shot_list>";
    for (int slot = 0; slot < CProfileDataPuzzle::SnapShotsCount; ++slot)
        file += snapshot;
    file += "</field_snap_shot_list></game_info>";
    oxel::test::CXmlTree tree;
    // A reference to what the tree holds, so the tree must stay alive and load nothing else until
    // all three kinds have read it.
    const oxel::core::CSettingsGroup& game_info = tree.Load(file);
    CProfileDataClassic classic;
    CProfileDataEndless endless;
    CProfileDataPuzzle puzzle;
    const struct
    {
        const char* What;
        // A reference member lets one loop run the overridden Load and Save of each type, without
        // copying the data or cutting it down to the base.
        CBaseProfileData& Data;
    } kinds[] = {{"classic", classic}, {"endless", endless}, {"puzzle", puzzle}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.What);
        kind.Data.Load(game_info);
        oxel::misc::CXmlWriter writer{oxel::misc::CXmlWriter::CountOnly()};
        {
            oxel::misc::CXmlElement root(&writer, "GameInfo");
            // Nested in an outer element, so its tags are part of the measured size too.
            oxel::misc::CXmlElement element(&root, "game_info");
            kind.Data.Save(element);
        }
        // Each kind is measured alone against the limit for reading, so a save that was written
        // can also be read back.
        EXPECT_LE(writer.GetSavedSize(), oxel::core::MaxSavedFileBytes);
    }
    // Read at their widest: every level of every list, every slot.
    EXPECT_EQ(-2147483647 - 1, puzzle.GetLevelProgress(2, profiles::MaxLevelsPerDifLevel - 1).Progress);
    EXPECT_EQ(-2147483647 - 1, classic.GetLevelProgress(2, profiles::MaxLevelsPerDifLevel - 1).Progress);
    EXPECT_EQ(CProfileDataPuzzle::SnapShotsCount - 1, puzzle.GetFieldSnapShotIndex());
}

// Money and score past the int's range (an edited file) read as its nearest end; a text that is
// no number keeps the value.
TEST(ProfileData, MoneyAndScorePastTheRangeAreClamped)
{
    const struct
    {
        const char* Text;
        int Read;                               // the values were 7
    } cases[] = {
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"999999999999999999999999999", 2147483647},
        {"2147483647", 2147483647},
        {"-12", -12},
        {"+5", 5},
        {"", 0},
        {"lots", 7},
        {"12abc", 7},
    };
    oxel::test::CXmlTree tree;
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.Text);
        CProfileDataClassic classic;
        // A starting value of 7 differs from the 0 of fresh data, so a kept value can be told from
        // one that was reset.
        classic.SetMoney(7);
        classic.SetScore(7);
        classic.Load(tree.Load(std::string("<game_info><profile_data money=\"") + one.Text + "\" score=\"" +
                               one.Text + "\" /></game_info>"));
        EXPECT_EQ(one.Read, classic.GetMoney());
        EXPECT_EQ(one.Read, classic.GetScore());
    }
}

// The walks over the sample catalogues of the staged data.
class ProfileDataCatalogue : public testing::Test
{
protected:
    // gtest runs this once before the first test of the suite. The walks below read the levels
    // from this shared structure, so it has to be filled first.
    static void SetUpTestSuite() { CGameStruct::Instance().Init(); }
};

TEST_F(ProfileDataCatalogue, TheNextLevelIsTheFirstUnfinishedOfTheFirstIncompleteDifficulty)
{
    const CLevelsSystem& classic = *CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypeClassic);
    // The places expected below rest on these counts, so the test stops here if the sample
    // catalogue has changed.
    ASSERT_EQ(7, classic.GetLevelsCount(0));
    ASSERT_EQ(6, classic.GetLevelsCount(1));
    CProfileDataClassic data;
    auto next = data.GetNextNotPlayedLevel();
    EXPECT_EQ(0, next.DifLevel);
    EXPECT_EQ(0, next.LevelIndex);
    int dif = 0, index = 0;
    // With nothing finished the answer is difficulty 0 and index -1, the place just before the
    // first level.
    data.GetLastFinishedLevel(dif, index);
    EXPECT_EQ(0, dif);
    EXPECT_EQ(-1, index);

    for (int i = 0; i < 7; ++i)
        data.SetLevelProgress(0, i, Record(1, true));
    // The first difficulty is complete, and the second has a gap at index 1 between two finished
    // levels.
    data.SetLevelProgress(1, 0, Record(1, true));
    data.SetLevelProgress(1, 1, Record(1, false));
    data.SetLevelProgress(1, 2, Record(1, true));
    next = data.GetNextNotPlayedLevel();
    EXPECT_EQ(1, next.DifLevel);
    EXPECT_EQ(1, next.LevelIndex);
    data.GetLastFinishedLevel(dif, index);
    EXPECT_EQ(1, dif);
    // Index 0 and not 2: the last finished level is the one before the gap, even though a later
    // one is finished as well.
    EXPECT_EQ(0, index);

    // The n-th match level skips the hidden-object level at the end of the first difficulty.
    const struct
    {
        int N;
        int Dif;
        int Index;
    } matches[] = {{1, 0, 0}, {6, 0, 5}, {7, 1, 0}, {18, 2, 5}, {19, 0, 0}, {0, 0, 0}, {-3, 0, 0}};
    for (const auto& one : matches)
    {
        // Six of the seven levels of difficulty 0 are match levels, so number 6 is (0, 5) and
        // number 7 moves on to (1, 0). Difficulty 1 adds six more, which makes number 18 (2, 5).
        // The numbers 19, 0 and -3 name no match level and give the first place, (0, 0).
        const LevelCoordinates at = data.GetMatchLevelByIndex(one.N);
        EXPECT_EQ(one.Dif, at.DifLevel) << one.N;
        EXPECT_EQ(one.Index, at.LevelIndex) << one.N;
    }

    // The puzzle data has no next level once its first incomplete list is all finished.
    const CLevelsSystem& puzzle_catalogue = *CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypePuzzle);
    CProfileDataPuzzle puzzle;
    next = puzzle.GetNextNotPlayedLevel();
    EXPECT_EQ(0, next.DifLevel);
    EXPECT_EQ(0, next.LevelIndex);
    for (int i = 0; i <= puzzle_catalogue.GetLevelsCount(0); ++i)
        puzzle.SetLevelProgress(0, i, Record(1, true));
    next = puzzle.GetNextNotPlayedLevel();
    // -1 in both values means that there is no next level. The campaign data above moves on to the
    // following difficulty instead.
    EXPECT_EQ(-1, next.DifLevel);
    EXPECT_EQ(-1, next.LevelIndex);
}

TEST_F(ProfileDataCatalogue, TheSavedEndlessLevelIsNumberedOverTheCatalogue)
{
    ASSERT_EQ(1, CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypeEndless)->GetDifLevelsCount());
    const struct
    {
        int Dif;
        int Index;
        // Numbers count from 1, so index 3 gives 4. Place (1, 2) gives 8, the 5 levels before it
        // plus 2 plus 1. The largest index stays at the int's upper end instead of wrapping to a
        // negative number.
        int Number;
    } cases[] = {{0, 0, 1}, {0, 3, 4}, {1, 2, 8}, {2, 0, 1}, {1, 2147483647, 2147483647}};
    for (const auto& one : cases)
    {
        CProfileDataEndless data;
        // The setters take places outside the catalogue, so the numbering has to cope with them;
        // only loading drops such a place, as the next test shows.
        data.SetSavedLevelDifficulty(one.Dif);
        data.SetSavedLevelIndex(one.Index);
        EXPECT_EQ(one.Number, data.GetSavedLevelNumber()) << one.Dif << " " << one.Index;
    }
}

// A saved place the catalogue does not hold comes from an edited file: it reads as none.
TEST_F(ProfileDataCatalogue, ASavedEndlessPlaceOutsideTheCatalogueIsDropped)
{
    const struct
    {
        const char* Place;
        bool Kept;
    } cases[] = {
        {R"(dif_level="0" level_index="2")", true},
        {R"(dif_level="0" level_index="2147483647")", false},
        {R"(dif_level="2147483647" level_index="0")", false},
        {R"(dif_level="0" level_index="-7")", false},
        {R"(dif_level="-1" level_index="-1")", false},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.Place);
        const std::string text =
            std::string("<?xml version=\"1.0\"?>\n<game_info ") + one.Place + " />\n";
        oxel::core::CSettings file;
        // The size is passed along with the pointer, and a text that does not parse stops the test
        // before the place is judged.
        ASSERT_TRUE(file.LoadXmlBytes(text.data(), static_cast<uint32_t>(text.size())));
        CProfileDataEndless data;
        data.Load(file.GetChild(L"game_info"));
        // Both values must name a place in the catalogue: a valid difficulty 0 does not save an
        // index that is too large, nor does index 0 save a wrong difficulty.
        EXPECT_EQ(one.Kept, data.HasSavedLevelInfo());
        if (!one.Kept)
        {
            // The two values are dropped together, so no half-valid place is left behind for later
            // code to read.
            EXPECT_EQ(-1, data.GetSavedLevelDifficulty());
            EXPECT_EQ(-1, data.GetSavedLevelIndex());
        }
    }
}

}  // namespace
