// Threads with timed joins.
#include "platform/win32/Thread.h"

#include "platform/win32/Handle.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Time.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Runs threads that block on a gate, so that a test decides when they may end. The test starts
// WaitAtGate with a Gate, checks the thread while it is blocked, then sets Open; the thread counts
// its run, sets Finished and returns 42. The Gate lives on the test's stack, so a test has to wait
// for the thread before it leaves. The last two tests need no thread of their own.
struct Gate
{
    // Manual reset, so a set made before the thread reaches its wait is kept and stays visible.
    HANDLE Open = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE Finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> Runs{0};
    ~Gate()
    {
        CloseHandle(Open);
        CloseHandle(Finished);
    }
};

DWORD WaitAtGate(void* _gate)
{
    auto* gate = static_cast<Gate*>(_gate);
    WaitForSingleObject(gate->Open, INFINITE);
    ++gate->Runs;
    SetEvent(gate->Finished);
    return 42;
}

}  // namespace

TEST(Thread, JoinsWithATimeLimit)
{
    Gate gate;
    DWORD id = 0;
    const HANDLE thread = CreateThread(nullptr, 0, WaitAtGate, &gate, 0, &id);
    ASSERT_NE(nullptr, thread);
    EXPECT_NE(0u, id);
    EXPECT_NE(GetCurrentThreadId(), id);
    // The timeout proves that the thread is still blocked, which the STILL_ACTIVE check below
    // relies on.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread, 20));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(STILL_ACTIVE, code);

    SetEvent(gate.Open);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0));          // stays signalled
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(42u, code);
    EXPECT_EQ(1, gate.Runs.load());
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Thread, ClosingTheHandleLetsARunningThreadFinish)
{
    Gate gate;
    const HANDLE thread = CreateThread(nullptr, 0, WaitAtGate, &gate, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread, 10));
    EXPECT_TRUE(CloseHandle(thread));
    SetEvent(gate.Open);
    // With the thread's handle closed, Finished is the only way left to learn that it ran; Runs is
    // raised before it is set.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(gate.Finished, 5000));
    EXPECT_EQ(1, gate.Runs.load());
}

TEST(Thread, WaitingOnABadHandleFails)
{
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(nullptr, 0));
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(INVALID_HANDLE_VALUE, 0));
}

TEST(Thread, SleepWaitsAtLeastTheTimeAsked)
{
    const DWORD start = GetTickCount();
    Sleep(30);
    // The unsigned difference holds even when the count wraps: from 0xFFFFFFF0 to 0x10 is 0x20, or
    // 32 ms.
    EXPECT_GE(GetTickCount() - start, 30u);
}
