// The staged game shows the caps' own clips: a chained cap of the first level is drawn with its
// chain, unlike a plain cap of its colour, and the game reports nothing while it plays.
#include "tests/game/support/StagedGame.h"

#include <gtest/gtest.h>

#include <array>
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
    const Field quiet = QuietField();
    // (3, 4) and (1, 2) are both white; only the first is chained.
    CStagedLevel level(StartFieldXml(quiet, 3, 4, Chain));
    ASSERT_TRUE(level.Play()) << "the menu never showed; the game printed:\n" << ReadText(level.Output());
    // The chain's frame lies over the cap's upper edge; the middle still shows the cap's colour.
    const auto brightness = [](const Picture& _shot, int _x, int _y) {
        const std::array<int, 3> got = ScreenshotPixel(_shot, 180 + _x * 83 + 41.5f, 52 + _y * 83 + 41.5f - 33.0f);
        return got[0] + got[1] + got[2];
    };
    bool shown = false;
    std::string last;
    for (int attempt = 0; attempt < 400 && !shown && level.Game().IsRunning(); ++attempt)
    {
        const Picture shot = level.NextShot();
        if (shot.Width == 0 || !FieldMismatches(shot, quiet).empty())
            continue;
        const int chained = brightness(shot, 3, 4);
        const int plain = brightness(shot, 1, 2);
        last = std::to_string(chained) + " against " + std::to_string(plain);
        shown = chained + 30 < plain;
    }
    EXPECT_TRUE(shown) << "the chained cap never showed its chain (" << last << "); the game printed:\n"
                       << ReadText(level.Output());
    level.Quit();
    const std::string printed = ReadText(level.Output());
    for (const char* report : {"Assertion failed", "runtime error:", "AddressSanitizer"})
        EXPECT_EQ(std::string::npos, printed.find(report)) << printed;
}

}  // namespace
