// The staged game program as a player starts and ends it.
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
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

// Bounds for a loaded machine and the sanitizer build; a hang still fails within a minute.
constexpr int StartTimeoutMs = 60000;
constexpr int ExitTimeoutMs = 30000;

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

// The screenshot's pixel at a point of the game's 1024 by 768 screen, which is fitted into the
// window with bars, as red, green, blue; all -1 when the file cannot be read yet.
std::array<int, 3> ScreenshotPixel(const std::filesystem::path& _file, float _x, float _y)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, _file.c_str()))
        return {-1, -1, -1};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    {
        png_image_free(&image);
        return {-1, -1, -1};
    }
    const float scale = std::min(image.width / 1024.0f, image.height / 768.0f);
    const auto x = static_cast<uint32_t>((image.width - 1024.0f * scale) / 2.0f + _x * scale);
    const auto y = static_cast<uint32_t>((image.height - 768.0f * scale) / 2.0f + _y * scale);
    if (x >= image.width || y >= image.height)
        return {-1, -1, -1};
    const size_t at = (size_t(y) * image.width + x) * 3;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

TEST(Program, TheFirstScreenShowsTheFieldsCaps)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    oxel::test::CTempDir temp;
    const std::filesystem::path output = temp.Path() / "output.txt";
    const std::filesystem::path shot = temp.Path() / "shot.png";
    oxel::test::CChildProcess game(Program(), {}, output, GameEnvironment({"OXEL_SCREENSHOT=" + shot.string()}));
    ASSERT_TRUE(game.IsRunning());
    // The middle of each cap of the bottom row, and its colour there (the sample art's shading).
    struct Cap
    {
        const char* Name;
        float X;
        std::array<int, 3> Color;
    };
    const Cap caps[] = {
        {"green", 16 + 41.5f, {54, 173, 65}},
        {"red", 16 + 2 * 88 + 41.5f, {195, 43, 43}},
        {"gray", 16 + 7 * 88 + 41.5f, {119, 124, 130}},
    };
    constexpr float Y = 680 + 41.5f;
    constexpr int Tolerance = 12;
    const auto shows = [&](const Cap& _cap) {
        const std::array<int, 3> got = ScreenshotPixel(shot, _cap.X, Y);
        for (int c = 0; c < 3; ++c)
            if (std::abs(got[c] - _cap.Color[c]) > Tolerance)
                return false;
        return true;
    };
    const auto all = [&] {
        for (const Cap& cap : caps)
            if (!shows(cap))
                return false;
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
    while (!all() && game.IsRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const Cap& cap : caps)
    {
        const std::array<int, 3> got = ScreenshotPixel(shot, cap.X, Y);
        EXPECT_TRUE(shows(cap)) << cap.Name << " cap: got " << got[0] << ", " << got[1] << ", " << got[2]
                                << "; the game printed:\n" << ReadText(output);
    }
    game.Signal(SIGTERM);
    EXPECT_EQ(0, game.WaitForExit("the game to end after the signal", ExitTimeoutMs));
}

}  // namespace
