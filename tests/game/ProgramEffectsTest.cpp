// The staged game shows the caps' own clips: a chained cap of the first level is drawn with its
// chain, unlike a plain cap of its colour, and the game reports nothing while it plays; a match
// bursts its caps into shards that fly off the field.
#include "tests/game/support/StagedGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace brim::test;

namespace {

namespace fs = std::filesystem;

// The attribute that chains a cap in the level file.
const std::string Chain = " chain=\"true\"";

TEST(ProgramEffects, AChainedCapShowsItsChainUnlikeAPlainCapOfItsColour)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    // One move left at the bottom right, far from the caps looked at: a field without any would be
    // shuffled before it shows.
    Field quiet = QuietField();
    quiet[7][6] = 1;
    // (3, 4) and (1, 2) are both white; only the first is chained.
    CStagedLevel level(StartFieldXml(quiet, 3, 4, Chain));
    ASSERT_TRUE(level.Play()) << "the menu never showed; the game printed:\n" << ReadText(level.Output());
    // The chain's links cross the cap from corner to corner, outlined in black; the middle still
    // shows the cap's colour. Dark pixels between the middle and the lower right corner.
    const auto dark = [](const Picture& _shot, int _x, int _y) {
        int count = 0;
        for (float dy = 8.0f; dy <= 24.0f; dy += 1.0f)
            for (float dx = 8.0f; dx <= 24.0f; dx += 1.0f)
            {
                const std::array<int, 3> got =
                    ScreenshotPixel(_shot, 180 + _x * 83 + 41.5f + dx, 52 + _y * 83 + 41.5f + dy);
                count += got[0] + got[1] + got[2] < 250 ? 1 : 0;
            }
        return count;
    };
    std::string last;
    const bool shown = level.WatchShots([&](const Picture& _shot) {
        if (_shot.Width == 0 || !FieldMismatches(_shot, quiet).empty())
            return false;
        const int chained = dark(_shot, 3, 4);
        const int plain = dark(_shot, 1, 2);
        last = std::to_string(chained) + " dark pixels against " + std::to_string(plain);
        return chained > plain + 10;
    });
    EXPECT_TRUE(shown) << "the chained cap never showed its chain (" << last << "); the game printed:\n"
                       << ReadText(level.Output());
    level.QuitWithoutReports();
}

TEST(ProgramEffects, AMatchBurstsItsCapsIntoShardsThatFlyOffTheField)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    // Row 4 reads white white orange white: swapping its third and fourth caps lines up the
    // first three, at the field's left edge; nothing else matches before or after.
    Field field = QuietField();
    field[4][0] = field[4][1] = field[4][3] = 5;
    CStagedLevel level(StartFieldXml(field));
    ASSERT_TRUE(level.Play()) << "the menu never showed; the game printed:\n" << ReadText(level.Output());
    Picture before;
    for (int attempt = 0; attempt < 400 && before.Width == 0 && level.Game().IsRunning(); ++attempt)
    {
        Picture shot = level.NextShot();
        if (shot.Width != 0 && FieldMismatches(shot, field).empty())
            before = std::move(shot);
    }
    ASSERT_NE(0, before.Width) << "the field never showed; the game printed:\n" << ReadText(level.Output());

    // The left cap's shards fly left, off the field, into the background beside rows 3 to 5,
    // which nothing else there changes: no cap falls there and no clip plays there. The
    // pictures, two frames (32 ms of the level's clock) apart, cover the shards' shortest life
    // (650 ms) from the swap on.
    const auto changed = [&](const Picture& _shot) {
        int count = 0;
        for (int y = 52 + 83 * 3; y < 52 + 83 * 6; y += 2)
            for (int x = 110; x < 178; x += 2)
            {
                const std::array<int, 3> was = ScreenshotPixel(before, float(x), float(y));
                const std::array<int, 3> now = ScreenshotPixel(_shot, float(x), float(y));
                if (std::abs(was[0] - now[0]) + std::abs(was[1] - now[1]) + std::abs(was[2] - now[2]) > 90)
                    ++count;
            }
        return count;
    };
    const std::vector<Picture> after = level.NextShots(40, "+2", "0 click 387 425\n0 click 470 425\n");
    int most = 0;
    std::string counts;
    for (const Picture& shot : after)
        if (shot.Width != 0)
        {
            const int count = changed(shot);
            most = std::max(most, count);
            counts += std::to_string(count) + " ";
        }
    EXPECT_GE(most, 12) << "no shards flew off the field beside the match (changed points per picture: " << counts
                        << "); the game printed:\n" << ReadText(level.Output());
    level.Quit();
}

}  // namespace
