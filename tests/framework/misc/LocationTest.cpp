// Locations: placed, rotated and scaled quadrilaterals.
#include "framework/misc/Location.h"

#include <gtest/gtest.h>

using namespace oxel::misc;

namespace {
using V = Vector<float>;

// The tolerance is absolute, and coarse enough for coordinates near 100 that went through a
// rotation in float.
void ExpectNear(const V& _expected, const V& _actual)
{
    EXPECT_NEAR(_expected.X, _actual.X, 1e-3f) << "got " << _actual.X << ", " << _actual.Y;
    EXPECT_NEAR(_expected.Y, _actual.Y, 1e-3f) << "got " << _actual.X << ", " << _actual.Y;
}
}  // namespace

TEST(Location, MadeFromARectangleSitsAtItsCentre)
{
    // The centre (50, 25) becomes the position and the contour is kept relative to it, so the
    // first corner is stored as (0, 0) - (50, 25) = (-50, -25).
    const Location location(Poly4FromRect(Rect<float>(0, 0, 100, 50)));
    ExpectNear(V(50, 25), location.Pos);
    ExpectNear(V(-50, -25), location.Contour.Points[0]);
    EXPECT_EQ(0.0f, location.Angle);
    EXPECT_TRUE(location.GetPoly() == Poly4FromRect(Rect<float>(0, 0, 100, 50)));
    EXPECT_TRUE(location.IsContains(V(99, 49)));
    // A quarter of the 100 by 50 size is (25, 12.5), and GetPolyPos on the next line is the
    // inverse.
    ExpectNear(V(25, 12.5f), location.GetAbsPos(0.25f, 0.25f));
    ExpectNear(V(0.25f, 0.25f), location.GetPolyPos(V(25, 12.5f)));
}

TEST(Location, RotatesItsContourAboutItsPosition)
{
    Location location(Poly4FromRect(Rect<float>(0, 0, 100, 50)));
    location.Angle = 1.5707964f;
    // The top-left corner (-50, -25) from the centre turns to (25, -50).
    ExpectNear(V(75, -25), location.GetPoly().Points[0]);
    // Turned about (50, 25), the rectangle covers x from 25 to 75 and y from -25 to 75. Both
    // answers are therefore the opposite of what the unrotated rectangle would give.
    EXPECT_TRUE(location.IsContains(V(50, 70)));
    EXPECT_FALSE(location.IsContains(V(90, 25)));
}

TEST(Location, AnchoredScaleKeepsTheAnchoredEdges)
{
    struct Case { const char* Label; uint32_t Anchors; float Left, Top, Right, Bottom; };
    // Only the width doubles, from 100 to 200, and the horizontal anchor decides where the extra
    // 100 goes: right, left, or 50 to each side. Passing zero anchors leaves the size alone,
    // unlike the call without that argument.
    const Case cases[] = {
        {"left and top", Location::AnchorLeft | Location::AnchorTop, 0, 0, 200, 50},
        {"right and bottom", Location::AnchorRight | Location::AnchorBottom, -100, 0, 100, 50},
        {"centres", Location::AnchorCenterH | Location::AnchorCenterV, -50, 0, 150, 50},
        {"no anchors", 0, 0, 0, 100, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        Location location(Poly4FromRect(Rect<float>(0, 0, 100, 50)));
        location.Scale(2, 1, c.Anchors);
        // The angle is zero, so the bounding rectangle's edges are the location's own edges.
        const Rect<float> bounds = location.GetPoly().GetBoundingRect();
        EXPECT_NEAR(c.Left, bounds.X, 1e-3f);
        EXPECT_NEAR(c.Top, bounds.Y, 1e-3f);
        EXPECT_NEAR(c.Right, bounds.X + bounds.Width, 1e-3f);
        EXPECT_NEAR(c.Bottom, bounds.Y + bounds.Height, 1e-3f);
        // The position stays at the same local place, the centre here.
        ExpectNear(V(0.5f, 0.5f), location.GetPolyPos(location.Pos));
    }
}

TEST(Location, PlainScaleIsAboutThePosition)
{
    Location location(Poly4FromRect(Rect<float>(0, 0, 100, 50)));
    location.Scale(2, 2);
    ExpectNear(V(50, 25), location.Pos);
    // The corner offset (-50, -25) doubles to (-100, -50), and adding the unchanged position (50,
    // 25) gives (-50, -25).
    EXPECT_EQ(Rect<float>(-50, -25, 200, 100), location.GetPoly().GetBoundingRect());
}
