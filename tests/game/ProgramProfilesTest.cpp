// The staged game keeps its profiles on disk: a damaged profile list gives way to its backup, and
// the player's profile comes back, with its GUID, after a restart.
#include "tests/game/support/StagedGame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using brim::test::CScriptedGame;
using brim::test::ReadText;

// The saves folder of the staged game's "game.xml" (company "Korvel Lumen", product "Brim"),
// emptied: the data folder is the test program's.
fs::path EmptySavesFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const fs::path saves = fs::path(data ? data : "") / "Korvel Lumen" / "Brim" / "saves";
    fs::remove_all(saves);
    return saves;
}

unsigned Mode(const fs::path& _path)
{
    struct stat status{};
    return ::stat(_path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Runs the shipped game until its main menu shows, then closes it as closing its window does.
void RunToTheMenu()
{
    CScriptedGame game("", false);
    ASSERT_TRUE(game.ShotUntil("", brim::test::ShowsMenu)) << "the menu never showed; the game printed:\n"
                                                            << ReadText(game.Output());
    brim::test::ExpectCleanEndOnSignal(game.Game(), game.Output(), SIGTERM);
}

// The "guid" of the profile list's first profile named _name; empty when there is none.
std::string GuidOf(const std::string& _list, const std::string& _name)
{
    const size_t profile = _list.find("<profile name=\"" + _name + "\"");
    if (profile == std::string::npos)
        return std::string();
    const size_t guid = _list.find("guid=\"", profile) + 6;
    return _list.substr(guid, _list.find('"', guid) - guid);
}

TEST(ProgramProfiles, TheGameStartsWithADamagedProfileListAndKeepsTheBackupsProfiles)
{
    const fs::path saves = EmptySavesFolder();
    fs::create_directories(saves);
    fs::permissions(saves, fs::perms::owner_all);
    const std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<Profiles current_profile_name=\"Anna\" >\r\n"
                             "<profile name=\"Anna\" is_female=\"true\" guid=\"a1b2c3d4\" game_mode_flags=\"3\" "
                             "seconds_played=\"12\" />\r\n"
                             "<profile name=\"Bob &amp; Co\" is_female=\"false\" guid=\"b0b\" game_mode_flags=\"0\" "
                             "seconds_played=\"0\" />\r\n"
                             "</Profiles>\r\n";
    const std::string cut = list.substr(0, list.find("<profile name=\"Bob"));
    std::ofstream(saves / "saves_new.xml", std::ios::binary) << cut;
    std::ofstream(saves / "saves_new.xml.bak", std::ios::binary) << list;
    std::ofstream(saves / "a1b2c3d4_classic.sav", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GameInfo><game_info>"
           "<profile_data money=\"1234\" player_level=\"2\" score=\"50\"/></game_info></GameInfo>\n";

    RunToTheMenu();

    // Both profiles of the backup are saved again, with their GUIDs; no "Player" was made.
    const std::string saved = ReadText(saves / "saves_new.xml");
    EXPECT_NE(std::string::npos, saved.find("<Profiles current_profile_name=\"Anna\" >")) << saved;
    EXPECT_EQ("a1b2c3d4", GuidOf(saved, "Anna")) << saved;
    EXPECT_EQ("b0b", GuidOf(saved, "Bob &amp; Co")) << saved;
    EXPECT_EQ("", GuidOf(saved, "Player")) << saved;
    EXPECT_NE(std::string::npos, ReadText(saves / "a1b2c3d4_classic.sav").find("money=\"1234\""));
    EXPECT_TRUE(fs::exists(saves / "b0b_puzzle.sav"));

    // The damaged list is kept whole beside them.
    int set_aside = 0;
    for (const auto& entry : fs::directory_iterator(saves))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("saves_new.xml.corrupt-", 0) == 0)
        {
            ++set_aside;
            EXPECT_EQ(cut, ReadText(entry.path()));
        }
    }
    EXPECT_EQ(1, set_aside);
    // The files the game made are the player's alone.
    for (const char* name : {"saves_new.xml", "b0b_classic.sav", "b0b_endless.sav", "a1b2c3d4_puzzle.sav"})
        EXPECT_EQ(0600u, Mode(saves / name)) << name;
}

TEST(ProgramProfiles, TheFirstPlayerAndItsGuidComeBackAfterARestart)
{
    const fs::path saves = EmptySavesFolder();
    RunToTheMenu();
    const std::string first = ReadText(saves / "saves_new.xml");
    const std::string guid = GuidOf(first, "Player");
    ASSERT_EQ(32u, guid.size()) << first;
    EXPECT_NE(std::string::npos, first.find("current_profile_name=\"Player\"")) << first;
    const std::string classic = ReadText(saves / (guid + "_classic.sav"));
    for (const char* bonus : {"lightning_bonus=\"1\"", "dynamite_bonus=\"1\"", "score_mul_bonus=\"1\"",
                              "solidarity_bonus=\"1\"", "time_bonus=\"1\"", "hint_bonus=\"1\""})
        EXPECT_NE(std::string::npos, classic.find(bonus)) << bonus;

    RunToTheMenu();
    const std::string second = ReadText(saves / "saves_new.xml");
    EXPECT_EQ(guid, GuidOf(second, "Player"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(0700u, Mode(saves));
    for (const auto& entry : fs::directory_iterator(saves))
        EXPECT_EQ(0600u, Mode(entry.path())) << entry.path();
}

// A fresh folder's first start saves the profile list with the "Player" it makes, at once: a game
// killed before anything else saved comes back with that player and its GUID.
TEST(ProgramProfiles, AFreshFoldersFirstStartLeavesTheListWithItsPlayer)
{
    const fs::path saves = EmptySavesFolder();
    {
        CScriptedGame game("", false);
        ASSERT_TRUE(game.ShotUntil("", brim::test::ShowsMenu)) << "the menu never showed; the game printed:\n"
                                                                << ReadText(game.Output());
        game.Game().Signal(SIGKILL);
        EXPECT_EQ(128 + SIGKILL, game.Game().WaitForExit("the killed game"));
    }
    const std::string first = ReadText(saves / "saves_new.xml");
    const std::string guid = GuidOf(first, "Player");
    ASSERT_EQ(32u, guid.size()) << first;
    EXPECT_NE(std::string::npos, first.find("current_profile_name=\"Player\"")) << first;
    EXPECT_TRUE(fs::is_regular_file(saves / (guid + "_classic.sav")));

    RunToTheMenu();
    const std::string second = ReadText(saves / "saves_new.xml");
    EXPECT_EQ(guid, GuidOf(second, "Player")) << second;
    EXPECT_EQ(second.find("<profile "), second.rfind("<profile ")) << "one profile only:\n" << second;
    EXPECT_NE(std::string::npos, ReadText(saves / "options.xml").find("guid=\"" + guid + "\""));
}

// The player's own files in the saves folder, named as a save's temporaries of the game's own
// files might have been, outlive starts and saves as they are.
TEST(ProgramProfiles, ThePlayersOwnHiddenFilesInTheSavesFolderStay)
{
    const fs::path saves = EmptySavesFolder();
    fs::create_directories(saves);
    fs::permissions(saves, fs::perms::owner_all);
    const std::vector<std::string> own = {".saves_new.xml.backup", ".records.xml.backup", ".options.xml.backup",
                                          ".mynotes.txt123", ".saves_new.xml.bak~"};
    for (const std::string& name : own)
        std::ofstream(saves / name, std::ios::binary) << "the player's own " << name;
    // Two starts, each closed as closing its window closes it, which saves everything.
    RunToTheMenu();
    RunToTheMenu();
    EXPECT_TRUE(fs::is_regular_file(saves / "saves_new.xml.bak")) << "the list was saved over";
    for (const std::string& name : own)
        EXPECT_EQ("the player's own " + name, ReadText(saves / name)) << name;
}

// The player's own folder, link and pipe beside the saves, named like backups or a save's
// temporaries of files the game does not save, are no concern of the game's: two starts, each
// saving everything, leave them as they were.
TEST(ProgramProfiles, ThePlayersOwnFolderLinkAndPipeNamedLikeBackupsStay)
{
    const fs::path saves = EmptySavesFolder();
    fs::create_directories(saves);
    fs::permissions(saves, fs::perms::owner_all);
    const fs::path notes = saves.parent_path() / "notes.txt";
    std::ofstream(notes) << "the player's notes";
    fs::create_directory(saves / "old saves.bak");
    std::ofstream(saves / "old saves.bak" / "saves_new.xml") << "an old list";
    fs::create_symlink(notes, saves / "player.bak");
    ASSERT_EQ(0, mkfifo((saves / "player.sav.bak").c_str(), 0600));
    fs::create_directory(saves / ".player.~oxel-save.bak");

    RunToTheMenu();
    RunToTheMenu();
    EXPECT_TRUE(fs::is_regular_file(saves / "saves_new.xml.bak")) << "the list was not saved twice";
    EXPECT_EQ("an old list", ReadText(saves / "old saves.bak" / "saves_new.xml"));
    EXPECT_TRUE(fs::is_symlink(saves / "player.bak"));
    EXPECT_EQ(notes, fs::read_symlink(saves / "player.bak"));
    EXPECT_EQ("the player's notes", ReadText(notes));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(saves / "player.sav.bak")));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(saves / ".player.~oxel-save.bak")));
    for (const auto& entry : fs::directory_iterator(saves))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".corrupt-")) << entry.path();
}

