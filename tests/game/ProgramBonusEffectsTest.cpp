// The staged game plays the bonus caps: a lightning cap's fire run, the match that takes the cap
// sending its tail along the row, the row's caps all going and the columns above settling one cell
// down; and a solidarity cap's lightning, drawn on the game's device from cap to cap until the
// field is full again.
#include "tests/game/support/StagedGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace brim::test;

namespace {

namespace fs = std::filesystem;

std::string Join(const std::vector<std::string>& _cells)
{
    std::string text;
    for (const std::string& cell : _cells)
        text += cell + " ";
    return text;
}

// Row 4 reads white white orange white: swapping its third and fourth caps lines up the first
// three at the left edge, the first of them the bonus cap; nothing else matches before or after.
// A second move at the bottom right, below the row, stays after it: a field without one would be
// shuffled.
Field RowMatchField()
{
    Field field = QuietField();
    field[4][0] = field[4][1] = field[4][3] = 5;
    field[7][6] = 1;
    return field;
}

// Watches the level's screenshots until one shows _field; the cells still wrong in the last one
// go to _left.
bool ShowsTheField(CStagedLevel& _level, const Field& _field, std::vector<std::string>* _left = nullptr)
{
    return _level.WatchShots([&](const Picture& _shot) {
        if (_shot.Width == 0)
            return false;
        std::vector<std::string> left = FieldMismatches(_shot, _field);
        const bool shown = left.empty();
        if (_left)
            *_left = std::move(left);
        return shown;
    });
}

TEST(ProgramBonusEffects, ALightningCapsFireRunClearsItsRowAndTheColumnsSettle)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    // The row's match, its first cap a lightning cap of force 2, whose tail to the right takes the
    // rest of the row.
    const Field field = RowMatchField();
    CStagedLevel level(StartFieldXml(field, 0, 4, " bonus=\"0\" bonus_force=\"2\""));
    ASSERT_TRUE(level.Play()) << "the menu never showed; the game printed:\n" << ReadText(level.Output());
    // The bonus cap shows its own clip over its face.
    Field before = field;
    before[4][0] = Empty;
    ASSERT_TRUE(ShowsTheField(level, before)) << "the field never showed; the game printed:\n"
                                              << ReadText(level.Output());

    // Every column loses its cap of row 4: rows 0 to 3 settle one down, new caps fill row 0.
    Field after = field;
    for (int y = 4; y >= 1; --y)
        after[y] = field[y - 1];
    after[0].fill(Empty);
    level.Append("0 click 387 425\n0 click 470 425\n");
    std::vector<std::string> left;
    EXPECT_TRUE(ShowsTheField(level, after, &left))
        << "the row never cleared (cells still wrong: " << Join(left) << "); the game printed:\n"
        << ReadText(level.Output());
    level.QuitWithoutReports();
}

TEST(ProgramBonusEffects, ASolidarityCapsLightningRunsToTheEndWithoutAReport)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    // The same match, its first cap a solidarity cap of force 2: every other white cap is blown up
    // in turn, a lightning drawn to each.
    const Field field = RowMatchField();
    CStagedLevel level(StartFieldXml(field, 0, 4, " bonus=\"3\" bonus_force=\"2\""));
    ASSERT_TRUE(level.Play()) << "the menu never showed; the game printed:\n" << ReadText(level.Output());
    Field before = field;
    before[4][0] = Empty;
    ASSERT_TRUE(ShowsTheField(level, before)) << "the field never showed; the game printed:\n"
                                              << ReadText(level.Output());

    // The lightning takes over a second (pictures six frames, 96 ms of the level's clock, apart);
    // then the field is whole again, whatever fell into it.
    level.Append("0 click 387 425\n0 click 470 425\n");
    const std::vector<Picture> during = level.NextShots(20, "+6");
    Field any;
    for (auto& row : any)
        row.fill(Empty);
    EXPECT_TRUE(ShowsTheField(level, any)) << "the field never filled again; the game printed:\n"
                                           << ReadText(level.Output());
    EXPECT_TRUE(std::any_of(during.begin(), during.end(), [&](const Picture& _shot) {
        return _shot.Width != 0 && !FieldMismatches(_shot, before).empty();
    })) << "the match never played";
    level.QuitWithoutReports();
}

}  // namespace
