// The image box: it swallows the pointer and clips what it draws after its frame.
#include "framework/gui/ImageBoxWidget.h"

#include "framework/graphics/Renderer.h"
#include "framework/gui/WidgetFactory.h"
#include "tests/support/RecordingWidget.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace oxel::gui {
namespace {

using misc::Vector;

constexpr float VertexTolerance = 1.0f;                 // the half-pixel shift of the device

const char* const Templates = R"(<GUITemplates>
  <imagebox_template id="framed">
    <named_object name="insets"><insets left="10" top="10" right="10" bottom="10"/></named_object>
  </imagebox_template>
</GUITemplates>)";

// Fills its whole rectangle after the box has drawn, as an effect drawn later would.
class CFilledImageBox : public CImageBoxWidget
{
public:
    CFilledImageBox() : CImageBoxWidget(std::wstring(), std::wstring(), 0, 0) {}
    void DoDraw(graphics::CRenderer* _renderer) const override
    {
        // The base class draws first and leaves its clip set on the renderer. The fill after it
        // covers the box's whole size, so whatever is missing from it was cut by that clip.
        CImageBoxWidget::DoDraw(_renderer);
        _renderer->RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(0, 0, m_Size.X, m_Size.Y)),
                                     graphics::Color(0xFFFFFFFFu));
    }
};

class ImageBoxWidget : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        // The image has to exist before a test loads a box, since the box looks up its frame by
        // this name.
        MakeImages({{"frame", 48, 36}});
    }
};

// The box stands at 100, 100 and the child covers 105 to 125 both ways, so 110, 110 lies on the
// child, which would accept whatever event it got. The window hears of the press alone; the move
// and the wheel step cause no action.
TEST_F(ImageBoxWidget, APressAnywhereGoesToItsParentAndNotToItsChildren)
{
    const auto box = Load(static_cast<CImageBoxWidget*>(WidgetFactory::Instance().CreateObject(L"image_box_widget")),
                          R"(<image_box_widget frame_image="frame" x="100" y="100"/>)", Templates);
    // The element gives no width or height, so the size comes from the frame image.
    EXPECT_EQ(Vector<float>(48, 36), box->GetSize());  // the frame's size
    const auto events = std::make_shared<test::CRecordingWidget::Log>();
    const auto child = test::MakeRecordingWidget("child", events);
    child->At(5, 5, 20, 20);
    child->Answer = true;
    box->AddWidget(child);
    Move(110, 110);
    Click(110, 110);
    Wheel(1, 110, 110);
    EXPECT_EQ((std::vector<std::wstring>{L"on_mouse_down"}), Window->Actions);
    // Only pointer events are looked for, so other lines in the child's log do not fail the test.
    EXPECT_TRUE(std::none_of(events->begin(), events->end(), [](const std::string& _event) {
        return _event.find("down") != std::string::npos || _event.find("wheel") != std::string::npos ||
               _event.find("move") != std::string::npos;
    })) << "the child was reached";
}

// Insets of 10 on each side of a box of 100 by 50 leave 10 to 90 across and 10 to 40 down.
TEST_F(ImageBoxWidget, ClipsLaterDrawingToTheInnerArea)
{
    const auto box = Load(new CFilledImageBox(), R"(<image_box_widget imagebox_template="framed"/>)", Templates);
    box->SetSize(100, 50);
    graphics::CRenderer* renderer = Application->GetRenderer();
    // Cleared just before the scene, so the last recorded draw is the fill of this frame and
    // nothing from the loading.
    Device->ClearRecords();
    ASSERT_TRUE(renderer->BeginScene());
    box->Draw(renderer);
    renderer->EndScene();
    ASSERT_FALSE(Device->Draws.empty());
    // The bounds start inside out, the left at the largest float and the right at the lowest, so
    // the first vertex sets all four.
    float left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;
    // The clip shows in the vertices themselves: the rectangle is cut down before it reaches the
    // device, so their extent is the visible area.
    for (const graphics::RenderVertex& vertex : Device->Draws.back().Vertices)
    {
        left = std::min(left, vertex.X);
        top = std::min(top, vertex.Y);
        right = std::max(right, vertex.X);
        bottom = std::max(bottom, vertex.Y);
    }
    EXPECT_NEAR(10.0f, left, VertexTolerance);
    EXPECT_NEAR(10.0f, top, VertexTolerance);
    EXPECT_NEAR(90.0f, right, VertexTolerance);
    EXPECT_NEAR(40.0f, bottom, VertexTolerance);
}

}  // namespace
}  // namespace oxel::gui