// An options file that cannot be saved (here a link to a device, which no save replaces or
// writes to) is told to the player as any failed save; the link and the device stay.
TEST(ProgramProfiles, AnOptionsSaveThatFailsIsToldAndALinkToADeviceStays)
{
    const fs::path saves = EmptySavesFolder();
    CScriptedGame game("", false);
    ASSERT_TRUE(game.ShotUntil("", brim::test::ShowsMenu)) << "the menu never showed; the game printed:\n"
                                                            << ReadText(game.Output());
    fs::remove(saves / "options.xml");
    fs::create_symlink("/dev/null", saves / "options.xml");
    // Closing the game saves everything.
    brim::test::ExpectCleanEndOnSignal(game.Game(), game.Output(), SIGTERM);
    const std::string told = ReadText(game.Output());
    EXPECT_NE(std::string::npos, told.find("Your progress could not be saved.")) << told;
    EXPECT_TRUE(fs::is_symlink(saves / "options.xml"));
    EXPECT_EQ("/dev/null", fs::read_symlink(saves / "options.xml").string());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // The other saves went on.
    EXPECT_NE(std::string::npos, ReadText(saves / "saves_new.xml").find("<profile name=\"Player\""));
}

// Options that take the limit of a saved file with the entries they hold leave no room for a new
// player's entry: they are set aside at the start, their bytes kept, and the first start's player
// is made, with its entry, and told nothing; the next start takes the options saved so.
TEST(ProgramProfiles, OptionsWithNoRoomForANewPlayerGiveWayAndTheFirstPlayerIsMade)
{
    const fs::path saves = EmptySavesFolder();
    fs::create_directories(saves);
    fs::permissions(saves, fs::perms::owner_all);
    // Saved at its widest (every volume and common option in its longest text), the file takes
    // the limit exactly.
    const std::string widest_without_guid =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Options >\r\n<Common_Options >\r\n"
        "<option id=\"full_screen\" value=\"false\" />\r\n<option id=\"custom_cursors\" value=\"false\" />\r\n"
        "</Common_Options>\r\n<Profiles_Options >\r\n<profile_options guid=\"\" >\r\n"
        "<option id=\"sound_volume\" value=\"55.555\" />\r\n<option id=\"music_volume\" value=\"55.555\" />\r\n"
        "</profile_options>\r\n</Profiles_Options>\r\n</Options>\r\n";
    const std::string guid(16u * 1024 * 1024 - widest_without_guid.size(), 'g');
    const std::string full = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Options><Profiles_Options><profile_options "
                             "guid=\"" + guid + "\"/></Profiles_Options></Options>\n";
    std::ofstream(saves / "options.xml", std::ios::binary) << full;
    {
        CScriptedGame game("", false);
        ASSERT_TRUE(game.ShotUntil("", brim::test::ShowsMenu)) << "the menu never showed; the game printed:\n"
                                                                << ReadText(game.Output());
        brim::test::ExpectCleanEndOnSignal(game.Game(), game.Output(), SIGTERM);
        const std::string told = ReadText(game.Output());
        EXPECT_EQ(std::string::npos, told.find("Your progress could not be saved.")) << told;
    }
    // The options the game saved with the player's entry are taken at the next start.
    RunToTheMenu();
    size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(saves))
        kept += entry.path().filename().string().rfind("options.xml.corrupt-", 0) == 0 && ReadText(entry.path()) == full;
    EXPECT_EQ(1u, kept);
    const std::string player = GuidOf(ReadText(saves / "saves_new.xml"), "Player");
    ASSERT_EQ(32u, player.size());
    EXPECT_NE(std::string::npos, ReadText(saves / "options.xml").find("guid=\"" + player + "\""));
}

