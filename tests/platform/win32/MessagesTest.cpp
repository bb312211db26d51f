// SDL input turned into window messages, as the window procedure sees them.
#include "platform/win32/Automation.h"
#include "platform/win32/Input.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Filled by RecordingProc in the order of delivery. It is global because a window procedure is a
// plain function with no access to the fixture, so SetUp has to empty it for each test.
std::vector<MSG> g_Received;

// Answers 0 to everything and never calls DefWindowProcW, so no default handling runs: a WM_CLOSE,
// for example, is recorded and the window stays. Time and cursor position are not passed to a
// window procedure and are stored as zeros.
LRESULT RecordingProc(HWND _window, UINT _message, WPARAM _wparam, LPARAM _lparam)
{
    g_Received.push_back(MSG{_window, _message, _wparam, _lparam, 0, POINT{0, 0}});
    return 0;
}

// A window of the double-click class, and a pump that runs messages as the shell does.
class Messages : public testing::Test
{
protected:
    // Creating a window brings messages of its own. They are pumped and then thrown away, so that
    // a test sees just what its own input caused.
    void SetUp() override
    {
        g_Received.clear();
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        // Without this class style a second click arrives as an ordinary press, which a later test
        // checks with a class of its own.
        window_class.style = CS_DBLCLKS;
        window_class.lpfnWndProc = RecordingProc;
        window_class.lpszClassName = L"TestWindow";
        ASSERT_NE(0, RegisterClassExW(&window_class));
        m_Window = CreateWindowExW(0, L"TestWindow", L"", 0x90CA0000, 100, 50, 640, 480, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, m_Window);
        Pump();
        g_Received.clear();
    }

    void TearDown() override
    {
        // Buttons and keys the test left down stay down for the process: let them go.
        for (int button = 1; button <= 3; ++button)
            platform::InjectMouseButton(button, false, 1, 0, 0);
        // Held modifiers would otherwise leak into the next test, for instance as MK_SHIFT in its
        // mouse messages.
        for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU})
            platform::InjectKey(key, false, 0);
        // The releases are delivered while the window still exists, so none is left in the queue
        // for the next test.
        Pump();
        DestroyWindow(m_Window);
        UnregisterClassW(L"TestWindow", GetModuleHandleW(nullptr));
    }

    static void Pump()
    {
        // Runs until the queue is empty. TranslateMessage may queue a WM_CHAR for the key message
        // in hand; the loop picks that up on a later turn, so characters are recorded too before
        // Pump returns.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // The messages of the given kinds, in order.
    static std::vector<MSG> Only(std::initializer_list<UINT> _kinds)
    {
        // Walks the recording in the outer loop, so the result keeps the order of arrival whatever
        // the order of the kinds. A kind listed twice would give its messages twice.
        std::vector<MSG> found;
        for (const MSG& msg : g_Received)
            for (UINT kind : _kinds)
                if (msg.message == kind)
                    found.push_back(msg);
        return found;
    }

    HWND m_Window = nullptr;
};

TEST_F(Messages, EverySecondClickOfARunIsADoubleClick)
{
    // The click count is passed in by the caller. Counts 1, 2 and 3 give press, double click,
    // press: an even count is the double click, so a third fast click starts anew.
    for (int clicks = 1; clicks <= 3; ++clicks)
    {
        platform::InjectMouseButton(1, true, clicks, 10, 20);
        platform::InjectMouseButton(1, false, clicks, 10, 20);
    }
    platform::InjectMouseButton(3, true, 1, 10, 20);
    platform::InjectMouseButton(3, false, 1, 10, 20);
    // Button 3 has had a run of its own, and its count of 2 makes a double click again. It is left
    // down here for TearDown to release.
    platform::InjectMouseButton(3, true, 2, 10, 20);
    Pump();

    const std::vector<MSG> got = Only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                                       WM_RBUTTONUP, WM_RBUTTONDBLCLK});
    const UINT expected[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN,
                             WM_LBUTTONUP,   WM_RBUTTONDOWN, WM_RBUTTONUP,   WM_RBUTTONDBLCLK};
    ASSERT_EQ(std::size(expected), got.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "message " << i);
        EXPECT_EQ(expected[i], got[i].message);
        EXPECT_EQ(MAKELPARAM(10, 20), got[i].lParam);
    }
    EXPECT_EQ(MK_LBUTTON, got[0].wParam);       // held while it goes down
    EXPECT_EQ(0u, got[1].wParam);               // released on the way up
}

