// The sample game's tools panel drawn on the OpenGL device from the staged data: the time line's
// scale with its ticks and labels, a bar with key points, and the editing frame.
#include "framework/graphics/dx/DX.h"
#include "framework/gui/TimeLineWidget.h"
#include "framework/gui/TransformationWidget.h"
#include "tests/support/GuiFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace oxel::gui {
namespace {

// A pixel's channels as 0xRRGGBB parts.
struct Rgb
{
    int Red;
    int Green;
    int Blue;
};

Rgb Channels(uint32_t _pixel)
{
    // Shifts each byte down and masks it, dropping the top one: 0xFFFFC000 gives red 255, green
    // 192 and blue 0.
    return {static_cast<int>((_pixel >> 16) & 0xFF), static_cast<int>((_pixel >> 8) & 0xFF),
            static_cast<int>(_pixel & 0xFF)};
}

// Shows the staged tools window on the OpenGL device, reads the drawn pixels back and counts those
// of a given colour inside a widget's rectangle. Counts are compared with loose bounds, so small
// differences in rasterizing do not matter.
class ToolsPanelGL : public test::CGuiFixture
{
protected:
    void SetUp() override { ShowStagedWindowOnOpenGL(L"tools"); }

    int Count(const misc::Rect<int>& _rect, const std::function<bool(const Rgb&)>& _test) const
    {
        return CountPixels(_rect, [&](uint32_t _pixel) { return _test(Channels(_pixel)); });
    }
};

bool White(const Rgb& _c) { return _c.Red > 225 && _c.Green > 225 && _c.Blue > 225; }
// Cannot overlap with White, which needs blue above 225 where this needs it below 140.
bool Yellow(const Rgb& _c) { return _c.Red > 200 && _c.Green > 150 && _c.Blue < 140; }

TEST_F(ToolsPanelGL, DrawsTheScaleTheKeyPointsAndTheFrame)
{
    auto* time_line = Find<CTimeLineWidget>(L"timeline");
    auto* frame = Find<CTransformationWidget>(L"tools_frame");
    ASSERT_NE(nullptr, time_line);
    ASSERT_NE(nullptr, frame);
    ASSERT_NE(nullptr, time_line->GetFont()) << "the staged font";
    EXPECT_EQ(100, time_line->GetTotalFrames());

    const misc::Rect<int> scale = ClientRect(*time_line->GetScalePanel());
    DrawAndReadBack();
    // Counted before a bar is added, so that key points and spans have no part in it.
    const int ticks_without_bars = Count(scale, White);
    EXPECT_GT(ticks_without_bars, 60 * 5) << "sixty-odd visible ticks, five pixels and more each, and labels";

    CTimeLineWidget::CAnimationBarWidget* bar = time_line->AddAnimationBar(L"Position", 0);
    ASSERT_NE(nullptr, bar);
    for (int32_t key : {0, 20, 45})
        bar->InsertKeyPoint(key, false, 0);
    // In the widget's own coordinates the frame runs from (300, 60) to (420, 150).
    frame->SetLocation(misc::Location(misc::Poly4FromRect(misc::Rect<float>(300, 60, 120, 90))));
    frame->PivotToCenter();
    Pump();
    Pump();                                     // the spans follow the key points placed a frame before
    DrawAndReadBack();

    const misc::Rect<int> row = ClientRect(*bar);
    const float frame_20 = time_line->GetPosByFrame(20);
    // A column 12 wide with the key point's position in its middle, 6 pixels to either side.
    const misc::Rect<int> key_20(row.X + static_cast<int>(frame_20) - 6, row.Y, 12, row.Height);
    EXPECT_GT(Count(key_20, Yellow), 60) << "the key point at frame 20";
    // Starts 34 pixels right of frame 20 and ends at 54, on the span that runs from there to the
    // key point at frame 45.
    const misc::Rect<int> between(key_20.X + 40, row.Y, 20, row.Height);
    EXPECT_EQ(0, Count(between, Yellow)) << "only the span between key points";
    const auto blue = [](const Rgb& _c) { return _c.Blue > 150 && _c.Blue > _c.Red + 60; };
    EXPECT_GT(Count(between, blue), 100) << "the span";

    const misc::Vector<float> origin = frame->GetAbsPos(true);
    // Three rows, 59 to 61, around the top edge at 60, and 80 columns from within its length. A
    // line one pixel thick fills 80 of these pixels, so more than 50 leaves room for blending.
    const misc::Rect<int> top_edge(static_cast<int>(origin.X) + 320, static_cast<int>(origin.Y) + 59, 80, 3);
    EXPECT_GT(Count(top_edge, Yellow), 50) << "the frame's top line in its colour";
    // Covers (330, 80) to (390, 120), clear of all four edges. The pivot at (360, 105) falls
    // inside it, and a few yellow pixels are allowed.
    const misc::Rect<int> inside(static_cast<int>(origin.X) + 330, static_cast<int>(origin.Y) + 80, 60, 40);
    EXPECT_LT(Count(inside, Yellow), 20) << "no line inside the frame";
}

}  // namespace
}  // namespace oxel::gui
