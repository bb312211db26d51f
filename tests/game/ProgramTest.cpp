// The staged game program as a player starts and ends it.
#include "tests/game/support/StagedGame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace brim::test;

TEST(Program, AStartWithoutAWindowEndsAtOnceAndSaysWhy)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    oxel::test::CTempDir temp;
    const std::filesystem::path output = temp.Path() / "output.txt";
    // No such video driver: the window cannot be made whatever drawing devices exist.
    oxel::test::CChildProcess game(Program(), {}, output, GameEnvironment({"SDL_VIDEODRIVER=no_such_driver"}));
    ASSERT_TRUE(game.IsRunning());
    const int status = game.WaitForExit("the game that cannot make its window", StartTimeoutMs);
    ASSERT_NE(-1, status) << "the game hangs";
    EXPECT_NE(0, status);
    EXPECT_NE(std::string::npos, ReadText(output).find("brim: The main window could not be made")) << ReadText(output);
}

TEST(Program, TerminationSignalsEndTheGameAsClosingItsWindowDoes)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    for (const int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        oxel::test::CTempDir temp;
        const std::filesystem::path output = temp.Path() / "output.txt";
        const std::filesystem::path shot = temp.Path() / "shot.png";
        // The screenshot written after each frame shows that the frame loop runs.
        oxel::test::CChildProcess game(Program(), {}, output, GameEnvironment({"OXEL_SCREENSHOT=" + shot.string()}));
        ASSERT_TRUE(game.IsRunning());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(oxel::test::WithinTestDeadline(StartTimeoutMs));
        while (!std::filesystem::exists(shot) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(std::filesystem::exists(shot)) << "no frame was shown; the game printed:\n" << ReadText(output);
        ExpectCleanEndOnSignal(game, output, signal);
    }
}

// With OXEL_DEMO=1 the first screen after loading is the demo window, which shows the field of
// the first classic level with all 64 caps: those of its start field in their colours, each seen
// at its middle, fallen down over any cell the start field leaves empty, with a new cap of some
// colour on top of their column.
TEST(Program, TheDemoWindowShowsTheLevelsField)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    oxel::test::CTempDir temp;
    const std::filesystem::path output = temp.Path() / "output.txt";
    const std::filesystem::path shot = temp.Path() / "shot.png";
    const Field field = ExpectedField(std::filesystem::current_path());
    oxel::test::CChildProcess game(Program(), {}, output,
                                   GameEnvironment({"OXEL_SCREENSHOT=" + shot.string(), "OXEL_DEMO=1"}));
    ASSERT_TRUE(game.IsRunning());
    const std::vector<std::string> wrong = WaitForTheField(game, shot, field);
    for (const std::string& cell : wrong)
        ADD_FAILURE() << "cell " << cell;
    EXPECT_TRUE(wrong.empty()) << "the game printed:\n" << ReadText(output);
    ExpectCleanEndOnSignal(game, output, SIGTERM);
}

// The editors panel (F2): its name field, and a point of the field where no text stands.
constexpr int NameFieldX = 750;
constexpr int NameFieldY = 155;
constexpr float NameFieldEmptyX = 790.0f;

// The middle of the edit fields' picture, which fills a field where no text stands.
std::array<int, 3> FieldBackground()
{
    const Picture field = ReadPicture("images/field.png");
    if (field.Width == 0)
        return {-1, -1, -1};
    const size_t at = (size_t(field.Height / 2) * field.Width + field.Width / 2) * 3;
    return {field.Rgb[at], field.Rgb[at + 1], field.Rgb[at + 2]};
}

bool ShowsEditors(const Picture& _shot)
{
    return Near(ScreenshotPixel(_shot, NameFieldEmptyX, float(NameFieldY)), FieldBackground(), 8);
}

// F2 until the editors panel shows: the game takes no keys while it loads.
bool ShowEditors(CScriptedGame& _game)
{
    return _game.ShotUntil("0 key F2\n", ShowsEditors);
}

TEST(Program, AnInputScriptDrivesTheGameAndABadLineIsReportedAndPassedOver)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    CScriptedGame game("# the test adds the rest\n0 jump 1 2\n");
    ASSERT_TRUE(ShowEditors(game)) << "the editors never showed; the game printed:\n" << ReadText(game.Output());
    EXPECT_NE(std::string::npos, ReadText(game.Output()).find("line 2: unknown action \"jump\""))
        << ReadText(game.Output());
    // F1 puts the first panel in place of the editors; the picture is of the frame after it.
    game.Append("0 key F1\n0 shot " + game.Shot("first").string() + "\n0 quit\n");
    const int status = game.Game().WaitForExit("the game to end at the script's quit", ExitTimeoutMs);
    ASSERT_NE(-1, status);
    EXPECT_EQ(0, status) << ReadText(game.Output());
    const Picture first = ReadPicture(game.Shot("first"));
    ASSERT_GT(first.Width, 0u) << "no picture of the frame after F1";
    EXPECT_FALSE(ShowsEditors(first));
}

