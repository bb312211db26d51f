// The editing frame driven by injected presses, drags and modifier keys on the application's
// window: a frame centred on (100, 100), 100 by 100, with 8 by 8 handles over the whole window.
#include "framework/gui/TransformationWidget.h"

#include "framework/core/ResourceManager.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/dx/DX.h"
#include "framework/gui/Cursor.h"
#include "framework/gui/ImageWidget.h"
#include "framework/misc/Rect.h"
#include "platform/win32/Automation.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/RecordingDX.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cmath>

namespace oxel::gui {
namespace {

using misc::Location;
using misc::Vector;

// Exercises the frame editor from the outside: Show puts one transformation widget over a whole
// window, input is injected as mouse and modifier key events, and the results are read as corner
// positions, pivot, drag type and the actions the window recorded. The widget starts at the
// window's origin, so pointer positions and frame coordinates are the same numbers. The last tests
// attach further locations to the frame and check that they follow when it is moved or turned.
constexpr float Tolerance = 0.01f;              // float geometry through rotations and crossings
constexpr uint32_t Control = platform::InjectedControl;
constexpr uint32_t Alt = platform::InjectedAlt;
// The primitive type of draws whose vertices come in pairs, one pair for each line.
constexpr uint32_t LineList = 2;

Location Frame()
{
    // The corners come out as (50, 50), (150, 50), (150, 150) and (50, 150), numbered 0 to 3 from
    // the top left and clockwise on the screen.
    return Location(Vector<float>(100, 100), misc::Poly4FromRect(misc::Rect<float>(-50, -50, 100, 100)), 0.0f);
}

class TransformationWidget : public test::CGuiFixture
{
protected:
    // Builds a new window on each call, so a test that calls it twice has to go on with the
    // reference from the second call.
    CTransformationWidget& Show(int _flags = CTransformationWidget::DefaultTransformFlags)
    {
        test::PngFile png{8, 8, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}};
        // 8 * 8 pixels of four bytes, all 255: an opaque white square.
        png.Rows.assign(8 * 8 * 4, 255);
        m_Folder.Write("handle.png", test::EncodePng(png));
        m_Application->GetResourceManager()->LoadResources(
            LoadSettings(R"(<Resources><image id="handle" file="handle.png"/></Resources>)"));
        ShowWindow(R"(<window width="1024" height="768">
  <transformation_widget id="frame" transformation_template="tool" abs_pos="true" x="0" y="0" width="1024" height="768"/>
</window>)",
                   R"(<transformation_template id="tool" resize_point_image="handle" pivot_point_image="handle"
                        rotate_cursor_image="arrow" resize_cursor_image="arrow" color_lines="#255 255 0 0"/>)");
        CTransformationWidget* widget = Find<CTransformationWidget>(L"frame");
        EXPECT_NE(nullptr, widget);
        widget->SetTransformFlags(_flags);
        widget->SetLocation(Frame());
        // Comes after SetLocation because the centre is taken from the frame as it is then; here
        // it gives (100, 100).
        widget->PivotToCenter();
        // Drops whatever was sent while setting up, so that the tests count from zero.
        m_Window->Actions.clear();
        return *widget;
    }

    static void ExpectCorners(const CTransformationWidget& _widget, const std::vector<Vector<float>>& _corners)
    {
        // The contour with position and angle applied, which is what the corners look like in the
        // window.
        const misc::Poly<4> poly = _widget.GetLocation().GetPoly();
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE(testing::Message() << "corner " << k);
            EXPECT_NEAR(_corners[k].X, poly.Points[k].X, Tolerance);
            EXPECT_NEAR(_corners[k].Y, poly.Points[k].Y, Tolerance);
        }
    }

    // A drag with modifier keys held from before the press until after the release.
    void DragHeld(int _from_x, int _from_y, int _to_x, int _to_y, uint32_t _modifiers)
    {
        HoldModifierKeys(_modifiers, true);
        Drag(_from_x, _from_y, _to_x, _to_y);
        HoldModifierKeys(_modifiers, false);
    }

    size_t Count(const std::string& _action) const { return m_Window->Find(_action).size(); }

    // What drawing the widget alone asks of the device: line vertices and the other vertices.
    std::pair<size_t, size_t> DrawnVertices(const CTransformationWidget& _widget)
    {
        auto* device = dynamic_cast<test::CRecordingDX*>(graphics::g_DX);
        EXPECT_NE(nullptr, device);
        if (!device)
            return {};
        graphics::CRenderer* renderer = m_Application->GetRenderer();
        EXPECT_TRUE(renderer->BeginScene());
        // Forgets the draws made so far, so that what is counted belongs to this widget. The
        // records are read after EndScene, which includes draws issued as late as that.
        device->ClearRecords();
        _widget.Draw(renderer);
        renderer->EndScene();
        std::pair<size_t, size_t> counts;
        for (const test::CRecordingDX::Draw& draw : device->Draws)
            (draw.Type == LineList ? counts.first : counts.second) += draw.Vertices.size();
        return counts;
    }
};

