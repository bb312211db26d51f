// Areas: the centroid and the hit test, inside and on the outline.
#include "scene/Area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

using namespace zorn;
using oxel::misc::Vector;

// Builds areas from lists of corners and checks which points they hit and which position they
// report. The outline closes by itself from the last corner back to the first, and a point on it
// counts as a hit just like one inside. Areas with fewer than three points keep to the same rule:
// none hits nothing, one hits only itself, two hit their segment. The position is worked out from
// the corners alone.
CAreaPtr Polygon(std::initializer_list<Vector<float>> _points)
{
    CAreaPtr area(new CArea());
    for (const Vector<float>& point : _points)
        area->AddPoint(point);
    return area;
}

TEST(Area, ThePointsInsideAndOnTheOutlineHitAndNoOthers)
{
    const CAreaPtr square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // A band from y 0 to 10 joins two legs, x 0 to 10 and 20 to 30, that run on to y 30; the gap
    // between them is x 10 to 20. Its cases call the band the bottom, while the square's call the
    // larger y the bottom.
    const CAreaPtr notch = Polygon({{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}});
    // Its side corners lie on the row of its centre, y 100. The upper right edge follows x - y =
    // 100, so (150, 50) is on it and (151, 50) is outside.
    const CAreaPtr diamond = Polygon({{100, 0}, {200, 100}, {100, 200}, {0, 100}});
    // The row y 50 meets this outline once in the middle of the upright edge and once exactly at
    // the tip.
    const CAreaPtr triangle = Polygon({{0, 0}, {100, 50}, {0, 100}});
    const CAreaPtr empty = Polygon({});
    const CAreaPtr one = Polygon({{5, 5}});
    const CAreaPtr two = Polygon({{0, 0}, {10, 0}});
    // A circle of many corners: every row through its centre meets the outline near a corner.
    CAreaPtr circle(new CArea());
    // Neighbouring corners are about 2 * 3.1416 * 300 / 100000 = 0.019 apart, so a generous
    // tolerance around a row would take in several corners at once.
    constexpr int CirclePoints = 100000;
    for (int i = 0; i < CirclePoints; ++i)
    {
        const double angle = 6.283185307179586 * i / CirclePoints;
        circle->AddPoint(Vector<float>(static_cast<float>(500 + 300 * std::cos(angle)),
                                       static_cast<float>(500 + 300 * std::sin(angle))));
    }
    struct Case
    {
        const char* Name;
        // Borrowed only: the smart pointers above own the areas and outlive the loop.
        const CArea* Area;
        float X, Y;
        bool Inside;
    };
    // Many points share a row with a corner or a level edge. A test that counts crossings along
    // the row can count such a corner twice or miss it, which turns inside into outside, so these
    // rows are tried within, on and beyond the outline on both sides.
    const Case cases[] = {
        {"the square's middle", square.get(), 5, 5, true},
        {"on its left edge", square.get(), 0, 5, true},
        {"on its right edge", square.get(), 10, 5, true},
        {"on its bottom edge", square.get(), 5, 10, true},
        {"on its top edge", square.get(), 5, 0, true},
        {"its lower left corner", square.get(), 0, 10, true},
        {"its lower right corner", square.get(), 10, 10, true},
        {"its upper left corner", square.get(), 0, 0, true},
        {"right of it", square.get(), 15, 5, false},
        {"left of it", square.get(), -5, 5, false},
        {"below it", square.get(), 5, 15, false},
        {"on the bottom edge's row, past it", square.get(), 12, 10, false},
        {"on the top edge's row, before it", square.get(), -2, 0, false},
        {"in the notch's left leg", notch.get(), 5, 20, true},
        {"in the notch", notch.get(), 15, 20, false},
        {"in its right leg", notch.get(), 25, 20, true},
        {"across its bottom", notch.get(), 15, 5, true},
        {"on the notch's floor", notch.get(), 15, 10, true},
        {"left of the notch on its floor's row", notch.get(), 5, 10, true},
        {"right of the notch on its floor's row", notch.get(), 25, 10, true},
        {"on the row of the legs' tops, in the gap", notch.get(), 15, 30, false},
        {"left of the notch, on the row of its corners", notch.get(), -5, 10, false},
        {"the diamond's centre, on the row of its side corners", diamond.get(), 100, 100, true},
        {"right of its centre on that row", diamond.get(), 150, 100, true},
        {"its right corner", diamond.get(), 200, 100, true},
        {"left of its left corner", diamond.get(), -1, 100, false},
        {"right of its right corner", diamond.get(), 201, 100, false},
        {"just below its centre", diamond.get(), 100, 101, true},
        {"its top corner", diamond.get(), 100, 0, true},
        {"on its upper right edge", diamond.get(), 150, 50, true},
        {"beside its top corner", diamond.get(), 101, 0, false},
        {"just outside its upper right edge", diamond.get(), 151, 50, false},
        {"the triangle on the row of its tip", triangle.get(), 50, 50, true},
        {"its tip", triangle.get(), 100, 50, true},
        {"past its tip", triangle.get(), 101, 50, false},
        {"left of it on that row", triangle.get(), -1, 50, false},
        {"on its upright edge", triangle.get(), 0, 70, true},
        {"the circle's centre", circle.get(), 500, 500, true},
        {"inside its rim on the centre's row", circle.get(), 799, 500, true},
        {"outside its rim on the centre's row", circle.get(), 801, 500, false},
        {"an area without points", empty.get(), 0, 0, false},
        {"the one point of an area", one.get(), 5, 5, true},
        {"beside it", one.get(), 6, 5, false},
        {"on a two-point area's segment", two.get(), 4, 0, true},
        {"at its end", two.get(), 10, 0, true},
        {"beyond its end", two.get(), 11, 0, false},
        {"beside its segment", two.get(), 4, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Inside, c.Area->HitTest(Vector<float>(c.X, c.Y))) << c.Name;
}

TEST(Area, ThePositionIsTheMeanOfThePoints)
{
    // Without points there is no mean to divide out, and the result is the origin.
    EXPECT_EQ(Vector<float>(0, 0), CArea().GetPos());
    // (0 + 12 + 0) / 3 = 4 and (0 + 0 + 6) / 3 = 2.
    EXPECT_EQ(Vector<float>(4, 2), Polygon({{0, 0}, {12, 0}, {0, 6}})->GetPos());
    CAreaPtr area = Polygon({{0, 0}});
    // Setting a position moves no corner, so the mean stays where it was.
    area->SetPos(Vector<float>(50, 50));
    EXPECT_EQ(Vector<float>(0, 0), area->GetPos()) << "an area has no position of its own";
}

}  // namespace
