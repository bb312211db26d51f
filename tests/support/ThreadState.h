// What a thread of this process is doing, as the kernel shows it: lets a test know that another
// thread is inside a wait before it ends that wait.
#pragma once

#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace oxel::test {

// The calling thread's id, for IsThreadAsleep.
int CurrentThreadId();

// Whether the thread is asleep in the kernel (on a lock, a condition, a timer or a socket). A
// thread that said it is about to wait and then sleeps is inside that wait.
bool IsThreadAsleep(int _thread_id);

// The limit to give a wait that WakeOnceAsleep ends: a wait that lasted that long was not woken,
// however late a loaded machine let it end.
constexpr uint32_t UnwokenWaitMs = 2 * WaitTimeoutMs;

// Runs _wait on a thread of its own, calls _wake once that thread sleeps inside the wait, and
// joins it. Fails when the thread never slept there, or when the wake did not end the wait
// (it ran on towards its own limit).
::testing::AssertionResult WakeOnceAsleep(const std::function<void()>& _wait, const std::function<void()>& _wake);

}  // namespace oxel::test
