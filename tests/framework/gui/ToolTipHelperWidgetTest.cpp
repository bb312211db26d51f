// The tooltip helper: a hidden child covering its parent that watches where the pointer rests.
#include "framework/gui/ToolTipHelperWidget.h"

#include "framework/gui/BaseWindow.h"

#include <gtest/gtest.h>

namespace oxel::gui {
namespace {

using misc::Vector;

TEST(ToolTipHelperWidget, CoversItsParentAndNotesWhereThePointerRests)
{
    boost::intrusive_ptr<CBaseWindow> window(new CBaseWindow(L"window"));
    window->SetSize(100, 40);
    window->AddToolTip(L"text");
    const auto tool_tip = boost::dynamic_pointer_cast<CToolTipHelperWidget>(window->GetWidget(L"ToolTipHelperWidget", false));
    ASSERT_TRUE(tool_tip);
    EXPECT_EQ(CWidget::BroadcastOnMouseMove, tool_tip->GetBroadcastMask());
    EXPECT_EQ(CBaseWidget::FlagHidden, tool_tip->GetFlags());
    EXPECT_EQ(15, tool_tip->GetAnchors());
    window->SetSize(200, 50);
    EXPECT_EQ(Vector<float>(200, 50), tool_tip->GetSize());

    // The window's two passes of one move; the helper never takes the move.
    EXPECT_FALSE(window->OnMouseMove(Vector<int>(30, 20), 0, false));
    EXPECT_FALSE(window->OnMouseMove(Vector<int>(30, 20), 0, true));
    const uint32_t start = tool_tip->GetHoverStart();
    EXPECT_NE(0u, start);
    window->OnMouseMove(Vector<int>(35, 25), 0, false);
    EXPECT_EQ(start, tool_tip->GetHoverStart());
    EXPECT_EQ(Vector<int>(35, 25), tool_tip->GetMousePosition());

    // Seen outside in the broadcast pass: the hover starts again next time.
    window->OnMouseMove(Vector<int>(250, 25), 0, false);
    window->OnMouseMove(Vector<int>(250, 25), 0, true);
    EXPECT_EQ(0u, tool_tip->GetHoverStart());
    EXPECT_FALSE(tool_tip->IsShown());

    window->OnMouseMove(Vector<int>(1, 1), 0, false);
    tool_tip->StopShowToolTip();
    EXPECT_EQ(0u, tool_tip->GetHoverStart());
}

}  // namespace
}  // namespace oxel::gui