TEST_F(Messages, WithoutTheDoubleClickStyleASecondClickIsAPress)
{
    // The fixture's window has to go, so that the input reaches the plain one. Storing the new
    // handle in m_Window lets TearDown destroy it.
    DestroyWindow(m_Window);
    WNDCLASSEXW window_class{};
    window_class.lpfnWndProc = RecordingProc;
    window_class.lpszClassName = L"PlainWindow";
    ASSERT_NE(0, RegisterClassExW(&window_class));
    m_Window = CreateWindowExW(0, L"PlainWindow", L"", 0x90CA0000, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, m_Window);
    // The count of 2 would be a double click in the fixture's class; here it must come out as
    // WM_LBUTTONDOWN.
    platform::InjectMouseButton(1, true, 2, 1, 1);
    Pump();
    ASSERT_EQ(1u, Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}).size());
    EXPECT_EQ(WM_LBUTTONDOWN, Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK})[0].message);
}

TEST_F(Messages, KeysBecomeKeyOrSystemKeyMessagesByTheirModifiers)
{
    using namespace platform;
    struct Case
    {
        const char* Label;
        int Key;
        uint32_t Modifiers;
        UINT Down;
        UINT Up;
    };
    // Alt alone makes a system key message, and Ctrl held along with it turns that back into an
    // ordinary one. F10 is a system key even with no modifier.
    const Case cases[] = {
        {"Ctrl+Shift+Alt+S", 'S', InjectedControl | InjectedShift | InjectedAlt, WM_KEYDOWN, WM_KEYUP},
        {"Alt+X", 'X', InjectedAlt, WM_SYSKEYDOWN, WM_SYSKEYUP},
        {"Ctrl+Alt+X", 'X', InjectedControl | InjectedAlt, WM_KEYDOWN, WM_KEYUP},
        {"F10", VK_F1 + 9, 0, WM_SYSKEYDOWN, WM_SYSKEYUP},
        {"Shift+Left", VK_LEFT, InjectedShift, WM_KEYDOWN, WM_KEYUP},
        {"plain 7", '7', 0, WM_KEYDOWN, WM_KEYUP},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        g_Received.clear();
        ASSERT_TRUE(InjectKey(c.Key, true, c.Modifiers));
        ASSERT_TRUE(InjectKey(c.Key, false, c.Modifiers));
        Pump();
        const std::vector<MSG> got = Only({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
        // Exactly two messages: modifiers passed as flags add no key messages of their own.
        ASSERT_EQ(2u, got.size());
        EXPECT_EQ(c.Down, got[0].message);
        EXPECT_EQ(c.Up, got[1].message);
        EXPECT_EQ(static_cast<WPARAM>(c.Key), got[0].wParam);
    }
}

TEST_F(Messages, KeyParametersCarryScanCodeAltAndTransitionBits)
{
    using namespace platform;
    InjectKey('A', true, 0);
    // The last argument marks the press as a repeat, which should set the bit for a key that was
    // already down.
    InjectKey('A', true, 0, true);              // held: the system repeats it
    InjectKey('A', false, 0);
    InjectKey(VK_LEFT, true, InjectedAlt);
    Pump();
    const std::vector<MSG> got = Only({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN});
    ASSERT_EQ(4u, got.size());
    // The low word is the repeat count 1 and bits 16 to 23 are the scan code, 0x1E for A. Bit 30
    // says the key was down before and bit 31 that it is going up, so the repeat starts with 0x40
    // and the release with 0xC0.
    EXPECT_EQ(0x001E0001u, static_cast<uint32_t>(got[0].lParam));
    EXPECT_EQ(0x401E0001u, static_cast<uint32_t>(got[1].lParam));
    EXPECT_EQ(0xC01E0001u, static_cast<uint32_t>(got[2].lParam));
    // 0x21 is bit 29 for Alt plus bit 24 for an extended key; 0x4B is the scan code of the left
    // arrow.
    EXPECT_EQ(0x214B0001u, static_cast<uint32_t>(got[3].lParam));   // extended, Alt held
}

TEST_F(Messages, TranslationAddsCharactersForControlKeys)
{
    using namespace platform;
    struct Case
    {
        int Key;
        uint32_t Modifiers;
        WPARAM Character;
    };
    // Ctrl with a letter gives the letter's place in the alphabet: 'A' is 65, and 65 - 64 = 1; 'Z'
    // is 90 and gives 26.
    const Case cases[] = {
        {VK_BACK, 0, 8}, {VK_TAB, 0, 9}, {VK_RETURN, 0, 13}, {VK_ESCAPE, 0, 27},
        {'A', InjectedControl, 1}, {'Z', InjectedControl, 26},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "key " << c.Key);
        g_Received.clear();
        InjectKey(c.Key, true, c.Modifiers);
        Pump();
        // Counts the whole recording, not a filtered one, so a stray extra message would fail
        // here. The character follows its key message and carries the same lParam.
        ASSERT_EQ(2u, g_Received.size());
        EXPECT_EQ(WM_KEYDOWN, g_Received[0].message);
        EXPECT_EQ(WM_CHAR, g_Received[1].message);
        EXPECT_EQ(c.Character, g_Received[1].wParam);
        EXPECT_EQ(g_Received[0].lParam, g_Received[1].lParam);
        // Released and pumped here, so that the next case starts with its key up and an empty
        // queue.
        InjectKey(c.Key, false, 0);
        Pump();
    }
    g_Received.clear();
    // Were a character made here as well, typing would give every letter twice, since InjectText
    // already delivers it.
    InjectKey('Q', true, 0);                    // a plain letter waits for the typed text
    Pump();
    EXPECT_TRUE(Only({WM_CHAR}).empty());
}

TEST_F(Messages, TypedTextArrivesAsUtf16Characters)
{
    // The last character lies beyond 16 bits and must be split into a surrogate pair. 0x1F600 -
    // 0x10000 = 0xF600; its upper ten bits 0x3D give 0xD83D, its lower ten bits 0x200 give 0xDE00.
    platform::InjectText(L"a\u00E9\U0001F600");
    Pump();
    const std::vector<MSG> got = Only({WM_CHAR});
    const WPARAM expected[] = {L'a', 0xE9, 0xD83D, 0xDE00};
    ASSERT_EQ(std::size(expected), got.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(expected[i], got[i].wParam) << "character " << i;
}

TEST_F(Messages, WheelCarriesDeltaInTheHighWordAndScreenPosition)
{
    platform::InjectMouseWheel(2, 30, 40);
    platform::InjectMouseWheel(-1, 30, 40);
    Pump();
    const std::vector<MSG> got = Only({WM_MOUSEWHEEL});
    ASSERT_EQ(2u, got.size());
    // One step is 120, so 2 steps give 240. The high word has to be read as a signed short, or
    // -120 would appear as 65416.
    EXPECT_EQ(240, static_cast<short>(HIWORD(got[0].wParam)));
    EXPECT_EQ(-120, static_cast<short>(HIWORD(got[1].wParam)));
    POINT screen{30, 40};
    ClientToScreen(m_Window, &screen);
    EXPECT_EQ(103 + 30, screen.x);              // the client area starts inside the frame
    // Wheel messages carry screen coordinates, unlike the button and move messages, which carry
    // client ones.
    EXPECT_EQ(MAKELPARAM(screen.x, screen.y), got[0].lParam);
}

TEST_F(Messages, MouseMovesSetTheCursorFirstAndReportModifiers)
{
    // The move itself is given no modifiers; the MK_SHIFT expected below comes from the key state
    // this press leaves behind.
    platform::InjectKey(VK_SHIFT, true, platform::InjectedShift);
    platform::InjectMouseMove(5, 6);
    Pump();
    const std::vector<MSG> got = Only({WM_SETCURSOR, WM_MOUSEMOVE});
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(WM_SETCURSOR, got[0].message);
    // The low word is the hit-test result, from which a window chooses its cursor.
    EXPECT_EQ(HTCLIENT, static_cast<LPARAM>(LOWORD(got[0].lParam)));
    EXPECT_EQ(WM_MOUSEMOVE, got[1].message);
    EXPECT_EQ(MK_SHIFT, got[1].wParam);
    EXPECT_EQ(MAKELPARAM(5, 6), got[1].lParam);
    // The top bit means that the key is down at this moment.
    EXPECT_NE(0, GetAsyncKeyState(VK_SHIFT) & 0x8000);
    EXPECT_EQ(0, GetAsyncKeyState(VK_CONTROL));
    POINT cursor;
    // The cursor comes back in screen coordinates, so it is converted before being compared with
    // the injected client point.
    ASSERT_TRUE(GetCursorPos(&cursor));
    ScreenToClient(m_Window, &cursor);
    EXPECT_EQ(5, cursor.x);
    EXPECT_EQ(6, cursor.y);
}

TEST_F(Messages, WindowEventsBecomeSizeActivationAndCloseMessages)
{
    using namespace platform;
    InjectWindowEvent(InjectedMinimized);
    InjectWindowEvent(InjectedRestored);
    InjectWindowEvent(InjectedFocusLost);
    InjectWindowEvent(InjectedFocusGained);
    InjectWindowEvent(InjectedExposed);
    InjectWindowEvent(InjectedClose);
    Pump();
    const std::vector<MSG> got = Only({WM_SIZE, WM_ACTIVATEAPP, WM_PAINT, WM_CLOSE});
    // One message for each injected event, in the order of injection.
    ASSERT_EQ(6u, got.size());
    EXPECT_EQ(WM_SIZE, got[0].message);
    EXPECT_EQ(SIZE_MINIMIZED, got[0].wParam);
    EXPECT_EQ(WM_SIZE, got[1].message);
    EXPECT_EQ(SIZE_RESTORED, got[1].wParam);
    // The size is that of the client area: the 640 x 480 window less 6 in width and 29 in height
    // for its frame.
    EXPECT_EQ(MAKELPARAM(634, 451), got[1].lParam);
    EXPECT_EQ(WM_ACTIVATEAPP, got[2].message);
    // For WM_ACTIVATEAPP, 0 means the program lost the focus and 1 that it gained it.
    EXPECT_EQ(0u, got[2].wParam);
    EXPECT_EQ(1u, got[3].wParam);
    EXPECT_EQ(WM_PAINT, got[4].message);
    EXPECT_EQ(WM_CLOSE, got[5].message);
    EXPECT_TRUE(IsWindow(m_Window));            // a close request alone destroys nothing
}

TEST_F(Messages, PostedMessagesKeepTheirOrderWithInput)
{
    // Posted before the mouse move, so it must come out first. Input may not overtake it.
    PostMessageW(m_Window, WM_NULL + 0x400, 7, 8);
    platform::InjectMouseMove(1, 1);
    Pump();
    ASSERT_FALSE(g_Received.empty());
    EXPECT_EQ(0x400u, g_Received[0].message);
    EXPECT_EQ(7u, g_Received[0].wParam);
}

TEST_F(Messages, RegisteredNamesGetOneStableIdEach)
{
    const UINT first = RegisterWindowMessageW(L"NotifyA");
    // Registered messages start at 0xC000, clear of the system's and the programs' own numbers. An
    // empty name gets 0, which means failure.
    EXPECT_GE(first, 0xC000u);
    EXPECT_EQ(first, RegisterWindowMessageW(L"NotifyA"));
    EXPECT_NE(first, RegisterWindowMessageW(L"NotifyB"));
    EXPECT_EQ(0u, RegisterWindowMessageW(L""));
}

TEST_F(Messages, ABroadcastFromAnotherProgramReachesTheWindow)
{
    // Both processes run this line. The broadcast is recognised only because the same name yields
    // the same number in each.
    const UINT notify = RegisterWindowMessageW(L"NotifySample");
    // The test starts itself again as a child process. The child posts the broadcast and returns;
    // the parent goes on below and looks for the message in its own window.
    if (oxel::test::IsChildRun())
    {
        EXPECT_NE(FALSE, PostMessageW(HWND_BROADCAST, notify, 0, 0));
        return;
    }
    oxel::test::CTempDir folder;
    oxel::test::CChildRun child(folder.Path() / "child.txt");
    child.ExpectPassed("the program that broadcasts");
    Pump();
    // Exactly one: the broadcast must not be delivered twice to the same window.
    EXPECT_EQ(1u, Only({notify}).size());
}

TEST_F(Messages, PresentedFramesCloseTheWindowAfterTheConfiguredCount)
{
    // OXEL_FRAMES is read once per process, at its first frame: a process of its own sees it
    // whatever frames this one has presented before.
    if (oxel::test::RunThisTestInChild("the process that presents the frames", {"OXEL_FRAMES=3"}))
        return;
    platform::OnFramePresented();
    platform::OnFramePresented();
    Pump();
    // Two frames of the configured three have been presented, so nothing may close yet.
    EXPECT_TRUE(Only({WM_CLOSE}).empty());
    platform::OnFramePresented();
    platform::OnFramePresented();
    Pump();
    // The third frame asks for the close and the fourth must not ask again.
    EXPECT_EQ(1u, Only({WM_CLOSE}).size());
}

}  // namespace
