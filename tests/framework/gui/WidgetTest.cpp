// Child widgets: anchors, positions through the tree and the subtree's broadcast mask.
#include "framework/gui/Widget.h"

#include "tests/support/RecordingWidget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace oxel::gui {
namespace {

using test::MakeRecordingWidget;
using Log = test::CRecordingWidget::Log;

TEST(Widget, AnchorsDecideHowAChildFollowsItsParentsResize)
{
    // The call counts tell a value that was left alone from one that was set again to the same
    // number.
    struct Case { const char* Label; int Anchors; float OldWidth, X, Width; int OffsetCalls, SizeCalls; };
    // The parent grows from 100 to 150 while the child starts at x 10 and 80 wide. Both anchors
    // stretch it by the 50 gained, to 130; the right anchor alone shifts it by 50, to 60; with
    // neither, position and width scale by 150/100, to 15 and 120. An old width of 0 gives no
    // ratio to scale by, so nothing may change.
    const Case cases[] = {
        {"left and right", CWidget::AnchorLeft | CWidget::AnchorRight, 100, 10, 130, 0, 1},
        {"right only", CWidget::AnchorRight, 100, 60, 80, 1, 0},
        {"left only", CWidget::AnchorLeft, 100, 10, 80, 0, 0},
        {"neither", 0, 100, 15, 120, 1, 1},
        {"neither, parent had no width", 0, 0, 10, 80, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        auto log = std::make_shared<Log>();
        auto parent = MakeRecordingWidget("parent", log);
        auto child = MakeRecordingWidget("child", log);
        parent->SetSize(c.OldWidth, 50);
        parent->AddWidget(child);
        child->At(10, 20, 80, 30);
        child->SetAnchors(c.Anchors | CWidget::AnchorTop);
        // Zeroed after the set-up, so that only the calls caused by the parent's resize are
        // counted.
        child->OffsetCalls = 0;
        child->SizeCalls = 0;

        parent->SetSize(150, 50);
        EXPECT_FLOAT_EQ(c.X, child->GetOffset().X);
        EXPECT_FLOAT_EQ(c.Width, child->GetSize().X);
        EXPECT_FALSE(std::isnan(child->GetOffset().X));
        EXPECT_FLOAT_EQ(20.0f, child->GetOffset().Y);
        EXPECT_EQ(c.OffsetCalls, child->OffsetCalls);
        EXPECT_EQ(c.SizeCalls, child->SizeCalls);
    }
}

TEST(Widget, VerticalAnchorsUseTopAndBottom)
{
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    auto child = MakeRecordingWidget("child", log);
    parent->SetSize(50, 100);
    parent->AddWidget(child);
    child->At(0, 10, 10, 80);
    // Held by the bottom alone, the child moves down by the 50 the parent gains, from 10 to 60,
    // and keeps its height. The parent's width stays 50, so the lack of a horizontal anchor shows
    // no effect on X.
    child->SetAnchors(CWidget::AnchorBottom);
    parent->SetSize(50, 150);
    EXPECT_FLOAT_EQ(60.0f, child->GetOffset().Y);
    EXPECT_FLOAT_EQ(80.0f, child->GetSize().Y);
    EXPECT_FLOAT_EQ(0.0f, child->GetOffset().X);
}

TEST(Widget, ANewWidgetKeepsItsPlaceWhenTheParentResizes)
{
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    auto child = MakeRecordingWidget("child", log);
    EXPECT_EQ(CWidget::AnchorLeft | CWidget::AnchorTop, child->GetAnchors());
    parent->AddWidget(child);
    child->At(10, 10, 20, 20);
    // No anchors were set, so it is the left and top default that keeps the child from being
    // scaled.
    parent->SetSize(300, 300);
    EXPECT_FLOAT_EQ(10.0f, child->GetOffset().X);
    EXPECT_FLOAT_EQ(20.0f, child->GetSize().Y);
}

TEST(Widget, AbsolutePositionsAddTheOffsetsUpTheTree)
{
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    auto child = MakeRecordingWidget("child", log);
    parent->SetOffset(100, 200);
    child->SetOffset(5, 7);
    parent->AddWidget(child);
    EXPECT_EQ(misc::Vector<float>(105, 207), child->GetAbsPos(false));
}

TEST(Widget, TheSubtreeMaskCountsHiddenDisabledAndDeadDescendants)
{
    auto log = std::make_shared<Log>();
    auto root = MakeRecordingWidget("root", log, 1, CWidget::BroadcastOnChar);
    auto dead = MakeRecordingWidget("dead", log, 1, CWidget::BroadcastOnKeyUp);
    auto deeper = MakeRecordingWidget("deeper", log, 1, CWidget::BroadcastOnMouseWheel);
    root->AddWidget(dead);
    dead->AddWidget(deeper);
    // Flagged only after the tree is built: neither the flagged widget's bit nor that of its child
    // one level down may drop out.
    dead->AddFlags(CBaseWidget::FlagDead | CBaseWidget::FlagDisabled | CBaseWidget::FlagHidden);
    // The subtree mask includes the root's own bit, while GetBroadcastMask below gives that bit
    // alone.
    EXPECT_EQ(CWidget::BroadcastOnChar | CWidget::BroadcastOnKeyUp | CWidget::BroadcastOnMouseWheel,
              root->GetChildrenBroadcastMask());
    EXPECT_EQ(CWidget::BroadcastOnChar, root->GetBroadcastMask());
}

}  // namespace
}  // namespace oxel::gui
