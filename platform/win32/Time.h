// Time: millisecond tick counts, the multimedia timer's period and the local time.
#pragma once

#include "platform/win32/Types.h"

using MMRESULT = UINT;
constexpr MMRESULT TIMERR_NOERROR = 0;

// Milliseconds of the monotonic clock in 32 bits (wrapping after 49.7 days). They count from the
// system's start, never from the program's, so a caller may use 0 as "no time".
DWORD timeGetTime();
DWORD GetTickCount();
uint64_t GetTickCount64();
// The timer always has a 1 ms resolution here: both succeed and change nothing.
MMRESULT timeBeginPeriod(UINT _period);
MMRESULT timeEndPeriod(UINT _period);
void GetLocalTime(SYSTEMTIME* _time);
void GetSystemTime(SYSTEMTIME* _time);       // UTC
