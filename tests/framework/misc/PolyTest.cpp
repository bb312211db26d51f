// Four-point polygons.
#include "framework/misc/Poly.h"

#include <gtest/gtest.h>

using namespace oxel::misc;

namespace {
using V = Vector<float>;
}

TEST(Poly, ContainsInnerPointsOfEitherOrientationButNotEdges)
{
    const Poly<4> clockwise = Poly4FromRect(Rect<float>(0, 0, 10, 10));
    // The same square with its corners listed the other way round, which flips the sign of every
    // edge's cross product. Containment must not depend on that sign.
    const Poly<4> counter = Poly4FromPoints(V(0, 0), V(0, 10), V(10, 10), V(10, 0));
    struct Case { float X, Y; bool Inside; };
    // Points on an edge are outside here, on the left edge too, whereas Rect counts its left and
    // top edges as inside.
    const Case cases[] = {{5, 5, true}, {0, 5, false}, {11, 5, false}, {5, 10, false}, {9.9f, 0.1f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "point " << c.X << ", " << c.Y);
        EXPECT_EQ(c.Inside, clockwise.IsContains(c.X, c.Y));
        EXPECT_EQ(c.Inside, counter.IsContains(c.X, c.Y));
    }
    EXPECT_TRUE(clockwise.IsPointInside(5, 5));
    EXPECT_FALSE(clockwise.IsPointInside(10, 5));
}

TEST(Poly, IntersectsByContainmentOrCrossingEdges)
{
    const Poly<4> square = Poly4FromRect(Rect<float>(0, 0, 10, 10));
    // No edges cross in this pair, so containment alone has to find it. The next line swaps the
    // operands, because none of the outer square's corners lies in the inner one.
    EXPECT_TRUE(square.IsIntersects(Poly4FromRect(Rect<float>(2, 2, 3, 3))));     // inside
    EXPECT_TRUE(Poly4FromRect(Rect<float>(2, 2, 3, 3)).IsIntersects(square));
    EXPECT_TRUE(square.IsIntersects(Poly4FromRect(Rect<float>(5, 5, 10, 10))));   // crossing
    EXPECT_FALSE(square.IsIntersects(Poly4FromRect(Rect<float>(20, 0, 5, 5))));
}

TEST(Poly, EqualityAllowsATolerance)
{
    const Poly<4> a = Poly4FromRect(Rect<float>(0, 0, 10, 10));
    // The tolerance lies between the two offsets: 0.0005 still compares equal and 0.01 does not.
    EXPECT_TRUE(a == a + V(0.0005f, -0.0005f));
    EXPECT_FALSE(a == a + V(0.01f, 0));
}

TEST(Poly, MovesScalesTransformsAndBounds)
{
    const Poly<4> a = Poly4FromRect(Rect<float>(1, 2, 3, 4));
    EXPECT_EQ(V(3, 3), (a + Vector<int>(2, 1)).Points[0]);
    EXPECT_EQ(V(4, 6), (a - V(0, 0)).Points[2]);
    Poly<4> scaled = a;
    scaled.Scale(2, 0.5f);
    // Scaling multiplies the coordinates about the origin, not about the polygon's centre: (4, 6)
    // becomes (8, 3).
    EXPECT_EQ(V(8, 3), scaled.Points[2]);
    EXPECT_EQ(V(4, -1), (a * MatrixTranslation(3, -3)).Points[0]);
    EXPECT_EQ(Rect<float>(1, 2, 3, 4), a.GetBoundingRect());
    const Poly<4> diamond = Poly4FromPoints(V(5, 0), V(10, 5), V(5, 10), V(0, 5));
    // No corner of the diamond is a corner of its bounds, so all points must be examined: points 0
    // and 2 alone share x = 5 and would give zero width.
    EXPECT_EQ(Rect<float>(0, 0, 10, 10), diamond.GetBoundingRect());
    EXPECT_EQ(V(10, 5), diamond.Point(1));
}
