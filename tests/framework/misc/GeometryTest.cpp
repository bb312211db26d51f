// Lines, segments, angles and a quadrilateral's own coordinates.
#include "framework/misc/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace oxel::misc;

namespace {
using V = Vector<float>;

// Each component is compared on its own with an absolute tolerance, and either failure prints the
// whole point, so one bad component shows beside its partner.
void ExpectNear(const V& _expected, const V& _actual, float _tolerance = 1e-4f)
{
    EXPECT_NEAR(_expected.X, _actual.X, _tolerance) << "got " << _actual.X << ", " << _actual.Y;
    EXPECT_NEAR(_expected.Y, _actual.Y, _tolerance) << "got " << _actual.X << ", " << _actual.Y;
}

// With a side of 10 and a corner at the origin, a local coordinate here is the absolute one
// divided by 10.
const Poly<4> Square = Poly4FromRect(Rect<float>(0, 0, 10, 10));
}  // namespace

TEST(Geometry, LinesIntersect)
{
    // Point is compared only when Meets is true, so the rows that do not meet leave it empty.
    struct Case { const char* Label; V A1, A2, B1, B2; bool Meets; V Point; };
    const Case cases[] = {
        {"x-axis and x = 5", {0, 0}, {10, 0}, {5, -3}, {5, 7}, true, {5, 0}},
        {"two sloped lines", {0, 0}, {2, 2}, {0, 4}, {4, 0}, true, {2, 2}},
        {"sloped and vertical", {0, 1}, {2, 5}, {1, -9}, {1, 9}, true, {1, 3}},
        {"sloped and horizontal", {0, 1}, {2, 5}, {-4, 9}, {4, 9}, true, {4, 9}},
        {"parallel sloped lines", {0, 0}, {1, 1}, {0, 1}, {1, 2}, false, {}},
        {"two verticals", {1, 0}, {1, 1}, {2, 0}, {2, 1}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        // Starts far from every expected point, so a call that returns true without writing its
        // result fails the comparison.
        V point(-99, -99);
        EXPECT_EQ(c.Meets, GetLinesIntersect(c.A1, c.A2, c.B1, c.B2, point));
        if (c.Meets)
            ExpectNear(c.Point, point);
    }
}

TEST(Geometry, SegmentsIntersectOnlyInsideBoth)
{
    V point;
    // The diagonals of a 10 by 10 square cross halfway along both segments, well inside each.
    EXPECT_TRUE(GetSegmentsIntersect(V(0, 0), V(10, 10), V(0, 10), V(10, 0), point));
    ExpectNear(V(5, 5), point);
    // Meeting exactly at an end point of one segment is not an intersection.
    EXPECT_FALSE(GetSegmentsIntersect(V(0, 0), V(10, 0), V(5, 0), V(5, 10), point));
    // The lines meet, the segments do not reach.
    EXPECT_FALSE(GetSegmentsIntersect(V(0, 0), V(1, 1), V(0, 10), V(10, 0), point));
}

TEST(Geometry, NearestAndOrthogonalPoints)
{
    ExpectNear(V(3, 0), GetOrthogonalPos(V(0, 0), V(10, 0), V(3, 7)));
    ExpectNear(V(0, 4), GetOrthogonalPos(V(0, 0), V(0, 10), V(-2, 4)));
    // The projection of (0, 2) on (2, 2) is 4 / 8 = 0.5 of the way along, which gives (1, 1).
    ExpectNear(V(1, 1), GetOrthogonalPos(V(0, 0), V(2, 2), V(0, 2)));
    // The projection falls at x = 15, past the end of the segment, so the result is held at the
    // end point. The next call does the same at the start, and the third lands inside and is kept.
    ExpectNear(V(10, 0), GetNearestSegmentPos(V(0, 0), V(10, 0), V(15, 3)));
    ExpectNear(V(0, 0), GetNearestSegmentPos(V(0, 0), V(10, 0), V(-5, 3)));
    ExpectNear(V(4, 0), GetNearestSegmentPos(V(0, 0), V(10, 0), V(4, -3)));
}

TEST(Geometry, BezierTakesItsEndPointsFirst)
{
    const V start(0, 0), end(10, 0), control1(0, 10), control2(10, 10);
    ExpectNear(start, GetBezierPos(start, end, control1, control2, 0));
    ExpectNear(end, GetBezierPos(start, end, control1, control2, 1));
    // The weights at one half are 1/8, 3/8, 3/8 and 1/8, so y = 3/8 * 10 + 3/8 * 10 = 7.5. Were
    // the arguments taken as start, control, control, end, y would be 5, so this point also guards
    // the argument order.
    ExpectNear(V(5, 7.5f), GetBezierPos(start, end, control1, control2, 0.5f));
}

TEST(Geometry, AngleIsTheTurnFromTheSecondDirectionToTheFirst)
{
    // The centre comes first, then the two directions' points. The first lies at angle 0 and the
    // second at a quarter turn, so the result is 0 - 1.5707964.
    const BoolFloatPair right = GetAngle(V(0, 0), V(1, 0), V(0, 1));
    EXPECT_TRUE(right.first);
    EXPECT_NEAR(-1.5707964f, right.second, 1e-5f);
    const BoolFloatPair left = GetAngle(V(0, 0), V(0, 1), V(1, 0));
    EXPECT_NEAR(1.5707964f, left.second, 1e-5f);
    // The first point equals the centre, so it has no direction. The flag reports that, and the
    // angle is exactly zero instead of a NaN.
    const BoolFloatPair degenerate = GetAngle(V(0, 0), V(0, 0), V(0, 1));
    EXPECT_FALSE(degenerate.first);
    EXPECT_EQ(0.0f, degenerate.second);
}

TEST(Geometry, LocalCoordinatesRoundTrip)
{
    ExpectNear(V(0.25f, 0.75f), Poly4ConvertToLocalPos(Square, V(2.5f, 7.5f)));
    ExpectNear(V(2.5f, 7.5f), Poly4ConvertToAbsPos(Square, V(0.25f, 0.75f)));
    // Points outside are not clamped to the 0 to 1 range: x = -5 on a side of 10 gives -0.5, which
    // lets a caller tell on which side a point lies.
    EXPECT_LT(Poly4ConvertToLocalPos(Square, V(-5, 5)).X, 0.0f);
    ExpectNear(V(-0.5f, 0.5f), Poly4ConvertToLocalPos(Square, V(-5, 5)));

    // A skewed quadrilateral takes the quadratic way; its corners and inner points round-trip.
    const Poly<4> skewed = Poly4FromPoints(V(0, 0), V(10, 1), V(12, 9), V(-1, 11));
    const V locals[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.3f, 0.6f}, {0.8f, 0.2f}};
    for (const V& local : locals)
    {
        SCOPED_TRACE(testing::Message() << "local " << local.X << ", " << local.Y);
        // The tolerance is ten times the default, since rounding from both conversions adds up
        // here.
        ExpectNear(local, Poly4ConvertToLocalPos(skewed, Poly4ConvertToAbsPos(skewed, local)), 1e-3f);
    }
}

