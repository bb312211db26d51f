// The main menu's "quit" in the staged program: it asks first, in a dialog that hides the menu
// under it and takes the input while it is open; "No" gives the menu back, "Yes" ends the game.
#include "tests/game/support/StagedGame.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

namespace {

using namespace brim::test;
namespace fs = std::filesystem;

bool Blue(const std::array<int, 3>& _pixel)
{
    return _pixel[2] > 150 && _pixel[2] > _pixel[0] + 80;
}

// The dialog (400 by 250 at (312, 259)) is open and whole: its "No" button (532 to 672, 409 to
// 469) shows where the menu has bare sky, and its back looks the same over the menu's "play"
// button as over the sky beside it, which a back the menu shows through would not.
bool ShowsDialog(const Picture& _shot)
{
    const std::array<int, 3> over_play = ScreenshotPixel(_shot, 560, 350);
    const std::array<int, 3> over_sky = ScreenshotPixel(_shot, 650, 350);
    return Blue(ScreenshotPixel(_shot, 650, 439)) && !Blue(over_play) && over_play[0] >= 0 &&
           Near(over_play, over_sky, 12);
}

// ShotUntil names its pictures by attempt: old ones must go, or they would be read again.
void ForgetShots(CScriptedGame& _game)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(_game.Script().parent_path()))
        if (entry.path().extension() == ".png")
            fs::remove(entry.path());
}

TEST(ProgramQuitDialog, QuitAsksOverTheMenuNoGivesTheMenuBackAndYesEndsTheGame)
{
    CScriptedGame game("", false);
    Picture rest;
    ASSERT_TRUE(game.ShotUntil("", [&rest](const Picture& _shot) { return ShowsMenu(rest = _shot); }))
        << "the main menu never showed";
    // At rest the menu has sky where the dialog has its "No" button.
    EXPECT_FALSE(Blue(ScreenshotPixel(rest, 650, 439)));

    ForgetShots(game);
    game.Append("0 click 512 450\n");
    ASSERT_TRUE(game.ShotUntil("", ShowsDialog)) << "\"quit\" showed no dialog over the menu";

    // The menu's "attic" lies outside the dialog; while the dialog is open it must not react, or
    // the menu would not come back below.
    game.Append("0 click 512 550\n");
    // "No", at a point of it over bare sky of the menu: clicks before the dialog takes input, and
    // after it has gone, change nothing.
    ForgetShots(game);
    ASSERT_TRUE(game.ShotUntil("0 click 650 439\n", ShowsMenu)) << "\"No\" did not give the menu back";

    // The menu reacts again: "quit" opens the dialog once more, and "Yes" ends the game.
    ForgetShots(game);
    game.Append("0 click 512 450\n");
    ASSERT_TRUE(game.ShotUntil("", ShowsDialog)) << "\"quit\" did not open the dialog a second time";
    ForgetShots(game);
    game.ShotUntil("0 click 380 439\n", [](const Picture&) { return false; });
    EXPECT_EQ(0, game.Game().WaitForExit("the game to end at the dialog's \"Yes\"", ExitTimeoutMs));
}

}  // namespace
