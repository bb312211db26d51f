// Areas: the centroid and the crossing count of the hit test.
#include "scene/Area.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using namespace zorn;
using oxel::misc::Vector;

CAreaPtr Polygon(std::initializer_list<Vector<float>> _points)
{
    CAreaPtr area(new CArea());
    for (const Vector<float>& point : _points)
        area->AddPoint(point);
    return area;
}

TEST(Area, TheHitTestCountsCrossingsOnBothSidesAndTheOutlineIsInside)
{
    const CAreaPtr square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const CAreaPtr notch = Polygon({{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}});
    struct Case
    {
        const char* Name;
        const CArea* Area;
        float X, Y;
        bool Inside;
    };
    const Case cases[] = {
        {"the middle", square.get(), 5, 5, true},
        {"on the left edge", square.get(), 0, 5, true},
        {"on the right edge", square.get(), 10, 5, true},
        {"right of it", square.get(), 15, 5, false},
        {"left of it", square.get(), -5, 5, false},
        {"below it", square.get(), 5, 15, false},
        {"in the left leg of the notch", notch.get(), 5, 20, true},
        {"in the notch", notch.get(), 15, 20, false},
        {"in the right leg", notch.get(), 25, 20, true},
        {"across the notch's bottom", notch.get(), 15, 5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Inside, c.Area->HitTest(Vector<float>(c.X, c.Y))) << c.Name;
    EXPECT_FALSE(CArea().HitTest(Vector<float>(0, 0))) << "no points";
}

TEST(Area, ACornerOnThePointsRowCountsForBothEdgesThatMeetThere)
{
    // The diamond's side corners lie on the middle row: each is crossed twice.
    const CAreaPtr diamond = Polygon({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
    EXPECT_FALSE(diamond->HitTest(Vector<float>(5, 5)));
    EXPECT_TRUE(diamond->HitTest(Vector<float>(5, 4)));
}

TEST(Area, ThePositionIsTheMeanOfThePoints)
{
    EXPECT_EQ(Vector<float>(0, 0), CArea().GetPos());
    EXPECT_EQ(Vector<float>(4, 2), Polygon({{0, 0}, {12, 0}, {0, 6}})->GetPos());
    CAreaPtr area = Polygon({{0, 0}});
    area->SetPos(Vector<float>(50, 50));
    EXPECT_EQ(Vector<float>(0, 0), area->GetPos()) << "an area has no position of its own";
}

}  // namespace