TEST(Geometry, LocalCoordinatesStayFiniteInDegenerateCases)
{
    // Top and bottom parallel but sides not: the u coordinate's equation loses its square term.
    const Poly<4> trapezoid = Poly4FromPoints(V(0, 0), V(10, 0), V(8, 5), V(2, 5));
    // The value is checked as well as its finiteness, because a fallback to some finite constant
    // would pass the loop below.
    ExpectNear(V(0.5f, 0.4f), Poly4ConvertToLocalPos(trapezoid, Poly4ConvertToAbsPos(trapezoid, V(0.5f, 0.4f))), 1e-3f);
    // The last quadrilateral is folded flat onto a segment: its area is zero although its points
    // are not all equal.
    const Poly<4> cases[] = {
        trapezoid,
        Poly4FromPoints(V(0, 0), V(10, 1), V(12, 9), V(-1, 11)),
        Poly<4>(),                                          // all points at the origin
        Poly4FromPoints(V(0, 0), V(10, 0), V(10, 0), V(0, 0)),
    };
    // The far points make the products in the equations very large, while the origin coincides
    // with a corner of each quadrilateral.
    const V points[] = {{5, 2}, {1000, -3000}, {-1e6f, 1e6f}, {0, 0}};
    for (const Poly<4>& poly : cases)
        for (const V& point : points)
        {
            // A collapsed quadrilateral has no unique local position, so just the absence of
            // infinities and NaNs is required.
            const V local = Poly4ConvertToLocalPos(poly, point);
            EXPECT_TRUE(std::isfinite(local.X) && std::isfinite(local.Y))
                << "point " << point.X << ", " << point.Y << " gave " << local.X << ", " << local.Y;
        }
}
