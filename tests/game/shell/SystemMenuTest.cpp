// The window buttons of the full screen: reading them, mapping window points onto them, and the
// system command a press sends through the platform's window procedure.
#include "game/shell/SystemMenu.h"

#include "framework/gui/ButtonWidget.h"
#include "framework/misc/Assert.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"
#include "tests/support/ClipFixture.h"
#include "tests/support/FrameShell.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using brim::CSystemMenu;

// Feeds mouse messages to the system menu and checks which commands reach a window of the platform
// layer. Set-up registers a window class whose procedure records into this list, hands the window
// to the application and loads the button settings. A test then chooses full screen or windowed
// mode first, because the conversion from virtual points to pixels reads the renderer's active
// area and scale. The list outlives a single test, so set-up empties it, and tests empty it again
// between clicks they count apart.
std::vector<MSG> g_Received;

// The main window's procedure: records, then leaves the message to the system.
LRESULT MainWindowProc(HWND _window, UINT _message, WPARAM _wparam, LPARAM _lparam)
{
    // Recorded before the default handling, so a message which that handling sends back into this
    // procedure stands after the one that caused it. Time and cursor position stay zero, as no
    // test reads them.
    g_Received.push_back(MSG{_window, _message, _wparam, _lparam, 0, POINT{0, 0}});
    return DefWindowProcW(_window, _message, _wparam, _lparam);
}

class SystemMenu : public oxel::test::CClipFixture
{
protected:
    // The base set-up comes first because the application and its settings are used below. The
    // settings must be in place before the menu loads, since Load reads the buttons from them.
    void SetUp() override
    {
        CClipFixture::SetUp();
        g_Received.clear();
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = MainWindowProc;
        window_class.lpszClassName = L"SystemMenuTest";
        // Registering a name that is still taken fails, so TearDown has to unregister it for the
        // next test.
        ASSERT_NE(0, RegisterClassExW(&window_class));
        Shell.Window = CreateWindowExW(0, L"SystemMenuTest", L"", 0x90CA0000, 0, 0, 1280, 800, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, Shell.Window);
        Application->SetSystemIntegration(&Shell);
        // The wpar values are the Windows command numbers in decimal: 61472 is 0xF020,
        // SC_MINIMIZE, and 61536 is 0xF060, SC_CLOSE. The 7 shows that a button's lpar travels
        // with its command.
        LoadSettings("<Constants><app_buttons_options>"
                     "<button id=\"min\" image=\"logo\" x=\"944\" y=\"4\" wpar=\"61472\" lpar=\"0\"/>"
                     "<other id=\"skipped\" image=\"logo\" x=\"0\" y=\"0\" wpar=\"61536\" lpar=\"0\"/>"
                     "<button id=\"close\" image=\"logo\" x=\"964\" y=\"4\" wpar=\"61536\" lpar=\"7\"/>"
                     "</app_buttons_options></Constants>");
        Menu->Load();
    }

    // Goes from user to used: the application lets go of the window before it is destroyed, and
    // the window goes before its class, which cannot be unregistered while a window of it exists.
    void TearDown() override
    {
        Menu->RemoveAllWidgets();
        Application->SetSystemIntegration(nullptr);
        DestroyWindow(Shell.Window);
        UnregisterClassW(L"SystemMenuTest", GetModuleHandleW(nullptr));
        CClipFixture::TearDown();
    }

    // The buttons are a quarter of "logo" wide (its four states): "min" covers virtual x 944 to
    // 954, "close" 964 to 974, both y 4 to 34. The full screen takes a mode of the display, with
    // bars beside the picture where its shape differs.
    void FullScreen(bool _full)
    {
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(Application->GetRenderer()->InitWindow(_full, true, 1600, 960));
        Application->GetRenderer()->SetSourceResolution(1024, 768);
    }

    // The first window pixel whose virtual point is (_x, _y), a step of _dx pixels aside.
    LPARAM Pixel(int _x, int _y, int _dx = 0, int _dy = 0) const
    {
        const oxel::graphics::CRenderer* renderer = Application->GetRenderer();
        const oxel::misc::Rect<float> area = renderer->GetActiveRect();
        // Rounding up gives the first pixel that is not left of the virtual point. With an area
        // starting at 160 and a scale of 1.25, virtual 945 is 160 + 1181.25, so pixel 1342; 1341
        // would still belong to 944. The step is added after rounding, so -1 is the last pixel
        // before the point.
        const int x = int(std::ceil(std::trunc(area.X) + _x * double(renderer->GetScale().X))) + _dx;
        const int y = int(std::ceil(std::trunc(area.Y) + _y * double(renderer->GetScale().Y))) + _dy;
        return MAKELPARAM(x, y);
    }

    // A click at a window pixel; whether each message was taken.
    std::pair<bool, bool> Click(LPARAM _point)
    {
        const LPARAM point = _point;
        const bool down = Menu->HandleWindowMessage(WM_LBUTTONDOWN, MK_LBUTTON, point);
        const bool up = Menu->HandleWindowMessage(WM_LBUTTONUP, 0, point);
        return {down, up};
    }

    // Window creation and mode changes put other messages into the list as well, so only system
    // commands are picked out. The result is a copy and survives clearing the list.
    std::vector<MSG> Commands() const
    {
        std::vector<MSG> found;
        for (const MSG& msg : g_Received)
            if (msg.message == WM_SYSCOMMAND)
                found.push_back(msg);
        return found;
    }

