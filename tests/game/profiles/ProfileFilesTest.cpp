// The profile list and the save files on disk: every field back after a restart, the files'
// exact text, damaged files and failing disks, GUIDs that are not plain names.
#include "game/profiles/ProfileManager.h"

#include "framework/core/LogClient.h"
#include "framework/core/SavedFile.h"
#include "framework/misc/XmlWriter.h"
#include "platform/win32/Stdio.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>

using namespace brim;

namespace {

namespace fs = std::filesystem;

// Reads in binary so that carriage returns survive for the byte comparisons. A file that cannot be
// opened gives an empty string, so callers here cannot tell a missing file from an empty one.
std::string ReadBytes(const fs::path& _path)
{
    std::ifstream file(_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the bytes
// are there for the next read. It creates no folder and reports no failure: the folder must
// already exist, from a save or from create_directories.
void Put(const fs::path& _path, const std::string& _bytes)
{
    std::ofstream(_path, std::ios::binary) << _bytes;
}

// The writer's line ends.
std::string Crlf(const std::string& _text)
{
    // Takes text with plain line feeds: one that already had "\r\n" would come out as "\r\r\n".
    std::string text;
    for (const char c : _text)
    {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    return text;
}

unsigned Mode(const fs::path& _path)
{
    struct stat status{};
    // The mask drops the file type and leaves the permission bits. A failed stat gives 0, which
    // matches neither 0600 nor 0700, so a missing file fails the expectations too.
    return stat(_path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

template <class Data>
std::string Saved(const Data& _data)
{
    // The inner block destroys the element before GetText takes the text. Keep that order here and
    // in Describe.
    oxel::misc::CXmlWriter writer(false);
    {
        oxel::misc::CXmlElement element(&writer, "game_info");
        _data.Save(element);
    }
    return writer.GetText();
}

// Everything about a profile that reaches the disk, as text.
std::string Describe(const CProfile& _profile)
{
    oxel::misc::CXmlWriter writer(false);
    {
        oxel::misc::CXmlElement element(&writer, "profile");
        element.Attr("name", _profile.GetName());
        element.Attr("is_female", _profile.IsFemale());
        element.Attr("guid", _profile.GetGUID());
        element.WriteIntAttribute("game_mode_flags", _profile.GetGameModeFlags().GetFlags());
        element.Attr("seconds_played", _profile.GetGameplayTime());
    }
    // One string holds the list attributes and the three modes' data in a fixed order, so a single
    // comparison covers the profile and a mismatch prints as readable text.
    return writer.GetText() + Saved(_profile.GetClassicData()) + Saved(_profile.GetEndlessData()) +
           Saved(_profile.GetPuzzleData());
}

// The seed shifts the time, the destroyed gems, the moves and the cap types, so a snapshot that
// lands in the wrong mode or profile reads differently. With seed 10 the time is 71.5, the gems 14
// and the moves 43.
GameInfo FullGame(int _seed)
{
    GameInfo game;
    // The fractions used here (.5, .25, .75) are exact in binary and fit in three decimals, so
    // writing them as text and reading them back loses nothing.
    game.Time = 61.5f + _seed;
    game.DustCount = 2.25f;
    game.HintBonusTime = 3.5f;
    game.ChainShield = true;
    game.SteelShield = true;
    game.DestroyedGems = 4 + _seed;
    game.CurrentActiveTotem = 2;
    game.CurrentTotemStage = 1;
    game.PlayersDropsCount = 0;
    game.HintResumeTime = 7.75f;
    game.BestCombo = 5;
    game.DestroyedCapsCount = 90;
    game.BonusUsed = 3;
    game.TotemsUsedCount = 2;
    game.AchievementsReceivedCount = 1;
    game.MovesCount = 33 + _seed;
    game.ScoreFrenzyCount = 6;
    for (int row = 0; row < GameInfo::FieldSize; ++row)
        for (int column = 0; column < GameInfo::FieldSize; ++column)
        {
            CFieldCap& cap = game.Caps[row][column];
            // Types run from 0 to 7. With seed 10, row 2 and column 3 give 15 % 8 = 7.
            cap.SetType((row + column + _seed) % 8);
            cap.SetGem(column == 1);
            cap.SetFixed(row == 2);
            cap.SetChain(row == 3);
            if (column == 4)
            {
                // Bonus types run from 1 to 6, with rows 6 and 7 wrapping to 1 and 2. The force
                // cycles through 0, 1 and 2, so a bonus with zero force is covered as well.
                cap.SetBonus(static_cast<bonus::BonusTypes>(1 + row % 6));
                cap.SetBonusForce(row % 3);
            }
        }
    // Overwrites the type set by the loop. A cap of an untouched field is saved as -1, so -2
    // checks that another negative type is kept as it is.
    game.Caps[7][7].SetType(-2);
    // An inclusive index: five colours, 0 to 4, are filled below.
    game.LastGemIndex = 4;
    for (int k = 0; k <= game.LastGemIndex; ++k)
        game.GemColors[k] = k;
    return game;
}

// A profile with every saved value off its default.
void Fill(CProfile& _profile, int _seed)
{
    _profile.SetFemale(true);
    _profile.GetGameModeFlags().SetFlags(static_cast<CProfile::GameModeFlags>(3));
    _profile.SetGameplayTime(5321.25f + _seed);

    CProfileDataClassic& classic = _profile.GetClassicData();
    classic.SetTotalTime(100.5f);
    classic.SetMoney(1200 + _seed);
    classic.SetPlayerLevel(2);
    classic.SetScore(3000);
    classic.SetItemLevel(L"blue_totem", 2);
    // Zero is off the default here: an untouched classic profile saves its item levels as -1,
    // while endless and puzzle save theirs as 0.
    classic.SetItemLevel(L"time_bonus", 0);
    // Values change between the snapshot calls, so the order matters. The money is 1200 plus the
    // seed before CreateSnapshot and 1300 plus the seed after it, and the score moves from 3000 to
    // 3500 after the game snapshot. A snapshot mixed up with the live values would then show.
    classic.CreateTownSnapshot();
    classic.SetItemLevel(L"hint_bonus", 4);
    classic.CreateSnapshot();
    classic.SetMoney(1300 + _seed);
    classic.CreateGameSnapShot(FullGame(_seed), 2);
    classic.SetScore(3500);
    classic.SetSavedLevelDifficulty(1);
    classic.SetSavedLevelIndex(4);
    // Sets bits 0, 5, 10 and 15, one in each hex digit, so a value cut to fewer bits would not
    // compare equal.
    classic.GetTutorialFlags().SetFlags(static_cast<CProfileDataClassic::TutorialFlags>(0x8421));
    LevelProgressInfo level;
    level.Progress = 2;
    level.BestTime = 95000.5f;
    level.Finished = true;
    level.MovesCount = 17;
    classic.SetLevelProgress(0, 0, level);
    classic.SetLevelProgress(2, 3, level);

    CProfileDataEndless& endless = _profile.GetEndlessData();
    endless.SetTotalTime(7.25f);
    endless.SetScore(800);
    endless.CreateStartLevelSnapshot();
    endless.SetScore(900 + _seed);
    endless.SetItemLevel(L"red_totem", 3);
    // Classic uses the seed itself, endless the seed plus 1 and puzzle the seed plus 2 to 5.
    // Callers should space their seeds by more than 5 to keep the games of two profiles apart.
    endless.CreateGameSnapShot(FullGame(_seed + 1), 2);
    endless.SetSavedLevelDifficulty(0);
    endless.SetSavedLevelIndex(2);
    endless.GetTutorialFlags().SetFlags(CProfileDataEndless::TutorialFlagNoMoves);

    CProfileDataPuzzle& puzzle = _profile.GetPuzzleData();
    puzzle.SetTotalTime(1.5f);
    puzzle.SetScore(10);
    puzzle.CreateSnapshot();
    puzzle.CreateGameSnapShot(FullGame(_seed + 2), 1);
    // Adds three snapshots to the one above, with the score going 15, 20, 25, so the list holds
    // several entries whose order can be checked.
    for (int turn = 0; turn < 3; ++turn)
    {
        puzzle.AddScore(5);
        puzzle.CreateGameSnapShot(FullGame(_seed + 3 + turn), 2);
    }
    puzzle.SetLevelProgress(1, 1, level);
    puzzle.SetSavedLevelDifficulty(2);
    puzzle.SetSavedLevelIndex(0);
    puzzle.GetTutorialFlags().SetFlags(CProfileDataPuzzle::TutorialFlagNoHints);
}

// A list of that many profiles, each with its own GUID and no save files.
std::string LongList(unsigned _count)
{
    // The text has the form a save writes, line ends and attributes included, with p0 current. The
    // number of entries is then the one thing that can get it refused.
    std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Profiles current_profile_name=\"p0\" >\r\n";
    for (unsigned i = 0; i < _count; ++i)
        list += "<profile name=\"p" + std::to_string(i) + "\" is_female=\"false\" guid=\"g" + std::to_string(i) +
                "\" game_mode_flags=\"0\" seconds_played=\"0\" />\r\n";
    return list + "</Profiles>\r\n";
}

// Each test gets its own fixture and so its own temporary folder. The saves folder inside it is
// not made here: a test either lets Save make it or calls create_directories before its first Put.
class ProfileFiles : public testing::Test
{
protected:
    oxel::test::CTempDir m_Folder;

    fs::path Saves() const { return m_Folder.Path() / "saves"; }
    fs::path List() const { return Saves() / "saves_new.xml"; }

    // A manager pointed at the test's folder that has read nothing yet. The folder has to be set
    // before Load.
    std::unique_ptr<CProfileManager> Fresh() const
    {
        auto manager = std::make_unique<CProfileManager>();
        manager->SetSavesFolder(Saves().wstring());
        return manager;
    }
    // Plays the part of a restart: the new manager object knows the profiles of an earlier one
    // just through the files on disk.
    std::unique_ptr<CProfileManager> Loaded() const
    {
        auto manager = Fresh();
        manager->Load();
        return manager;
    }
    // Every file of the saves folder by name.
    std::map<std::string, std::string> Files() const
    {
        // Names and bytes together, so comparing two of these maps shows a file that was added,
        // removed or changed. Iterating throws if the saves folder does not exist.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Saves()))
            files[entry.path().filename().string()] = ReadBytes(entry.path());
        return files;
    }
    size_t CountNamed(const std::string& _part) const
    {
        // Matches part of a name, since the tests do not know what follows ".corrupt-" in the name
        // of a file set aside. Each match adds 1.
        size_t count = 0;
        for (const auto& [name, bytes] : Files())
            count += name.find(_part) != std::string::npos;
        return count;
    }
};

// Three filled profiles are saved, read by a second manager and compared as text. The second
// manager then saves in turn, and its files are compared with the first ones byte for byte, which
// also shows whether reading and writing settle.
TEST_F(ProfileFiles, EveryFieldComesBackAndASecondSaveWritesTheSameBytes)
{
    auto manager = Fresh();
    // The first name has the five characters XML escapes, the second has letters that take two and
    // three bytes in UTF-8, and the third is empty.
    const std::wstring names[] = {L"Anna & <Bob> \"Co\" 'x'", L"Zo\u00eb \u540d\u524d", L""};
    // The profiles get seeds 10, 20 and 30. Fill adds at most 5 to a seed, so their games stay
    // distinct.
    int seed = 0;
    for (const std::wstring& name : names)
        Fill(*manager->CreateProfile(name, false), seed += 10);
    // The middle profile, so that falling back to the first or the last one would be noticed.
    manager->SetCurrentProfile(1u);
    ASSERT_TRUE(manager->Save());

    auto loaded = Loaded();
    ASSERT_EQ(3u, loaded->EnumProfiles());
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(Describe(*manager->GetProfile(i)), Describe(*loaded->GetProfile(i))) << i;
    ASSERT_NE(nullptr, loaded->GetCurrentProfile());
    EXPECT_EQ(names[1], loaded->GetCurrentProfile()->GetName());
    // Fill makes one puzzle snapshot and then three more, so the last index is 3, and 3 + 2 = 5.
    EXPECT_EQ(5, loaded->GetProfile(0u)->GetPuzzleData().GetFieldSnapShotIndex() + 2);

    const auto first = Files();
    ASSERT_TRUE(loaded->Save());
    auto second = Files();
    // The second save keeps the list it replaces as the backup, so the backup has the bytes of the
    // first save.
    EXPECT_EQ(first.at("saves_new.xml"), second.at("saves_new.xml.bak"));
    for (const auto& [name, bytes] : first)
    {
        // Backups are passed over because they hold an earlier generation, not what the save just
        // wrote.
        if (name.find(".bak") == std::string::npos)
        {
            EXPECT_EQ(bytes, second.at(name)) << name;
        }
    }
    // The folder is the player's, and so is every file.
    EXPECT_EQ(0700u, Mode(Saves()));
    // The second listing includes the backups, so their permissions are checked too.
    for (const auto& [name, bytes] : second)
        EXPECT_EQ(0600u, Mode(Saves() / name)) << name;
}

// Two profiles are listed without any save files beside them. Loading and saving must reproduce
// the list exactly and write three files of default values for each profile. A change to an
// attribute, its order or a default therefore fails here, and would also change the format of
// files that players have.
TEST_F(ProfileFiles, TheFilesHoldExactlyTheirText)
{
    // The floats are the writer's: three decimals when there is a fraction.
    const std::string list = Crlf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<Profiles current_profile_name=\"Anna\" >\n"
                                  "<profile name=\"Anna\" is_female=\"true\" guid=\"3f2a9c1b4d5e6f708192a3b4c5d6e7f8\" "
                                  "game_mode_flags=\"3\" seconds_played=\"5321.250\" />\n"
                                  "<profile name=\"Bob &amp; Co\" is_female=\"false\" guid=\"a1b2c3d4\" "
                                  "game_mode_flags=\"0\" seconds_played=\"0\" />\n"
                                  "</Profiles>\n");
    fs::create_directories(Saves());
    // The list has an escaped name and GUIDs of 32 and 8 characters. Both GUIDs must be kept, as
    // they name the files read below.
    Put(List(), list);
    ASSERT_TRUE(Loaded()->Save());
    EXPECT_EQ(list, ReadBytes(List()));

    // The item ids stand in alphabetical order, as in the file, and each attribute ends with a
    // space, so the text runs straight into "/>". The level is a parameter because the default
    // differs between modes.
    const auto items = [](const char* _level) {
        std::string text;
        for (const char* id : {"blue_totem", "dynamite_bonus", "frenzy_time_upgrade", "gems_count_upgrade",
                               "green_totem", "hint_bonus", "level_time_upgrade", "lightning_bonus", "orange_totem",
                               "red_totem", "score_mul_bonus", "solidarity_bonus", "time_bonus", "violet_totem",
                               "white_totem", "yellow_totem"})
            text += std::string(id) + "=\"" + _level + "\" ";
        return text;
    };
    std::string field = "<field_info time=\"0\" dust_count=\"0\" chain_shield=\"false\" steel_shield=\"false\" "
                        "destroyed_gems=\"0\" current_active_totem=\"-1\" current_totem_stage=\"-1\" "
                        "hint_bonus_time=\"0\" drops_count=\"2\" hint_resume_time=\"0\" bset_combo=\"0\" "
                        "caps_destr=\"0\" bonus_used=\"0\" totems_used=\"0\" ach_count=\"0\" "
                        "score_frenzy_count=\"0\" moves_count=\"0\" gems=\"\" >\n<field_struct >\n";
    // Eight rows of eight caps, each with nothing but its type, since the other cap attributes are
    // left out at their defaults.
    for (int row = 0; row < 8; ++row)
    {
        field += "<row_info >\n";
        for (int column = 0; column < 8; ++column)
            field += "<cap_info type=\"-1\" />\n";
        field += "</row_info>\n";
    }
    field += "</field_struct>\n</field_info>\n";
    // The start that the three modes share, up to the game snapshot. What follows it differs by
    // mode.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GameInfo >\n"
                             "<game_info total_time=\"0\" level_index=\"-1\" dif_level=\"-1\" tutorial_flags=\"0\" >\n"
                             "<profile_data money=\"0\" player_level=\"1\" score=\"0\" />\n"
                             "<game_snap_shot money=\"0\" player_level=\"1\" score=\"0\" />\n";
    const std::string levels = "<levels_info >\n<dif_level index=\"0\" />\n<dif_level index=\"1\" />\n"
                               "<dif_level index=\"2\" />\n</levels_info>\n";
    const std::string profile_info = "<profile_info money=\"0\" player_level=\"1\" score=\"0\" />\n";
    const std::string tail = "</game_info>\n</GameInfo>\n";
    // Classic is the one mode here with a win snapshot, which holds item levels of its own.
    const std::string classic = head + "<items_info " + items("-1") + "/>\n<win_snap_shot >\n" + profile_info +
                                "<items_info " + items("-1") + "/>\n</win_snap_shot>\n" + levels +
                                "<field_snap_shot >\n" + profile_info + field + "</field_snap_shot>\n" + tail;
    // Endless has neither the win snapshot nor the level progress, and its field snapshot stands
    // alone, outside a list.
    const std::string endless = head + "<items_info " + items("0") + "/>\n<field_snap_shot >\n" + profile_info +
                                field + "</field_snap_shot>\n" + tail;
    // Puzzle wraps its field snapshots in a list. One default snapshot is written even though
    // nothing was played.
    const std::string puzzle = head + "<items_info " + items("0") + "/>\n" + levels +
                               "<field_snap_shot_list >\n<field_snap_shot >\n" + profile_info + field +
                               "</field_snap_shot>\n</field_snap_shot_list>\n" + tail;
    for (const char* guid : {"a1b2c3d4", "3f2a9c1b4d5e6f708192a3b4c5d6e7f8"})
    {
        EXPECT_EQ(Crlf(classic), ReadBytes(Saves() / (std::string(guid) + "_classic.sav"))) << guid;
        EXPECT_EQ(Crlf(endless), ReadBytes(Saves() / (std::string(guid) + "_endless.sav"))) << guid;
        EXPECT_EQ(Crlf(puzzle), ReadBytes(Saves() / (std::string(guid) + "_puzzle.sav"))) << guid;
    }
}

// Three profiles saved twice: each file has a backup one generation older.
class ProfileFilesDamage : public ProfileFiles
{
protected:
    // The first save writes classic money 1 and an endless score of 0, the second writes 2 and 2.
    // The current files therefore hold 2 and the backups 1 and 0, and a test can tell from the
    // value which generation was read.
    void SetUp() override
    {
        auto manager = Fresh();
        for (const wchar_t* name : {L"P1", L"P2", L"P3"})
            manager->CreateProfile(name, false)->GetClassicData().SetMoney(1);
        manager->SetCurrentProfile(L"P2");
        ASSERT_TRUE(manager->Save());
        for (unsigned i = 0; i < 3; ++i)
        {
            // GetProfile gives a const profile, so each one is made current in turn to be changed.
            // P2 has to be made current again before the save, because both generations of the
            // list must name it.
            manager->SetCurrentProfile(i);
            manager->GetCurrentProfile()->GetClassicData().SetMoney(2);
            manager->GetCurrentProfile()->GetEndlessData().SetScore(2);
        }
        manager->SetCurrentProfile(L"P2");
        ASSERT_TRUE(manager->Save());
        m_Guid = manager->GetProfile(1u)->GetGUID();
    }

    std::string SaveFile(const char* _suffix) const
    {
        // Narrows each wide character to one char, which gives the right name as long as the GUID
        // is ASCII.
        return std::string(m_Guid.begin(), m_Guid.end()) + _suffix + ".sav";
    }

    std::wstring m_Guid;                        // of P2
};

TEST_F(ProfileFilesDamage, ADamagedFileFallsBackToItsBackupAndIsNeverWrittenBackShorter)
{
    const std::string list = ReadBytes(List());
    // Ten characters before "P3" falls inside its tag: the text ends in "<prof". The entries of P1
    // and P2 are whole, so a lenient reader could take this for a list of two.
    const std::string cut_list = list.substr(0, list.find("P3") - 10);
    // A damaged save file costs one generation of one mode at most when its backup is whole: with
    // the classic file cut, P2 has money 1 from the backup, while its endless score stays 2.
    // Without the backup that mode starts at 0. The oversized list gets 16,777,216 spaces after
    // its root, so its XML is intact and its size alone gets it refused.
    const struct
    {
        const char* What;
        std::string File;                       // in the saves folder
        std::string Bytes;                      // replacing it
        bool RemoveBackup;
        unsigned Profiles;                      // after loading
        int ClassicMoney;                       // of P2
        int EndlessScore;                       // of P2
    } cases[] = {
        {"a cut list with a whole backup", "saves_new.xml", cut_list, false, 3, 2, 2},
        {"a cut list alone", "saves_new.xml", cut_list, true, 0, 0, 0},
        {"an oversized list alone", "saves_new.xml", list + std::string(16u << 20, ' '), true, 0, 0, 0},
        {"a list of more profiles than kept, with a whole backup", "saves_new.xml", LongList(CProfileManager::MaxProfiles + 1),
         false, 3, 2, 2},
        {"a cut save file with a whole backup", SaveFile("_classic"), "<?xml version=\"1.0\"?>\n<GameInfo>", false, 3,
         1, 2},
        {"a cut save file alone", SaveFile("_classic"), "<?xml version=\"1.0\"?>\n<GameInfo>", true, 3, 0, 2},
        {"an empty save file alone", SaveFile("_endless"), "", true, 3, 2, 0},
    };
    const auto kept = Files();
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        // Starting each case from an empty folder also removes the file that the previous case set
        // aside, so the count of ".corrupt-" files below is for this case alone.
        for (const auto& entry : fs::directory_iterator(Saves()))
            fs::remove(entry.path());
        for (const auto& [name, bytes] : kept)
            Put(Saves() / name, bytes);
        // Replaces the current file and leaves its backup as SetUp made it.
        Put(Saves() / one.File, one.Bytes);
        if (one.RemoveBackup)
            fs::remove(Saves() / (one.File + ".bak"));

        auto manager = Loaded();
        ASSERT_EQ(one.Profiles, manager->EnumProfiles());
        // Exactly one file is set aside, whether the damage is in the list or in a save file. A
        // second one would mean that a whole file was given up as well.
        EXPECT_EQ(1u, CountNamed(".corrupt-"));
        if (one.Profiles == 0)
        {
            // The damaged list stays whole under its new name for the player to recover.
            EXPECT_FALSE(fs::exists(List()));
            continue;
        }
        const CProfile* p2 = manager->GetProfile(L"P2");
        ASSERT_NE(nullptr, p2);
        EXPECT_EQ(m_Guid, p2->GetGUID());
        // Holds when the list came from its backup too, because both saves in SetUp had P2
        // current.
        EXPECT_EQ(p2, manager->GetCurrentProfile());
        EXPECT_EQ(one.ClassicMoney, p2->GetClassicData().GetMoney());
        EXPECT_EQ(one.EndlessScore, p2->GetEndlessData().GetScore());
        // P3's own files are untouched in these cases, so its money must be of the newer
        // generation even when the list is not.
        EXPECT_EQ(2, manager->GetProfile(L"P3")->GetClassicData().GetMoney());

        // The next save writes every profile.
        ASSERT_TRUE(manager->Save());
        EXPECT_EQ(3u, Loaded()->EnumProfiles());
    }
}

TEST_F(ProfileFilesDamage, ASaveThatTheDiskRefusesChangesNoFile)
{
    auto manager = Loaded();
    // An unsaved fourth profile gives the save new files to write as well as old ones to replace,
    // so a save that stopped halfway would show in the folder.
    manager->CreateProfile(L"P4", true);
    const auto before = Files();
    for (const auto fault : {platform::FileFaults::FileFaultWrite, platform::FileFaults::FileFaultSync,
                             platform::FileFaults::FileFaultRename})
    {
        // A new recorder for each fault, so an error logged for one cannot count for the next.
        oxel::test::CLogRecorder log;
        platform::SetFileFaultForTesting(fault);
        const bool saved = manager->Save();
        // The fault is cleared before anything is checked, so that it cannot affect the checks or
        // outlive the test. Put no ASSERT between setting and clearing it, as that would return
        // with the fault still set.
        platform::SetFileFaultForTesting(platform::FileFaults::FileFaultNone);
        EXPECT_FALSE(saved) << static_cast<int>(fault);
        // The whole folder is compared, so a temporary file left behind fails this as much as a
        // changed save would.
        EXPECT_EQ(before, Files()) << static_cast<int>(fault);
        ASSERT_TRUE(log.Sync());
        size_t errors = 0;
        for (const auto& record : log.Records())
            errors += record.Level == oxel::core::CLogClient::Error;
        EXPECT_GT(errors, 0u);
    }
    // The refused saves lost nothing in memory: the same manager, P4 included, is written once the
    // disk accepts it.
    EXPECT_TRUE(manager->Save());
    EXPECT_EQ(4u, Loaded()->EnumProfiles());
}

TEST_F(ProfileFiles, AGuidThatIsNotAPlainNameNamesNoFile)
{
    fs::create_directories(Saves());
    // From the saves folder, "../outside" and this absolute path both lead to the same place,
    // beside the folder and not in it.
    const std::string outside = (m_Folder.Path() / "outside").string();
    const std::string long_guid(65, 'a');
    Put(List(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profiles current_profile_name=\"\" >\n"
                "<profile name=\"up\" guid=\"../outside\" />\n"
                "<profile name=\"absolute\" guid=\"" + outside + "\" />\n"
                "<profile name=\"long\" guid=\"" + long_guid + "\" />\n"
                "<profile name=\"plain\" guid=\"Plain_name-64\" />\n"
                "</Profiles>\n");
    auto manager = Loaded();
    ASSERT_EQ(4u, manager->EnumProfiles());
    // The entries are kept and just their GUIDs replaced: each of the three gets a new one of 32
    // characters. The fourth shows that letters, digits, an underscore and a hyphen are accepted.
    for (unsigned i = 0; i < 3; ++i)
    {
        const std::wstring& guid = manager->GetProfile(i)->GetGUID();
        EXPECT_TRUE(CProfile::IsPlainGuid(guid));
        EXPECT_EQ(32u, guid.size());
    }
    EXPECT_EQ(L"Plain_name-64", manager->GetProfile(3u)->GetGUID());
    ASSERT_TRUE(manager->Save());
    // Where the classic file would go if "../outside" were joined to the saves folder and the
    // suffix added.
    EXPECT_FALSE(fs::exists(m_Folder.Path() / "outside_classic.sav"));
    // The saves folder must be the sole entry beside it, which catches a stray file under whatever
    // name.
    EXPECT_EQ(std::vector<fs::path>{Saves()}, [&] {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(m_Folder.Path()))
            entries.push_back(entry.path());
        return entries;
    }());
    // A profile without "current_profile_name" match: none current, unless a name is empty.
    EXPECT_EQ(nullptr, manager->GetCurrentProfile());
}

TEST_F(ProfileFiles, TheListKeepsNamesOrderAndTheCurrentProfile)
{
    auto manager = Fresh();
    CProfile* p1 = manager->CreateProfile(L"P1", false);
    // The GUID is copied here because the profile is deleted further down, while its file names
    // are still needed.
    const std::wstring p2_guid = manager->CreateProfile(L"P2", true)->GetGUID();
    ASSERT_TRUE(manager->Save());
    const std::wstring guid = p1->GetGUID();
    manager->Rename(L"P1", L"Renamed");
    // Renaming a name that is not in the list does nothing: one profile is still there after the
    // reload.
    manager->Rename(L"nobody", L"x");
    EXPECT_EQ(guid, p1->GetGUID());
    manager->DeleteProfile(L"P2");
    // P2 was current. Deleting it leaves no profile current, and P1 does not take its place.
    EXPECT_EQ(nullptr, manager->GetCurrentProfile());
    ASSERT_TRUE(manager->Save());
    // Renaming and deleting touch no file: P2's save files stay, P1's keep their names.
    for (const std::wstring& kept : {guid, p2_guid})
        for (const char* suffix : {"_classic.sav", "_endless.sav", "_puzzle.sav"})
            EXPECT_TRUE(fs::exists(Saves() / (std::string(kept.begin(), kept.end()) + suffix))) << suffix;
    EXPECT_NE(std::string::npos, ReadBytes(List()).find("<Profiles current_profile_name=\"\" >"));

    auto loaded = Loaded();
    ASSERT_EQ(1u, loaded->EnumProfiles());
    EXPECT_EQ(L"Renamed", loaded->GetProfile(0u)->GetName());
    EXPECT_EQ(guid, loaded->GetProfile(0u)->GetGUID());
    EXPECT_EQ(nullptr, loaded->GetCurrentProfile());

    // With an empty name among the profiles, the empty current name selects it; an element of
    // another name between two profiles is passed over.
    Put(List(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profiles current_profile_name=\"\" >\n"
                "<profile name=\"A\" />\n<note name=\"B\" />\n<profile />\n</Profiles>\n");
    loaded = Loaded();
    ASSERT_EQ(2u, loaded->EnumProfiles());
    EXPECT_EQ(L"A", loaded->GetProfile(0u)->GetName());
    ASSERT_NE(nullptr, loaded->GetCurrentProfile());
    EXPECT_EQ(L"", loaded->GetCurrentProfile()->GetName());
    // Neither entry has a GUID, so both are given one. These must differ, or the two profiles
    // would use the same save files.
    EXPECT_NE(loaded->GetProfile(0u)->GetGUID(), loaded->GetProfile(1u)->GetGUID());
}

// A list that lost the "/>" of its third profile still closes its root; read leniently the
// fourth profile would merge into the third and the next save would write four.
TEST_F(ProfileFiles, AListThatLostATagsEndComesBackWholeFromItsBackup)
{
    auto manager = Fresh();
    for (const wchar_t* name : {L"P1", L"P2", L"P3", L"P4", L"P5"})
        manager->CreateProfile(name, false)->GetClassicData().SetMoney(7);
    // Saved twice so that the list has a backup with the same five profiles. The first save alone
    // has no earlier list to keep.
    ASSERT_TRUE(manager->Save());
    ASSERT_TRUE(manager->Save());
    std::string list = ReadBytes(List());
    // The search starts from the quoted name, so the "/>" found is the one that ends P3's own tag.
    const size_t end = list.find("/>", list.find("\"P3\""));
    ASSERT_NE(std::string::npos, end);
    list.erase(end, 2);
    Put(List(), list);

    // The first start finds the damaged list, reads the backup and saves. The second must find a
    // whole list, which is why just one file has been set aside at the end.
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start);
        auto loaded = Loaded();
        ASSERT_EQ(5u, loaded->EnumProfiles());
        // P4 is the profile that a lenient reading would lose.
        EXPECT_EQ(7, loaded->GetProfile(L"P4")->GetClassicData().GetMoney());
        ASSERT_TRUE(loaded->Save());
    }
    EXPECT_EQ(1u, CountNamed("saves_new.xml.corrupt-"));
    EXPECT_EQ(5u, Loaded()->EnumProfiles());
}

// The bound: a list read from disk with more profiles is refused before any of them is made,
// and no profile past it is created.
TEST_F(ProfileFiles, TheListHoldsAtMostTheBoundOfProfiles)
{
    fs::create_directories(Saves());
    Put(List(), LongList(10000));
    auto manager = Loaded();
    // There is no backup to fall back to, so the manager starts empty and can be filled up to the
    // bound below.
    EXPECT_EQ(0u, manager->EnumProfiles());
    EXPECT_FALSE(fs::exists(List()));
    EXPECT_EQ(1u, CountNamed("saves_new.xml.corrupt-"));

    // A profile never played holds no field snapshot.
    for (unsigned i = 0; i < CProfileManager::MaxProfiles; ++i)
    {
        const CProfile* made = manager->CreateProfile(L"p" + std::to_wstring(i), false);
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(0, made->GetPuzzleData().GetFieldSnapShotsHeld());
    }
    // The refused profile was asked to become current. It must not change that either, so no
    // profile is current afterwards.
    EXPECT_EQ(nullptr, manager->CreateProfile(L"one more", true));
    EXPECT_EQ(CProfileManager::MaxProfiles, manager->EnumProfiles());
    EXPECT_EQ(nullptr, manager->GetCurrentProfile());
    // Saving writes one default puzzle snapshot for a profile that holds none in memory, so the
    // count of 0 above becomes 1 after the reload.
    ASSERT_TRUE(manager->Save());

    // A list at the bound reads whole, each profile with only the one snapshot its file holds.
    auto loaded = Loaded();
    ASSERT_EQ(CProfileManager::MaxProfiles, loaded->EnumProfiles());
    for (unsigned i = 0; i < loaded->EnumProfiles(); ++i)
        EXPECT_EQ(1, loaded->GetProfile(i)->GetPuzzleData().GetFieldSnapShotsHeld()) << i;
}

// A GUID that two profiles of the list share: the second starts afresh under a new one, and a
// save keeps the first's files as they were.
TEST_F(ProfileFiles, ASharedGuidGoesToTheFirstProfileOnly)
{
    auto manager = Fresh();
    manager->CreateProfile(L"First", false)->GetClassicData().SetMoney(50);
    ASSERT_TRUE(manager->Save());
    const std::wstring guid = manager->GetProfile(0u)->GetGUID();
    const std::string text(guid.begin(), guid.end());
    // Both entries name the files that First has just saved. If both read them, Second would start
    // with money 50, and its save would later overwrite First's progress.
    Put(List(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profiles current_profile_name=\"\" >\n"
                "<profile name=\"First\" guid=\"" + text + "\" />\n"
                "<profile name=\"Second\" guid=\"" + text + "\" />\n</Profiles>\n");
    auto loaded = Loaded();
    ASSERT_EQ(2u, loaded->EnumProfiles());
    const CProfile& first = *loaded->GetProfile(0u);
    // GetProfile returns a const pointer, but the profile itself is not const, so casting that
    // away to change it is valid.
    CProfile& second = const_cast<CProfile&>(*loaded->GetProfile(1u));
    EXPECT_EQ(guid, first.GetGUID());
    EXPECT_NE(guid, second.GetGUID());
    EXPECT_TRUE(CProfile::IsPlainGuid(second.GetGUID()));
    EXPECT_EQ(50, first.GetClassicData().GetMoney());
    EXPECT_EQ(0, second.GetClassicData().GetMoney());
    // Different amounts in the two profiles show after the reload whether each one wrote files of
    // its own.
    second.GetClassicData().SetMoney(3);
    ASSERT_TRUE(loaded->Save());
    auto again = Loaded();
    EXPECT_EQ(50, again->GetProfile(L"First")->GetClassicData().GetMoney());
    EXPECT_EQ(3, again->GetProfile(L"Second")->GetClassicData().GetMoney());
}

// An entry repeated whole by an edit is one profile: its progress is read once and a save lists
// it once.
TEST_F(ProfileFiles, AnEntryListedTwiceIsReadOnce)
{
    auto manager = Fresh();
    manager->CreateProfile(L"Player", false)->GetClassicData().SetMoney(50);
    ASSERT_TRUE(manager->Save());
    const std::wstring guid = manager->GetProfile(0u)->GetGUID();
    // Name and GUID are both the same in the two entries. If just the GUID were shared, the second
    // would be kept as a profile of its own.
    const std::string entry = "<profile name=\"Player\" guid=\"" + std::string(guid.begin(), guid.end()) + "\" />\n";
    Put(List(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profiles current_profile_name=\"Player\" >\n" + entry +
                    entry + "</Profiles>\n");
    auto loaded = Loaded();
    ASSERT_EQ(1u, loaded->EnumProfiles());
    EXPECT_EQ(guid, loaded->GetProfile(0u)->GetGUID());
    EXPECT_EQ(50, loaded->GetProfile(0u)->GetClassicData().GetMoney());
    ASSERT_TRUE(loaded->Save());
    const std::string list = ReadBytes(List());
    // First and last match are the same, so there is one entry. The small "p" and the space keep
    // the root tag "<Profiles" out of the search.
    EXPECT_EQ(list.find("<profile "), list.rfind("<profile ")) << list;
}

// What is read is saved again. The writer fills in what a compact entry leaves out, adds a
// carriage return to every line, and writes the current profile's name twice: a list it would save
// larger than a saved file is read, with any of its profiles current, is set aside for its backup,
// never read to have every save refused. One that takes the limit exactly, with its profile current
// and every value that changes in play at its widest, is read and saved again; a change that would
// pass the limit (a new profile, a longer name) is refused at the change.
TEST_F(ProfileFiles, WhatIsReadIsSavedAgainWithAnyProfileCurrent)
{
    const size_t limit = oxel::core::MaxSavedFileBytes;
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The text of a one-profile list with its variable values at their longest: "false" is longer
    // than "true", the lowest int takes 11 characters, and the lowest float takes 40, a sign and
    // 39 digits. The name counts twice because the profile is current.
    const auto widest = [](const std::string& _name, const std::string& _guid)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Profiles current_profile_name=\"" + _name +
               "\" >\r\n<profile name=\"" + _name + "\" is_female=\"false\" guid=\"" + _guid +
               "\" game_mode_flags=\"-2147483648\" seconds_played=\"-340282346638528859811704183484516925440\" />\r\n"
               "</Profiles>\r\n";
    };
    const auto one = [&](const std::string& _name, const std::string& _guid, const std::string& _current)
    {
        return declaration + "<Profiles current_profile_name=\"" + _current + "\"><profile name=\"" + _name +
               "\" guid=\"" + _guid + "\"/></Profiles>\n";
    };
    // A hundred compact profiles, the first named long enough for the list to take _bytes.
    const auto compact = [&](size_t _bytes)
    {
        std::string rest;
        for (int i = 1; i < 100; ++i)
            rest += "<profile name=\"p" + std::to_string(i) + "\" guid=\"g" + std::to_string(i) + "\"/>\n";
        rest += "</Profiles>\n";
        const std::string head = declaration + "<Profiles current_profile_name=\"p1\">\n<profile name=\"";
        const std::string first_end = "\" guid=\"g0\"/>\n";
        // The padding is what remains after the fixed parts, so _bytes must be larger than those
        // or the unsigned subtraction wraps. Nearly all of the file is this one name, and with
        // that profile current it is written twice.
        return head + std::string(_bytes - head.size() - first_end.size() - rest.size(), 'n') + first_end + rest;
    };
    // The writer's own form with plain line feeds, its one profile current, at the limit.
    const auto plain = [&](size_t _bytes)
    {
        const std::string head = declaration + "<Profiles current_profile_name=\"";
        const std::string middle = "\" >\n<profile name=\"";
        const std::string tail =
            "\" is_female=\"false\" guid=\"g\" game_mode_flags=\"0\" seconds_played=\"0\" />\n</Profiles>\n";
        // The name stands twice in the file, so it gets half of the remaining bytes. An odd byte
        // left over becomes a line feed after the root, which brings the file to exactly _bytes.
        const std::string name((_bytes - head.size() - middle.size() - tail.size()) / 2, 'n');
        const std::string file = head + name + middle + name + tail;
        return file + std::string(_bytes - file.size(), '\n');
    };
    const std::string guid(32, 'a');
    // The name takes half of the room because it is written twice, and an odd byte goes to the
    // GUID, which is written once. With 101 bytes of room the name gets 50 and the GUID grows to
    // 33, for exactly the limit.
    const std::string name((limit - widest("", guid).size()) / 2, 'n');
    const std::string at_limit_guid = guid + std::string((limit - widest("", guid).size()) % 2, 'a');
    // The refused files fit as they are and outgrow the limit when saved. The 9 MB name written
    // twice takes 18,874,368 bytes. The 3,145,728 bad bytes become three each when mended,
    // 9,437,184, and twice that when the profile is current.
    const struct
    {
        const char* What;
        std::string File;
        bool Backup;
        const char* Read;                       // the first name read; null: none
    } cases[] = {
        {"a hundred compact profiles of 16,775,145 bytes with plain line feeds", compact(16775145), true, "Backup"},
        {"the writer's form at the limit with plain line feeds", plain(limit), true, "Backup"},
        {"a 9 MB name not current", one(std::string(9u << 20, 'n'), guid, ""), true, "Backup"},
        {"3 MB of bytes that mending triples, no backup", one(std::string(3u << 20, '\xFF'), guid, ""), false, nullptr},
        {"a name that takes the limit at its widest", one(name, at_limit_guid, ""), true, name.c_str()},
        {"a name one byte past it", one(name, at_limit_guid + "a", ""), true, "Backup"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.What);
        // Each file is within the limit as it stands, so a refusal must come from the size it
        // would be saved with.
        ASSERT_LE(c.File.size(), limit);
        fs::remove_all(Saves());
        fs::create_directories(Saves());
        Put(List(), c.File);
        if (c.Backup)
            Put(Saves() / "saves_new.xml.bak", one("Backup", "b", "Backup"));
        // Compares pointers, not text: that one row holds this very c_str(). The string must
        // therefore not be changed after the table is built.
        const bool at_limit = c.Read == name.c_str();
        {
            auto manager = Loaded();
            const std::wstring read = manager->EnumProfiles() ? manager->GetProfile(0u)->GetName() : L"(none)";
            // Compared inside EXPECT_TRUE, with just the length printed, because a failing
            // EXPECT_EQ would print names of several megabytes.
            EXPECT_TRUE(c.Read ? read == std::wstring(c.Read, c.Read + std::strlen(c.Read)) : !manager->EnumProfiles())
                << read.size() << " characters";
            EXPECT_EQ(at_limit ? 0u : 1u, CountNamed("saves_new.xml.corrupt-"));
            if (manager->EnumProfiles())
            {
                // Current, with every value that changes in play at its widest.
                manager->SetCurrentProfile(0u);
                CProfile& profile = *manager->GetCurrentProfile();
                profile.SetFemale(false);
                profile.GetGameModeFlags().SetFlags(static_cast<CProfile::GameModeFlags>(std::numeric_limits<int>::min()));
                profile.SetGameplayTime(-std::numeric_limits<float>::max());
                const std::wstring kept = profile.GetName();
                if (at_limit)
                {
                    // At the limit there is no room for another profile or one more character.
                    // CreateProfile returns null, and both ways to rename, through the manager and
                    // on the profile itself, leave the old name.
                    EXPECT_EQ(nullptr, manager->CreateProfile(L"x", false));
                    manager->Rename(kept, kept + L"x");
                    profile.SetName(L"x" + kept);
                    EXPECT_EQ(kept, profile.GetName());
                    EXPECT_EQ(1u, manager->EnumProfiles());
                }
            }
            EXPECT_TRUE(manager->Save());
            if (at_limit)
            {
                // The file must match the predicted text byte for byte, which also proves the size
                // used to build the case. EXPECT_TRUE keeps the megabytes out of a failure
                // message.
                EXPECT_TRUE(widest(name, at_limit_guid) == ReadBytes(List()));
            }
        }
        auto again = Loaded();
        EXPECT_EQ(c.Read ? 1u : 0u, again->EnumProfiles());
    }
}

// The list is measured as Load makes it: with its longest name current, whichever comes first,
// and with a new GUID's length wherever a profile gets one (a GUID that is not a plain name, or
// another profile's). Each list takes the limit exactly so measured, or a byte more.
TEST_F(ProfileFiles, EachListIsMeasuredWithItsLongestNameCurrentAndItsNewGuids)
{
    const size_t limit = oxel::core::MaxSavedFileBytes;
    // Guid and Saved differ just where loading gives the profile a new GUID.
    struct Entry
    {
        std::string Name;
        std::string Guid;                       // as the file has it
        std::string Saved;                      // as a save writes it, a new GUID as 32 'x'
    };
    // The list as the writer saves it at its widest.
    const auto widest = [](const std::string& _current, const std::vector<Entry>& _entries)
    {
        std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Profiles current_profile_name=\"" +
                           _current + "\" >\r\n";
        for (const Entry& entry : _entries)
            file += "<profile name=\"" + entry.Name + "\" is_female=\"false\" guid=\"" + entry.Saved +
                    "\" game_mode_flags=\"-2147483648\" seconds_played=\"-340282346638528859811704183484516925440\" />\r\n";
        return file + "</Profiles>\r\n";
    };
    // Just the length matters for measuring, and a new GUID has 32 characters.
    const std::string fresh(32, 'x');
    // Measuring with the GUID in the file would let the lists that are a byte past through: "no
    // plain" has 8 characters where 32 are saved, so such a list would seem 23 bytes under the
    // limit. With "g1" it would seem 29 under.
    const struct
    {
        const char* What;
        std::vector<Entry> Entries;             // the last one's name grows to fill the list
        bool Past;                              // a byte past the limit
    } cases[] = {
        {"the longer name second, at the limit", {{"a", "g1", "g1"}, {"", "g2", "g2"}}, false},
        {"the longer name second, a byte past", {{"a", "g1", "g1"}, {"", "g2", "g2"}}, true},
        {"a GUID that is no plain name, at the limit", {{"a", "g1", "g1"}, {"", "no plain", fresh}}, false},
        {"a GUID that is no plain name, a byte past", {{"a", "g1", "g1"}, {"", "no plain", fresh}}, true},
        {"another profile's GUID, a byte past", {{"a", "g1", "g1"}, {"", "g1", fresh}}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.What);
        std::vector<Entry> entries = c.Entries;
        // The long name is current and written twice: the first name evens the bytes out.
        const size_t target = limit + (c.Past ? 1 : 0);
        // The long name adds an even number of bytes, so an odd remainder cannot be filled by it.
        // With 101 bytes left, the first name becomes "aa", 100 remain and the long name gets 50.
        if ((target - widest("", entries).size()) % 2)
            entries.front().Name += "a";
        const std::string name((target - widest("", entries).size()) / 2, 'n');
        entries.back().Name = name;
        // Checks the arithmetic above before the manager is involved, so a mistake in the test is
        // not taken for one in the measuring.
        ASSERT_EQ(target, widest(name, entries).size());
        // Written compactly, with the long name once and no profile current, so the file on disk
        // is far smaller than what a save would make of it.
        std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profiles current_profile_name=\"\">";
        for (const Entry& entry : entries)
            file += "<profile name=\"" + entry.Name + "\" guid=\"" + entry.Guid + "\"/>";
        file += "</Profiles>\n";
        fs::remove_all(Saves());
        fs::create_directories(Saves());
        Put(List(), file);
        // Gives a refused list a visible result: one profile named "Backup" instead of the two
        // listed.
        Put(Saves() / "saves_new.xml.bak", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profiles current_profile_name="
                                           "\"\"><profile name=\"Backup\" guid=\"b\"/></Profiles>\n");
        auto manager = Loaded();
        EXPECT_EQ(c.Past ? 1u : 2u, manager->EnumProfiles());
        // Moves on to the next case instead of ending the test. The expectation above has already
        // recorded the failure.
        if (manager->EnumProfiles() != (c.Past ? 1u : 2u))
            continue;
        const std::string first = c.Past ? "Backup" : entries.front().Name;
        EXPECT_EQ(std::wstring(first.begin(), first.end()), manager->GetProfile(0u)->GetName());
        EXPECT_EQ(c.Past ? 1u : 0u, CountNamed("saves_new.xml.corrupt-"));
        if (c.Past)
            continue;
        // Saved with the long name current and every value at its widest, it takes the limit.
        manager->SetCurrentProfile(1u);
        for (unsigned i = 0; i < manager->EnumProfiles(); ++i)
        {
            // Both profiles need their widest values, but just the current one can be reached
            // without const, hence the cast.
            CProfile& profile = const_cast<CProfile&>(*manager->GetProfile(i));
            profile.GetGameModeFlags().SetFlags(static_cast<CProfile::GameModeFlags>(std::numeric_limits<int>::min()));
            profile.SetGameplayTime(-std::numeric_limits<float>::max());
        }
        EXPECT_TRUE(manager->Save());
        // Just the size is compared, since the text of a new GUID cannot be known beforehand.
        EXPECT_EQ(limit, ReadBytes(List()).size());
    }
}

TEST(CharacterLevels, AZeroAfterPointsEndsTheTable)
{
    // Constructing a CProfileManager rewrites this global table, so it is put back at the end for
    // other tests. The test uses no ASSERT, which would return early and skip that.
    const std::vector<int32_t> kept = g_CharacterLevelPoints;
    // The table holds running totals, and a missing "points" counts as 0. In the first case 0 and
    // 5 give {0, 5}, then the zero after points ends the table and the 7 is not read. In the
    // second the leading zeros are kept, 3 makes 3, and 4 from an element of another name makes 7.
    const struct
    {
        const char* Levels;
        std::vector<int32_t> Table;
    } cases[] = {
        {"<level points=\"0\"/><level points=\"5\"/><level points=\"0\"/><level points=\"7\"/>", {0, 5}},
        {"<level/><level points=\"0\"/><level points=\"3\"/><other points=\"4\"/>", {0, 0, 3, 7}},
        {"", {}},
    };
    for (const auto& one : cases)
    {
        oxel::test::CTempDir folder;
        // The levels lie two elements below the root, so the table must be found at that depth
        // too.
        folder.Write("properties/common_settings/character_levels.xml",
                     std::string("<?xml version=\"1.0\"?>\n<Root><Deep><Levels>") + one.Levels +
                         "</Levels></Deep></Root>");
        // The file is looked up from the current folder, so this has to come before the manager is
        // constructed. Declared after the temporary folder, it is also destroyed before it.
        oxel::test::CCurrentDir current(folder.Path());
        CProfileManager manager;
        EXPECT_EQ(one.Table, g_CharacterLevelPoints) << one.Levels;
        EXPECT_EQ(static_cast<int>(one.Table.size()), CProfileManager::GetCharacterLevelsCount());
    }
    {
        // An empty folder: without the levels file the manager is still constructed, and the table
        // has no levels.
        oxel::test::CTempDir folder;
        oxel::test::CCurrentDir current(folder.Path());
        CProfileManager manager;
        EXPECT_EQ(0, CProfileManager::GetCharacterLevelsCount());
    }
    g_CharacterLevelPoints = kept;
}

}  // namespace