TEST_F(TransformationWidget, ACornerDragResizesAgainstTheOppositeCornerAndKeepsThePivotsPlace)
{
    CTransformationWidget& widget = Show();
    Press(150, 150);
    // Corner 2 moves by (20, 10) while corner 0 stays at (50, 50), so the frame becomes 120 by
    // 110. The pivot was halfway along both sides and stays so: 50 + 60 = 110 and 50 + 55 = 105.
    MoveTo(170, 160);
    EXPECT_EQ(1u, Count("changed")) << "one per step";
    EXPECT_EQ(0u, Count("transform_ended"));
    Release(170, 160);
    ExpectCorners(widget, {{50, 50}, {170, 50}, {170, 160}, {50, 160}});
    EXPECT_NEAR(110.0f, widget.GetPivot().X, Tolerance);
    EXPECT_NEAR(105.0f, widget.GetPivot().Y, Tolerance);
    EXPECT_EQ(1u, Count("transform_ended"));
    EXPECT_EQ(CTransformationWidget::NoDrag, widget.GetDragType());
    // The handles follow: the corner handle is centred on the new corner.
    const Vector<float> handle = widget.GetResizeHandle(4)->GetOffset() + widget.GetResizeHandle(4)->GetSize() / 2.0f;
    // Corner handles have the even indices, so handle 4 belongs to corner 2.
    EXPECT_EQ(Vector<float>(170, 160), handle);
}

TEST_F(TransformationWidget, AltScalesAboutTheCentreAndTheRatioFlagSlidesAlongTheDiagonal)
{
    {
        CTransformationWidget& widget = Show();
        // With Alt the opposite corner moves by the same amount the other way: 150 + 20 and 50 -
        // 20 across, 150 + 10 and 50 - 10 down. The centre stays at (100, 100).
        DragHeld(150, 150, 170, 160, Alt);
        ExpectCorners(widget, {{30, 40}, {170, 40}, {170, 160}, {30, 160}});
    }
    {
        CTransformationWidget& widget =
            Show(CTransformationWidget::DefaultTransformFlags | CTransformationWidget::FlagMaintainRatio);
        for (int i = 0; i < CTransformationWidget::ResizeHandleCount; ++i)
        {
            // Odd indices are the edge handles. An edge drag would change one side alone and break
            // the ratio, so they are hidden.
            const bool edge = i % 2 == 1;
            EXPECT_EQ(edge, (widget.GetResizeHandle(i)->GetFlags() & CBaseWidget::FlagHidden) != 0) << "handle " << i;
        }
        // The drag of (20, 10) is projected onto the diagonal, which gives (20 + 10) / 2 = 15 for
        // both axes: 150 + 15 = 165.
        Drag(150, 150, 170, 160);
        ExpectCorners(widget, {{50, 50}, {165, 50}, {165, 165}, {50, 165}});
        // A press on an edge handle's place (the middle of the right edge) takes nothing.
        m_Window->Actions.clear();
        Drag(165, 107, 180, 107);
        ExpectCorners(widget, {{50, 50}, {165, 50}, {165, 165}, {50, 165}});
        EXPECT_EQ(0u, Count("changed"));
    }
}

TEST_F(TransformationWidget, ARotateDragOutsideTheResizeHandleTurnsTheFrameAboutThePivot)
{
    CTransformationWidget& widget = Show();
    const misc::Poly<4> contour = widget.GetLocation().Contour;
    // Just past the corner: the 8 by 8 resize handle centred on (150, 150) ends at 154, and beyond
    // it a press rotates.
    Press(156, 156);
    EXPECT_EQ(CTransformationWidget::DragRotatePoint, widget.GetDragType());
    MoveTo(156, 206);
    EXPECT_EQ(CTransformationWidget::TransformCursorRotate, widget.GetCursorKind());
    EXPECT_EQ(CCursor::CursorNone, CCursor::Instance().GetCursor()) << "the widget draws its own cursor";
    Release(156, 206);
    // Less than the angle the pointer sweeps about the pivot: going from (56, 56) to (56, 106) off
    // the pivot is about 0.30 radians, while the frame turns by 0.1414.
    EXPECT_NEAR(0.1414f, widget.GetLocation().Angle, 0.0005f);
    // Turning changes the angle alone; the contour is kept unrotated, so repeated turns do not
    // wear it down.
    EXPECT_EQ(contour, widget.GetLocation().Contour);
    EXPECT_NEAR(100.0f, widget.GetLocation().Pos.X, Tolerance) << "the pivot is the frame's centre";
    EXPECT_NEAR(100.0f, widget.GetLocation().Pos.Y, Tolerance);
    EXPECT_EQ(1u, Count("transform_ended"));
}