    oxel::test::CFrameShell Shell;
    boost::intrusive_ptr<CSystemMenu> Menu{new CSystemMenu()};
};

TEST_F(SystemMenu, ReadsItsButtonsAndReportsEachMissingValue)
{
    ASSERT_NE(nullptr, Menu->GetWidget(L"min", false));
    ASSERT_NE(nullptr, Menu->GetWidget(L"close", false));
    EXPECT_EQ(nullptr, Menu->GetWidget(L"skipped", false)) << "only \"button\" elements";
    EXPECT_EQ(oxel::misc::Vector<float>(964.0f, 4.0f), Menu->GetWidget(L"close", false)->GetOffset());

    LoadSettings("<Constants><app_buttons_options><button id=\"bare\" x=\"1\"/></app_buttons_options></Constants>");
    // Takes out the group that a lookup by this name finds, so that the next Load reads the group
    // with the bare button.
    Application->GetSettings().RemoveChild(Application->GetSettings().GetChildRef(L"Constants"));
    oxel::test::CExpectAssertReports reports_1{"image", 1};
    oxel::test::CExpectAssertReports reports_2{"y", 1};
    oxel::test::CExpectAssertReports reports_3{"wpar", 1};
    oxel::test::CExpectAssertReports reports_4{"lpar", 1};
    const auto reports = [&] { return reports_1.Count() + reports_2.Count() + reports_3.Count() + reports_4.Count(); };
    Menu->Load();
    // One report for each of the four absent attributes; x is given and adds none.
    EXPECT_EQ(4u, reports()) << "image, y, wpar and lpar";
    EXPECT_NE(nullptr, Menu->GetWidget(L"bare", false));
    EXPECT_NE(nullptr, Menu->GetWidget(L"close", false)) << "the earlier buttons stay";
}

TEST_F(SystemMenu, AClickInFullScreenSendsTheButtonsSystemCommand)
{
    FullScreen(true);
    EXPECT_TRUE(Click(Pixel(948, 10)).first) << "the press is taken";
    const std::vector<MSG> commands = Commands();
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ(Shell.Window, commands[0].hwnd);
    EXPECT_EQ(SC_MINIMIZE, commands[0].wParam);
    EXPECT_EQ(0, commands[0].lParam);
    EXPECT_EQ(SC_MINIMIZE, GetLastSystemCommand()) << "the platform asked the window to minimise";

    // Without this the minimise command would be counted again and the next size would be 2.
    g_Received.clear();
    Click(Pixel(968, 10));
    ASSERT_EQ(1u, Commands().size());
    EXPECT_EQ(SC_CLOSE, Commands()[0].wParam);
    EXPECT_EQ(7, Commands()[0].lParam);
    // Closing goes the way the window's own close button goes: a WM_CLOSE for the queue.
    MSG msg;
    bool closed = false;
    // Empties the thread's queue, for whichever window a message is meant, and notes a WM_CLOSE
    // for this one on the way.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        closed = closed || (msg.hwnd == Shell.Window && msg.message == WM_CLOSE);
    EXPECT_TRUE(closed);
}

TEST_F(SystemMenu, PointsAreMappedOntoTheVirtualScreenAndTheBarsHitNothing)
{
    FullScreen(true);
    const oxel::graphics::CRenderer* renderer = Application->GetRenderer();
    // Without a bar of more than one pixel the two bar cases below would not test a bar.
    ASSERT_GT(renderer->GetActiveRect().X, 1.0f) << "a display without bars";
    const int right = int(renderer->GetWidth()) - 1;
    struct Case { const char* Name; LPARAM Point; bool Hit; };
    // The pixels are worked out here, after the switch to full screen, because they depend on its
    // scale. The edge cases step one pixel out of the button: virtual 944 and 4 still belong to
    // it, the pixel before does not.
    const Case cases[] = {
        {"inside min", Pixel(945, 5), true},
        {"just left of min", Pixel(944, 10, -1), false},
        {"just above min", Pixel(948, 4, 0, -1), false},
        {"right bar", MAKELPARAM(right, 10), false},
        {"left bar", MAKELPARAM(0, 10), false},
        {"below the buttons", Pixel(948, 200), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        g_Received.clear();
        Click(c.Point);
        EXPECT_EQ(c.Hit ? 1u : 0u, Commands().size());
    }
}

TEST_F(SystemMenu, InAWindowTheButtonsNeitherShowNorTakeInput)
{
    FullScreen(false);
    EXPECT_EQ(std::make_pair(false, false), Click(Pixel(948, 10)));
    EXPECT_FALSE(Menu->HandleWindowMessage(WM_MOUSEMOVE, 0, Pixel(948, 10)));
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(DrawScene([&](oxel::graphics::CRenderer* _renderer) { Menu->Draw(_renderer); }).empty());

    // The same menu, not loaded again, draws as soon as the renderer is in full screen.
    FullScreen(true);
    EXPECT_FALSE(DrawScene([&](oxel::graphics::CRenderer* _renderer) { Menu->Draw(_renderer); }).empty());
    EXPECT_FALSE(Menu->HandleWindowMessage(WM_KEYDOWN, 0x41, 0)) << "only the mouse";
    EXPECT_FALSE(Menu->HandleWindowMessage(WM_RBUTTONDOWN, 0, Pixel(948, 10)));
}

}  // namespace
