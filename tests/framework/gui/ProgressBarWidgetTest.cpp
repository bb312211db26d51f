// The progress bar: the share of the progress image shown and the bar's size.
#include "framework/gui/ProgressBarWidget.h"

#include "framework/graphics/Image.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/WidgetFactory.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace oxel::gui {
namespace {

using misc::Vector;

// Checks a progress bar both through its getters and through the vertices it sends to the
// recording device. SetUp registers a frame image and a fill image, a test builds the bar in code
// or loads it from an element, and DrawnSpan renders one scene to measure what comes out. The
// getters tell how the images are laid out, the span tells how much of them is drawn.
constexpr float VertexTolerance = 1.0f;                 // the half-pixel shift of the device

class ProgressBarWidget : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        MakeImages({{"frame", 60, 30}, {"fill", 80, 16}});
    }

    // The horizontal extent of what the bar draws, in window pixels.
    std::pair<float, float> DrawnSpan(const CProgressBarWidget& _bar)
    {
        graphics::CRenderer* renderer = Application->GetRenderer();
        // Drops the draws of earlier scenes, which would otherwise widen the span of a later call
        // in the same test.
        Device->ClearRecords();
        EXPECT_TRUE(renderer->BeginScene());
        _bar.Draw(renderer);
        renderer->EndScene();
        // Starts inverted, so the first vertex sets both ends; if nothing is drawn, the inverted
        // pair comes back and fails the checks.
        float left = std::numeric_limits<float>::max(), right = -left;
        for (const auto& draw : Device->Draws)
            for (const graphics::RenderVertex& vertex : draw.Vertices)
            {
                left = std::min(left, vertex.X);
                right = std::max(right, vertex.X);
            }
        return {left, right};
    }
};

TEST_F(ProgressBarWidget, DrawsTheProgressImageAtFullSizeButShowsOnlyTheValuesShare)
{
    const boost::intrusive_ptr<CProgressBarWidget> bar(new CProgressBarWidget());
    bar->SetImages(graphics::CImage(), graphics::CImage(L"fill"));
    bar->SetSize(200, 20);
    bar->SetValue(0.25f);
    // The image keeps the whole 200 by 20 while the widget narrows to 200 * 0.25 = 50, so the fill
    // is cut and not squeezed.
    EXPECT_EQ(misc::Rect<float>(0, 0, 200, 20), bar->GetProgress()->GetImage().GetRect());
    EXPECT_EQ(Vector<float>(50, 20), bar->GetProgress()->GetSize());
    const auto span = DrawnSpan(*bar);
    EXPECT_NEAR(0.0f, span.first, VertexTolerance);
    EXPECT_NEAR(50.0f, span.second, VertexTolerance);

    bar->SetValue(-0.5f);
    EXPECT_EQ(0.0f, bar->GetValue());
    EXPECT_EQ(0.0f, bar->GetProgress()->GetSize().X);
    bar->SetValue(2.0f);
    EXPECT_EQ(1.0f, bar->GetValue());
    EXPECT_NEAR(200.0f, DrawnSpan(*bar).second, VertexTolerance);

    // A resize keeps the share.
    bar->SetValue(0.5f);
    bar->SetSize(300, 20);
    EXPECT_EQ(150.0f, bar->GetProgress()->GetSize().X);
    EXPECT_EQ(Vector<float>(300, 20), bar->GetFrame()->GetSize());
}

TEST_F(ProgressBarWidget, WithoutASizeTakesTheProgressTexturesSize)
{
    const auto bar = Load(static_cast<CProgressBarWidget*>(WidgetFactory::Instance().CreateObject(L"progress_bar_widget")),
                          R"(<progress_bar_widget frame="frame" progress="fill"/>)");
    // The fill's 80 by 16 decides, not the frame's 60 by 30.
    EXPECT_EQ(Vector<float>(80, 16), bar->GetSize());
    EXPECT_EQ(graphics::CImage::FlagBoxImage, bar->GetFrame()->GetImage().GetFlags());
    EXPECT_TRUE(bar->GetProgress()->GetFlags() & CBaseWidget::FlagClipDraw);
}

}  // namespace
}  // namespace oxel::gui
