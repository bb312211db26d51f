// Threads with timed joins, priorities and sleeping.
#pragma once

#include "platform/win32/Types.h"

#include <cstddef>

struct SECURITY_ATTRIBUTES;

using LPTHREAD_START_ROUTINE = DWORD (*)(void* _parameter);

constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr DWORD STILL_ACTIVE = 259;

// Starts the routine on a new thread (default stack; the stack size and flags are ignored).
// WaitForSingleObject on the handle waits for the routine to return. Closing the handle of a
// thread that still runs lets it run on to its end.
HANDLE CreateThread(SECURITY_ATTRIBUTES* _security, size_t _stack_size, LPTHREAD_START_ROUTINE _routine,
                    void* _parameter, DWORD _flags, DWORD* _thread_id);
// THREAD_PRIORITY_TIME_CRITICAL asks for real-time scheduling; FALSE when the system refuses it
// (an ordinary user may not), and the thread runs on at its old priority.
BOOL SetThreadPriority(HANDLE _thread, int _priority);
// STILL_ACTIVE while the routine runs, then its result.
BOOL GetExitCodeThread(HANDLE _thread, DWORD* _exit_code);
DWORD GetCurrentThreadId();
// Sleeps at least the time asked; 0 only lets other threads run.
void Sleep(DWORD _milliseconds);

namespace platform {

// The kernel's id of a thread made by CreateThread (GetCurrentThread: the caller's); 0 if none.
int ThreadKernelId(HANDLE _thread);

}  // namespace platform