// The profile list, the player's classic save and the options, each with its root nested inside
// another element of its name (as a sync tool or another version may leave them): each is kept
// byte for byte beside the saves after two starts, and the player keeps its profile.
TEST(ProgramProfiles, SavedFilesOfAnotherShapeAreKeptAndThePlayerKeepsItsProfile)
{
    const fs::path saves = EmptySavesFolder();
    RunToTheMenu();
    RunToTheMenu();
    const std::string guid = GuidOf(ReadText(saves / "saves_new.xml"), "Player");
    ASSERT_EQ(32u, guid.size());
    std::string listing;
    for (const auto& entry : fs::directory_iterator(saves))
        listing += entry.path().filename().string() + "\n";
    const struct
    {
        std::string File;
        std::string Root;
    } files[] = {{"saves_new.xml", "Profiles"}, {guid + "_classic.sav", "GameInfo"}, {"options.xml", "Options"}};
    std::vector<std::string> nested;
    for (const auto& one : files)
    {
        const std::string whole = ReadText(saves / one.File);
        const size_t body = whole.find("?>");
        ASSERT_NE(std::string::npos, body) << one.File << " in\n" << listing;
        nested.push_back(whole.substr(0, body + 2) + "\r\n<" + one.Root + ">" + whole.substr(body + 2) + "</" +
                         one.Root + ">\r\n");
        std::ofstream(saves / one.File, std::ios::binary) << nested.back();
    }

    RunToTheMenu();
    RunToTheMenu();
    EXPECT_EQ(guid, GuidOf(ReadText(saves / "saves_new.xml"), "Player"));
    for (size_t i = 0; i < std::size(files); ++i)
    {
        size_t kept = 0;
        for (const auto& entry : fs::directory_iterator(saves))
            kept += entry.path().filename().string().rfind(files[i].File + ".corrupt-", 0) == 0 &&
                    ReadText(entry.path()) == nested[i];
        EXPECT_EQ(1u, kept) << files[i].File;
    }
}

