// Tick counts and the local time.
#include "platform/win32/Time.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

TEST(Time, TicksCountFromTheSystemStart)
{
    // The standard library's steady clock counts from the system's start as well. Each reading
    // is bracketed by readings of the other clock, so a busy machine cannot fail it.
    const auto steady_ms = [] {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    };
    const uint64_t before = steady_ms();
    const uint64_t ticks = GetTickCount64();
    const uint64_t after = steady_ms();
    EXPECT_LE(before, ticks + 1) << "the two clocks differ in rounding only";
    EXPECT_LE(ticks, after + 1);
    // The low 32 bits, wrapping.
    const uint64_t first = GetTickCount64();
    const DWORD low = GetTickCount();
    const uint64_t last = GetTickCount64();
    EXPECT_LE(static_cast<DWORD>(low - static_cast<DWORD>(first)), static_cast<DWORD>(last - first));
    const DWORD a = timeGetTime(), b = GetTickCount(), c = timeGetTime();
    EXPECT_LE(static_cast<DWORD>(b - a), static_cast<DWORD>(c - a) + 1u);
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
    // Read between two readings of the same wall clock, and again when an hour began between them.
    const auto wall = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    SYSTEMTIME now;
    std::time_t seconds = 0;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        seconds = wall();
        GetLocalTime(&now);
        if (wall() / 3600 == seconds / 3600)
            break;
    }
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