// The loading screen's "More games" logo, 160 by 40 at (844, 714), shows once the splash has gone
// and until the menu comes: blue at its middle.
bool ShowsTheLink(const Picture& _shot)
{
    const std::array<int, 3> logo = ScreenshotPixel(_shot, 924, 734);
    return logo[2] > 160 && logo[2] > logo[0] + 60;
}

// A click on the logo opens its link with the desktop's opener: a stand-in first on PATH notes
// what it was given. The click is given once the logo shows, or at frame 1, under the splash,
// when nothing answers the player yet: that line waits and plays as the first input the game
// takes, when the logo has come, and the picture asked for after it shows the logo.
TEST(Program, TheLoadingScreensLinkOpensWhenClickedAndInputGivenUnderTheSplashWaitsForIt)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    struct Case
    {
        const char* Name;
        bool AtFrameOne;
    };
    const Case cases[] = {{"clicked when it shows", false}, {"clicked at frame 1", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        oxel::test::CTempDir opener;
        const std::filesystem::path opened = opener.Path() / "opened.txt";
        std::ofstream(opener.Path() / "xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
        std::filesystem::permissions(opener.Path() / "xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        CScriptedGame game("", false,
                           {"OXEL_FRAME_CLOCK=16", "OXEL_SEED=1",
                            "PATH=" + opener.Path().string() + (path ? std::string(":") + path : std::string())});
        const std::string click = "click 924 734\n";
        if (c.AtFrameOne)
        {
            game.Append("1 " + click + "2 shot " + game.Shot("after").string() + "\n");
            ASSERT_TRUE(oxel::test::WaitUntil(
                [&] { return std::filesystem::exists(game.Shot("after")) || !game.Game().IsRunning(); },
                StartTimeoutMs));
            EXPECT_TRUE(ShowsTheLink(ReadPicture(game.Shot("after"))))
                << "the click did not wait for the logo; the game printed:\n" << ReadText(game.Output());
        }
        else
        {
            ASSERT_TRUE(game.ShotUntil("", ShowsTheLink))
                << "the logo never showed; the game printed:\n" << ReadText(game.Output());
            game.Append("0 " + click);
        }
        EXPECT_TRUE(oxel::test::WaitUntil(
            [&] { return ReadText(opened).find('\n') != std::string::npos || !game.Game().IsRunning(); },
            StartTimeoutMs));
        game.Append("0 quit\n");
        const int status = game.Game().WaitForExit("the game to end at the script's quit", ExitTimeoutMs);
        EXPECT_EQ(0, status) << ReadText(game.Output());
        EXPECT_EQ("https://example.invalid/\n", ReadText(opened)) << "the game printed:\n" << ReadText(game.Output());
    }
}

// The shipped scripts' menu: a click on "play" opens the field of the first level, and closing
// the game keeps the options.
TEST(Program, PlayInTheMenuOpensTheFieldAndTheCloseKeepsTheOptions)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    CScriptedGame game("", false);
    ASSERT_TRUE(game.ShotUntil("", ShowsMenu)) << "the menu never showed; the game printed:\n"
                                               << ReadText(game.Output());
    // Each cell of the field shows a cap in the middle: a saturated colour or the white cap's grey.
    const auto shows_field = [](const Picture& _shot) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const std::array<int, 3> got = ScreenshotPixel(_shot, 180 + x * 83 + 41.5f, 52 + y * 83 + 41.5f);
                const int high = std::max({got[0], got[1], got[2]});
                const int low = std::min({got[0], got[1], got[2]});
                if (high - low < 60 && high < 110)
                    return false;
            }
        return true;
    };
    EXPECT_FALSE(shows_field(ReadPicture(game.Shot("wait0")))) << "no field behind the menu";
    ASSERT_TRUE(game.ShotUntil("0 click 512 350\n", shows_field))
        << "the field never showed; the game printed:\n" << ReadText(game.Output());
    game.Append("0 quit\n");
    const int status = game.Game().WaitForExit("the game to end at the script's quit", ExitTimeoutMs);
    ASSERT_NE(-1, status);
    EXPECT_EQ(0, status) << ReadText(game.Output());
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string options = ReadText(std::filesystem::path(data ? data : "") / "Korvel Lumen" / "Brim" / "saves" /
                                         "options.xml");
    EXPECT_NE(std::string::npos, options.find("<option id=\"music_volume\" value=\"60\" />")) << options;
}

