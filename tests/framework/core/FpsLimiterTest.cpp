// The frame pacer's period, its thread and its event.
#include "framework/core/FpsLimiter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using oxel::core::CFpsLimiter;

size_t ThreadCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TEST(FpsLimiter, PeriodIsWholeMillisecondsPerFrame)
{
    struct Case
    {
        uint32_t Fps;
        uint32_t Period;
    };
    const Case cases[] = {{60, 16}, {30, 33}, {1000, 1}, {1001, 0}, {0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Fps << " fps");
        CFpsLimiter limiter;
        limiter.SetFps(c.Fps);
        EXPECT_EQ(c.Period, limiter.GetPeriod());
        limiter.Wait();                         // returns: a tick comes, or the pacer is off
        limiter.SetFps(0);
    }
}

TEST(FpsLimiter, OneThreadServesEveryRateAndStopsAtZero)
{
    const size_t before = ThreadCount();
    CFpsLimiter limiter;
    limiter.SetFps(60);
    limiter.SetFps(60);
    limiter.SetFps(30);
    EXPECT_EQ(before + 1, ThreadCount());
    for (int frame = 0; frame < 3; ++frame)
        limiter.Wait();
    limiter.SetFps(0);                          // waits for the thread to end
    EXPECT_EQ(before, ThreadCount());
    limiter.Wait();                             // off: returns at once
    limiter.SetFps(1001);                       // also off
    EXPECT_EQ(before, ThreadCount());
}

}  // namespace
