// The staged game with a script that tries to destroy the game timer as a level opens, then the
// player closing the window during the level: the timer stays (it is the shell's and the
// field's), the script hears why, and the game ends as always, with no other report.
#include "tests/game/support/StagedGame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using namespace brim::test;

// Follows the shipped scripts: each level they start loses its game timer at once, or tries to.
const char* const DestroyingScript = R"lua(

local start_classic = StartClassic
function StartClassic(...)
    local started = start_classic(...)
    local times = oxel.core.g_Application.GetTimeManager()
    times.GetTimer("game_timer").Destroy()
    local log = io.open(os.getenv("TIMER_LOG"), "w")
    log:write("after destroy ", tostring(times.GetTimer("game_timer") ~= nil), "\n")
    log:close()
    return started
end
)lua";

TEST(ProgramOwnedLifetime, AScriptCannotTakeTheGameTimerFromALevelThatThePlayerThenQuits)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    oxel::test::CTempDir temp;
    const fs::path copy = temp.Path() / "game";
    fs::create_directory(copy);
    CopyStagedGame(copy);
    const fs::path main = copy / "scripts" / "main.lua";
    const std::string shipped = ReadText(main);
    ASSERT_FALSE(shipped.empty());
    fs::remove(main);                           // a link to the staged file: never write through it
    std::ofstream(main, std::ios::binary) << shipped << DestroyingScript;

    const fs::path input = temp.Path() / "input.txt";
    const fs::path log = temp.Path() / "timer.txt";
    const fs::path output = temp.Path() / "output.txt";
    std::ofstream(input) << "";
    oxel::test::CChildProcess game(copy / "brim", {}, output,
                                   GameEnvironment({"OXEL_INPUT=" + input.string(), "TIMER_LOG=" + log.string(),
                                                    "XDG_DATA_HOME=" + (temp.Path() / "data").string()}));
    ASSERT_TRUE(game.IsRunning());
    auto append = [&input](const std::string& _lines) { std::ofstream(input, std::ios::app) << _lines << std::flush; };
    int shots = 0;
    auto next_shot = [&]() {
        const fs::path shot = temp.Path() / ("shot" + std::to_string(shots++) + ".png");
        append("0 shot " + shot.string() + "\n");
        oxel::test::WaitUntil([&] { return fs::exists(shot) || !game.IsRunning(); }, StartTimeoutMs);
        return fs::exists(shot) ? ReadPicture(shot) : Picture();
    };

    bool menu = false;
    for (int attempt = 0; attempt < 400 && game.IsRunning() && !menu; ++attempt)
        menu = ShowsMenu(next_shot());
    ASSERT_TRUE(menu) << "the menu never showed; the game printed:\n" << ReadText(output);
    append("0 click 512 350\n");
    EXPECT_TRUE(oxel::test::WaitUntil([&] { return fs::exists(log) || !game.IsRunning(); }, StartTimeoutMs));
    // A few frames of the level run on its timer before the player closes the window.
    for (int frame = 0; frame < 5 && game.IsRunning(); ++frame)
        next_shot();
    append("0 quit\n");
    EXPECT_EQ(0, game.WaitForExit("the game to end at the player's quit", ExitTimeoutMs)) << ReadText(output);

    EXPECT_EQ("after destroy true\n", ReadText(log));
    const std::string printed = ReadText(output);
    EXPECT_NE(std::string::npos,
              printed.find("CTimer.Destroy: error - the timer or one below it is held by its owner; it stays."))
        << printed;
    for (const char* report : {"Assertion failed", "runtime error:", "AddressSanitizer", "LeakSanitizer"})
        EXPECT_EQ(std::string::npos, printed.find(report)) << printed;
}

}  // namespace
