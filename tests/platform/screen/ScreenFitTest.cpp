// Window pixels mapped back to the virtual screen, and the pixels chosen to reach a point.
#include "platform/screen/ScreenFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <set>

namespace {

struct Size
{
    int Width, Height;
};

// The window sizes a player meets, some with half-pixel bars.
const Size WindowSizes[] = {{1280, 1024}, {1920, 1080}, {800, 600}, {600, 1000}, {1025, 768}, {1024, 768}};

// Along one axis: every virtual point of the screen reaches the point itself where some pixel of
// the window maps back to it, and the nearest such point where none does.
void ExpectEveryPointLands(int _screen_size, int _window_size, float _offset, float _scale)
{
    std::set<int> reached;
    for (int pixel = 0; pixel < _window_size; ++pixel)
        reached.insert(platform::VirtualPixelOf(pixel, _offset, _scale));
    for (int point = 0; point < _screen_size; ++point)
    {
        const auto above = reached.lower_bound(point);
        int nearest = above == reached.end() ? *reached.rbegin() : *above;
        if (above != reached.begin() && point - *std::prev(above) < std::abs(nearest - point))
            nearest = *std::prev(above);
        const int pixel = platform::WindowPixelFor(point, _offset, _scale, _window_size);
        ASSERT_EQ(std::abs(nearest - point), std::abs(platform::VirtualPixelOf(pixel, _offset, _scale) - point))
            << "point " << point << " at pixel " << pixel;
        ASSERT_GE(pixel, 0) << "point " << point;
        ASSERT_LT(pixel, _window_size) << "point " << point;
    }
}

TEST(ScreenFit, EveryPointOfTheScreenIsReachedAsItselfOrTheNearestThereIs)
{
    for (const Size& size : WindowSizes)
    {
        SCOPED_TRACE(testing::Message() << size.Width << " by " << size.Height);
        const platform::ScreenFit fit = platform::FitScreen(1024, 768, size.Width, size.Height);
        {
            SCOPED_TRACE("across");
            ExpectEveryPointLands(1024, size.Width, fit.OffsetX, fit.ScaleX);
        }
        {
            SCOPED_TRACE("down");
            ExpectEveryPointLands(768, size.Height, fit.OffsetY, fit.ScaleY);
        }
    }
}

TEST(ScreenFit, PointsLandOnThemselvesWhereAPixelShowsThem)
{
    struct Case { int Width, Height, X, Y; };
    const Case cases[] = {
        {1280, 1024, 333, 222},
        {1280, 1024, 1023, 767},
        {1920, 1080, 333, 222},
        {1920, 1080, 1023, 767},
        {1025, 768, 512, 384},                  // a half-pixel bar at scale 1
        {1025, 768, 0, 767},
        {1024, 768, 0, 0},
        {1024, 768, 1023, 767},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Width << " by " << c.Height << ", point " << c.X << ", " << c.Y);
        const platform::ScreenFit fit = platform::FitScreen(1024, 768, c.Width, c.Height);
        const int x = platform::WindowPixelFor(c.X, fit.OffsetX, fit.ScaleX, c.Width);
        const int y = platform::WindowPixelFor(c.Y, fit.OffsetY, fit.ScaleY, c.Height);
        EXPECT_EQ(c.X, platform::VirtualPixelOf(x, fit.OffsetX, fit.ScaleX)) << "at " << x;
        EXPECT_EQ(c.Y, platform::VirtualPixelOf(y, fit.OffsetY, fit.ScaleY)) << "at " << y;
    }
}

// The bar is truncated before the division; a difference past the int range wraps, a quotient
// past it stays at the range's end.
TEST(ScreenFit, MappingBackTruncatesTheBarThenTheQuotient)
{
    struct Case { int Pixel; float Offset, Scale; int Point; };
    const Case cases[] = {
        {33, 32.5f, 1.25f, 0},                  // (33 - 32) / 1.25
        {32, 32.5f, 1.25f, 0},
        {30, 32.5f, 1.25f, -1},                 // -1.6 toward zero
        {999, 0.0f, 1.25f, 799},
        {INT_MIN, 1.0f, 1.0f, INT_MAX},         // wraps
        {INT_MAX, 0.0f, 1.0f / 1024.0f, INT_MAX},
        {5, 0.0f, 0.0f, INT_MAX},
        {0, 0.0f, 0.0f, 0},                     // 0 / 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Pixel << " less " << c.Offset << " over " << c.Scale);
        EXPECT_EQ(c.Point, platform::VirtualPixelOf(c.Pixel, c.Offset, c.Scale));
    }
}

}  // namespace