// The profile list with its profiles wrapped in another element, and the endless save copied over
// the classic one: each is kept byte for byte beside the saves, and the player starts with the
// profile and the classic money of the backups.
TEST(ProgramProfiles, WrappedProfilesAndAnotherKindsSaveGiveWayToTheirBackups)
{
    const fs::path saves = EmptySavesFolder();
    RunToTheMenu();
    RunToTheMenu();
    const std::string list = ReadText(saves / "saves_new.xml");
    const std::string guid = GuidOf(list, "Player");
    ASSERT_EQ(32u, guid.size()) << list;
    const std::string classic = guid + "_classic.sav";
    for (const std::string& file : {classic, classic + ".bak"})
        ASSERT_TRUE(brim::test::EditFile(saves / file, "<profile_data money=\"0\"", "<profile_data money=\"77\""))
            << file;
    const size_t content = list.find('>', list.find("<Profiles")) + 1;
    const size_t end = list.rfind("</Profiles>");
    ASSERT_NE(std::string::npos, end) << list;
    const std::string wrapped = list.substr(0, content) + "<Wrapper>" + list.substr(content, end - content) +
                                "</Wrapper>" + list.substr(end);
    std::ofstream(saves / "saves_new.xml", std::ios::binary) << wrapped;
    const std::string endless = ReadText(saves / (guid + "_endless.sav"));
    std::ofstream(saves / classic, std::ios::binary) << endless;

    RunToTheMenu();
    const std::string saved = ReadText(saves / "saves_new.xml");
    EXPECT_EQ(list, saved);
    EXPECT_NE(std::string::npos, ReadText(saves / classic).find("<profile_data money=\"77\""));
    const struct
    {
        std::string File;
        const std::string& Bytes;
    } kept[] = {{"saves_new.xml", wrapped}, {classic, endless}};
    for (const auto& one : kept)
    {
        size_t set_aside = 0;
        for (const auto& entry : fs::directory_iterator(saves))
            if (entry.path().filename().string().rfind(one.File + ".corrupt-", 0) == 0)
            {
                ++set_aside;
                EXPECT_EQ(one.Bytes, ReadText(entry.path())) << entry.path();
            }
        EXPECT_EQ(1u, set_aside) << one.File;
    }
}

