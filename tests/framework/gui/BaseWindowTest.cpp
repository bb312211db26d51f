// Windows: child windows, the modal loop, input routing and the keyboard focus.
#include "framework/gui/BaseWindow.h"

#include "framework/core/Application.h"
#include "tests/support/FrameShell.h"
#include "tests/support/RecordingWidget.h"

#include <gtest/gtest.h>

#include <functional>

namespace oxel::gui {
namespace {

using misc::Vector;
using test::MakeRecordingWidget;
using Log = test::CRecordingWidget::Log;

// Drives real CBaseWindow objects through updates, modal loops and input, and reads the outcome
// from one shared log. CLogWindow writes an entry for each open, close, key and mouse press before
// it hands the event to its base, so the order of entries across windows shows the route an event
// took. The fixture binds Shell.Frame to Main->Update(), so a loop started by DoModal advances by
// updates of the main window, which reach its child windows and their EachFrame hooks, where
// EndModal can be called. Tests clear Events before the part they compare.
class CLogWindow : public CBaseWindow
{
public:
    CLogWindow(const std::string& _name, std::shared_ptr<Log> _log)
        : CBaseWindow(std::wstring(_name.begin(), _name.end())), Name(_name), Events(std::move(_log))
    {
    }
    void OnOpen() override { Events->push_back(Name + " open"); }
    bool OnClose() override
    {
        // Logged before the answer is given, so a refused close leaves an entry too.
        Events->push_back(Name + " close");
        return CloseAnswer;
    }
    void DoUpdate() override
    {
        // Counted before the hook runs, so EachFrame sees 1 in the first frame. The hook may
        // itself start a modal loop, in which case this method is entered again before the outer
        // call returns.
        ++Frames;
        if (EachFrame)
            EachFrame(*this);
        CBaseWindow::DoUpdate();
    }
    bool OnKeyDown(int _key, int _modifiers, int _lparam, bool _broadcast) override
    {
        Events->push_back(Name + " key " + std::to_string(_key));
        return CBaseWindow::OnKeyDown(_key, _modifiers, _lparam, _broadcast);
    }
    bool OnMouseDown(const Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override
    {
        // The point is logged as received, that is, relative to this window.
        Events->push_back(Name + " down " + std::to_string(_point.X) + " " + std::to_string(_point.Y));
        return CBaseWindow::OnMouseDown(_point, _button, _modifiers, _broadcast);
    }

    std::string Name;
    std::shared_ptr<Log> Events;
    bool CloseAnswer = true;
    int Frames = 0;
    std::function<void(CLogWindow&)> EachFrame;
};

using LogWindowPtr = boost::intrusive_ptr<CLogWindow>;

class BaseWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // The application needs the shell before a test can enter a modal loop. The frame hook
        // captures the fixture, not the window, so it reads Main anew each time; no frame may run
        // once a test has reset Main.
        Application.SetSystemIntegration(&Shell);
        Main = new CLogWindow("main", Events);
        Shell.Frame = [this] { Main->Update(); };
    }
    void TearDown() override { EXPECT_FALSE(Shell.Capped) << "a modal loop was never ended"; }

    LogWindowPtr Window(const std::string& _name) { return LogWindowPtr(new CLogWindow(_name, Events)); }

