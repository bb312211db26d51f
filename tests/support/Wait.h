// Bounded waits for tests: a condition polled until it holds or a limit passes.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace oxel::test {

// Long enough for a loaded machine running a sanitizer build; a passing test never waits it out.
constexpr uint32_t WaitTimeoutMs = 20000;

// Polls the condition until it holds, at most _timeout_ms; whether it held. The caller fails
// with a message that says what it waited for:
//   ASSERT_TRUE(test::WaitUntil([&] { return loader.IsDone(); })) << "the loader never finished";
template <class Condition>
bool WaitUntil(Condition&& _condition, uint32_t _timeout_ms = WaitTimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(_timeout_ms);
    while (!_condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return _condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace oxel::test