// A profile list crowded with a million empty elements beside its profile (6 MB, under the saved
// files' size limit): the start walks past them, the menu shows, and the profile is kept.
TEST(ProgramProfiles, AProfileListCrowdedWithAMillionElementsStillStartsTheGame)
{
    const fs::path saves = EmptySavesFolder();
    fs::create_directories(saves);
    fs::permissions(saves, fs::perms::owner_all);
    std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Profiles current_profile_name=\"Anna\" >\r\n";
    list.reserve(list.size() + 6000000 + 200);
    for (int i = 0; i < 1000000; ++i)
        list += "<x/>\r\n";
    list += "<profile name=\"Anna\" is_female=\"true\" guid=\"a1b2c3d4\" game_mode_flags=\"3\" "
            "seconds_played=\"12\" />\r\n</Profiles>\r\n";
    std::ofstream(saves / "saves_new.xml", std::ios::binary) << list;

    RunToTheMenu();
    const std::string saved = ReadText(saves / "saves_new.xml");
    EXPECT_EQ("a1b2c3d4", GuidOf(saved, "Anna")) << saved.substr(0, 300);
    EXPECT_EQ("", GuidOf(saved, "Player")) << saved.substr(0, 300);
}

// The shipped scripts, whose Init also reports what the player has and, the first time, saves the
// profiles, completes an achievement (which its completion writes) and saves a record of 777.
const char* const KeepingInit = R"lua(function Init()
    EnsurePlayer()
    local profiles = brim.g_ProfileManager.Instance()
    local profile = profiles.GetCurrentProfile()
    local progress = brim.g_Achievements.Instance().GetProfileAchievements(profile)
    local records = brim.g_RecordTable.Instance()
    local best = records.GetRecord(0, 0)
    local log = io.open(os.getenv("KEEPING_LOG"), "a")
    log:write(string.format("completed %d record %s %d\n", progress.IsCompleted("supercombo"),
                            tostring(best.Name), best.Score))
    if progress.IsCompleted("supercombo") == 0 then
        profiles.Save()
        progress.AddProgress("supercombo", 1000000)
        profile.GetClassicData().SetScore(777)
        records.AddRecord(0)
        records.Save()
    end
    log:write("done\n")
    log:close()
end
)lua";

TEST(ProgramProfiles, ACompletedAchievementAndASavedRecordOutliveAKilledGame)
{
    const fs::path saves = EmptySavesFolder();
    oxel::test::CTempDir temp;
    const fs::path copy = temp.Path() / "game";
    fs::create_directories(copy);
    brim::test::CopyStagedGame(copy);
    ASSERT_TRUE(brim::test::EditFile(copy / "scripts" / "main.lua", "function Init()\n    EnsurePlayer()\nend\n",
                                     KeepingInit));
    const fs::path log = temp.Path() / "keeping.txt";
    // An empty table's places read "- - -".
    for (const char* expected : {"completed 0 record - - - 0\ndone\n",
                                 "completed 0 record - - - 0\ndone\ncompleted 1 record Player 777\ndone\n"})
    {
        oxel::test::CChildProcess game(copy / "brim", {}, temp.Path() / "output.txt",
                                       brim::test::GameEnvironment({"KEEPING_LOG=" + log.string()}));
        EXPECT_EQ(expected, oxel::test::WaitForText(log, expected, brim::test::StartTimeoutMs))
            << ReadText(temp.Path() / "output.txt");
        // No "OnClose", no shutdown: only what reached the disk counts.
        game.Signal(SIGKILL);
        EXPECT_EQ(128 + SIGKILL, game.WaitForExit("the killed game"));
    }
}

