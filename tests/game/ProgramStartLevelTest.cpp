// The staged game opening a level: its caps drop in from above, the lowest first, a gem shows as
// a plain cap until its turn, and the field then comes to rest as the level's file lays it out.
#include "tests/game/support/StagedGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace brim::test;

namespace {

namespace fs = std::filesystem;

constexpr int Size = 8;
constexpr int OpeningFrames = 240;              // frames from the click, several seconds at any pace
constexpr int SettleAttempts = 400;

// Cells of one row that the picture shows as the field has them.
int MatchingInRow(const std::vector<std::string>& _wrong, int _y)
{
    int wrong = 0;
    const std::string row = ", " + std::to_string(_y) + "):";
    for (const std::string& cell : _wrong)
        wrong += cell.find(row) != std::string::npos ? 1 : 0;
    return Size - wrong;
}

bool ShowsCell(const std::vector<std::string>& _wrong, int _x, int _y)
{
    const std::string cell = "(" + std::to_string(_x) + ", " + std::to_string(_y) + "):";
    for (const std::string& wrong : _wrong)
        if (wrong.compare(0, cell.size(), cell) == 0)
            return false;
    return true;
}

TEST(ProgramStartLevel, TheCapsDropInLowestFirstAndAGemShowsOnlyInItsTurn)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    // The quiet field with one move: greens at (0, 0), (1, 0) and (3, 0); a gem in the
    // second-lowest row, (5, 6), whose colour is orange.
    Field field = QuietField();
    field[0][1] = field[0][3] = 0;
    constexpr int GemX = 5;
    constexpr int GemY = 6;
    Field plain = field;
    Field settled = field;
    settled[GemY][GemX] = Gem;
    CStagedLevel level(StartFieldXml(field, GemX, GemY, " gem=\"true\""));
    ASSERT_TRUE(level.Play()) << "the menu never showed; the game printed:\n" << ReadText(level.Output());

    // Every frame from the click: somewhere the two lowest rows have landed while most of the top
    // row has not, and the gem, landed, shows its cap's colour rather than its stone.
    const std::vector<Picture> frames = level.NextShots(OpeningFrames, "0");
    int dropping = -1;
    int settled_at = -1;
    for (int i = 0; i < OpeningFrames && settled_at < 0; ++i)
    {
        if (frames[i].Width == 0)
            continue;
        const std::vector<std::string> wrong = FieldMismatches(frames[i], plain);
        // The gem's row has landed around it (at a slow pace a frame may catch that row still
        // falling after the bottom row came to rest).
        bool gem_row_landed = true;
        for (int x = 0; x < Size; ++x)
            gem_row_landed = gem_row_landed && (x == GemX || ShowsCell(wrong, x, GemY));
        if (dropping < 0 && MatchingInRow(wrong, Size - 1) == Size && gem_row_landed &&
            MatchingInRow(wrong, 0) <= Size / 2)
        {
            dropping = i;
            EXPECT_TRUE(ShowsCell(wrong, GemX, GemY)) << "the gem shows as a plain cap while the caps drop";
        }
        if (FieldMismatches(frames[i], settled).empty())
            settled_at = i;
    }
    EXPECT_GE(dropping, 0) << "no frame showed the caps dropping in; the game printed:\n" << ReadText(level.Output());
    EXPECT_TRUE(settled_at < 0 || settled_at > dropping) << "the field showed at rest before the caps dropped in";

    // At rest: every cap where the file puts it and the gem as a gem.
    std::vector<std::string> wrong = {"no picture"};
    for (int attempt = 0; attempt < SettleAttempts && !wrong.empty() && level.Game().IsRunning(); ++attempt)
        wrong = FieldMismatches(level.NextShot(), settled);
    EXPECT_TRUE(wrong.empty()) << "the field never came to rest; still wrong: " << wrong.front()
                               << "\nthe game printed:\n" << ReadText(level.Output());
    level.QuitWithoutReports();
}

}  // namespace
