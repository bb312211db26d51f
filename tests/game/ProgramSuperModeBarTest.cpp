// The staged game draws the score-frenzy bar just under the field: its five faces, dark while
// the bar is empty, and the game reports nothing while it plays.
#include "tests/game/support/StagedGame.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

using namespace brim::test;

namespace {

namespace fs = std::filesystem;

// The sample's bar: 600 by 24 at (32, 672) of the field at (180, 52); its 28-pixel faces stand
// 50 pixels in from the ends, 118 pixels apart. A dark face is grey in the middle.
constexpr float FirstFaceCentreX = 180.0f + 32.0f + 50.0f + 14.0f;
constexpr float FaceCentreY = 52.0f + 672.0f + 14.0f;
constexpr float FaceStep = 118.0f;
const std::array<int, 3> DarkFace = {112, 115, 123};
constexpr int FaceTolerance = 30;

TEST(ProgramSuperModeBar, TheBarUnderTheFieldShowsItsFacesDarkWhileItIsEmpty)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    // One move left at the bottom right: nothing matches, the bar stays empty.
    Field quiet = QuietField();
    quiet[7][6] = 1;
    CStagedLevel level(StartFieldXml(quiet));
    ASSERT_TRUE(level.Play()) << "the menu never showed; the game printed:\n" << ReadText(level.Output());
    std::string last;
    const bool shown = level.WatchShots([&](const Picture& _shot) {
        if (_shot.Width == 0 || !FieldMismatches(_shot, quiet).empty())
            return false;
        bool dark = true;
        last.clear();
        for (int face = 0; face < 5; ++face)
        {
            const std::array<int, 3> got = ScreenshotPixel(_shot, FirstFaceCentreX + FaceStep * float(face), FaceCentreY);
            if (!Near(got, DarkFace, FaceTolerance))
                dark = false;
            last += "(" + std::to_string(got[0]) + ", " + std::to_string(got[1]) + ", " + std::to_string(got[2]) + ") ";
        }
        return dark;
    });
    EXPECT_TRUE(shown) << "the faces never showed under the field (last seen " << last << "); the game printed:\n"
                       << ReadText(level.Output());
    level.QuitWithoutReports();
}

}  // namespace
