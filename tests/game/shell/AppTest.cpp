// The game application's frame-rate statistics and their counted switch.
#include "game/shell/App.h"

#include "framework/misc/Assert.h"
#include "game/shell/FPSCounter.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

namespace {

TEST(FPSCounter, CountsRatesOfIntervalsAndStartsAfreshOnReset)
{
    brim::CFPSCounter counter;
    // Before any measurement the extremes read -1, which no real rate can be, while the average
    // reads 0.
    EXPECT_EQ(-1.0f, counter.GetMaxFPS());
    EXPECT_EQ(-1.0f, counter.GetMinFPS());
    EXPECT_EQ(0.0f, counter.GetAvrFPS());
    // The interval is in milliseconds: 30 frames in 500 ms are 60 per second.
    counter.Update(500.0f, 30);
    EXPECT_FLOAT_EQ(60.0f, counter.GetMinFPS());
    EXPECT_FLOAT_EQ(60.0f, counter.GetMaxFPS());
    EXPECT_FLOAT_EQ(60.0f, counter.GetAvrFPS());
    counter.Update(1000.0f, 30);
    counter.Update(250.0f, 30);
    EXPECT_FLOAT_EQ(30.0f, counter.GetMinFPS());
    EXPECT_FLOAT_EQ(120.0f, counter.GetMaxFPS());
    // The average is all frames over all time, 90 in 1750 ms or about 51.4, and not the mean of
    // the three rates, which would be 70.
    EXPECT_FLOAT_EQ(90.0f * 1000.0f / 1750.0f, counter.GetAvrFPS());
    // An interval too short to measure counts its frames but gives no rate.
    counter.Update(0.0f, 5);
    EXPECT_FLOAT_EQ(120.0f, counter.GetMaxFPS());
    counter.Reset();
    EXPECT_EQ(-1.0f, counter.GetMaxFPS());
    EXPECT_EQ(-1.0f, counter.GetMinFPS());
    EXPECT_EQ(0.0f, counter.GetAvrFPS());
}

TEST(App, TheFrameRateSwitchCountsItsRequestsAndReportsAnUnmatchedRelease)
{
    brim::CApp app;
    EXPECT_TRUE(app.EnableFPSCounter(true)) << "the first request starts the statistics";
    EXPECT_FALSE(app.EnableFPSCounter(true));
    // The result is true only when a request turns the statistics on. Releases answer false, even
    // the one that brings the count to 0. The count runs 1, 2, 1, 2, 1, 0 up to the unmatched
    // release.
    EXPECT_FALSE(app.EnableFPSCounter(false));
    EXPECT_FALSE(app.EnableFPSCounter(true)) << "one release of two requests leaves it on";
    EXPECT_FALSE(app.EnableFPSCounter(false));
    EXPECT_FALSE(app.EnableFPSCounter(false));
    oxel::test::CExpectAssertReports reports{"false && \"Warning! Wrong FPS counter using!\"", 1};
    EXPECT_FALSE(app.EnableFPSCounter(false)) << "a release with the counter off";
    EXPECT_EQ(1u, reports.Count());
    EXPECT_TRUE(app.EnableFPSCounter(true)) << "the unmatched release left the count at 0";
}

TEST(App, DroppingTheCounterResetsItsMeasurementsButNotTheSwitch)
{
    brim::CApp app;
    EXPECT_TRUE(app.EnableFPSCounter(true));
    app.DropFPSCounter();
    EXPECT_EQ(-1.0f, app.GetFPSCounter().GetMaxFPS());
    EXPECT_EQ(-1.0f, app.GetFPSCounter().GetMinFPS());
    EXPECT_EQ(0.0f, app.GetFPSCounter().GetAvrFPS());
    // Dropping leaves the request count at 1, so this request is the second one and starts
    // nothing.
    EXPECT_FALSE(app.EnableFPSCounter(true)) << "still on";
}

}  // namespace
