// The toolbar: dragged by its bare panel, never by the widgets on it.
#include "framework/gui/ToolbarWidget.h"

#include "framework/graphics/Image.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/WidgetFactory.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

namespace oxel::gui {
namespace {

using misc::Vector;

// Drags a toolbar about with injected mouse input and checks where it ends up. MakeToolbar loads
// one from settings, puts a button on it and empties the window's action list; the tests then
// press, move and release in window coordinates and read the toolbar's offset and the actions
// sent. The fixture keeps the latest button, which has to be let go before the base class tears
// the application down.
class ToolbarWidget : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        MakeImages({{"back", 120, 40}, {"button", 128, 32}});
    }
    void TearDown() override
    {
        Button.reset();                                 // its timer goes with the application
        CWidgetFixture::TearDown();
    }

    // A toolbar 120 by 40 at (100, 100) with a 32 by 32 button at its left.
    boost::intrusive_ptr<CToolbarWidget> MakeToolbar(const std::string& _extra = "")
    {
        // The cast is unchecked, so the factory name has to be the one that creates a
        // CToolbarWidget.
        const auto toolbar = Load(static_cast<CToolbarWidget*>(WidgetFactory::Instance().CreateObject(L"toolbar_widget")),
                                  "<toolbar_widget back_image=\"back\" x=\"100\" y=\"100\" " + _extra + "/>");
        Button = boost::intrusive_ptr<CButtonWidget>(
            new CButtonWidget(graphics::CImage(L"button"), nullptr, L"tool", 0, 0));
        // In the window the button covers 104 to 136 both ways, so a press at (110, 110) hits it
        // and one at (200, 120) hits the bare panel.
        Button->SetOffset(4, 4);
        toolbar->AddWidget(Button);
        Window->Actions.clear();
        return toolbar;
    }

    boost::intrusive_ptr<CButtonWidget> Button;
};

TEST_F(ToolbarWidget, ADragByTheBarePanelMovesItAlsoOutsideAndAnyReleaseEndsIt)
{
    const auto toolbar = MakeToolbar();
    ASSERT_EQ(Vector<float>(120, 40), toolbar->GetSize());
    EXPECT_EQ(Vector<float>(120, 40), toolbar->GetBack()->GetSize());
    // The panel is held at (100, 20) from its corner, and its offset is then the pointer less
    // that: (230, 100) gives (130, 80).
    Press(200, 120);
    EXPECT_TRUE(toolbar->IsDragging());
    Move(230, 100);
    EXPECT_EQ(Vector<float>(130, 80), toolbar->GetOffset());
    Move(700, 500);                                     // far outside: the broadcast pass follows
    EXPECT_EQ(Vector<float>(600, 480), toolbar->GetOffset());
    // The release is itself a last step of the drag: (900, 700) less (100, 20) is (800, 680).
    Release(900, 700);
    EXPECT_FALSE(toolbar->IsDragging());
    EXPECT_EQ(Vector<float>(800, 680), toolbar->GetOffset());
    Move(100, 100);
    EXPECT_EQ(Vector<float>(800, 680), toolbar->GetOffset());
}

TEST_F(ToolbarWidget, APressOnItsButtonPressesTheButtonAndDragsNothing)
{
    const auto toolbar = MakeToolbar();
    Press(110, 110);
    EXPECT_FALSE(toolbar->IsDragging());
    EXPECT_EQ(CButtonWidget::StatePressed, Button->GetButtonState());
    // With the press held, a drag would have taken the toolbar along by (90, 90). Coming back
    // before the release still counts as one press of the button.
    Move(200, 200);
    Release(110, 110);
    EXPECT_EQ(Vector<float>(100, 100), toolbar->GetOffset());
    EXPECT_EQ(1u, CountActions(L"pressed"));
}

TEST_F(ToolbarWidget, OnlyTrueMakesItDraggable)
{
    const auto fixed = MakeToolbar("draggable=\"false\"");
    // False means that the toolbar leaves the press to others. The point is in the toolbar's own
    // coordinates, the same spot as (200, 120) in the window.
    EXPECT_FALSE(fixed->OnMouseDown(Vector<int>(100, 20), CBaseWidget::LeftButton, 0, false));
    Press(200, 120);
    Move(230, 100);
    EXPECT_EQ(Vector<float>(100, 100), fixed->GetOffset());
    EXPECT_TRUE(MakeToolbar()->IsDraggable());
    // Without the attribute a toolbar can be dragged; with it, a word other than true turns
    // dragging off.
    EXPECT_FALSE(MakeToolbar("draggable=\"yes\"")->IsDraggable());
}

}  // namespace
}  // namespace oxel::gui
