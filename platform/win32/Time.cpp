// Time: tick counts and the local time.
#include "platform/win32/Time.h"

#include <time.h>

// Tick counts come from the monotonic clock, so setting the system's time does not move them,
// while the calendar calls read the wall clock. The 32-bit counts are the low half of the 64-bit
// one. Both calendar calls share ReadWallClock and differ only in the conversion they pass in.
uint64_t GetTickCount64()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 5 s and 250000000 ns give 5250; the part below a millisecond is dropped.
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

DWORD GetTickCount()
{
    return static_cast<DWORD>(GetTickCount64());
}

DWORD timeGetTime()
{
    return static_cast<DWORD>(GetTickCount64());
}

MMRESULT timeBeginPeriod(UINT)
{
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT)
{
    return TIMERR_NOERROR;
}

namespace {

// The wall clock now, broken down by _convert (localtime_r or gmtime_r).
void ReadWallClock(SYSTEMTIME* _time, tm* (*_convert)(const time_t*, tm*))
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    _convert(&now.tv_sec, &parts);
    // The C library counts years from 1900 and months from 0, so 124 becomes 2024 and 2 becomes 3
    // for March.
    _time->wYear = static_cast<WORD>(parts.tm_year + 1900);
    _time->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    _time->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    _time->wDay = static_cast<WORD>(parts.tm_mday);
    _time->wHour = static_cast<WORD>(parts.tm_hour);
    _time->wMinute = static_cast<WORD>(parts.tm_min);
    _time->wSecond = static_cast<WORD>(parts.tm_sec);
    _time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

}  // namespace

void GetLocalTime(SYSTEMTIME* _time)
{
    ReadWallClock(_time, &localtime_r);
}

void GetSystemTime(SYSTEMTIME* _time)
{
    ReadWallClock(_time, &gmtime_r);
}
