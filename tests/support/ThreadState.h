// What a thread of this process is doing, as the kernel shows it: lets a test know that another
// thread is inside a wait before it ends that wait.
#pragma once

#include <functional>

namespace oxel::test {

// The calling thread's id, for IsThreadAsleep.
int CurrentThreadId();

// Whether the thread is asleep in the kernel (on a lock, a condition, a timer or a socket). A
// thread that said it is about to wait and then sleeps is inside that wait.
bool IsThreadAsleep(int _thread_id);

// Runs _wait on a thread of its own, calls _wake once that thread sleeps inside the wait, and
// joins it. False when it never slept within the wait limit (the wake is called anyway, so
// that the thread ends).
bool WakeOnceAsleep(const std::function<void()>& _wait, const std::function<void()>& _wake);

}  // namespace oxel::test
