// The staged game in a level whose window something outside it resizes again and again, as a
// tiling window manager or a player dragging a corner does: what follows the window's size (the
// colour-to-offset pass's surfaces, the background's copy) is made anew at each size and the old
// is let go, so the surface pool and its render targets' device memory stay as they were at that
// size, and the level looks as before once the window is back at its first size.
#include "tests/game/support/StagedGame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

using namespace brim::test;

namespace {

namespace fs = std::filesystem;

constexpr int Resizes = 200;

using Size = std::pair<int, int>;

// Odd sizes, narrower, wider and taller than the start, each visited many times.
const Size Sizes[] = {{1023, 767}, {801, 603}, {1281, 721}, {641, 799}, {999, 555}};

// What the game logged of its surface pool after each followed resize, in order.
struct PoolRecord
{
    Size At;
    uint64_t Records = 0;
    uint64_t RenderTargets = 0;
    uint64_t Bytes = 0;
};

std::vector<PoolRecord> PoolRecords(const std::string& _log)
{
    static const std::regex line(R"(Surface pool at (\d+)x(\d+): (\d+) records, (\d+) render targets of (\d+) bytes)");
    std::vector<PoolRecord> records;
    for (std::sregex_iterator at(_log.begin(), _log.end(), line), end; at != end; ++at)
        records.push_back(PoolRecord{{std::stoi((*at)[1].str()), std::stoi((*at)[2].str())},
                                     std::stoull((*at)[3].str()), std::stoull((*at)[4].str()),
                                     std::stoull((*at)[5].str())});
    return records;
}

// The points of the game's screen, every other pixel, where the two pictures differ by more than a
// little: the field and the background left of the level's panel, whose clock moves on.
constexpr float PanelLeft = 846.0f;
constexpr size_t ComparedPoints = size_t(PanelLeft / 2.0f) * (768 / 2);
// The level's dust drifts over the background while the window is resized, a few hundred points
// of a picture drawn right; one drawn wrong at the size it came back to (a surface of another
// size, a stale copy, no composed scene) differs in far more.
constexpr size_t MovingPoints = ComparedPoints / 100;

size_t DifferentPoints(const Picture& _a, const Picture& _b)
{
    if (_a.Width != _b.Width || _a.Height != _b.Height)
        return ComparedPoints;
    size_t different = 0;
    for (float y = 0.5f; y < 768.0f; y += 2.0f)
        for (float x = 0.5f; x < PanelLeft; x += 2.0f)
            if (!Near(ScreenshotPixel(_a, x, y), ScreenshotPixel(_b, x, y), 8))
                ++different;
    return different;
}

class ProgramResizeMemory : public ::testing::TestWithParam<bool>
{
protected:
    bool Software() const { return GetParam(); }
};

TEST_P(ProgramResizeMemory, ResizesDuringALevelLeaveThePoolAsItWasAtEachSizeAndThePictureAsItWas)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    oxel::test::CTempDir folder;
    CStagedLogService service(folder.Path());
    ASSERT_TRUE(service.Start());
    const fs::path printed = service.Printed();

    // One move, far from the middle: a field without any would be shuffled.
    Field field = QuietField();
    field[7][6] = 1;
    std::vector<std::string> environment{service.RuntimeVariable()};
    if (Software())
        environment.push_back("OXEL_NO_GL=1");
    CStagedLevel level(StartFieldXml(field), environment);
    ASSERT_TRUE(level.Play()) << "the menu never showed; the game printed:\n" << ReadText(level.Output());
    // The level at rest: its caps have fallen in, and two pictures in a row show the same.
    Picture before;
    Picture last;
    std::vector<std::string> wrong = {"no picture"};
    ASSERT_TRUE(level.WatchShots([&](const Picture& _shot) {
        wrong = FieldMismatches(_shot, field);
        const bool settled = _shot.Width != 0 && wrong.empty() && last.Width == _shot.Width &&
                             last.Height == _shot.Height && DifferentPoints(last, _shot) <= MovingPoints;
        last = _shot;
        before = _shot;
        return settled;
    })) << "the field never showed at rest (the last picture " << before.Width << " by " << before.Height << ", "
        << (wrong.empty() ? std::string("the field") : wrong.front()) << "); the game printed:\n"
        << ReadText(level.Output());
    if (!Software())
    {
        EXPECT_NE(std::string::npos, ReadText(printed).find("Colour-to-offset pass on (")) << ReadText(printed);
    }

    // One resize a frame, the last back to the size the game started in.
    const Size start{int(before.Width), int(before.Height)};
    std::string lines;
    for (int i = 0; i < Resizes; ++i)
    {
        const Size size = i + 1 == Resizes ? start : Sizes[size_t(i) % std::size(Sizes)];
        lines += (i == 0 ? "0" : "+1") + std::string(" size ") + std::to_string(size.first) + " " +
                 std::to_string(size.second) + "\n";
    }
    level.Append(lines);
    std::vector<PoolRecord> records;
    oxel::test::WaitUntil(
        [&] {
            records = PoolRecords(ReadText(printed));
            return records.size() >= size_t(Resizes) || !level.Game().IsRunning();
        },
        oxel::test::ChildTimeoutMs);
    ASSERT_EQ(size_t(Resizes), records.size()) << "the game did not follow every resize; it printed:\n"
                                               << ReadText(level.Output());

    // Each size's pool as the first visit to that size left it; the same records at every size.
    std::map<Size, PoolRecord> first_at;
    for (size_t i = 0; i < records.size(); ++i)
    {
        const PoolRecord& record = records[i];
        SCOPED_TRACE("resize " + std::to_string(i + 1) + " to " + std::to_string(record.At.first) + " by " +
                     std::to_string(record.At.second));
        const PoolRecord& first = first_at.emplace(record.At, record).first->second;
        EXPECT_EQ(records.front().Records, record.Records);
        EXPECT_EQ(first.RenderTargets, record.RenderTargets);
        EXPECT_EQ(first.Bytes, record.Bytes);
        if (HasFailure())
            break;
    }
    EXPECT_EQ(start, records.back().At);

    Picture after;
    ASSERT_TRUE(level.WatchShots([&](const Picture& _shot) {
        after = _shot;
        return int(_shot.Width) == start.first && int(_shot.Height) == start.second;
    })) << "the start size never showed again; the game printed:\n" << ReadText(level.Output());
    EXPECT_LE(DifferentPoints(before, after), MovingPoints) << "the picture changed across the resizes";
    level.QuitWithoutReports();
    service.Stop();
}

INSTANTIATE_TEST_SUITE_P(Devices, ProgramResizeMemory, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& _info) {
                             return std::string(_info.param ? "Software" : "OpenGL");
                         });

}  // namespace
