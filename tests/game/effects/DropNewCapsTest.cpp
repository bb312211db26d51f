// The refill and the whole-field drop: where the caps start, how long they fall, the landing
// sound, the locks, and the match check that follows.
#include "game/effects/DropNewCaps.h"

#include "game/effects/DropField.h"
#include "game/gameplay/FieldCap.h"
#include "tests/game/support/FieldFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace brim;

namespace {

constexpr float Pitch = 83.0f;

class DropNewCapsTest : public test::CFieldFixture
{
protected:
    DropNewCapsTest()
    {
        EnableSounds({L"cap_drop", L"cap_destroy_effect01", L"cap_destroy_effect02", L"cap_destroy_effect03"});
    }

    // The quiet field with rows y changed at the given columns.
    static std::vector<std::string> Changed(const std::vector<std::pair<std::pair<int, int>, std::string>>& _changes)
    {
        std::vector<std::string> rows = QuietRows();
        for (const auto& [cell, token] : _changes)
        {
            std::vector<std::string> tokens;
            std::string row = rows[cell.second];
            for (size_t start = 0; start < row.size();)
            {
                const size_t end = std::min(row.find(' ', start), row.size());
                tokens.push_back(row.substr(start, end - start));
                start = end + 1;
            }
            tokens[cell.first] = token;
            row.clear();
            for (size_t i = 0; i < tokens.size(); ++i)
                row += (i ? " " : "") + tokens[i];
            rows[cell.second] = row;
        }
        return rows;
    }

