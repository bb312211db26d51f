// The move hint's clip: where it shows and how it is turned, and when the hint ends.
#include "game/effects/visual/HintForMove.h"

#include "framework/misc/Assert.h"
#include "framework/misc/animation/Clip.h"
#include "game/effects/CapsMove.h"
#include "game/gameplay/FieldCell.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <memory>

using namespace brim;
using effects::visual::CHintForMove;

namespace {

// Half of pi in radians, which the angle taken from the clip is compared with.
constexpr float QuarterTurn = 1.57079633f;

class HintForMove : public test::CFieldFixture
{
protected:
    HintForMove()
    {
        // The file is on disk before the library loads, and the library is filled before
        // LoadSettings, so the hint can find its clip by then.
        WriteFile("clips/hint_on_field.xml", R"(<Clip id="hint_on_field" x="-10" y="-10" w="20" h="20"/>)");
        oxel::misc::anim::g_ClipLibrary.Load();
        CHintForMove::LoadSettings();
        SetStartField(QuietRows());
        MakeField();
    }
    // The settings are static and would outlive the fixture. The last test has released them
    // itself, so there this is a second release.
    ~HintForMove() override { CHintForMove::ReleaseSettings(); }

    CFieldCell* Cell(int _x, int _y) { return Field().GetCell(_x, _y); }
};

TEST_F(HintForMove, AColumnsHintIsTurnedAQuarterAndARowsIsNot)
{
    struct Case
    {
        int Bx;
        int By;
        float Angle;
    };
    for (const Case& c : {Case{4, 3, 0.0f}, Case{3, 4, QuarterTurn}})
    {
        const CHintForMove hint(Cell(3, 3), Cell(c.Bx, c.By), 500.0f, Field().GetTimer());
        ASSERT_NE(nullptr, hint.GetClip());
        EXPECT_FLOAT_EQ(c.Angle, hint.GetClip()->GetAngle());
        EXPECT_EQ(hint.GetCenter(), hint.GetClip()->GetPos());
        EXPECT_EQ((Cell(3, 3)->GetCapPos(true) + Cell(c.Bx, c.By)->GetCapPos(true)) * 0.5f, hint.GetCenter());
    }
}

TEST_F(HintForMove, AHintWhoseCellAStartingSwapLocksEndsAtTheNextUpdate)
{
    // The field gets the hint through AddVisualEffect, so the test deletes nothing. With 5000 ms
    // to live and 32 ms passed, running out of time cannot explain the end checked below.
    auto* hint = new CHintForMove(Cell(3, 3), Cell(4, 3), 5000.0f, Field().GetTimer());
    Field().AddVisualEffect(hint);
    Advance(32.0f);
    ASSERT_FALSE(hint->IsFinished());
    // The swap shares only the hint's second cell, (4, 3); its first cell, (3, 3), stays free. One
    // locked cell is enough.
    Field().AddEffect(new effects::CCapsMove(Cell(4, 3), Cell(5, 3), &Field(), Field().GetTimer()));
    ASSERT_FALSE(Cell(4, 3)->IsFree());
    hint->Update();
    EXPECT_TRUE(hint->IsFinished());
}

TEST_F(HintForMove, WithoutItsClipAHintIsReportedAndEndsAtItsFirstUpdate)
{
    CHintForMove::ReleaseSettings();
    oxel::test::CExpectAssertReports reports{"m_BaseClip && \"Base CLip for Hint effect not setted\"", 1};
    CHintForMove hint(Cell(3, 3), Cell(4, 3), 5000.0f, Field().GetTimer());
    EXPECT_EQ(1u, reports.Count());
    EXPECT_EQ(nullptr, hint.GetClip());
    // The missing clip is reported in the constructor, but the hint counts as finished only after
    // an Update.
    EXPECT_FALSE(hint.IsFinished());
    hint.Update();
    EXPECT_TRUE(hint.IsFinished());
}

}  // namespace
