// The window's outer and client rectangles, styles and the work area.
#include "platform/win32/Automation.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Creates real windows and checks their geometry, styles, number, clipboard use and coordinate
// conversion, along with the display's values. The fixture registers one window class before each
// test and removes it afterwards; this procedure answers every message with 0, so no default
// handling interferes. Only one window can exist at a time and a class cannot be removed while its
// window lives. Each test that makes a window therefore has to destroy it before it ends, or the
// next test would fail.
LRESULT QuietProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

class Window : public testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSEXW window_class{};
        window_class.lpfnWndProc = QuietProc;
        window_class.lpszClassName = L"GeometryWindow";
        ASSERT_NE(0, RegisterClassExW(&window_class));
    }

    void TearDown() override
    {
        UnregisterClassW(L"GeometryWindow", nullptr);  // already gone when the test removed it
    }
};

// Goes the way a program does: from the wanted client size to an outer size, then to a window
// whose client area must come out as exactly the size wanted. This holds only if AdjustWindowRect
// and the window use the same frame sizes for a style.
TEST_F(Window, OuterRectanglesOfEachStyleGiveBackTheExactClientSize)
{
    const DWORD styles[] = {0x90000000, 0x90CF0000, 0x90CA0000};
    for (DWORD style : styles)
    {
        SCOPED_TRACE(testing::Message() << std::hex << "style 0x" << style);
        RECT outer{0, 0, 1024, 768};
        ASSERT_TRUE(AdjustWindowRect(&outer, style, FALSE));
        // The first style is expected to add nothing to the width; the other two must grow in both
        // directions.
        if (style == 0x90000000)
            EXPECT_EQ(1024, outer.right - outer.left);
        else
        {
            EXPECT_GT(outer.right - outer.left, 1024);
            EXPECT_GT(outer.bottom - outer.top, 768 + 10);   // a caption at least
        }
        // Only the differences are passed on, because AdjustWindowRect may move the left and top
        // edges away from 0.
        HWND window = CreateWindowExW(0, L"GeometryWindow", L"", style, 40, 30, outer.right - outer.left,
                                      outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(1024, client.right);
        EXPECT_EQ(768, client.bottom);
        RECT placed;
        GetWindowRect(window, &placed);
        EXPECT_EQ(40, placed.left);
        EXPECT_EQ(30, placed.top);
        // The right edge is the left edge plus the outer width, so a borderless window at 40 ends
        // at 40 + 1024 = 1064.
        EXPECT_EQ(40 + outer.right - outer.left, placed.right);

        // Resizing by an outer size lands on the same client size again.
        RECT smaller{0, 0, 800, 600};
        AdjustWindowRect(&smaller, style, FALSE);
        // SWP_NOMOVE makes the call ignore the position 0, 0, so the window has to stay at 40.
        ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, smaller.right - smaller.left,
                                 smaller.bottom - smaller.top, SWP_NOMOVE));
        GetClientRect(window, &client);
        EXPECT_EQ(800, client.right);
        EXPECT_EQ(600, client.bottom);
        GetWindowRect(window, &placed);
        EXPECT_EQ(40, placed.left);             // not moved
        ASSERT_TRUE(DestroyWindow(window));
        EXPECT_FALSE(IsWindow(window));
    }
}

TEST_F(Window, StyleChangesReportThePreviousStyle)
{
    HWND window = CreateWindowExW(0, L"GeometryWindow", L"", 0x90CA0000, 0, 0, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    // The call returns the style it replaces. The casts are needed because LONG is signed and both
    // values have the top bit set.
    EXPECT_EQ(static_cast<LONG>(0x90CA0000), SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(0x90000000)));
    EXPECT_EQ(static_cast<LONG>(0x90000000), GetWindowLongW(window, GWL_STYLE));
    EXPECT_FALSE(UnregisterClassW(L"GeometryWindow", nullptr));     // its window still exists
    DestroyWindow(window);
    // Succeeds now that the window is gone, which shows that the refusal above left the class
    // registered. TearDown then finds nothing to remove.
    EXPECT_TRUE(UnregisterClassW(L"GeometryWindow", nullptr));
}

