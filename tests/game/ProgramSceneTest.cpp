// The hidden-object attic as a player reaches it: the menu's "attic", the pointer on the key's
// ring showing its hint, and a click that fades the key away.
#include "tests/game/support/StagedGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace brim::test;

// The key lies at (300, 620): a ring of radii 20 and 44. A point on the ring, and a point of the
// floor on its row to the left of it.
constexpr float RingX = 268, RingY = 620;
constexpr float FloorX = 230, FloorY = 620;

// The ring's gold: far more red than blue, and not the floor's brown.
bool ShowsKey(const Picture& _shot)
{
    const std::array<int, 3> ring = ScreenshotPixel(_shot, RingX, RingY);
    return ring[0] > 150 && ring[0] - ring[2] > 80 && !Near(ring, ScreenshotPixel(_shot, FloorX, FloorY), 40);
}

// Near-white pixels of the hint's text beside the pointer at (330, 620): at its upper right, clear
// of the pointer's picture, which lies right of and below its tip.
int WhitePixelsBesideThePointer(const Picture& _shot)
{
    int count = 0;
    for (int y = 580; y <= 606; ++y)
        for (int x = 350; x <= 470; ++x)
        {
            const std::array<int, 3> pixel = ScreenshotPixel(_shot, float(x), float(y));
            if (std::min({pixel[0], pixel[1], pixel[2]}) >= 230)
                ++count;
        }
    return count;
}

// The sparrow's body, blue-grey where the attic's wood is brown.
bool ShowsBird(const Picture& _shot, float _x, float _y)
{
    const std::array<int, 3> pixel = ScreenshotPixel(_shot, _x, _y);
    return pixel[2] > pixel[0] + 10;
}

// The sparrow sits at (300, 138) when its hop starts and at (420, 138) when it ends; the stairs'
// opening lies where the exit's area is, its top edge from (40, 600) to (180, 600).
TEST(ProgramScene, TheSparrowHopsWhenClickedAndTheStairsAreTheBackgroundsNotAnOutline)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    CScriptedGame game("", false);
    ASSERT_TRUE(game.ShotUntil("", ShowsMenu)) << "the menu never showed; the game printed:\n"
                                               << ReadText(game.Output());
    // The hop of the scene's opening has ended.
    Picture attic;
    const auto hopped = [&attic](const Picture& _shot) {
        attic = _shot;
        return ShowsBird(_shot, 420, 138) && !ShowsBird(_shot, 300, 138);
    };
    ASSERT_TRUE(game.ShotUntil("0 click 512 550\n", hopped))
        << "the sparrow never sat at the end of its hop; the game printed:\n" << ReadText(game.Output());
    // No yellow line along the opening's top edge.
    int outline = 0;
    for (float x = 40; x <= 180; x += 1)
        for (float y = 597; y <= 603; y += 1)
        {
            const std::array<int, 3> pixel = ScreenshotPixel(attic, x, y);
            outline += pixel[0] > 180 && pixel[1] > 180 && pixel[2] < 140 ? 1 : 0;
        }
    EXPECT_EQ(0, outline) << "the exit's area is outlined";

    EXPECT_TRUE(game.ShotUntil("0 click 420 138\n", [](const Picture& _shot) { return ShowsBird(_shot, 300, 138); }))
        << "a click on the sparrow does not start its hop; the game printed:\n" << ReadText(game.Output());

    game.Append("0 quit\n");
    const int status = game.Game().WaitForExit("the game to end at the script's quit", ExitTimeoutMs);
    ASSERT_NE(-1, status);
    EXPECT_EQ(0, status) << ReadText(game.Output());
    EXPECT_EQ(std::string::npos, ReadText(game.Output()).find("Lua Error")) << ReadText(game.Output());
}

TEST(ProgramScene, TheAtticFromTheMenuShowsTheKeysHintAndAClickedKeyFadesAway)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program();
    CScriptedGame game("", false);
    ASSERT_TRUE(game.ShotUntil("", ShowsMenu)) << "the menu never showed; the game printed:\n"
                                               << ReadText(game.Output());
    // The menu's "attic" at (412, 520), 200 by 60.
    ASSERT_TRUE(game.ShotUntil("0 click 512 550\n", ShowsKey))
        << "the attic never showed; the game printed:\n" << ReadText(game.Output());
    EXPECT_EQ(0, WhitePixelsBesideThePointer(ReadPicture(game.Shot("wait0"))));

    const auto shows_hint = [](const Picture& _shot) { return WhitePixelsBesideThePointer(_shot) > 20; };
    EXPECT_TRUE(game.ShotUntil("0 move 330 620\n", shows_hint))
        << "no hint beside the key; the game printed:\n" << ReadText(game.Output());

    // Clicked, the key fades out and leaves the floor behind it.
    const auto gone = [](const Picture& _shot) {
        return Near(ScreenshotPixel(_shot, RingX, RingY), ScreenshotPixel(_shot, FloorX, FloorY), 24);
    };
    // Its hint goes with it, though the pointer has not moved.
    game.Append("0 click 330 620\n");
    EXPECT_TRUE(game.ShotUntil("", [&](const Picture& _shot) { return gone(_shot) && WhitePixelsBesideThePointer(_shot) == 0; }))
        << "the key or its hint is still there; the game printed:\n" << ReadText(game.Output());

    game.Append("0 quit\n");
    const int status = game.Game().WaitForExit("the game to end at the script's quit", ExitTimeoutMs);
    ASSERT_NE(-1, status);
    EXPECT_EQ(0, status) << ReadText(game.Output());
    // Every hook the scene calls is there, and every script ran without an error.
    const std::string output = ReadText(game.Output());
    EXPECT_EQ(std::string::npos, output.find("Lua Error")) << output;
    EXPECT_EQ(std::string::npos, output.find("can't find function")) << output;
}

}  // namespace
