// The staged game's start-up and end as the scripts see them: the hooks in their order, the
// saves folder, a second copy, and the shipped scripts' main menu and options.
#include "tests/game/support/StagedGame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using brim::test::GameEnvironment;
using brim::test::ReadText;
using brim::test::StartTimeoutMs;

// The saves folder of the staged game's "game.xml" (company "Korvel Lumen", product "Brim").
fs::path SavesFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return fs::path(data ? data : "") / "Korvel Lumen" / "Brim" / "saves";
}

// The game beside its own copy of the data: the program is copied (it makes the folder it was
// started from current), the modules and the data are linked, and "scripts/main.lua" is the
// test's.
class CStagedGame
{
public:
    // With a debug level, "game.xml" is the staged one with that level.
    explicit CStagedGame(const std::string& _main_script, int _debug = -1)
    {
        const fs::path staged = fs::current_path();
        fs::copy_file(staged / "brim", Program());
        for (const char* name : {"libplatform.so", "d3d9.so", "d3dx9d.so", "bass.so", "game.xml", "surfaces.dat",
                                 "properties", "clips", "images", "out_img_files", "sounds", "music"})
        {
            if (_debug >= 0 && std::string(name) == "game.xml")
            {
                std::string settings = ReadText(staged / name);
                const size_t at = settings.find("debug=\"");
                if (at != std::string::npos)
                    settings.replace(at, 9, "debug=\"" + std::to_string(_debug) + "\"");
                m_Folder.Write(name, settings);
            }
            else if (fs::exists(staged / name))
                fs::create_symlink(staged / name, m_Folder.Path() / name);
        }
        m_Folder.Write("scripts/main.lua", _main_script);
    }

    fs::path Program() const { return m_Folder.Path() / "brim"; }
    fs::path Path(const std::string& _name) const { return m_Folder.Path() / _name; }

private:
    oxel::test::CTempDir m_Folder;
};

// Hooks that write their names to the file named by HOOK_LOG, one a line.
const char* const RecordingScript = R"lua(
local log = io.open(os.getenv("HOOK_LOG"), "a")
local function Note(text)
    log:write(text, "\n")
    log:flush()
end
Note("main.lua")
function Init() Note("Init") end
function Run() Note("Run") end
function OnActivate(active) end
function OnClose() Note("OnClose") end
)lua";

TEST(Program, TheScriptsHooksComeInTheirOrderAndASecondCopyRunsNone)
{
    CStagedGame game(RecordingScript);
    const fs::path hooks = game.Path("hooks.txt");
    const fs::path output = game.Path("output.txt");
    oxel::test::CChildProcess first(game.Program(), {}, output, GameEnvironment({"HOOK_LOG=" + hooks.string()}));
    ASSERT_TRUE(first.IsRunning());
    const std::string started = oxel::test::WaitForText(hooks, "Run\n", StartTimeoutMs);
    ASSERT_EQ("main.lua\nInit\nRun\n", started) << ReadText(output);

    // The saves folder is the player's alone.
    struct stat saves{};
    ASSERT_EQ(0, ::stat(SavesFolder().c_str(), &saves)) << SavesFolder();
    EXPECT_EQ(0700u, saves.st_mode & 07777);

    // Another copy finds the first one running: it opens no window and runs no script.
    const fs::path second_shot = game.Path("second.png");
    oxel::test::CChildProcess second(game.Program(), {}, game.Path("second.txt"),
                                     GameEnvironment({"HOOK_LOG=" + hooks.string(),
                                                      "OXEL_SCREENSHOT=" + second_shot.string()}));
    EXPECT_EQ(0, second.WaitForExit("the second copy to end", StartTimeoutMs)) << ReadText(game.Path("second.txt"));
    EXPECT_FALSE(fs::exists(second_shot));
    EXPECT_EQ("main.lua\nInit\nRun\n", ReadText(hooks));

    first.Signal(SIGTERM);
    EXPECT_EQ(0, first.WaitForExit("the game to end after the signal", StartTimeoutMs)) << ReadText(output);
    EXPECT_EQ("main.lua\nInit\nRun\nOnClose\n", ReadText(hooks));
}

