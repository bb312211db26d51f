// The lightning bonus's fire tails: the cells each takes, when each goes, what it shows and
// sounds, and how the bonus settings and forces out of range are met.
#include "game/effects/bonus/FirePost.h"

#include "framework/misc/Assert.h"
#include "game/effects/DropNewCaps.h"
#include "game/gameplay/FieldCell.h"
#include "tests/game/effects/bonus/BonusFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace brim;
using effects::bonus::CFireTail;
using effects::bonus::FirePost;

namespace {

// At this speed a tail covers a cell of 83 in 69.17 ms, and the shake is 1.25 x (force - 1) + 0.5;
// the expected times and shakes below follow from these numbers.
const char* const Lightning = R"(<lightning_effect fly_speed="1200" cap_blow_effect="FireCapBlow"/>
<shake_options fade="8" max_force="8" fps="30"><lightning base="0.5" incres_by_level="1.25"/></shake_options>)";

class FirePostTest : public test::CBonusFixture
{
protected:
    FirePostTest()
    {
        // The constants and composites have to be in the settings before LoadSettings, which takes
        // the speed and the blow prototype from them.
        SetConstants(Lightning);
        SetComposites({"FirePostTail", "FirePostBlow_1", "FirePostBlow_2", "FirePostBlow_3", "FirePostBlow_4",
                       "FireCapBlow"});
        FirePost::LoadSettings();
    }

    static std::vector<std::pair<int, int>> TailCells(const CFireTail& _tail)
    {
        std::vector<std::pair<int, int>> cells;
        for (int i = 0; i < _tail.GetCellsCount(); ++i)
            if (const CFieldCell* cell = _tail.GetCell(i))
                cells.push_back({cell->GetCellPos().X, cell->GetCellPos().Y});
        return cells;
    }
};

using Cells = std::vector<std::pair<int, int>>;