// The first level through the menu's "play", the pointer beside a plain cap: the cursor light makes
// that cap shine, while a cap of its colour out of the light's reach stays as it was.
TEST(Program, CapsNearThePointerShine)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    const Field field = ExpectedField(std::filesystem::current_path());
    // Cell (3, 4) and cell (0, 2), 300 pixels from it, hold plain caps of one colour.
    constexpr int NearX = 3, NearY = 4, FarX = 0, FarY = 2;
    ASSERT_EQ(field[NearY][NearX], field[FarY][FarX]) << "the sample's start field has changed";
    CScriptedGame game("", false);
    ASSERT_TRUE(game.ShotUntil("", ShowsMenu)) << "the menu never showed; the game printed:\n"
                                               << ReadText(game.Output());
    // One click on "play"; the field at rest, the pointer first out of every cap's light, then
    // beside the near cap.
    game.Append("0 click 512 350\n");
    const auto at_rest = [&](const Picture& _shot) { return FieldMismatches(_shot, field).empty(); };
    ASSERT_TRUE(game.ShotUntil("0 move 20 20\n", at_rest))
        << "the field never showed at rest; the game printed:\n" << ReadText(game.Output());
    game.Append("0 shot " + game.Shot("dark").string() + "\n0 move 470 462\n0 shot " + game.Shot("lit").string() +
                "\n0 quit\n");
    const int status = game.Game().WaitForExit("the game to end at the script's quit", ExitTimeoutMs);
    ASSERT_NE(-1, status);
    EXPECT_EQ(0, status) << ReadText(game.Output());
    const Picture before = ReadPicture(game.Shot("dark"));
    const Picture after = ReadPicture(game.Shot("lit"));
    ASSERT_GT(before.Width, 0u);
    ASSERT_GT(after.Width, 0u);
    // The largest change of a channel over the middle of a cell's cap.
    const auto change = [&](int _x, int _y) {
        int largest = 0;
        for (int dy = -24; dy <= 24; dy += 4)
            for (int dx = -24; dx <= 24; dx += 4)
            {
                const float x = 180 + _x * 83 + 41.5f + dx, y = 52 + _y * 83 + 41.5f + dy;
                const std::array<int, 3> a = ScreenshotPixel(before, x, y), b = ScreenshotPixel(after, x, y);
                for (int c = 0; c < 3; ++c)
                    largest = std::max(largest, std::abs(a[c] - b[c]));
            }
        return largest;
    };
    EXPECT_GT(change(NearX, NearY), 40) << "the cap beside the pointer does not shine";
    EXPECT_LT(change(FarX, FarY), 8) << "a cap out of the light's reach changed";
}

// The editors' name field after undo: what is selected and where the caret is must lie inside the
// shorter text, whatever the keys that follow.
TEST(Program, UndoInTheNameFieldLeavesNothingOutsideTheText)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    const char* const sequences[] = {
        // Copy of a selection the undo took away.
        "key End\ntext xyz\nkey shift+Left\nkey ctrl+z\nkey ctrl+z\nkey ctrl+z\nkey ctrl+c\n",
        // Typing over it.
        "key End\ntext xyz\nkey shift+Left\nkey ctrl+z\nkey ctrl+z\nkey ctrl+z\ntext q\n",
        // Typing over a selection of everything, longer than the text the undo gave back.
        "key End\ntext xyz\nkey ctrl+a\nkey ctrl+z\ntext x\n",
    };
    for (const char* sequence : sequences)
    {
        SCOPED_TRACE(sequence);
        CScriptedGame game("");
        ASSERT_TRUE(ShowEditors(game)) << "the editors never showed; the game printed:\n" << ReadText(game.Output());
        std::string lines = "0 click " + std::to_string(NameFieldX) + " " + std::to_string(NameFieldY) + "\n";
        std::istringstream keys(sequence);
        for (std::string line; std::getline(keys, line);)
            lines += "0 " + line + "\n";
        game.Append(lines + "0 shot " + game.Shot("after").string() + "\n0 quit\n");
        const int status = game.Game().WaitForExit("the game to end at the script's quit", ExitTimeoutMs);
        ASSERT_NE(-1, status);
        EXPECT_EQ(0, status) << ReadText(game.Output());
        EXPECT_TRUE(std::filesystem::exists(game.Shot("after")));
    }
}

// A FLAC file of its 42-byte header alone, claiming 2^32 mono frames at 44.1 kHz.
std::string FlacHeaderClaimingFourBillionFrames()
{
    std::string bytes = "fLaC";
    bytes += {char(0x80), 0, 0, 34};
    bytes += {0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0};
    const uint64_t packed = (uint64_t(44100) << 44) | (uint64_t(15) << 36) | (uint64_t(1) << 32);
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += char((packed >> shift) & 0xFF);
    return bytes + std::string(16, '\0');
}

const char* const LevelInfo = "properties/common_settings/level_info/";