// The shipped scripts with an "OnClose" that saves nothing: Init reports the progress towards an
// achievement and, the first time, saves the profiles and counts one step towards it, short of
// completing it, so that nothing but the game's own end writes it.
const char* const CountingInit = R"lua(function Init()
    EnsurePlayer()
    local profiles = brim.g_ProfileManager.Instance()
    local progress = brim.g_Achievements.Instance().GetProfileAchievements(profiles.GetCurrentProfile())
    local log = io.open(os.getenv("COUNTING_LOG"), "a")
    log:write(string.format("progress %d\n", progress.GetProgress("supercombo")))
    if progress.GetProgress("supercombo") == 0 then
        profiles.Save()
        progress.AddProgress("supercombo", 1)
    end
    log:close()
end
)lua";

TEST(ProgramProfiles, ProgressNoScriptSavedReachesTheDiskWhenTheGameEnds)
{
    EmptySavesFolder();
    oxel::test::CTempDir temp;
    const fs::path copy = temp.Path() / "game";
    fs::create_directories(copy);
    brim::test::CopyStagedGame(copy);
    const fs::path script = copy / "scripts" / "main.lua";
    ASSERT_TRUE(brim::test::EditFile(script, "function Init()\n    EnsurePlayer()\nend\n", CountingInit));
    ASSERT_TRUE(brim::test::EditFile(script, "function OnClose()\n    SaveAll()\nend\n", "function OnClose()\nend\n"));
    const fs::path log = temp.Path() / "counting.txt";
    for (const char* expected : {"progress 0\n", "progress 0\nprogress 1\n"})
    {
        const fs::path output = temp.Path() / "output.txt";
        oxel::test::CChildProcess game(copy / "brim", {}, output,
                                       brim::test::GameEnvironment({"COUNTING_LOG=" + log.string()}));
        EXPECT_EQ(expected, oxel::test::WaitForText(log, expected, brim::test::StartTimeoutMs)) << ReadText(output);
        brim::test::ExpectCleanEndOnSignal(game, output, SIGTERM);
    }
}

// Two copies whose runtime folders differ (one started where XDG_RUNTIME_DIR is unset, or two
// machines on one home folder) still meet in the saves folder: the second refuses to run, and
// only the first one's profile reaches the disk.
TEST(ProgramProfiles, ASecondCopyWithItsOwnRuntimeFolderRefusesToRun)
{
    const fs::path saves = EmptySavesFolder();
    CScriptedGame first("", false);
    ASSERT_TRUE(first.ShotUntil("", brim::test::ShowsMenu)) << "the menu never showed; the game printed:\n"
                                                             << ReadText(first.Output());
    oxel::test::CTempDir runtime;
    fs::permissions(runtime.Path(), fs::perms::owner_all);
    const fs::path output = runtime.Path() / "second.txt";
    oxel::test::CChildProcess second(brim::test::Program(), {}, output,
                                     brim::test::GameEnvironment({"XDG_RUNTIME_DIR=" + runtime.Path().string()}));
    EXPECT_EQ(0, second.WaitForExit("the second copy to refuse to run", brim::test::ExitTimeoutMs))
        << ReadText(output);
    // It says why, once, where a player who started it from a terminal sees it.
    const std::string said = ReadText(output);
    const std::string why = "Another copy of the game uses the saves folder";
    EXPECT_NE(std::string::npos, said.find(why)) << said;
    EXPECT_EQ(said.find(why), said.rfind(why)) << said;
    EXPECT_TRUE(first.Game().IsRunning());
    brim::test::ExpectCleanEndOnSignal(first.Game(), first.Output(), SIGTERM);

    const std::string list = ReadText(saves / "saves_new.xml");
    size_t profiles = 0;
    for (size_t at = list.find("<profile "); at != std::string::npos; at = list.find("<profile ", at + 1))
        ++profiles;
    EXPECT_EQ(1u, profiles) << list;
    size_t classic_files = 0;
    for (const auto& entry : fs::directory_iterator(saves))
        classic_files += entry.path().filename().string().find("_classic.sav") != std::string::npos &&
                         entry.path().extension() == ".sav";
    EXPECT_EQ(1u, classic_files);
}