TEST_F(FirePostTest, EachForceSendsItsTailsOverTheFreeCellsToTheEdges)
{
    struct Case
    {
        int Force, X, Y;
        std::vector<Cells> Tails;               // in the order up, down, left, right of the force
    };
    // y grows downwards. Force 1 goes up, 2 left and right, 3 up, left and right, 4 all four ways.
    // At an edge a tail is still made but has no cells: at (7, 0) force 3 has nothing above and
    // nothing to the right.
    const Case cases[] = {
        {1, 0, 3, {{{0, 2}, {0, 1}, {0, 0}}}},
        {2, 0, 3, {{}, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}}},
        {3, 7, 0, {{}, {{6, 0}, {5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}, {}}},
        {4, 5, 6, {{{5, 5}, {5, 4}, {5, 3}, {5, 2}, {5, 1}, {5, 0}}, {{5, 7}}, {{4, 6}, {3, 6}, {2, 6}, {1, 6}, {0, 6}},
                   {{6, 6}, {7, 6}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "force " << c.Force << " at " << c.X << ", " << c.Y);
        FirePost post(Field().GetCell(c.X, c.Y), &Field(), c.Force, GameTimer);
        ASSERT_EQ(static_cast<int>(c.Tails.size()), post.GetTailsCount());
        int locked = 0;
        for (int i = 0; i < post.GetTailsCount(); ++i)
        {
            EXPECT_EQ(c.Tails[i], TailCells(post.GetTail(i))) << "tail " << i;
            EXPECT_EQ(c.Tails[i].empty(), post.GetTail(i).IsFinished()) << "an empty tail is finished at once";
            locked += static_cast<int>(c.Tails[i].size());
        }
        EXPECT_EQ(locked, CountLockedCells()) << "each listed cell is locked";
        // This post is never stepped, so its locks are given back by hand: the cases share one
        // field, and a cell still locked would be missing from the next tails and wrong in the
        // next count.
        for (int i = 0; i < post.GetTailsCount(); ++i)
            for (int k = 0; k < post.GetTail(i).GetCellsCount(); ++k)
                post.GetTail(i).GetCell(k)->DecLock();
    }
}

TEST_F(FirePostTest, TheCellsGoOnePerFlightTimeToTheFirstCellEachScoringAsADestroyedCap)
{
    EnableSounds({L"bonus_fire_use", L"cap_lock_destroy"});
    const int score = ProfileData.GetScore();
    FirePost post(Field().GetCell(0, 3), &Field(), 2, GameTimer);
    EXPECT_EQ(1, CountSoundPlays(L"bonus_fire_use"));
    EXPECT_EQ(1, CountComposites("FirePostBlow_2"));
    EXPECT_EQ(1, CountComposites("FirePostTail")) << "the empty tail shows nothing";
    const CFireTail& tail = post.GetTail(1);
    // 83 units a cell at 1200 a second make 69.17 ms. The left tail has no cells at x = 0, so
    // index 1, to the right, is the one at work.
    EXPECT_NEAR(1000.0f * 83.0f / 1200.0f, tail.GetCellTime(), 1e-3f);

    // Elapsed times just before and just after the first and the seventh cell's turn.
    const std::pair<float, int> steps[] = {{69.0f, 0}, {69.4f, 1}, {200.0f, 2}, {400.0f, 5}, {484.0f, 6}, {484.4f, 7}};
    // Turns come at multiples of 69.17: 138.3 and 207.5 lie on either side of 200, 345.8 and 415
    // around 400, and the seventh is at 484.17. The step from 200 to 400 has to take three cells
    // in one Update.
    float elapsed = 0.0f;
    for (const auto& [time, destroyed] : steps)
    {
        Step(post, time - elapsed);     // the time manager takes at most 200 ms a frame
        elapsed = time;
        SCOPED_TRACE(testing::Message() << "at " << time << " ms");
        EXPECT_EQ(destroyed, tail.GetDestroyedCount());
        EXPECT_EQ(destroyed, CountSoundPlays(L"cap_lock_destroy"));
        EXPECT_EQ(score + 50 * destroyed, ProfileData.GetScore());
        EXPECT_EQ(destroyed, CountComposites("FireCapBlow"));
        for (int x = 1; x <= 7; ++x)
        {
            EXPECT_EQ(x <= destroyed, Field().GetCell(x, 3)->GetCap() == nullptr) << x;
            // A cell's lock goes together with its cap, so the cells still ahead of the fire stay
            // locked.
            EXPECT_EQ(x > destroyed, !Field().GetCell(x, 3)->IsFree()) << x;
        }
    }
    EXPECT_TRUE(tail.IsFinished());
    EXPECT_TRUE(post.IsFinished());
    EXPECT_NE(nullptr, Field().GetCell(0, 3)->GetCap()) << "the start cell is the field's to destroy";
}

TEST_F(FirePostTest, ALockedCellKeepsItsCapAndTheCellsBeyondStillGo)
{
    // Locked before the post is made, since the cells are picked in its constructor.
    Field().GetCell(3, 3)->AddLock();
    const CFieldCap* kept = Field().GetCell(3, 3)->GetCap();
    FirePost post(Field().GetCell(0, 3), &Field(), 2, GameTimer);
    EXPECT_EQ((Cells{{1, 3}, {2, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}), TailCells(post.GetTail(1)));
    // 40 steps of 16 ms are 640 ms, past the 484 ms the farthest cell needs; the bound keeps a
    // tail that does not end from hanging the test.
    for (int i = 0; i < 40 && !post.IsFinished(); ++i)
        Step(post, 16.0f);
    ASSERT_TRUE(post.IsFinished());
    EXPECT_EQ(kept, Field().GetCell(3, 3)->GetCap());
    // The count is still the test's own 1: the post neither added a lock nor took this one off.
    EXPECT_EQ(1, Field().GetCell(3, 3)->GetLockCount());
    for (int x : {1, 2, 4, 5, 6, 7})
    {
        EXPECT_EQ(nullptr, Field().GetCell(x, 3)->GetCap()) << x;
        EXPECT_TRUE(Field().GetCell(x, 3)->IsFree()) << x;
    }
}

TEST_F(FirePostTest, TheShakeGrowsWithTheForceAndAnEmptyBlowNameShowsNoBlast)
{
    struct Case
    {
        int Force;
        float Shake;
    };
    for (const Case& c : {Case{1, 0.5f}, Case{4, 3.0f * 1.25f + 0.5f}})
    {
        SCOPED_TRACE(c.Force);
        // A new field for each case, so the shake of force 1 cannot reach into force 4, where 3 x
        // 1.25 + 0.5 = 4.25 is expected.
        MakeField();
        FirePost post(Field().GetCell(3, 3), &Field(), c.Force, GameTimer);
        EXPECT_FLOAT_EQ(c.Shake, Field().GetFieldShake().GetForce());
        for (int i = 0; i < post.GetTailsCount(); ++i)
            for (int k = 0; k < post.GetTail(i).GetCellsCount(); ++k)
                post.GetTail(i).GetCell(k)->DecLock();
    }

    SetConstants(R"(<lightning_effect fly_speed="1200" cap_blow_effect=""/>)");
    FirePost::LoadSettings();
    // A null prototype leaves out the blast alone; the caps still go.
    EXPECT_EQ(nullptr, FirePost::GetCapBlowPrototype());
    MakeField();
    FirePost post(Field().GetCell(0, 3), &Field(), 2, GameTimer);
    for (int i = 0; i < 40 && !post.IsFinished(); ++i)
        Step(post, 16.0f);
    ASSERT_TRUE(post.IsFinished());
    EXPECT_EQ(nullptr, Field().GetCell(7, 3)->GetCap());
    EXPECT_EQ(0, CountComposites("FireCapBlow"));
}

TEST_F(FirePostTest, ASpeedNotAboveZeroIsReportedAndTheTailsStillArrive)
{
    for (const char* speed : {"0", "-5"})
    {
        SCOPED_TRACE(speed);
        SetConstants(std::string("<lightning_effect fly_speed=\"") + speed + "\"/>");
        oxel::test::CExpectAssertReports reports{"m_FlySpeed > 0", 1};
        FirePost::LoadSettings();
        EXPECT_EQ(1u, reports.Count());
        EXPECT_EQ(FirePost::FallbackFlySpeed, FirePost::GetFlySpeed());
        MakeField();
        FirePost post(Field().GetCell(0, 3), &Field(), 2, GameTimer);
        // 1000 x 83 / speed = 83 ms means a fallback speed of 1000. Seven cells take 581 ms,
        // within the 60 x 16 = 960 ms allowed.
        EXPECT_NEAR(83.0f, post.GetTail(1).GetCellTime(), 1e-3f);
        for (int i = 0; i < 60 && !post.IsFinished(); ++i)
            Step(post, 16.0f);
        EXPECT_TRUE(post.IsFinished());
        EXPECT_EQ(0, CountLockedCells());
    }
}

// The checked index is the force less 1, so 0 and -3 fall below 0, and 5 and 9 above 3. The tails
// and the blast composite both use the nearest force, 1 or 4.
TEST_F(FirePostTest, AForceOutsideOneToFourIsReportedAndTakenAsTheNearest)
{
    struct Case
    {
        int Force;
        int Tails;
    };
    for (const Case& c : {Case{0, 1}, Case{-3, 1}, Case{5, 4}, Case{9, 4}})
    {
        SCOPED_TRACE(c.Force);
        MakeField();
        oxel::test::CExpectAssertReports reports{"force_index >= 0 && force_index <= 3", 1};
        FirePost post(Field().GetCell(3, 3), &Field(), c.Force, GameTimer);
        EXPECT_EQ(1u, reports.Count());
        EXPECT_EQ(c.Tails, post.GetTailsCount());
        EXPECT_EQ(1, CountComposites("FirePostBlow_" + std::to_string(c.Tails == 1 ? 1 : 4)));
        for (int i = 0; i < post.GetTailsCount(); ++i)
            for (int k = 0; k < post.GetTail(i).GetCellsCount(); ++k)
                post.GetTail(i).GetCell(k)->DecLock();
    }
}

TEST_F(FirePostTest, WithoutTheTailsCompositeItIsReportedAndTheCellsStillGo)
{
    // SetComposites drops the earlier set, so FirePostTail is gone while the force 2 blast is
    // still there. The left tail has no cells and does not ask for the composite, which makes one
    // report and not two.
    SetComposites({"FirePostBlow_2"});
    oxel::test::CExpectAssertReports reports{"m_FireTailEffect", 1};
    FirePost post(Field().GetCell(0, 3), &Field(), 2, GameTimer);
    EXPECT_EQ(1u, reports.Count()) << "m_FireTailEffect, for the one tail with cells";
    for (int i = 0; i < 40 && !post.IsFinished(); ++i)
        Step(post, 16.0f);
    EXPECT_TRUE(post.IsFinished());
    EXPECT_EQ(nullptr, Field().GetCell(7, 3)->GetCap());
}

TEST_F(FirePostTest, AFiredLightningCapStartsTheTailsAndTheFieldRefillsOnlyAfterThem)
{
    EnableSounds({L"bonus_fire_use"});
    CFieldCap* cap = Field().GetCell(0, 3)->GetCap();
    cap->SetBonus(bonus::TypeLightning);
    cap->SetBonusForce(2);
    // This goes the field's own way: destroying a cap that carries the bonus is what creates the
    // FirePost here.
    Field().DestroyCap(Field().GetCell(0, 3), false, nullptr, nullptr);
    EXPECT_EQ(1, CountEffects<FirePost>());
    EXPECT_EQ(1, CountSoundPlays(L"bonus_fire_use"));
    bool refilled_early = false;
    for (int frame = 0; frame < 200 && CountEffects<FirePost>() > 0; ++frame)
    {
        Frame(16.0f);
        // Looks in each frame for both effects at once: new caps must not start to drop while the
        // tails are still clearing the row.
        refilled_early = refilled_early || (CountEffects<FirePost>() > 0 && CountEffects<effects::CDropNewCaps>() > 0);
    }
    EXPECT_EQ(0, CountEffects<FirePost>());
    EXPECT_FALSE(refilled_early);
    // Time for the dropped caps to arrive; the row then has to be full, the start cell at x = 0
    // included.
    Advance(3000.0f);
    for (int x = 0; x < 8; ++x)
        EXPECT_NE(nullptr, Field().GetCell(x, 3)->GetCap()) << x;
}

}  // namespace
