// Bounded waits for tests: a condition polled until it holds or a limit passes.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace oxel::test {

// Long enough for a loaded machine running a sanitizer build; a passing test never waits it out.
constexpr uint32_t WaitTimeoutMs = 20000;
// The wait for what comes unless the test failed: it lasts until the test's deadline, never a
// window of its own that a loaded machine outlasts. A program that keeps no deadline (one that
// only borrows the helpers) waits WaitTimeoutMs.
constexpr uint32_t UntilTestDeadline = UINT32_MAX;

// The ctest limit of a test that starts programs (ChildProcess.h), in milliseconds.
uint32_t ProcessTestLimitMs();
// The ctest limit of the running test program's tests, which ctest hands over in
// OXEL_TEST_LIMIT_S (cmake/Layers.cmake); run by hand, the longest limit any test gets.
uint32_t TestLimitMs();

// Called once by the test entry: from then on, all the waits of one test share a deadline, a
// margin inside its own limit, counted from the test's start. However many waits a test makes on
// a slow machine, it ends with its own message and not with ctest's kill.
void KeepTestDeadlines();
// Set by KeepTestDeadlines; programs that only borrow the test helpers have no deadline.
inline uint32_t (*g_CutToTestDeadline)(uint32_t _ms) = nullptr;

// The milliseconds left until the test's deadline, at most _ms; 0 once it has passed.
inline uint32_t WithinTestDeadline(uint32_t _ms)
{
    if (g_CutToTestDeadline)
        return g_CutToTestDeadline(_ms);
    return _ms == UntilTestDeadline ? WaitTimeoutMs : _ms;
}

// Polls the condition until it holds, at most _timeout_ms (by default until the test's deadline);
// whether it held. The caller fails
// with a message that says what it waited for:
//   ASSERT_TRUE(test::WaitUntil([&] { return loader.IsDone(); })) << "the loader never finished";
template <class Condition>
bool WaitUntil(Condition&& _condition, uint32_t _timeout_ms = UntilTestDeadline)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(WithinTestDeadline(_timeout_ms));
    while (!_condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return _condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace oxel::test
