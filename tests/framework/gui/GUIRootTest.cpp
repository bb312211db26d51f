// The GUI root: switching the main window and turning window messages into its input events.
#include "framework/gui/GUIRoot.h"

#include "framework/core/Application.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/BaseWindow.h"
#include "platform/win32/Input.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"
#include "tests/support/FrameShell.h"
#include "tests/support/RecordingDX.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace oxel::gui {
namespace {

using misc::Vector;
using Log = std::vector<std::string>;

// Packs a point as mouse messages carry it in their LPARAM: y in the high word, x in the low one.
// The casts through 16 bits keep the sign of a negative x out of y: Point(-1, 5) gives 0x0005FFFF.
LPARAM Point(int _x, int _y)
{
    return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(_y)) << 16) | static_cast<uint16_t>(_x));
}

// Writes each event as one line that starts with the window's name. Several windows can share one
// log, so the tests can compare the order of events across windows. The input handlers return
// false, leaving the event unhandled, so the root goes on to its second, broadcast pass where it
// has one.
class CRecordingWindow : public CBaseWindow
{
public:
    CRecordingWindow(const std::string& _name, std::shared_ptr<Log> _log)
        : CBaseWindow(std::wstring(_name.begin(), _name.end())), Name(_name), Events(std::move(_log))
    {
    }
    void OnOpen() override { Write("open"); }
    bool OnClose() override
    {
        // Agreeing to close at once lets the next window open within the same Update.
        Write("close");
        return true;
    }
    void DoUpdate() override { Write("update"); }
    bool OnMouseDown(const Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override
    {
        Mouse("down " + std::to_string(_button), _point, _modifiers, _broadcast);
        return false;
    }
    bool OnMouseUp(const Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override
    {
        Mouse("up " + std::to_string(_button), _point, _modifiers, _broadcast);
        return false;
    }
    bool OnDoubleClick(const Vector<int>& _point, int _modifiers, bool _broadcast) override
    {
        Mouse("double", _point, _modifiers, _broadcast);
        return false;
    }
    bool OnMouseMove(const Vector<int>& _point, int _modifiers, bool _broadcast) override
    {
        Mouse("move", _point, _modifiers, _broadcast);
        return false;
    }
    bool OnMouseWheel(const Vector<int>& _point, int _steps, int _modifiers, bool _broadcast) override
    {
        Mouse("wheel " + std::to_string(_steps), _point, _modifiers, _broadcast);
        return false;
    }
    bool OnKeyDown(int _key, int, int, bool _broadcast) override
    {
        // The two unnamed arguments are left out of the log, so these tests check nothing about
        // them.
        Write("key " + std::to_string(_key) + (_broadcast ? " broadcast" : ""));
        return false;
    }
    bool OnChar(wchar_t _char, int, int, bool _broadcast) override
    {
        Write("char " + std::to_string(static_cast<int>(_char)) + (_broadcast ? " broadcast" : ""));
        return false;
    }

    std::string Name;
    std::shared_ptr<Log> Events;

private:
    void Write(const std::string& _event) { Events->push_back(Name + " " + _event); }
    void Mouse(const std::string& _event, const Vector<int>& _point, int _modifiers, bool _broadcast)
    {
        // Gives lines such as "main down 0 at 0 10 mods 0 broadcast". The expected logs are
        // compared word for word, so a change of this format has to be made in them too.
        std::ostringstream text;
        text << _event << " at " << _point.X << ' ' << _point.Y << " mods " << _modifiers
             << (_broadcast ? " broadcast" : "");
        Write(text.str());
    }
};

using WindowPtr = boost::intrusive_ptr<CRecordingWindow>;

// An application whose renderer the test can put into full screen.
class CTestApplication : public core::CApplication
{
public:
    // Over a recording device, which the renderer deletes at its end.
    void MakeRenderer(bool _fullscreen)
    {
        (new test::CRecordingDX())->Install();
        // The recording device is installed before the renderer is built, so that the renderer
        // works on it and not on a real device.
        m_Renderer = std::make_unique<graphics::CRenderer>(this);
        m_Renderer->InitWindow(_fullscreen, true, 1280, 1024);
    }
};

class GUIRoot : public testing::Test
{
protected:
    void SetUp() override
    {
        // The application keeps a pointer to the shell. The shell is declared before it, and so
        // outlives it when the members are destroyed in reverse order.
        Application.SetSystemIntegration(&Shell);
        Main = WindowPtr(new CRecordingWindow("main", Events));
        Root.SetMainWindow(Main);
        // SetMainWindow only notes the window; it is opened by the next Update. The log is then
        // cleared, so no test sees the opening lines.
        Root.Update();
        Events->clear();
    }

    void Send(uint32_t _message, WPARAM _wparam, LPARAM _lparam) { Root.HandleMessage(nullptr, _message, _wparam, _lparam); }

    std::shared_ptr<Log> Events = std::make_shared<Log>();
    test::CFrameShell Shell;
    CTestApplication Application;
    CGUIRoot Root;
    WindowPtr Main;
};

// The viewport's corner is taken off first, then the scale is divided out: 128 - 128 is 0, and
// (328 - 128) / 2 is 100. Shift counts 1 and Control 2, together 3, while the held left button
// adds nothing to the modifiers. Button 0 is the left one and 1 the right.
TEST_F(GUIRoot, ClicksArriveInTheVirtualScreenTwiceThroughBothPasses)
{
    Root.SetViewport(misc::Rect<float>(128, 0, 768, 768), Vector<float>(1.0f, 1.0f));
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(128, 10));
    Root.SetViewport(misc::Rect<float>(128, 0, 1536, 1536), Vector<float>(2.0f, 2.0f));
    Send(WM_RBUTTONUP, MK_SHIFT | MK_CONTROL, Point(328, 20));
    EXPECT_EQ((Log{"main down 0 at 0 10 mods 0", "main down 0 at 0 10 mods 0 broadcast",
                   "main up 1 at 100 10 mods 3", "main up 1 at 100 10 mods 3 broadcast"}),
              *Events);
}

// With a viewport at the origin and a scale of 1, only the window's own offset is left to take
// off: 100 - 10 and 100 - 20.
TEST_F(GUIRoot, PointsAreMadeLocalToAMainWindowAwayFromTheOrigin)
{
    Main->SetOffset(10, 20);
    Root.SetViewport(misc::Rect<float>(0, 0, 1024, 768), Vector<float>(1.0f, 1.0f));
    EXPECT_EQ(Vector<int>(90, 80), Root.ToWindowSpace(Vector<int>(100, 100)));
}

// Until Update runs, the old window stays the main one. The window set first is replaced while it
// waits, so it is neither opened nor closed, and the log has no line from it.
TEST_F(GUIRoot, OnlyTheLastWindowSetInAFrameOpens)
{
    const WindowPtr first(new CRecordingWindow("first", Events));
    const WindowPtr second(new CRecordingWindow("second", Events));
    Root.SetMainWindow(first);
    Root.SetMainWindow(second);
    EXPECT_EQ(Main, Root.GetMainWindow());
    Root.Update();
    EXPECT_EQ((Log{"main close", "second open", "second update"}), *Events);
    EXPECT_EQ(second, Root.GetMainWindow());
}

// The disabled window misses its update as well as its input, since the log stays empty after
// Update. When it is dead, Update lets go of it without calling OnClose, and a key sent with no
// main window is ignored.
TEST_F(GUIRoot, ADisabledMainWindowGetsNoInputAndADeadOneIsDropped)
{
    Main->AddFlags(CBaseWidget::FlagDisabled);
    Send(WM_KEYDOWN, 65, 1);
    Send(WM_LBUTTONDOWN, 0, Point(5, 5));
    Root.Update();
    EXPECT_TRUE(Events->empty());

    Main->SetFlags(CBaseWidget::FlagDead);
    Root.Update();
    EXPECT_FALSE(Root.GetMainWindow());
    Send(WM_KEYDOWN, 65, 1);
    EXPECT_TRUE(Events->empty());
}

TEST_F(GUIRoot, KeysAndCharactersTakeOnlyThePositionalPass)
{
    Send(WM_KEYDOWN, 65, 1);
    // A key pressed with Alt held comes as a system key message and is passed on like any other
    // key.
    Send(WM_SYSKEYDOWN, 115, 1);
    Send(WM_CHAR, 'a', 1);
    Send(WM_CHAR, 0x20AC, 1);                           // the euro sign converts
    Send(WM_CHAR, 0xD83D, 1);                           // half a surrogate pair does not
    EXPECT_EQ((Log{"main key 65", "main key 115", "main char 97", "main char 8364"}), *Events);
}

// A notch is 120: 240 gives 2 steps and -120 gives -1. A delta of 60 is less than a notch, yet the
// event is still sent, with 0 steps. The held left button is left out of the modifiers.
TEST_F(GUIRoot, WheelStepsAreWholeNotchesAndItsModifiersReadLikeTheButtons)
{
    struct Case { int Delta; WPARAM Flags; const char* Expected; };
    const Case cases[] = {
        {240, 0, "main wheel 2 at 30 40 mods 0"},
        {-120, MK_SHIFT, "main wheel -1 at 30 40 mods 1"},
        {60, MK_LBUTTON | MK_CONTROL, "main wheel 0 at 30 40 mods 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Expected);
        Events->clear();
        // The delta is a signed 16-bit value in the high word, with the key flags in the low one.
        // The cast turns -120 into 0xFF88, so that no sign bits spread above the word.
        const WPARAM wparam = (static_cast<WPARAM>(static_cast<uint16_t>(c.Delta)) << 16) | c.Flags;
        Send(WM_MOUSEWHEEL, wparam, Point(30, 40));
        ASSERT_EQ(2u, Events->size());
        EXPECT_EQ(c.Expected, (*Events)[0]);
    }
}

TEST_F(GUIRoot, TheCaptureCountNeverGoesBelowZero)
{
    // Windows sends a double click in place of the second press, and a release still follows it.
    // As the right double click takes no capture, that release finds the count at 0 and must leave
    // it there, not bring it to -1.
    Send(WM_RBUTTONDBLCLK, 0, Point(1, 1));             // no event and no capture
    EXPECT_TRUE(Events->empty());
    Send(WM_RBUTTONUP, 0, Point(1, 1));
    EXPECT_EQ(0, Root.GetCaptureCount());
    Send(WM_LBUTTONDOWN, 0, Point(1, 1));
    // The left double click counts as a press of its own, so the count is 2 and both releases are
    // needed to bring it back to 0.
    Send(WM_LBUTTONDBLCLK, 0, Point(1, 1));
    EXPECT_EQ(2, Root.GetCaptureCount());
    Send(WM_LBUTTONUP, 0, Point(1, 1));
    Send(WM_LBUTTONUP, 0, Point(1, 1));
    EXPECT_EQ(0, Root.GetCaptureCount());
    Send(WM_MBUTTONDOWN, 0, Point(1, 1));
    EXPECT_EQ(1, Root.GetCaptureCount());
    // Drops the count to 0 at once, without a release from the middle button.
    Root.ReleaseMouseCapture();
    EXPECT_EQ(0, Root.GetCaptureCount());
}

LRESULT QuietProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

TEST_F(GUIRoot, InFullScreenAMoveIntoTheBlackBarWarpsTheCursorAndSendsNothing)
{
    WNDCLASSEXW window_class{};
    window_class.lpfnWndProc = QuietProc;
    window_class.lpszClassName = L"GUIRootTestWindow";
    ASSERT_NE(0, RegisterClassExW(&window_class));
    Shell.Window = CreateWindowExW(0, L"GUIRootTestWindow", L"", 0x90000000, 0, 0, 1280, 1024, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(nullptr, Shell.Window);
    Application.MakeRenderer(true);
    // The picture starts 32.5 pixels down, with a black bar above it, so the move to y 10 below
    // lies in the bar.
    Root.SetViewport(misc::Rect<float>(0, 32.5f, 1280, 959), Vector<float>(1.25f, 959.0f / 768.0f));

    Send(WM_MOUSEMOVE, 0, Point(100, 10));
    EXPECT_TRUE(Events->empty());
    POINT cursor{0, 0};
    ASSERT_TRUE(GetCursorPos(&cursor));
    POINT client = cursor;
    // GetCursorPos answers in screen coordinates, while the moves are sent in client ones, so the
    // point is converted before it is compared. The cursor keeps its x and is put on the picture's
    // upper edge, 32.5 cut to 32.
    ScreenToClient(Shell.Window, &client);
    EXPECT_EQ(100, client.x);
    EXPECT_EQ(32, client.y);

    // The move inside arrives in virtual pixels.
    Send(WM_MOUSEMOVE, 0, Point(125, 32 + 96));
    // 125 / 1.25 is 100. Down the screen, 128 - 32.5 is 95.5, and divided by 959 / 768 that is
    // about 76.5, cut to 76.
    EXPECT_EQ((Log{"main move at 100 76 mods 0", "main move at 100 76 mods 0 broadcast"}), *Events);
    DestroyWindow(Shell.Window);
}

// The same point in the bar as in full screen, but here the move is still sent, in both passes.
// Its y is held at the picture's edge and so becomes 0, and x is 100 / 1.25, which is 80.
TEST_F(GUIRoot, InAWindowAMoveOverTheBarIsClampedToTheEdge)
{
    Application.MakeRenderer(false);
    Root.SetViewport(misc::Rect<float>(0, 32.5f, 1280, 959), Vector<float>(1.25f, 959.0f / 768.0f));
    Send(WM_MOUSEMOVE, 0, Point(100, 10));
    EXPECT_EQ((Log{"main move at 80 0 mods 0", "main move at 80 0 mods 0 broadcast"}), *Events);
}

}  // namespace
}  // namespace oxel::gui
