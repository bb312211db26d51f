// Time: tick counts and the local time.
#include "platform/win32/Time.h"

#include <time.h>

uint64_t GetTickCount64()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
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

void GetLocalTime(SYSTEMTIME* _time)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    _time->wYear = static_cast<WORD>(local.tm_year + 1900);
    _time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    _time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    _time->wDay = static_cast<WORD>(local.tm_mday);
    _time->wHour = static_cast<WORD>(local.tm_hour);
    _time->wMinute = static_cast<WORD>(local.tm_min);
    _time->wSecond = static_cast<WORD>(local.tm_sec);
    _time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

void GetSystemTime(SYSTEMTIME* _time)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    _time->wYear = static_cast<WORD>(utc.tm_year + 1900);
    _time->wMonth = static_cast<WORD>(utc.tm_mon + 1);
    _time->wDayOfWeek = static_cast<WORD>(utc.tm_wday);
    _time->wDay = static_cast<WORD>(utc.tm_mday);
    _time->wHour = static_cast<WORD>(utc.tm_hour);
    _time->wMinute = static_cast<WORD>(utc.tm_min);
    _time->wSecond = static_cast<WORD>(utc.tm_sec);
    _time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}
