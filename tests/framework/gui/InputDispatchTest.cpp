// Input dispatch through the widget tree: the positional pass, the broadcast pass and keys.
#include "framework/gui/BaseWidget.h"

#include "framework/gui/BaseWindow.h"
#include "framework/gui/Widget.h"
#include "tests/support/RecordingWidget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace oxel::gui {
namespace {

using misc::Vector;
using test::MakeRecordingWidget;
using Log = test::CRecordingWidget::Log;

// Both overlapping widgets contain (20, 20): "newer" starts at (10, 10) and sees 10 10, "older"
// starts at (0, 0) and sees 20 20. "beside" covers x from 100 to 110, so it must never appear in
// the log. The sibling added last is asked first.
TEST(InputDispatch, OverlappingSiblingsGetTheClickFrontFirstAndLetItFallThrough)
{
    auto log = std::make_shared<Log>();
    boost::intrusive_ptr<CBaseWindow> root(new CBaseWindow(L"root"));
    auto older = MakeRecordingWidget("older", log, 1);
    auto newer = MakeRecordingWidget("newer", log, 1);
    auto beside = MakeRecordingWidget("beside", log, 1);
    older->At(0, 0, 50, 50);
    newer->At(10, 10, 50, 50);
    beside->At(100, 0, 10, 10);
    root->AddWidget(older);
    root->AddWidget(newer);
    root->AddWidget(beside);

    // The last argument picks the pass: false goes by position, true is the broadcast, which the
    // log marks with the word "broadcast".
    EXPECT_FALSE(root->OnMouseDown(Vector<int>(20, 20), CBaseWidget::LeftButton, 0, false));
    EXPECT_EQ((Log{"newer down 10 10", "older down 20 20"}), *log);

    log->clear();
    // Answering true ends the positional pass, so "older" is no longer asked and the root hands
    // the true back to its caller.
    newer->Answer = true;
    EXPECT_TRUE(root->OnMouseDown(Vector<int>(20, 20), CBaseWidget::LeftButton, 0, false));
    EXPECT_EQ((Log{"newer down 10 10"}), *log);
}

TEST(InputDispatch, DisabledSubtreesAreSkippedInEveryPass)
{
    auto log = std::make_shared<Log>();
    boost::intrusive_ptr<CBaseWindow> root(new CBaseWindow(L"root"));
    // Both widgets want both events, so a silent log can only come from the disabled flag and not
    // from a missing mask bit.
    const int all = CWidget::BroadcastOnMouseDown | CWidget::BroadcastOnKeyDown;
    auto disabled = MakeRecordingWidget("disabled", log, 1, all);
    auto inner = MakeRecordingWidget("inner", log, 1, all);
    disabled->At(0, 0, 50, 50);
    inner->At(0, 0, 50, 50);
    root->AddWidget(disabled);
    disabled->AddWidget(inner);
    // Only the outer widget gets the flag. That "inner" stays silent as well shows that the whole
    // subtree is cut off.
    disabled->AddFlags(CBaseWidget::FlagDisabled);
    log->clear();

    root->OnMouseDown(Vector<int>(5, 5), CBaseWidget::LeftButton, 0, false);
    root->OnMouseDown(Vector<int>(5, 5), CBaseWidget::LeftButton, 0, true);
    root->OnKeyDown(65, 0, 0, false);
    EXPECT_TRUE(log->empty());

    // Hidden alone does not stop input.
    disabled->SetFlags(CBaseWidget::FlagHidden);
    // SetFlags replaced the whole set, so the disabled flag went away when the hidden one was set.
    log->clear();
    root->OnMouseDown(Vector<int>(5, 5), CBaseWidget::LeftButton, 0, true);
    EXPECT_EQ((Log{"disabled down 5 5 broadcast", "inner down 5 5 broadcast"}), *log);
}

TEST(InputDispatch, TheMouseBroadcastSkipsAChildThatDoesNotWantTheEventButReachesItsChildren)
{
    auto log = std::make_shared<Log>();
    boost::intrusive_ptr<CBaseWindow> root(new CBaseWindow(L"root"));
    auto child = MakeRecordingWidget("child", log, 1, CWidget::BroadcastOnMouseMove);
    auto grandchild = MakeRecordingWidget("grandchild", log, 1, CWidget::BroadcastOnMouseUp);
    auto uninterested = MakeRecordingWidget("uninterested", log, 1, 0);
    child->At(100, 100, 10, 10);
    grandchild->At(5, 5, 10, 10);
    root->AddWidget(child);
    root->AddWidget(uninterested);
    // The child is already in the tree when it gets its own child, so the grandchild's mask has to
    // be merged into the child's at this moment for the broadcast to find its way down.
    child->AddWidget(grandchild);
    grandchild->Answer = true;

    // Far outside every rectangle: the point is still made local on the way down.
    EXPECT_TRUE(root->OnMouseUp(Vector<int>(0, 0), CBaseWidget::LeftButton, 0, true));
    // Each level subtracts its offset: 0 - 100 - 5 = -105 on both axes. The child itself is
    // missing from the log because its own mask has only the move bit.
    EXPECT_EQ((Log{"grandchild up -105 -105 broadcast"}), *log);
    // Drag in a mask is carried but tested by nothing.
    EXPECT_EQ(CWidget::BroadcastOnMouseMove | CWidget::BroadcastOnMouseUp, child->GetChildrenBroadcastMask());
}

// Unlike the mouse broadcast, the key pass also calls a widget that does not want the key itself,
// as long as something below it does. So "child" is logged with an empty mask, ahead of its
// grandchild.
TEST(InputDispatch, KeysReachAChildWhoseOwnMaskLacksTheBitWhenItsChildrenWantIt)
{
    auto log = std::make_shared<Log>();
    boost::intrusive_ptr<CBaseWindow> root(new CBaseWindow(L"root"));
    auto child = MakeRecordingWidget("child", log, 2, 0);
    auto grandchild = MakeRecordingWidget("grandchild", log, 1, CWidget::BroadcastOnKeyDown);
    auto later = MakeRecordingWidget("later", log, 1, CWidget::BroadcastOnKeyDown);
    // Wanting characters does not count as wanting key presses, so this one stays out of the log.
    auto deaf = MakeRecordingWidget("deaf", log, 1, CWidget::BroadcastOnChar);
    root->AddWidget(child);
    root->AddWidget(later);
    root->AddWidget(deaf);
    child->AddWidget(grandchild);
    grandchild->Answer = true;

    // Handled by the grandchild, and still passed on to the later sibling.
    EXPECT_TRUE(root->OnKeyDown(65, 0, 0, false));
    EXPECT_EQ((Log{"child key 65 broadcast", "grandchild key 65 broadcast", "later key 65 broadcast"}), *log);
}

TEST(InputDispatch, ARotatedChildIsHitOnlyInsideItsRotatedRectangle)
{
    auto log = std::make_shared<Log>();
    boost::intrusive_ptr<CBaseWindow> root(new CBaseWindow(L"root"));
    auto rotated = MakeRecordingWidget("rotated", log);
    // A quarter turn about its origin at (100, 100): its 40 by 10 rectangle hangs downwards
    // to the left, from x 90 to 100 and y 100 to 140.
    rotated->At(100, 100, 40, 10);
    // The turn maps local (x, y) to (100 - y, 100 + x). Going back, a click at (95, 130) gives x =
    // 130 - 100 = 30 and y = 100 - 95 = 5. At (95, 145) the local x is 45, beyond the width of 40.
    rotated->SetRotation(misc::MatrixRotation(static_cast<float>(M_PI) / 2.0f));
    root->AddWidget(rotated);

    // LocalX and LocalY are read only when Hit is true.
    struct Case { int X, Y; bool Hit; int LocalX, LocalY; };
    const Case cases[] = {
        {95, 130, true, 30, 5},
        {95, 103, true, 3, 5},
        {120, 105, false, 0, 0},    // inside the unrotated rectangle only
        {95, 145, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "click (" << c.X << ", " << c.Y << ")");
        log->clear();
        root->OnMouseDown(Vector<int>(c.X, c.Y), CBaseWidget::LeftButton, 0, false);
        if (c.Hit)
            EXPECT_EQ((Log{"rotated down " + std::to_string(c.LocalX) + " " + std::to_string(c.LocalY)}), *log);
        else
            EXPECT_TRUE(log->empty());
    }
}

TEST(InputDispatch, FocusRequestsAndActionsOfAWidgetWithoutParentGoNowhere)
{
    auto log = std::make_shared<Log>();
    auto lonely = MakeRecordingWidget("lonely", log);
    // With no parent to pass them to, the focus request and the action must simply end here
    // without a crash. The layer is still stored.
    lonely->SetChildFocused(lonely.get());
    lonely->OnChildAction(L"pressed", lonely.get());
    lonely->SetLayer(9);
    EXPECT_EQ(9u, lonely->GetLayer());
    EXPECT_FALSE(lonely->IsFocused());
}

}  // namespace
}  // namespace oxel::gui
