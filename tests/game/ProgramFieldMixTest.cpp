// The staged game in play: a start field without a move shuffles into one that has moves, and a
// dynamite going off shakes the picture behind the field.
#include "tests/game/support/StagedGame.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

using namespace brim::test;

namespace {

namespace fs = std::filesystem;

constexpr int Size = 8;

// The attributes that make a cap a dynamite of force 2 in the level file.
const std::string Dynamite = " bonus=\"1\" bonus_force=\"2\"";

// Each cell shows a cap in its middle: a saturated colour or the white cap's grey.
bool ShowsCapsInEveryCell(const Picture& _shot)
{
    if (_shot.Width == 0)
        return false;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
        {
            const std::array<int, 3> got = ScreenshotPixel(_shot, 180 + x * 83 + 41.5f, 52 + y * 83 + 41.5f);
            const int high = std::max({got[0], got[1], got[2]});
            const int low = std::min({got[0], got[1], got[2]});
            if (high - low < 60 && high < 110)
                return false;
        }
    return true;
}

// How many cells show each of the six colours of the quiet field.
std::array<int, 6> ColourCounts(const Picture& _shot)
{
    std::array<int, 6> counts{};
    for (int type = 0; type < 6; ++type)
    {
        Field uniform;
        for (auto& row : uniform)
            row.fill(type);
        counts[type] = Size * Size - static_cast<int>(FieldMismatches(_shot, uniform).size());
    }
    return counts;
}

TEST(ProgramFieldMix, AFieldWithoutAMoveShufflesIntoNewPlacesAndComesToRest)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    const Field quiet = QuietField();
    CStagedLevel level(StartFieldXml(quiet));
    ASSERT_TRUE(level.Play()) << "the menu never showed; the game printed:\n" << ReadText(level.Output());
    // The shuffle moves the same caps (no new ones drop in) into places where others stood; at
    // rest every cell shows a cap.
    std::array<int, 6> quiet_counts{};
    for (const auto& row : quiet)
        for (int type : row)
            ++quiet_counts[type];
    bool mixed = false;
    for (int attempt = 0; attempt < 400 && !mixed && level.Game().IsRunning(); ++attempt)
    {
        const Picture shot = level.NextShot();
        mixed = ShowsCapsInEveryCell(shot) && FieldMismatches(shot, quiet).size() >= 16 &&
                ColourCounts(shot) == quiet_counts;
    }
    EXPECT_TRUE(mixed) << "the field never came to rest shuffled; the game printed:\n" << ReadText(level.Output());
    level.QuitWithoutReports();
}

TEST(ProgramFieldMix, ADynamiteGoingOffShakesThePictureBehindTheField)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    // Three greens in the bottom row, the middle one a dynamite: the level's first match.
    Field field = QuietField();
    field[7][0] = field[7][1] = field[7][2] = 0;
    CStagedLevel level(StartFieldXml(field, 1, 7, Dynamite));
    ASSERT_TRUE(level.Play()) << "the menu never showed; the game printed:\n" << ReadText(level.Output());
    // Frame after frame from the click, whatever the test's own pace: the shake lasts under a second.
    constexpr int Frames = 100;
    std::string lines;
    const int first = 1000;
    for (int i = 0; i < Frames; ++i)
        lines += "0 shot " + level.Shot(first + i).string() + "\n";
    level.Append(lines);
    ASSERT_TRUE(oxel::test::WaitUntil([&] { return fs::exists(level.Shot(first + Frames - 1)) || !level.Game().IsRunning(); },
                                      StartTimeoutMs))
        << "the frames were not all written; the game printed:\n" << ReadText(level.Output());
    const Picture rest = level.NextShot();
    ASSERT_GT(rest.Width, 0u);
    level.Quit();

    // The picture's edges: at rest the background reaches all four; shaken, it stands off one of
    // them, and the strip there shows the window's clear colour, black (the darkest of the
    // picture's own edges, the hills at the bottom, is lighter). An animated background never
    // bares an edge, so only the moved picture passes.
    const auto bare_edge = [](const Picture& _shot) {
        std::array<int, 4> dark{};
        int samples = 0;
        for (float t = 8.0f; t < 760.0f; t += 8.0f)
        {
            ++samples;
            const float points[4][2] = {{0.5f, t}, {1023.5f, t}, {t, 0.5f}, {t, 767.5f}};
            for (int edge = 0; edge < 4; ++edge)
            {
                const std::array<int, 3> got = ScreenshotPixel(_shot, points[edge][0], points[edge][1]);
                dark[edge] += *std::max_element(got.begin(), got.end()) < 10 ? 1 : 0;
            }
        }
        return *std::max_element(dark.begin(), dark.end()) * 10 >= samples * 9;
    };
    EXPECT_FALSE(bare_edge(rest)) << "at rest the background leaves an edge bare";
    int shaken = 0;
    for (int i = 0; i < Frames; ++i)
    {
        const Picture shot = ReadPicture(level.Shot(first + i));
        if (shot.Width && bare_edge(shot))
            ++shaken;
    }
    EXPECT_GT(shaken, 0) << "no frame showed the background moved off an edge; the game printed:\n"
                         << ReadText(level.Output());
    const std::string printed = ReadText(level.Output());
    for (const char* report : {"Assertion failed", "runtime error:", "AddressSanitizer"})
        EXPECT_EQ(std::string::npos, printed.find(report)) << printed;
}

}  // namespace