    // The order of these members matters: they are destroyed from last to first, so Main goes
    // while the application, the shell and the log still exist.
    std::shared_ptr<Log> Events = std::make_shared<Log>();
    test::CFrameShell Shell;
    core::CApplication Application;
    LogWindowPtr Main;
};

TEST_F(BaseWindow, DoModalRunsFramesUntilTheDialogEndsItAndReturnsItsResult)
{
    const LogWindowPtr dialog = Window("dialog");
    // The dialog ends the loop from inside its own third update, so neither window gets a fourth
    // frame.
    dialog->EachFrame = [](CLogWindow& _self) {
        if (_self.Frames == 3)
            _self.EndModal(42);
    };
    EXPECT_EQ(42, Main->DoModal(dialog));
    EXPECT_EQ(3, dialog->Frames);
    EXPECT_EQ(3, Main->Frames);                     // the main window kept updating
    EXPECT_EQ((Log{"dialog open", "dialog close"}), *Events);
    // DoModal made the dialog a child window for the length of the loop and has detached it again
    // by the time it returns.
    EXPECT_FALSE(Main->GetChildWindow());
    EXPECT_EQ(nullptr, dialog->GetParentWindow());
}

TEST_F(BaseWindow, NestedDialogsEachEndTheInnermostLoop)
{
    const LogWindowPtr outer = Window("outer");
    const LogWindowPtr inner = Window("inner");
    // Stays at -1 until the nested DoModal returns, which is how the outer hook knows that the
    // inner dialog is still open.
    int inner_result = -1;
    // In frame 2 the hook blocks inside DoModal(inner), and the nested loop updates this window
    // again. Those re-entered frames have Frames above 2 and inner_result still -1, so they do
    // nothing. Once 7 is stored, the next frame takes the second branch and ends the outer loop
    // with 9.
    outer->EachFrame = [&](CLogWindow& _self) {
        // The outer dialog goes on updating while the inner one runs.
        if (_self.Frames == 2)
            inner_result = _self.DoModal(inner);
        else if (inner_result >= 0)
            _self.EndModal(9);
    };
    inner->EachFrame = [](CLogWindow& _self) {
        if (_self.Frames == 2)
            _self.EndModal(7);
    };
    EXPECT_EQ(9, Main->DoModal(outer));
    EXPECT_EQ(7, inner_result);
    // Two loops were running at the deepest point, and both have been left.
    EXPECT_EQ(2, Shell.MaxDepth);
    EXPECT_EQ(0, Shell.Depth);
    EXPECT_EQ((Log{"outer open", "inner open", "inner close", "outer close"}), *Events);
}

TEST_F(BaseWindow, AChildWindowTakesAllInputAndEverythingReportsHandled)
{
    // The button covers the clicked point and also listens for broadcast keys, so its absence from
    // the log below shows that an open child window shuts out the main window's widgets in both
    // ways.
    auto button = MakeRecordingWidget("button", Events, 1, CWidget::BroadcastOnKeyDown);
    button->At(0, 0, 100, 100);
    Main->AddWidget(button);
    const LogWindowPtr dialog = Window("dialog");
    dialog->SetOffset(10, 20);
    Main->AddChildWindow(dialog);
    Events->clear();

    EXPECT_TRUE(Main->OnMouseDown(Vector<int>(50, 50), CBaseWidget::LeftButton, 0, false));
    EXPECT_TRUE(Main->OnKeyDown(65, 0, 0, false));
    // The child gets the point relative to its own offset: 50 - 10 = 40 and 50 - 20 = 30.
    EXPECT_EQ((Log{"main down 50 50", "dialog down 40 30", "main key 65", "dialog key 65"}), *Events);

    Events->clear();
    // A disabled child window receives nothing itself but goes on blocking: the button stays
    // silent and the calls still report handled.
    dialog->AddFlags(CBaseWidget::FlagDisabled);
    EXPECT_TRUE(Main->OnMouseDown(Vector<int>(50, 50), CBaseWidget::LeftButton, 0, true));
    EXPECT_TRUE(Main->OnKeyDown(65, 0, 0, false));
    EXPECT_EQ((Log{"main down 50 50", "main key 65"}), *Events);
}

TEST_F(BaseWindow, ADeadChildWindowIsClosedAtTheNextUpdateUnlessItRefuses)
{
    const LogWindowPtr dialog = Window("dialog");
    Main->AddChildWindow(dialog);
    dialog->CloseAnswer = false;
    // The flag only requests the close. The next update asks OnClose, and the answer false keeps
    // the window attached.
    dialog->AddFlags(CBaseWidget::FlagDead);
    Main->Update();
    EXPECT_EQ(dialog, Main->GetChildWindow());

    dialog->CloseAnswer = true;
    // The flag was not set again, so a refused request stays pending and is repeated at this
    // update.
    Main->Update();
    EXPECT_FALSE(Main->GetChildWindow());
    EXPECT_EQ((Log{"dialog open", "dialog close", "dialog close"}), *Events);
    // With no child window left there is nothing to remove, and the call reports false.
    EXPECT_FALSE(Main->RemoveChildWindow());
}

TEST_F(BaseWindow, ReplacingOrLosingTheParentClearsTheChildWindowsParent)
{
    const LogWindowPtr first = Window("first");
    const LogWindowPtr second = Window("second");
    Main->AddChildWindow(first);
    EXPECT_EQ(Main.get(), first->GetParentWindow());
    Main->AddChildWindow(second);
    EXPECT_EQ((Log{"first open", "second open"}), *Events);    // no close for the replaced one
    EXPECT_EQ(nullptr, first->GetParentWindow());

    // The second window outlives its parent through the test's own reference, so its parent
    // pointer has to be cleared, not left dangling.
    Main.reset();
    EXPECT_EQ(nullptr, second->GetParentWindow());
    EXPECT_EQ(Vector<float>(0, 0), second->GetAbsPos(true));
}

TEST_F(BaseWindow, AbsolutePositionsCountFromTheWindowOrTheScreen)
{
    const LogWindowPtr dialog = Window("dialog");
    Main->SetOffset(100, 50);
    dialog->SetOffset(10, 5);
    Main->AddChildWindow(dialog);
    auto child = MakeRecordingWidget("child", Events);
    child->SetOffset(1, 2);
    dialog->AddWidget(child);
    // With false the count starts at the dialog itself, so its own offset is left out. With true
    // the parent's offset is added: 100 + 10 and 50 + 5 give (110, 55), and the child inside adds
    // (1, 2) to that.
    EXPECT_EQ(Vector<float>(0, 0), dialog->GetAbsPos(false));
    EXPECT_EQ(Vector<float>(110, 55), dialog->GetAbsPos(true));
    EXPECT_EQ(Vector<float>(111, 57), child->GetAbsPos(true));
    EXPECT_EQ(Vector<float>(1, 2), child->GetAbsPos(false));
}

TEST_F(BaseWindow, KeysGoToTheFocusedWidgetThenToTheBroadcast)
{
    auto field = MakeRecordingWidget("field", Events, 1, 0);
    auto listener = MakeRecordingWidget("listener", Events, 1, CWidget::BroadcastOnKeyDown);
    auto disabled = MakeRecordingWidget("disabled", Events, 1, 0);
    Main->AddWidget(field);
    Main->AddWidget(listener);
    Main->AddWidget(disabled);
    // The request is made on the widget itself, yet it is the window that ends up holding the
    // focus, as GetFocusedWidget shows further down.
    field->SetChildFocused(field.get());
    EXPECT_TRUE(field->IsFocused());
    field->Answer = true;
    Events->clear();

    EXPECT_TRUE(Main->OnKeyDown(13, 0, 0, false));
    // The broadcast pass follows even though the focused field has its Answer set to true.
    EXPECT_EQ((Log{"main key 13", "field key 13", "listener key 13 broadcast"}), *Events);

    // A disabled widget is neither told it gets nor that it loses the focus.
    disabled->AddFlags(CBaseWidget::FlagDisabled);
    disabled->SetChildFocused(disabled.get());
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(disabled->IsFocused());
    // The window does record the disabled widget as its focus, although IsFocused says no. Keys
    // therefore no longer reach the field, and only the broadcast listener hears them.
    EXPECT_EQ(disabled.get(), Main->GetFocusedWidget());
    Events->clear();
    Main->OnKeyDown(13, 0, 0, false);
    EXPECT_EQ((Log{"main key 13", "listener key 13 broadcast"}), *Events);
}

TEST_F(BaseWindow, EndModalWithoutAModalLoopStopsTheRunningLoop)
{
    int frames = 0;
    // Replaces the fixture's hook, so here a frame only counts and does not update the main
    // window.
    Shell.Frame = [&] {
        if (++frames == 5)
            Main->EndModal(3);
    };
    // The loop is started on the shell directly, so Main has no modal loop of its own when
    // EndModal is called. The result is stored all the same.
    Shell.Run();
    EXPECT_EQ(5, frames);
    EXPECT_EQ(3, Main->GetModalResult());
}

TEST_F(BaseWindow, DoModalWithoutAWindowReturnsAtOnce)
{
    // A null window gives 0 without entering a loop, so the greatest depth stays 0.
    EXPECT_EQ(0, Main->DoModal(nullptr));
    EXPECT_EQ(0, Shell.MaxDepth);
}

}  // namespace
}  // namespace oxel::gui
