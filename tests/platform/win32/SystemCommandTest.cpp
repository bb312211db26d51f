// The system commands the default window procedure carries out on the window, as the window
// frame's buttons would have them done.
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

namespace {

LRESULT DefaultProc(HWND _window, UINT _message, WPARAM _wparam, LPARAM _lparam)
{
    return DefWindowProcW(_window, _message, _wparam, _lparam);
}

class SystemCommand : public testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = DefaultProc;
        window_class.lpszClassName = L"SystemCommandTest";
        ASSERT_NE(0, RegisterClassExW(&window_class));
        m_Window = CreateWindowExW(0, L"SystemCommandTest", L"", 0x90CA0000, 0, 0, 320, 240, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, m_Window);
        Drain();
    }

    void TearDown() override
    {
        Drain();
        DestroyWindow(m_Window);
        UnregisterClassW(L"SystemCommandTest", GetModuleHandleW(nullptr));
    }

    // Takes the queued messages; whether the window was asked to close.
    bool Drain()
    {
        bool closed = false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            closed = closed || (msg.hwnd == m_Window && msg.message == WM_CLOSE);
        return closed;
    }

    HWND m_Window = nullptr;
};

TEST_F(SystemCommand, TheWindowCommandsAreCarriedOutAndOthersLeftAlone)
{
    struct Case { WPARAM Command; WPARAM Done; };
    const Case cases[] = {
        {SC_MAXIMIZE, SC_MAXIMIZE},
        {SC_RESTORE | 0x2, SC_RESTORE},         // the low four bits are the system's own
        {SC_MINIMIZE, SC_MINIMIZE},
        {0xF100, SC_MINIMIZE},                  // the keyboard's menu: logged, nothing done
        {SC_RESTORE, SC_RESTORE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.Command);
        EXPECT_EQ(0, SendMessageW(m_Window, WM_SYSCOMMAND, c.Command, 0));
        EXPECT_EQ(c.Done, GetLastSystemCommand());
        EXPECT_FALSE(Drain());
    }
    SendMessageW(m_Window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(Drain()) << "closing goes the way of the window's close button";
    EXPECT_TRUE(IsWindow(m_Window)) << "the window itself is left to its program";
}

}  // namespace
