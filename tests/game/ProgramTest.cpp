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

// Sends the signal and expects the game to end as closing its window ends it.
void ExpectCleanEndOnSignal(oxel::test::CChildProcess& _game, const std::filesystem::path& _output, int _signal)
{
    _game.Signal(_signal);
    const int status = _game.WaitForExit("the game to end after the signal", ExitTimeoutMs);
    ASSERT_NE(-1, status) << "the game did not end";
    EXPECT_EQ(0, status) << ReadText(_output);
}

// The pixels of a screenshot as red, green, blue bytes; empty when it cannot be read.
struct Picture
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Rgb;
};

Picture ReadPicture(const std::filesystem::path& _file)
{
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, _file.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
    {
        png_image_free(&image);
        return picture;
    }
    picture.Width = image.width;
    picture.Height = image.height;
    picture.Rgb = std::move(rgb);
    return picture;
}

// The clip widget of the demo window: 240 by 160 at (280, 176) of the 1024 by 768 screen.
struct ClipArea
{
    std::vector<uint8_t> Rgb;               // the area's pixels, row by row
    int CapPixels = 0;                      // of the blue cap riding the clip's path
};

ClipArea ReadClipArea(const Picture& _picture)
{
    ClipArea area;
    if (_picture.Width == 0)
        return area;
    const float sx = _picture.Width / 1024.0f;
    const float sy = _picture.Height / 768.0f;
    for (uint32_t y = uint32_t(176 * sy); y < uint32_t(336 * sy) && y < _picture.Height; ++y)
        for (uint32_t x = uint32_t(280 * sx); x < uint32_t(520 * sx) && x < _picture.Width; ++x)
        {
            const uint8_t* pixel = &_picture.Rgb[(size_t(y) * _picture.Width + x) * 3];
            area.Rgb.insert(area.Rgb.end(), pixel, pixel + 3);
            if (pixel[2] > 200 && pixel[0] < 140 && pixel[2] > pixel[1] + 60)
                ++area.CapPixels;
        }
    return area;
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
        ExpectCleanEndOnSignal(game, output, signal);
    }
}

// The clip in the demo window shows its cap once loading is done, and moves: the game is watched
// until its screenshots show both, however long loading takes.
TEST(Program, TheDemoWindowsClipAnimatesInItsWidget)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    oxel::test::CTempDir temp;
    const std::filesystem::path output = temp.Path() / "output.txt";
    const std::filesystem::path shot = temp.Path() / "shot.png";
    oxel::test::CChildProcess game(Program(), {}, output, GameEnvironment({"OXEL_SCREENSHOT=" + shot.string()}));
    ASSERT_TRUE(game.IsRunning());

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(oxel::test::ChildTimeoutMs);
    ClipArea first;
    bool moved = false;
    while (!moved && game.IsRunning() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const ClipArea area = ReadClipArea(ReadPicture(shot));
        if (area.CapPixels < 20)
            continue;                       // still loading, or the cap is hidden behind the trail
        if (first.Rgb.empty())
            first = area;
        else
            moved = area.Rgb != first.Rgb;
    }
    EXPECT_FALSE(first.Rgb.empty()) << "the clip's cap was never shown; the game printed:\n" << ReadText(output);
    EXPECT_TRUE(moved) << "the clip did not move";
    ExpectCleanEndOnSignal(game, output, SIGTERM);
}

// The screenshot's pixel at a point of the game's 1024 by 768 screen, which is fitted into the
// window with bars, as red, green, blue; all -1 when the file cannot be read yet.
std::array<int, 3> ScreenshotPixel(const std::filesystem::path& _file, float _x, float _y)
{
    const Picture picture = ReadPicture(_file);
    if (picture.Width == 0)
        return {-1, -1, -1};
    const float scale = std::min(picture.Width / 1024.0f, picture.Height / 768.0f);
    const auto x = static_cast<uint32_t>((picture.Width - 1024.0f * scale) / 2.0f + _x * scale);
    const auto y = static_cast<uint32_t>((picture.Height - 768.0f * scale) / 2.0f + _y * scale);
    if (x >= picture.Width || y >= picture.Height)
        return {-1, -1, -1};
    const size_t at = (size_t(y) * picture.Width + x) * 3;
    return {picture.Rgb[at], picture.Rgb[at + 1], picture.Rgb[at + 2]};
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(oxel::test::ChildTimeoutMs);
    while (!all() && game.IsRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const Cap& cap : caps)
    {
        const std::array<int, 3> got = ScreenshotPixel(shot, cap.X, Y);
        EXPECT_TRUE(shows(cap)) << cap.Name << " cap: got " << got[0] << ", " << got[1] << ", " << got[2]
                                << "; the game printed:\n" << ReadText(output);
    }
    ExpectCleanEndOnSignal(game, output, SIGTERM);
}

}  // namespace
