// Tick counts and the local time.
#include "platform/win32/Time.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

TEST(Time, TicksCountFromTheSystemStart)
{
    // The standard library's steady clock counts from the system's start as well.
    const auto since_start = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    const uint64_t ticks = GetTickCount64();
    EXPECT_NEAR(static_cast<double>(since_start.count()), static_cast<double>(ticks), 50.0);
    EXPECT_LE(GetTickCount() - static_cast<DWORD>(ticks), 5u);    // the low 32 bits, wrapping
    const DWORD a = timeGetTime(), b = GetTickCount();
    EXPECT_LE(b - a, 5u);
}

TEST(Time, TimerPeriodAlwaysSucceeds)
{
    EXPECT_EQ(TIMERR_NOERROR, timeBeginPeriod(1));
    EXPECT_EQ(TIMERR_NOERROR, timeEndPeriod(1));
}

TEST(Time, LocalTimeFillsTheRecordInOrder)
{
    oxel::test::CScopedVariable zone("TZ", "UTC0");
    tzset();
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::time_t seconds = std::time(nullptr);
    std::tm utc;
    gmtime_r(&seconds, &utc);
    EXPECT_EQ(utc.tm_year + 1900, now.wYear);
    EXPECT_EQ(utc.tm_mon + 1, now.wMonth);
    EXPECT_EQ(utc.tm_mday, now.wDay);
    EXPECT_EQ(utc.tm_wday, now.wDayOfWeek);
    EXPECT_EQ(utc.tm_hour, now.wHour);
    EXPECT_LT(now.wMilliseconds, 1000);
    // The record's byte layout: eight 16-bit fields, year first.
    static_assert(sizeof(SYSTEMTIME) == 16);
    EXPECT_EQ(now.wYear, reinterpret_cast<const WORD*>(&now)[0]);
    EXPECT_EQ(now.wMilliseconds, reinterpret_cast<const WORD*>(&now)[7]);
}