// Every file of the saves folder but its lock, with its bytes.
std::string FolderContents(const fs::path& _saves)
{
    std::string all;
    for (const auto& entry : fs::directory_iterator(_saves))
        if (entry.path().filename() != "saves.lock")
            all += entry.path().filename().string() + ":\n" + ReadText(entry.path()) + "\n";
    return all;
}

// The saves folder removed while the game runs, and a second copy (with a runtime folder of its
// own) that then starts takes the folder made again: the first copy saves nothing more and tells
// the player once; the folder keeps the second copy's profiles only.
TEST(ProgramProfiles, ACopyThatLostTheSavesFolderToAnotherSavesNothingAndSaysSo)
{
    const fs::path saves = EmptySavesFolder();
    CScriptedGame first("", false);
    ASSERT_TRUE(first.ShotUntil("", brim::test::ShowsMenu)) << "the menu never showed; the game printed:\n"
                                                             << ReadText(first.Output());
    fs::remove_all(saves);
    oxel::test::CTempDir runtime;
    fs::permissions(runtime.Path(), fs::perms::owner_all);
    const fs::path output = runtime.Path() / "second.txt";
    const fs::path shot = runtime.Path() / "second.png";
    oxel::test::CChildProcess second(brim::test::Program(), {}, output,
                                     brim::test::GameEnvironment({"XDG_RUNTIME_DIR=" + runtime.Path().string(),
                                                                  "OXEL_SCREENSHOT=" + shot.string()}));
    ASSERT_TRUE(oxel::test::WaitUntil(
                    [&] { return brim::test::ShowsMenu(brim::test::ReadPicture(shot)) || !second.IsRunning(); },
                    oxel::test::ChildTimeoutMs) &&
                second.IsRunning())
        << "the second copy's menu never showed; it printed:\n" << ReadText(output);
    // What the second copy saved at its start: the list with its first player.
    const std::string left = FolderContents(saves);

    // Closing the first copy saves everything, which the lost lock refuses.
    brim::test::ExpectCleanEndOnSignal(first.Game(), first.Output(), SIGTERM);
    const std::string told = ReadText(first.Output());
    const std::string message = "it plays on without saving";
    EXPECT_NE(std::string::npos, told.find(message)) << told;
    EXPECT_EQ(told.find(message), told.rfind(message)) << "told more than once:\n" << told;
    EXPECT_EQ(left, FolderContents(saves));

    brim::test::ExpectCleanEndOnSignal(second, output, SIGTERM);
    const std::string list = ReadText(saves / "saves_new.xml");
    size_t profiles = 0;
    for (size_t at = list.find("<profile "); at != std::string::npos; at = list.find("<profile ", at + 1))
        ++profiles;
    EXPECT_EQ(1u, profiles) << list;
}

