// What a thread of this process is doing, read from /proc.
#include "tests/support/ThreadState.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace oxel::test {

int CurrentThreadId()
{
    return static_cast<int>(syscall(SYS_gettid));
}

bool IsThreadAsleep(int _thread_id)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(_thread_id) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // "<id> (<name>) <state> ...": the name may hold spaces and parentheses, the state follows
    // the last parenthesis.
    const size_t name_end = line.rfind(')');
    return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'S';
}

::testing::AssertionResult WakeOnceAsleep(const std::function<void()>& _wait, const std::function<void()>& _wake)
{
    std::atomic<int> waiter_id{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> at_own_limit{false};
    std::thread waiter([&] {
        waiter_id = CurrentThreadId();
        const auto start = std::chrono::steady_clock::now();
        _wait();
        // The wait's own limit tells a wait that was not woken, not a window of the test's.
        at_own_limit = std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(UnwokenWaitMs);
        ended = true;
    });
    const bool asleep = WaitUntil([&] { return waiter_id != 0 && IsThreadAsleep(waiter_id); });
    _wake();
    const bool woken = WaitUntil([&] { return ended.load(); }) && !at_own_limit;
    waiter.join();
    if (!asleep)
        return ::testing::AssertionFailure() << "the waiter never slept in its wait";
    if (!woken)
        return ::testing::AssertionFailure() << "the wake did not end the wait; it ran on to its own limit";
    return ::testing::AssertionSuccess();
}

}  // namespace oxel::test