    float OffsetY(int _x, int _y) { return Field().GetCell(_x, _y)->GetCapOffset().Y; }
};

TEST_F(DropNewCapsTest, OneHoleUnderSevenCapsDropsThemOneCellAndANewCapFromAbove)
{
    SetStartField(QuietRows());
    CGameField& field = MakeField();
    // The cap above the hole, type 0, completes a row of 0s at the bottom once it has fallen.
    SetCaps(Changed({{{0, 7}, "."}, {{1, 7}, "0"}, {{2, 7}, "0"}}));
    const std::vector<std::string> before = Rows();

    // Driven by hand, outside the field's list, to see each frame's match-check request.
    auto drop = std::make_unique<effects::CDropNewCaps>(&field, false, field.GetTimer());
    EXPECT_EQ(8, CountLockedCells());
    for (int y = 1; y < 8; ++y)
    {
        EXPECT_EQ(-Pitch, OffsetY(0, y)) << "row " << y;
        EXPECT_EQ(before[y - 1].substr(0, 1), Rows()[y].substr(0, 1)) << "the cap moved down at once";
    }
    ASSERT_NE(nullptr, field.GetCell(0, 0)->GetCap()) << "the hole is filled at the top";
    EXPECT_LE(OffsetY(0, 0), -153.0f);
    EXPECT_GE(OffsetY(0, 0), -183.0f);
    for (int x = 1; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(0.0f, OffsetY(x, y)) << "cell " << x << ", " << y;
    const float duration = drop->GetDuration();
    EXPECT_GE(duration, 266.5f);
    EXPECT_LE(duration, 301.0f);

    // Frames of 10 ms: the seven land together, the new cap later; one sound in each frame
    // with a landing, and the match check asked for at the end only.
    std::vector<float> last(8);
    for (int y = 0; y < 8; ++y)
        last[y] = OffsetY(0, y);
    int landing_frames = 0;
    float time = 0.0f;
    while (!drop->IsFinished() && time < 1000.0f)
    {
        const int plays = CountSoundPlays(L"cap_drop");
        Advance(10.0f, 10.0f);
        drop->Update();
        time += 10.0f;
        SCOPED_TRACE(testing::Message() << "at " << time << " ms");
        int landed = 0;
        for (int y = 0; y < 8; ++y)
        {
            const float now = OffsetY(0, y);
            if (last[y] == 0.0f)
                EXPECT_EQ(0.0f, now) << "a landed cap stays";
            else if (now == 0.0f)
                ++landed;
            else
                EXPECT_GT(now, last[y]) << "row " << y << " falls";
            last[y] = now;
        }
        landing_frames += landed > 0 ? 1 : 0;
        EXPECT_EQ(plays + (landed > 0 ? 1 : 0), CountSoundPlays(L"cap_drop"));
        EXPECT_EQ(drop->IsFinished(), field.IsMatchCheckRequested());
        if (time == 180.0f)
        {
            EXPECT_EQ(7, landed) << "83 px take 174 ms";
        }
    }
    ASSERT_TRUE(drop->IsFinished());
    EXPECT_EQ(std::ceil(duration / 10.0f) * 10.0f, time);
    EXPECT_EQ(2, landing_frames);
    EXPECT_EQ(0, CountLockedCells());

    // The next frame's match check finds the bottom row and burns it.
    EXPECT_EQ(0, field.GetEffectLists().GetEffectsCount());
    Advance(10.0f, 10.0f);
    EXPECT_FALSE(field.IsMatchCheckRequested());
    EXPECT_EQ(1, field.GetEffectLists().GetEffectsCount());
    EXPECT_FALSE(field.GetCell(0, 7)->IsFree());
    EXPECT_FALSE(field.GetCell(2, 7)->IsFree());
    EXPECT_EQ(3, CountLockedCells());
}

TEST_F(DropNewCapsTest, TheFieldRefillsWhenIdleAndChecksMatchesOnceAtTheEnd)
{
    SetStartField(QuietRows());
    CGameField& field = MakeField();
    Advance(10.0f, 10.0f);
    EXPECT_FALSE(field.IsEffectsOnField()) << "a full field needs no refill";

    SetCaps(Changed({{{0, 7}, "."}, {{1, 7}, "0"}, {{2, 7}, "0"}}));
    field.AddLuaEffect();
    Advance(10.0f, 10.0f);
    EXPECT_EQ(0, field.GetEffectLists().GetEffectsCount()) << "busy with a script's effect";
    field.RemoveLuaEffect();
    Advance(10.0f, 10.0f);
    EXPECT_EQ(1, field.GetEffectLists().GetEffectsCount());
    EXPECT_EQ(-Pitch, OffsetY(0, 7));

    // Until the drop ends nothing burns, though the fallen cap already completes the row.
    float time = 0.0f;
    while (field.GetCell(0, 7)->GetCapOffset().Y != 0.0f && time < 1000.0f)
    {
        Advance(10.0f, 10.0f);
        time += 10.0f;
    }
    while (CountLockedCells() == 8 && time < 1000.0f)
    {
        EXPECT_EQ(1, field.GetEffectLists().GetEffectsCount());
        Advance(10.0f, 10.0f);
        time += 10.0f;
    }
    // In the drop's last frame the check runs and the row starts to burn.
    EXPECT_EQ(1, field.GetEffectLists().GetEffectsCount());
    EXPECT_EQ(3, CountLockedCells());
    EXPECT_FALSE(field.GetCell(1, 7)->IsFree());
    EXPECT_EQ(1, CountSoundPlays(L"cap_destroy_effect01") + CountSoundPlays(L"cap_destroy_effect02") +
                     CountSoundPlays(L"cap_destroy_effect03"));
}

TEST_F(DropNewCapsTest, NothingToFallEndsAtTheFirstUpdateWithTimePassed)
{
    SetStartField(QuietRows());
    CGameField& field = MakeField();
    effects::CDropNewCaps drop(&field, false, field.GetTimer());
    EXPECT_EQ(0.0f, drop.GetDuration());
    EXPECT_TRUE(drop.GetFallingCells().empty());
    drop.Update();
    EXPECT_FALSE(drop.IsFinished()) << "no time has passed";
    Advance(1.0f, 1.0f);
    drop.Update();
    EXPECT_TRUE(drop.IsFinished());
    EXPECT_TRUE(field.IsMatchCheckRequested());
    EXPECT_EQ(0, CountSoundPlays(L"cap_drop"));
    EXPECT_EQ(0, CountLockedCells());
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(0.0f, OffsetY(x, y));
}

TEST_F(DropNewCapsTest, WithoutNewCapsOnlyANewHoleLetsTheCapsAboveFall)
{
    SetStartField(QuietRows());
    CGameField& field = MakeField();
    field.SetDropNewCaps(false);
    SetCaps(Changed({{{3, 5}, "."}}));
    Advance(10.0f, 10.0f);
    EXPECT_EQ(1, field.GetEffectLists().GetEffectsCount());
    Advance(1000.0f, 10.0f);
    EXPECT_FALSE(field.IsEffectsOnField());
    EXPECT_EQ(nullptr, field.GetCell(3, 0)->GetCap()) << "the hole has gone to the top";
    EXPECT_NE(nullptr, field.GetCell(3, 5)->GetCap());
    Advance(100.0f, 10.0f);
    EXPECT_FALSE(field.IsEffectsOnField()) << "the same hole starts no second drop";
}

TEST_F(DropNewCapsTest, AWholeFieldDropSlidesAwayThenDropsANewFieldIn)
{
    SetStartField(QuietRows());
    CGameField& field = MakeField();
    ASSERT_TRUE(field.DropField());
    EXPECT_FALSE(field.DropField()) << "busy";
    EXPECT_EQ(1, field.GetEffectLists().GetEffectsCount());
    EXPECT_EQ(64, CountLockedCells());

    Advance(425.0f, 1.0f);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            ASSERT_FLOAT_EQ(332.0f, OffsetY(x, y)) << "half of 664 px at half of 850 ms";
    Advance(425.0f, 1.0f);
    // The new field is there at once, its columns high above their cells.
    EXPECT_EQ(64, CountLockedCells());
    for (int x = 0; x < 8; ++x)
    {
        SCOPED_TRACE(testing::Message() << "column " << x);
        EXPECT_LE(OffsetY(x, 0), -1224.0f);
        EXPECT_GE(OffsetY(x, 0), -1254.0f);
        for (int y = 1; y < 8; ++y)
        {
            // Each cap starts 153 px below the one above it, give or take its random lift.
            const float gap = Pitch + OffsetY(x, y) - OffsetY(x, y - 1);
            EXPECT_GE(gap, 123.0f);
            EXPECT_LE(gap, 183.0f);
        }
    }

    float fall = 0.0f;
    while (field.IsEffectsOnField() && fall < 2000.0f)
    {
        Advance(1.0f, 1.0f);
        fall += 1.0f;
    }
    EXPECT_GE(fall, 956.0f);
    EXPECT_LE(fall, 970.0f);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(0.0f, OffsetY(x, y));
}

}  // namespace
