// Events and critical sections.
#include "platform/win32/Sync.h"

#include "platform/win32/Error.h"
#include "platform/win32/Handle.h"
#include "tests/support/ThreadState.h"

#include <gtest/gtest.h>

#include <thread>

// Checks auto-reset and manual-reset events, the refusal of named events, and critical sections.
// Each test makes its own object and closes it at the end, so the tests share no state. Waits of 0
// ms only poll the state, which shows whether an earlier wait used the signal up. A second thread
// comes in where one thread alone could not show the effect.
TEST(Sync, AutoResetEventLetsOneWaitThroughPerSignal)
{
    const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 10));
    SetEvent(event);
    SetEvent(event);                            // a second signal before the wait adds nothing
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
    CloseHandle(event);
}

TEST(Sync, ManualResetEventStaysSetUntilReset)
{
    const HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
    // A manual-reset event is not used up by the wait before, so even an endless wait returns at
    // once; an auto-reset event would hang the test here.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, INFINITE));
    ResetEvent(event);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
    CloseHandle(event);
}

TEST(Sync, SetEventWakesAWaitingThread)
{
    const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Starts as a failure, so a wait that never ran cannot pass for WAIT_OBJECT_0.
    DWORD result = WAIT_FAILED;
    // Set only once the waiter sleeps inside its wait, so that the set has to wake it.
    EXPECT_TRUE(oxel::test::WakeOnceAsleep(
        [&] { result = WaitForSingleObject(event, oxel::test::UnwokenWaitMs); }, [&] { SetEvent(event); }));
    EXPECT_EQ(WAIT_OBJECT_0, result);
    CloseHandle(event);
}

TEST(Sync, NamedEventsAreNotMadeHere)
{
    EXPECT_EQ(nullptr, CreateEventW(nullptr, TRUE, FALSE, L"shared"));
    EXPECT_EQ(ERROR_NOT_SUPPORTED, GetLastError());
}

TEST(Sync, CriticalSectionIsReentrant)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);             // the owner enters again without blocking
    // Tries from another thread, because the owner's own try would succeed however often it
    // already holds the section.
    const auto try_elsewhere = [&] {
        BOOL entered = FALSE;
        std::thread other([&] {
            entered = TryEnterCriticalSection(&section);
            if (entered)
                LeaveCriticalSection(&section);
        });
        // Joined before returning, since the thread writes to the local variable entered.
        other.join();
        return entered;
    };
    EXPECT_FALSE(try_elsewhere());
    LeaveCriticalSection(&section);
    EXPECT_FALSE(try_elsewhere());              // still held once
    LeaveCriticalSection(&section);
    EXPECT_TRUE(try_elsewhere());
    DeleteCriticalSection(&section);
}