TEST_F(TransformationWidget, WithoutFlagsNothingIsLiveAndOnlyTheFrameLinesAreDrawn)
{
    CTransformationWidget& widget = Show(0);
    // A corner handle, an edge handle, the rotate zone and the pivot, in that order. False means
    // the widget leaves the press to others.
    for (const auto& [x, y] : {std::pair{150, 150}, {150, 100}, {156, 156}, {100, 100}})
        EXPECT_FALSE(widget.OnMouseDown(misc::Vector<int>(x, y), CBaseWidget::LeftButton, 0, false)) << x << ", " << y;
    Drag(150, 150, 170, 160);
    ExpectCorners(widget, {{50, 50}, {150, 50}, {150, 150}, {50, 150}});
    EXPECT_TRUE(m_Window->Actions.empty());
    const std::pair<size_t, size_t> bare = DrawnVertices(widget);
    // Four lines of two vertices each.
    EXPECT_EQ(8u, bare.first) << "four frame lines";
    EXPECT_EQ(0u, bare.second) << "no handle";

    widget.SetTransformFlags(CTransformationWidget::DefaultTransformFlags);
    const std::pair<size_t, size_t> full = DrawnVertices(widget);
    EXPECT_EQ(8u, full.first);
    EXPECT_GT(full.second, 0u) << "the resize and pivot handles";
}

TEST_F(TransformationWidget, AnEdgeHandleMovesItsEdgeAcrossOrWithControlAnywhere)
{
    struct Case
    {
        uint32_t Modifiers;
        std::vector<Vector<float>> Corners;
        int32_t Cursor;
    };
    // The same drag by (20, 20) in all three cases. Plain, the right edge moves only across, to
    // 170. With Control it takes both parts, so its corners go to (170, 70) and (170, 170) and the
    // frame is skewed. With Alt the left edge mirrors the move, 50 - 20 = 30.
    const Case cases[] = {
        {0, {{50, 50}, {170, 50}, {170, 150}, {50, 150}}, CTransformationWidget::TransformCursorResize},
        {Control, {{50, 50}, {170, 70}, {170, 170}, {50, 150}}, CTransformationWidget::TransformCursorDistort},
        {Alt, {{30, 50}, {170, 50}, {170, 150}, {30, 150}}, CTransformationWidget::TransformCursorResize},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Modifiers);
        CTransformationWidget& widget = Show();
        // Held before the press, because a change during the drag would restart it.
        HoldModifierKeys(c.Modifiers, true);
        Press(150, 100);                        // the middle of the right edge
        MoveTo(170, 120);
        EXPECT_EQ(c.Cursor, widget.GetCursorKind());
        Release(170, 120);
        HoldModifierKeys(c.Modifiers, false);
        ExpectCorners(widget, c.Corners);
    }
}

TEST_F(TransformationWidget, AModifierChangeMidDragRestartsFromTheCurrentShape)
{
    CTransformationWidget& widget = Show();
    Press(150, 150);
    MoveTo(160, 160);
    ExpectCorners(widget, {{50, 50}, {160, 50}, {160, 160}, {50, 160}});
    HoldModifierKeys(Alt, true);
    // The step that first sees the new modifier only takes the pointer and the shape as a new
    // start, so the frame stays at 160.
    MoveTo(165, 165);                           // restarts here: no jump
    ExpectCorners(widget, {{50, 50}, {160, 50}, {160, 160}, {50, 160}});
    // 5 pixels on from the restart at 165, mirrored by Alt: 160 + 5 = 165 and 50 - 5 = 45. Counted
    // from the press it would have been 20.
    MoveTo(170, 170);                           // Alt from the restart, not from the press
    ExpectCorners(widget, {{45, 45}, {165, 45}, {165, 165}, {45, 165}});
    HoldModifierKeys(Alt, false);
    MoveTo(175, 175);                           // restarts again; plain from here
    // Plain again from the restart at 175: corner 2 goes from 165 to 170, and the side at 45 stays
    // where Alt left it.
    MoveTo(180, 180);
    ExpectCorners(widget, {{45, 45}, {170, 45}, {170, 170}, {45, 170}});
    Release(180, 180);
    // The restarts are inside one drag, so the end is reported once.
    EXPECT_EQ(1u, Count("transform_ended"));
}