TEST(Program, PrizeTimesPastTheIntegerRangeLeaveTheGameRunning)
{
    ExpectTheGameToRunWith([](const std::filesystem::path& _data) {
        return EditFile(_data / LevelInfo / "level_struct.xml", R"(gold_time="2:30" silver_time="3:00")",
                        R"(gold_time="99999999999999999999:1" silver_time="0:99999999999999999999")");
    });
}

TEST(Program, AStartFieldsBonusAtTheIntegerRangesTopLeavesTheGameRunning)
{
    ExpectTheGameToRunWith([](const std::filesystem::path& _data) {
        return EditFile(_data / LevelInfo / "sample_full.xml", R"(bonus="1" bonus_force="2")",
                        R"(bonus="2147483647" bonus_force="2")");
    });
}

TEST(Program, ATimeLineOfTenBillionFramesLeavesTheGameRunning)
{
    ExpectTheGameToRunWith([](const std::filesystem::path& _data) {
        return EditFile(_data / "properties/gui.xml", "length=\"10\"\n                      frames_per_second=\"10\"",
                        "length=\"100000000\"\n                      frames_per_second=\"100\"");
    });
}

TEST(Program, AParticleSystemAskingForTwoBillionParticlesLeavesTheGameRunning)
{
    ExpectTheGameToRunWith([](const std::filesystem::path& _data) {
        return EditFile(_data / "properties/particles/trail.xml", R"(emission="90" max_life_particles="160")",
                        R"(emission="1000000000" max_life_particles="2000000000")");
    });
}

// The clip "pulse" of the demo window's clip becomes the first of seven clips of eight views of
// the next.
TEST(Program, SevenClipsOfEightViewsOfTheNextLeaveTheGameRunning)
{
    ExpectTheGameToRunWith([](const std::filesystem::path& _data) {
        for (int level = 0; level < 7; ++level)
        {
            const std::string id = level == 0 ? "pulse" : "n" + std::to_string(level);
            std::string views;
            for (int k = 0; k < 8; ++k)
                views += R"(<clip id="v)" + std::to_string(k) + R"(" vis="true" clip_id="n)" +
                         std::to_string(level + 1) + R"("/>)";
            std::ofstream(_data / "clips" / (id + ".xml"))
                << R"(<Clip id=")" + id + R"(" x="0" y="0" w="80" h="80">)" + views + "</Clip>";
        }
        return true;
    });
}

TEST(Program, ASoundWhoseHeaderClaimsFourBillionFramesLeavesTheGameRunning)
{
    ExpectTheGameToRunWith([](const std::filesystem::path& _data) {
        std::ofstream(_data / "sounds/click.wav", std::ios::binary) << FlacHeaderClaimingFourBillionFrames();
        return std::filesystem::file_size(_data / "sounds/click.wav") == 42;
    });
}

// The number of processors in a "Cpus_allowed_list" value such as "0-3,6".
int CountProcessors(const std::string& _list)
{
    int count = 0;
    std::stringstream ranges(_list);
    for (std::string range; std::getline(ranges, range, ',');)
    {
        const size_t dash = range.find('-');
        const int first = std::stoi(range);
        const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
        count += last - first + 1;
    }
    return count;
}

// The processors each thread of a process may run on, by thread id.
std::map<int, int> ThreadProcessors(int _pid)
{
    std::map<int, int> processors;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(_pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error))
    {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Cpus_allowed_list:", 0) == 0)
                processors[std::stoi(task.path().filename().string())] = CountProcessors(line.substr(18));
    }
    return processors;
}

TEST(Program, NoThreadButTheMainOneIsConfinedToOneProcessor)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    const std::map<int, int> ours = ThreadProcessors(getpid());
    ASSERT_FALSE(ours.empty());
    if (ours.begin()->second < 2)
        GTEST_SKIP() << "this test runs on one processor";
    oxel::test::CTempDir temp;
    const std::filesystem::path output = temp.Path() / "output.txt";
    const std::filesystem::path shot = temp.Path() / "shot.png";
    oxel::test::CChildProcess game(Program(), {}, output, GameEnvironment({"OXEL_SCREENSHOT=" + shot.string()}));
    ASSERT_TRUE(game.IsRunning());
    // Once a frame is shown the device, its driver's threads and the loader exist.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(oxel::test::WithinTestDeadline(StartTimeoutMs));
    while (!std::filesystem::exists(shot) && game.IsRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(shot)) << "no frame was shown; the game printed:\n" << ReadText(output);
    const std::map<int, int> threads = ThreadProcessors(game.Pid());
    EXPECT_GT(threads.size(), 1u) << "the game runs more than its main thread";
    for (const auto& [thread, processors] : threads)
    {
        if (thread == game.Pid())
            continue;                           // the main thread may be bound
        EXPECT_GT(processors, 1) << "thread " << thread << " is confined to one processor";
    }
    ExpectCleanEndOnSignal(game, output, SIGTERM);
}

}  // namespace