// From debug level 2 on, standard output and error go to files in the data folder (the program's
// own folder need not be writable); the frame-rate number is drawn then too.
TEST(Program, AHighDebugLevelSendsTheOutputToTheDataFolder)
{
    CStagedGame game(std::string(RecordingScript) + "print(\"to the output\")\n", 2);
    ASSERT_NE(std::string::npos, ReadText(game.Path("game.xml")).find("debug=\"2\""));
    const fs::path hooks = game.Path("hooks.txt");
    const fs::path output = game.Path("output.txt");
    oxel::test::CChildProcess run(game.Program(), {}, output, GameEnvironment({"HOOK_LOG=" + hooks.string()}));
    ASSERT_EQ("main.lua\nInit\nRun\n", oxel::test::WaitForText(hooks, "Run\n", StartTimeoutMs)) << ReadText(output);
    run.Signal(SIGTERM);
    EXPECT_EQ(0, run.WaitForExit("the game to end after the signal", StartTimeoutMs)) << ReadText(output);
    const fs::path data = SavesFolder().parent_path();
    EXPECT_TRUE(fs::exists(data / "brim_stderr.txt"));
    EXPECT_NE(std::string::npos, ReadText(data / "brim_stdout.txt").find("to the output"));
    EXPECT_FALSE(fs::exists(game.Path("brim_stdout.txt")));
    EXPECT_EQ(std::string::npos, ReadText(output).find("to the output"));
}

// The screenshot's pixel at a point of the game's 1024 by 768 screen, as red, green, blue; all
// -1 when it cannot be read.
std::vector<int> ScreenshotPixel(const fs::path& _file, float _x, float _y)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, _file.c_str()))
        return {-1, -1, -1};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
    {
        png_image_free(&image);
        return {-1, -1, -1};
    }
    const float scale = std::min(image.width / 1024.0f, image.height / 768.0f);
    const auto x = static_cast<uint32_t>((image.width - 1024.0f * scale) / 2.0f + _x * scale);
    const auto y = static_cast<uint32_t>((image.height - 768.0f * scale) / 2.0f + _y * scale);
    const size_t at = (size_t(y) * image.width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

// The sample art's buttons are blue; the background behind them is not.
bool IsButtonBlue(const std::vector<int>& _pixel)
{
    return _pixel[0] >= 0 && _pixel[2] > 150 && _pixel[2] > _pixel[0] + 80;
}

TEST(Program, TheShippedScriptsShowTheMenuAfterLoadingAndKeepTheOptionsAtTheClose)
{
    const fs::path staged = fs::current_path();
    ASSERT_TRUE(fs::exists(staged / "brim"));
    oxel::test::CTempDir temp;
    const fs::path output = temp.Path() / "output.txt";
    const fs::path shot = temp.Path() / "shot.png";
    oxel::test::CChildProcess game(staged / "brim", {}, output, GameEnvironment({"OXEL_SCREENSHOT=" + shot.string()}));
    ASSERT_TRUE(game.IsRunning());
    // The buttons "play" (412, 320) and "quit" (412, 420), 200 by 60, show once the menu does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(oxel::test::WithinTestDeadline(StartTimeoutMs));
    bool shown = false;
    while (!shown && game.IsRunning() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shown = IsButtonBlue(ScreenshotPixel(shot, 440, 350)) && IsButtonBlue(ScreenshotPixel(shot, 440, 450)) &&
                !IsButtonBlue(ScreenshotPixel(shot, 440, 395));
    }
    ASSERT_TRUE(shown) << "the menu never showed; the game printed:\n" << ReadText(output);
    game.Signal(SIGTERM);
    EXPECT_EQ(0, game.WaitForExit("the game to end after the signal", StartTimeoutMs)) << ReadText(output);
    const std::string options = ReadText(SavesFolder() / "options.xml");
    EXPECT_NE(std::string::npos, options.find("<option id=\"sound_volume\" value=\"80\" />")) << options;
    EXPECT_NE(std::string::npos, options.find("<option id=\"music_volume\" value=\"60\" />")) << options;
}

}  // namespace