TEST_F(TransformationWidget, APivotDragReportsEachStepAndNoEndWhileAMoveEndsSilentlyOnlyByEndMoving)
{
    CTransformationWidget& widget = Show();
    Press(100, 100);
    EXPECT_EQ(CTransformationWidget::DragPivotPoint, widget.GetDragType());
    MoveTo(110, 100);
    MoveTo(120, 130);
    EXPECT_EQ(2u, Count("pivot_moved"));
    Release(120, 130);
    EXPECT_EQ(0u, Count("transform_ended"));
    EXPECT_EQ(0u, Count("changed"));
    EXPECT_EQ(Vector<float>(120, 130), widget.GetPivot());
    // Moving the pivot leaves the frame itself alone.
    ExpectCorners(widget, {{50, 50}, {150, 50}, {150, 150}, {50, 150}});

    m_Window->Actions.clear();
    // The start is cut to whole pixels, (300, 300), so the move to (310, 305) shifts the frame by
    // exactly (10, 5). With 300.7 kept, the shift across would be 9.3.
    widget.BeginMoving(Vector<float>(300.7f, 300.2f));
    EXPECT_EQ(CTransformationWidget::DragAll, widget.GetDragType());
    MoveTo(310, 305);
    ExpectCorners(widget, {{60, 55}, {160, 55}, {160, 155}, {60, 155}});
    EXPECT_EQ(1u, Count("changed"));
    widget.EndMoving();
    // The move is over already, so this release has nothing to end and sends nothing.
    Click(600, 600);
    EXPECT_EQ(0u, Count("transform_ended"));

    widget.BeginMoving(Vector<float>(300, 300));
    MoveTo(300, 310);
    Release(300, 310);
    EXPECT_EQ(1u, Count("transform_ended")) << "a release ends a move with the action";
}

TEST_F(TransformationWidget, AFoldingDragChangesNothingAndSendsNothing)
{
    CTransformationWidget& widget = Show();
    // Distorting: corner 2 alone, dragged across the other diagonal.
    DragHeld(150, 150, 80, 90, Control);
    // The diagonal through corners 1 and 3 is the line x + y = 200. The target (80, 90) adds up to
    // 170, on the side of corner 0, so the outline would fold inwards, and the step is dropped
    // with the old corners kept.
    ExpectCorners(widget, {{50, 50}, {150, 50}, {150, 150}, {50, 150}});
    EXPECT_EQ(0u, Count("changed"));
    EXPECT_EQ(1u, Count("transform_ended")) << "the drag itself still ends";
}

TEST_F(TransformationWidget, AZeroSizeFrameDropsResizeStepsInsteadOfDividingByZero)
{
    CTransformationWidget& widget = Show();
    // All four corners fall on (100, 100), so a scale worked out from the old width or height
    // would divide by zero.
    widget.SetLocation(Location(Vector<float>(100, 100), misc::Poly<4>(), 0.0f));
    // Moved out of the way, so that the press at (100, 100) meets a resize handle and not the
    // pivot.
    widget.SetPivot(Vector<float>(300, 300));
    Drag(100, 100, 120, 110);
    const Location& location = widget.GetLocation();
    for (const Vector<float>& point : location.Contour.Points)
    {
        // Catches both infinity and NaN, the two results of a floating point division by zero.
        EXPECT_TRUE(std::isfinite(point.X) && std::isfinite(point.Y));
    }
    EXPECT_EQ(Vector<float>(300, 300), widget.GetPivot());
    EXPECT_EQ(0u, Count("changed"));
}

// Adds sample locations for the tests of attached locations; the frame itself still comes from
// Show.
class TransformationLocations : public TransformationWidget
{
protected:
    // A rotated, distorted location.
    static Location Odd()
    {
        misc::Poly<4> contour;
        contour.Points[0] = Vector<float>(-30, -20);
        contour.Points[1] = Vector<float>(40, -25);
        contour.Points[2] = Vector<float>(35, 30);
        contour.Points[3] = Vector<float>(-25, 20);
        // Placed at (300, 200) and turned by 0.4 radians. No two sides of the contour are
        // parallel, so a result that is right only for rectangles does not pass.
        return Location(Vector<float>(300, 200), contour, 0.4f);
    }

