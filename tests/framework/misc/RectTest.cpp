// Float and int rectangles.
#include "framework/misc/Rect.h"

#include <gtest/gtest.h>

using namespace oxel::misc;

TEST(Rect, ContainsItsLeftAndTopEdgesOnly)
{
    // The right and bottom edges are excluded, so of two rectangles side by side just one contains
    // a point on their common edge.
    const Rect<float> r(0, 0, 10, 10);
    struct Case { float X, Y; bool Inside; };
    const Case cases[] = {
        {0, 0, true}, {9.999f, 9.999f, true}, {10, 5, false}, {5, 10, false}, {-0.001f, 5, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "point " << c.X << ", " << c.Y);
        EXPECT_EQ(c.Inside, r.IsContains(c.X, c.Y));
    }
    EXPECT_TRUE(r.IsContains(9, 9));
    EXPECT_FALSE(Rect<int>(0, 0, 10, 10).IsContains(10, 0));
    // The float point is not rounded to the rectangle's integer type: 9.5 is still below the right
    // edge at 10.
    EXPECT_TRUE(Rect<int>(0, 0, 10, 10).IsContains(9.5f, 0.0f));
    // A rectangle inside: touching edges count.
    EXPECT_TRUE(r.IsContains(Rect<float>(0, 0, 10, 10)));
    // The right edge would be at 1 + 10 = 11, one past the outer rectangle.
    EXPECT_FALSE(r.IsContains(Rect<float>(1, 1, 10, 1)));
}

TEST(Rect, IntersectionOfTouchingRectanglesIsAnEdge)
{
    // Intersection is compared even when Intersects is false. Touching rectangles keep the
    // position and length of the shared edge with a zero width or height, while disjoint ones give
    // all zeros.
    struct Case { const char* Label; Rect<float> A, B; bool Intersects; Rect<float> Intersection; };
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 10, 10}, true, {5, 5, 5, 5}},
        {"shared vertical edge", {0, 0, 10, 10}, {10, 2, 5, 5}, false, {10, 2, 0, 5}},
        {"shared horizontal edge", {0, 0, 10, 10}, {2, 10, 5, 5}, false, {2, 10, 5, 0}},
        {"disjoint", {0, 0, 10, 10}, {20, 20, 5, 5}, false, {0, 0, 0, 0}},
        {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(c.Intersects, c.A.IsIntersects(c.B));
        EXPECT_EQ(c.Intersects, c.B.IsIntersects(c.A));
        EXPECT_EQ(c.Intersection, c.A.GetIntersection(c.B));
    }
    EXPECT_EQ((Rect<int>(10, 2, 0, 5)), Rect<int>(0, 0, 10, 10).GetIntersection(Rect<int>(10, 2, 5, 5)));
}

TEST(Rect, UnionAndCornerConstruction)
{
    // The left edge is min(0, -1) = -1 and the right edge max(10, 15) = 15, so the width is 16.
    // The bottom is max(10, 12) = 12.
    EXPECT_EQ(Rect<float>(-1, 0, 16, 12), Rect<float>(0, 0, 10, 10).GetUnion(Rect<float>(-1, 2, 16, 10)));
    // Any two opposite corners will do: x values 5 and 1 give a left edge of 1 and a width of 4.
    EXPECT_EQ(Rect<float>(1, 2, 4, 6), Rect<float>(Vector<float>(5, 2), Vector<float>(1, 8)));
    EXPECT_EQ((Rect<int>(1, 2, 4, 6)), Rect<int>(Vector<int>(5, 8), Vector<int>(1, 2)));
    // Floats truncate toward zero into an int rectangle.
    EXPECT_EQ((Rect<int>(1, -1, 2, 3)), Rect<int>(Rect<float>(1.9f, -1.9f, 2.5f, 3.99f)));
    // Each number truncates by itself, so a height of 4.7 becomes 4 and not 5.
    EXPECT_EQ((Rect<int>(1, 2, 3, 4)), Rect<int>(1.5f, 2, 3.2f, 4.7f));
    EXPECT_EQ(Rect<float>(), Rect<float>(0, 0, 0, 0));
}