TEST_F(Window, OnlyOneWindowAndOnlyOfARegisteredClass)
{
    EXPECT_EQ(nullptr, CreateWindowExW(0, L"Unknown", L"", 0x90CA0000, 0, 0, 100, 100, nullptr, nullptr,
                                       nullptr, nullptr));
    HWND first = CreateWindowExW(0, L"GeometryWindow", L"", 0x90CA0000, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(nullptr, first);
    // The refused window before it must not have been taken for the main window.
    EXPECT_EQ(first, GetMainWindowHandle());
    // The class is known and the arguments are those that worked before, so only the living first
    // window can be the reason for the refusal.
    EXPECT_EQ(nullptr, CreateWindowExW(0, L"GeometryWindow", L"", 0x90CA0000, 0, 0, 100, 100, nullptr,
                                       nullptr, nullptr, nullptr));
    DestroyWindow(first);
}

TEST_F(Window, WorkAreaAndDesktopModeComeFromTheDisplay)
{
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_EQ(1024, area.right - area.left);    // SDL's offscreen display
    EXPECT_EQ(768, area.bottom - area.top);
    // Larger than the display's 1024 x 768, so the result can only come from the override.
    const RECT wide{0, 0, 1920, 1080};
    platform::SetWorkAreaOverride(&wide);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_EQ(1920, area.right);
    // The override belongs to no window and would outlast this test; the 1024 x 768 expected above
    // holds only while none is set.
    platform::SetWorkAreaOverride(nullptr);

    DEVMODEW mode{};
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(1024u, mode.dmPelsWidth);
    EXPECT_EQ(768u, mode.dmPelsHeight);
    EXPECT_EQ(32u, mode.dmBitsPerPel);
    EXPECT_EQ(96, GetDeviceCaps(GetDC(nullptr), LOGPIXELSX));

    // The offscreen driver lists one mode without a size; the display offers its desktop mode.
    DEVMODEW listed{};
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, 0, &listed));
    EXPECT_EQ(1024u, listed.dmPelsWidth);
    EXPECT_EQ(768u, listed.dmPelsHeight);
    // Modes are numbered from 0, and the failure at 1 is how a caller that counts upwards learns
    // that the list has ended.
    EXPECT_FALSE(EnumDisplaySettingsW(nullptr, 1, &listed));
}

// Follows the clipboard's order of calls: open with the window, empty, set, close. Reading needs
// it open again, and a second open without a close in between fails.
TEST_F(Window, ClipboardOpensOnlyForTheWindowAndKeepsText)
{
    std::wstring text;
    EXPECT_FALSE(OpenClipboard(nullptr));
    HWND window = CreateWindowExW(0, L"GeometryWindow", L"", 0x90CA0000, 0, 0, 100, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(OpenClipboard(window));
    EXPECT_FALSE(OpenClipboard(window));        // already open
    ASSERT_TRUE(EmptyClipboard());
    // The accented letter lies outside ASCII, so a lossy conversion on the way would show.
    ASSERT_TRUE(SetClipboardUnicodeText(L"caf\u00E9"));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(GetClipboardUnicodeText(text));   // closed
    ASSERT_TRUE(OpenClipboard(window));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    ASSERT_TRUE(GetClipboardUnicodeText(text));
    EXPECT_EQ(L"caf\u00E9", text);
    CloseClipboard();
    DestroyWindow(window);
}

// Every mouse message's point is moved by the window's place: a point far off the window stays
// at the end of the range instead of wrapping to the other side.
TEST_F(Window, PointsFarOffTheWindowStayAtTheEndsOfTheRangeOnTheScreen)
{
    HWND window = CreateWindowExW(0, L"GeometryWindow", L"", 0x90000000, 33, 40, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    RECT placed;
    GetWindowRect(window, &placed);
    // The expected points below are worked out from the place 33, 40, so any other place would
    // make them meaningless.
    ASSERT_EQ(33, placed.left);
    struct Case { bool ToScreen; POINT From, To; };
    // To the screen adds 33, 40 and to the client subtracts them. INT_MAX + 33 stays at INT_MAX,
    // while INT_MAX - 40 + 40 reaches the end exactly. INT_MIN + 39 - 40 is one below the range
    // and stays at INT_MIN. The second and fourth cases start at an end but move inwards, so they
    // must shift as usual: x and y are handled each on its own.
    const Case cases[] = {
        {true, {INT_MAX, INT_MAX - 40}, {INT_MAX, INT_MAX}},
        {true, {INT_MIN, INT_MIN}, {INT_MIN + 33, INT_MIN + 40}},
        {false, {INT_MIN, INT_MIN + 39}, {INT_MIN, INT_MIN}},
        {false, {INT_MAX, INT_MAX}, {INT_MAX - 33, INT_MAX - 40}},
        {true, {10, 20}, {43, 60}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.ToScreen ? "to the screen " : "to the client ") << c.From.x << ", "
                                        << c.From.y);
        POINT point = c.From;
        ASSERT_TRUE(c.ToScreen ? ClientToScreen(window, &point) : ScreenToClient(window, &point));
        EXPECT_EQ(c.To.x, point.x);
        EXPECT_EQ(c.To.y, point.y);
    }
    DestroyWindow(window);
}

}  // namespace