    // Compares the contours through their placed corners, so position and angle have to match as
    // well as the shape.
    static void ExpectSame(const Location& _expected, const Location& _actual)
    {
        EXPECT_NEAR(_expected.Angle, _actual.Angle, 0.001f);
        EXPECT_NEAR(_expected.Pos.X, _actual.Pos.X, Tolerance);
        EXPECT_NEAR(_expected.Pos.Y, _actual.Pos.Y, Tolerance);
        const misc::Poly<4> expected = _expected.GetPoly();
        const misc::Poly<4> actual = _actual.GetPoly();
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(expected.Points[k].X, actual.Points[k].X, Tolerance) << "corner " << k;
            EXPECT_NEAR(expected.Points[k].Y, actual.Points[k].Y, Tolerance) << "corner " << k;
        }
    }
};

TEST_F(TransformationLocations, FittingOneLocationAdoptsItAndTheBoxFitsItsCorners)
{
    CTransformationWidget& widget = Show();
    widget.AddTransformingLocation(Odd());
    // With false and a single location the frame takes over its position, angle and outline, not
    // just its bounds.
    widget.FitLocation(false);
    ExpectSame(Odd(), widget.GetLocation());
    Location read;
    ASSERT_TRUE(widget.GetFirstTransformingLocation(read));
    ExpectSame(Odd(), read);
    EXPECT_FALSE(widget.GetNextTransformingLocation(read));
    EXPECT_FALSE(widget.GetNextTransformingLocation(read)) << "past the end stays false";

    // Without this the second Odd would be added next to the first.
    widget.ResetTransformingLocations();
    widget.AddTransformingLocation(Odd());
    // With true the frame becomes the upright bounding box of the corners. Fitting only places the
    // frame; the attached location reads back unchanged below.
    widget.FitLocation(true);
    const misc::Rect<float> box = Odd().GetPoly().GetBoundingRect();
    EXPECT_EQ(0.0f, widget.GetLocation().Angle);
    ExpectCorners(widget, {{box.X, box.Y},
                           {box.X + box.Width, box.Y},
                           {box.X + box.Width, box.Y + box.Height},
                           {box.X, box.Y + box.Height}});
    ASSERT_TRUE(widget.GetFirstTransformingLocation(read));
    ExpectSame(Odd(), read);
}

TEST_F(TransformationLocations, AttachedLocationsFollowAMoveAndATurnOfTheFrame)
{
    CTransformationWidget& widget = Show();
    Location second(Vector<float>(500, 400), misc::Poly4FromRect(misc::Rect<float>(-10, -10, 20, 20)), 0.0f);
    widget.AddTransformingLocation(Odd());
    widget.AddTransformingLocation(second);
    widget.FitLocation(true);

    widget.Move(Vector<float>(10, -5));
    Location read;
    ASSERT_TRUE(widget.GetFirstTransformingLocation(read));
    // A move shifts the position alone, so the expected value keeps Odd's angle and contour.
    Location moved = Odd();
    moved.Pos += Vector<float>(10, -5);
    ExpectSame(moved, read);

    const float theta = 0.3f;
    // Read after the move, so the turn goes about the pivot's new place.
    const Vector<float> pivot = widget.GetPivot();
    Location turned = widget.GetLocation();
    turned.Angle += theta;
    // Turning about the pivot takes both steps: the angle grows and the position goes round the
    // pivot by the same theta. The angle alone would spin the frame about its own position.
    turned.Pos = turned.Pos * misc::MatrixRotation(theta, pivot.X, pivot.Y);
    widget.SetLocation(turned);
    ASSERT_TRUE(widget.GetFirstTransformingLocation(read));
    // Each attached location adds the turn to its own angle: 0.4 + 0.3 = 0.7 here, and 0 + 0.3 for
    // the second one.
    EXPECT_NEAR(Odd().Angle + theta, read.Angle, 0.001f);
    ASSERT_TRUE(widget.GetNextTransformingLocation(read));
    EXPECT_NEAR(theta, read.Angle, 0.001f);
    // Built in the order in which the frame was changed: (500, 400) is first moved to (510, 395)
    // and then turned about the pivot.
    const Vector<float> centre = (second.Pos + Vector<float>(10, -5)) * misc::MatrixRotation(theta, pivot.X, pivot.Y);
    EXPECT_NEAR(centre.X, read.Pos.X, Tolerance);
    EXPECT_NEAR(centre.Y, read.Pos.Y, Tolerance);
    EXPECT_FALSE(widget.GetNextTransformingLocation(read));
}

}  // namespace
}  // namespace oxel::gui