// The first copy's lock file removed while it runs; a second copy (with a runtime folder of its
// own) takes the folder, saves and quits before the first: the first, closed last, writes over
// none of the second's files and tells the player once.
TEST(ProgramProfiles, ACopyThatLostItsLockWritesNothingOverTheSavesOfACopyThatQuitBefore)
{
    const fs::path saves = EmptySavesFolder();
    CScriptedGame first("", false);
    ASSERT_TRUE(first.ShotUntil("", brim::test::ShowsMenu)) << "the menu never showed; the game printed:\n"
                                                             << ReadText(first.Output());
    ASSERT_TRUE(fs::remove(saves / "saves.lock"));
    oxel::test::CTempDir runtime;
    fs::permissions(runtime.Path(), fs::perms::owner_all);
    const fs::path output = runtime.Path() / "second.txt";
    const fs::path shot = runtime.Path() / "second.png";
    oxel::test::CChildProcess second(brim::test::Program(), {}, output,
                                     brim::test::GameEnvironment({"XDG_RUNTIME_DIR=" + runtime.Path().string(),
                                                                  "OXEL_SCREENSHOT=" + shot.string()}));
    ASSERT_TRUE(oxel::test::WaitUntil(
                    [&] { return brim::test::ShowsMenu(brim::test::ReadPicture(shot)) || !second.IsRunning(); },
                    oxel::test::ChildTimeoutMs) &&
                second.IsRunning())
        << "the second copy's menu never showed; it printed:\n" << ReadText(output);
    brim::test::ExpectCleanEndOnSignal(second, output, SIGTERM);

    // Every file as the second copy left it.
    const std::string left = FolderContents(saves);
    ASSERT_NE(std::string::npos, left.find("saves_new.xml")) << left;

    brim::test::ExpectCleanEndOnSignal(first.Game(), first.Output(), SIGTERM);
    EXPECT_EQ(left, FolderContents(saves));
    const std::string told = ReadText(first.Output());
    const std::string message = "it plays on without saving";
    EXPECT_NE(std::string::npos, told.find(message)) << told;
    EXPECT_EQ(told.find(message), told.rfind(message)) << "told more than once:\n" << told;
}

// What stands under the name of the saves folder's lock and is no lock file is set aside as a
// damaged save is; the game takes a fresh lock and saves.
TEST(ProgramProfiles, AnEntryNamedLikeTheLockIsSetAsideAndTheGameSaves)
{
    const struct
    {
        const char* What;
        bool (*Make)(const fs::path& _lock);
    } cases[] = {
        {"a folder", [](const fs::path& _lock) { return fs::create_directory(_lock); }},
        {"a dangling link", [](const fs::path& _lock)
         {
             fs::create_symlink(_lock.parent_path() / "nowhere", _lock);
             return fs::is_symlink(_lock);
         }},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        const fs::path saves = EmptySavesFolder();
        fs::create_directories(saves);
        fs::permissions(saves, fs::perms::owner_all);
        ASSERT_TRUE(one.Make(saves / "saves.lock"));
        RunToTheMenu();
        EXPECT_TRUE(fs::is_regular_file(saves / "saves_new.xml"));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(saves / "saves.lock")));
        size_t set_aside = 0;
        for (const auto& entry : fs::directory_iterator(saves))
            set_aside += entry.path().filename().string().rfind("saves.lock.corrupt-", 0) == 0;
        EXPECT_EQ(1u, set_aside);
    }
}

// A FIFO named like the profile list would block the start-up for ever in its open: it is set
// aside and the game comes up. A hang fails by the suite's time-out.
TEST(ProgramProfiles, AFifoNamedLikeTheProfileListIsSetAside)
{
    const fs::path saves = EmptySavesFolder();
    fs::create_directories(saves);
    fs::permissions(saves, fs::perms::owner_all);
    ASSERT_EQ(0, mkfifo((saves / "saves_new.xml").c_str(), 0600));
    RunToTheMenu();
    size_t set_aside = 0;
    for (const auto& entry : fs::directory_iterator(saves))
        set_aside += entry.path().filename().string().rfind("saves_new.xml.corrupt-", 0) == 0;
    EXPECT_EQ(1u, set_aside);
    EXPECT_TRUE(fs::is_regular_file(saves / "saves_new.xml"));
}

// Saves that cannot reach the disk (here a file stands where the saves folder should be, which
// no permission bit lets even an administrator write into) are told to the player, and the game
// ends as usual.
TEST(ProgramProfiles, ASaveThatFailsIsToldToThePlayer)
{
    const fs::path saves = EmptySavesFolder();
    fs::create_directories(saves.parent_path());
    std::ofstream(saves) << "not a folder";
    CScriptedGame game("", false);
    ASSERT_TRUE(game.ShotUntil("", brim::test::ShowsMenu)) << "the menu never showed; the game printed:\n"
                                                            << ReadText(game.Output());
    // Closing the game saves everything.
    brim::test::ExpectCleanEndOnSignal(game.Game(), game.Output(), SIGTERM);
    EXPECT_NE(std::string::npos, ReadText(game.Output()).find("Your progress could not be saved."))
        << ReadText(game.Output());
    fs::remove(saves);
}

}  // namespace
