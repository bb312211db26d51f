// The gem bar in the staged game: a gem the level's first match collects flies off the field and
// shows at the bottom of the bar left of it.
#include "tests/game/support/StagedGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace brim::test;

// The bar's lowest slot on the screen: the widget at (112, 100), its slot 0 at (-24, 576), a stone
// 42 pixels across.
constexpr float SlotX = 112 - 24 + 21;
constexpr float SlotY = 100 + 576 + 21;

// A green stone there: its middle far greener than the picture beside the bar.
bool ShowsGreenGem(const Picture& _shot)
{
    const std::array<int, 3> stone = ScreenshotPixel(_shot, SlotX, SlotY + 6);
    const std::array<int, 3> beside = ScreenshotPixel(_shot, SlotX - 40, SlotY + 6);
    return stone[1] > stone[0] + 60 && stone[1] > stone[2] + 60 && stone[1] > beside[1] + 60;
}

TEST(ProgramGemBar, AGemTheFirstMatchCollectsLandsAtTheBottomOfTheBar)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    // Three greens in the bottom row, the middle one holding a gem: the level's first match.
    Field field = QuietField();
    field[7][0] = field[7][1] = field[7][2] = 0;
    CStagedLevel level(StartFieldXml(field, 1, 7, " gem=\"true\""));
    ASSERT_TRUE(level.Play()) << "the menu never showed; the game printed:\n" << ReadText(level.Output());
    bool landed = false;
    Picture last;
    for (int attempt = 0; attempt < 400 && !landed && level.Game().IsRunning(); ++attempt)
    {
        last = level.NextShot();
        landed = last.Width > 0 && ShowsGreenGem(last);
    }
    EXPECT_TRUE(landed) << "no gem showed in the bar; the game printed:\n" << ReadText(level.Output());
    level.Quit();
    const std::string printed = ReadText(level.Output());
    for (const char* report : {"Assertion failed", "runtime error:", "AddressSanitizer", "error -"})
        EXPECT_EQ(std::string::npos, printed.find(report)) << printed;
}

}  // namespace
