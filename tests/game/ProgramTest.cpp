// The staged game program as a player starts and ends it.
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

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

// Bounds for a loaded machine and the sanitizer build, where the game may take most of a minute to
// show its first frame or to end while its loader runs.
constexpr int StartTimeoutMs = int(oxel::test::ChildTimeoutMs);
constexpr int ExitTimeoutMs = int(oxel::test::ChildTimeoutMs);

std::filesystem::path Program()
{
    return std::filesystem::current_path() / "brim";
}

// The environment for a run of the game: the OpenGL driver leaks at exit, which is not the game's.
std::vector<std::string> GameEnvironment(const std::vector<std::string>& _more)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> environment{std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"};
    environment.insert(environment.end(), _more.begin(), _more.end());
    return environment;
}

std::string ReadText(const std::filesystem::path& _file)
{
    std::ifstream in(_file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
        while (!std::filesystem::exists(shot) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(std::filesystem::exists(shot)) << "no frame was shown; the game printed:\n" << ReadText(output);
        game.Signal(signal);
        const int status = game.WaitForExit("the game to end after the signal", ExitTimeoutMs);
        ASSERT_NE(-1, status) << "the game did not end";
        EXPECT_EQ(0, status) << ReadText(output);
    }
}

}  // namespace
