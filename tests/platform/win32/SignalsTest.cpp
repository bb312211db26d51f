// Termination signals turned into the message that ends the frame loop.
#include "platform/win32/Signals.h"

#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr int MaxPeeks = 1000;                  // far more than the pump ever queues at once

LRESULT QuietProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

// Takes queued messages until one of this id arrives; false when none does.
bool TakeMessage(UINT _message, MSG& _msg)
{
    for (int i = 0; i < MaxPeeks; ++i)
        if (PeekMessageW(&_msg, nullptr, 0, 0, PM_REMOVE) && _msg.message == _message)
            return true;
    return false;
}

TEST(Signals, ATerminationSignalClosesTheWindowOrQuitsWithoutOne)
{
    platform::CloseOnTerminationSignals();
    MSG msg{};

    // Without a window: a quit for the loop itself. Asking whether one is noted (as a start-up
    // does) leaves it for the loop.
    EXPECT_FALSE(platform::IsTerminationRequested());
    std::raise(SIGTERM);
    EXPECT_TRUE(platform::IsTerminationRequested());
    EXPECT_TRUE(platform::IsTerminationRequested());
    ASSERT_TRUE(TakeMessage(WM_QUIT, msg));
    EXPECT_EQ(nullptr, msg.hwnd);
    EXPECT_FALSE(platform::TakeTerminationRequest());   // answered once
    EXPECT_FALSE(platform::IsTerminationRequested());

    WNDCLASSEXW window_class{};
    window_class.lpfnWndProc = QuietProc;
    window_class.lpszClassName = L"SignalWindow";
    ASSERT_NE(0, RegisterClassExW(&window_class));
    HWND window = CreateWindowExW(0, L"SignalWindow", L"", 0x90CA0000, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(nullptr, window);
    std::raise(SIGINT);
    ASSERT_TRUE(TakeMessage(WM_CLOSE, msg));
    EXPECT_EQ(window, msg.hwnd);
    DestroyWindow(window);
    UnregisterClassW(L"SignalWindow", nullptr);

    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace
