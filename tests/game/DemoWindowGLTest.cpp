// The demo window behind the panels, drawn on the OpenGL device from the staged data: the field's
// caps along its bottom and the clip that moves in its widget.
#include "tests/support/GuiFixture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

std::array<int, 3> Channels(uint32_t _pixel)
{
    return {static_cast<int>((_pixel >> 16) & 0xFF), static_cast<int>((_pixel >> 8) & 0xFF),
            static_cast<int>(_pixel & 0xFF)};
}

class DemoWindowGL : public oxel::test::CGuiFixture
{
protected:
    void SetUp() override { ShowStagedWindowOnOpenGL(L"demo"); }
};

TEST_F(DemoWindowGL, TheBottomRowShowsTheFieldsCaps)
{
    // The middle of a cap of the bottom row, and its colour there (the sample art's shading).
    struct Cap
    {
        const char* Name;
        int X;
        std::array<int, 3> Color;
    };
    const Cap caps[] = {
        {"green", 16 + 41, {54, 173, 65}},
        {"red", 16 + 2 * 88 + 41, {195, 43, 43}},
        {"gray", 16 + 7 * 88 + 41, {119, 124, 130}},
    };
    constexpr int Y = 680 + 41;
    constexpr int Tolerance = 12;
    DrawAndReadBack();
    for (const Cap& cap : caps)
    {
        const std::array<int, 3> got = Channels(PixelAt(cap.X, Y));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(cap.Color[c], got[c], Tolerance) << cap.Name << " cap, channel " << c;
    }
}

// The clip widget: 240 by 160 at (280, 176). Its blue cap rides the clip's path, so the area's
// pixels change while the clip runs; the clip is watched until they do, within a bound.
TEST_F(DemoWindowGL, TheClipAnimatesInItsWidget)
{
    const oxel::misc::Rect<int> area(280, 176, 240, 160);
    const auto read = [&] {
        std::vector<uint32_t> pixels;
        for (int y = area.Y; y < area.Y + area.Height; ++y)
            for (int x = area.X; x < area.X + area.Width; ++x)
                pixels.push_back(PixelAt(x, y));
        return pixels;
    };
    const auto blue_cap = [](uint32_t _pixel) {
        const std::array<int, 3> c = Channels(_pixel);
        return c[2] > 200 && c[0] < 140 && c[2] > c[1] + 60;
    };
    DrawAndReadBack();
    EXPECT_GE(CountPixels(area, blue_cap), 20) << "the clip's cap";
    const std::vector<uint32_t> first = read();
    bool moved = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(oxel::test::WithinTestDeadline(oxel::test::WaitTimeoutMs));
    while (!moved && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Pump();
        DrawAndReadBack();
        moved = read() != first;
    }
    EXPECT_TRUE(moved) << "the clip did not move";
}

}  // namespace
