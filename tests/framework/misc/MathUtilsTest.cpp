// Numeric helpers and the framework's random generator.
#include "framework/misc/MathUtils.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace oxel::misc;

TEST(MathUtils, RandomStartsFromSevenOnEveryRun)
{
    // The generator is process-wide: the first draws of a process of its own, since other tests
    // of this program draw too.
    if (oxel::test::RunThisTestInChild("the process that draws first"))
        return;
    EXPECT_FLOAT_EQ(3.0518509e-05f, Random());
    EXPECT_FLOAT_EQ(0.9207739f, Random());
    EXPECT_FLOAT_EQ(0.2892239f, Random());
}

TEST(MathUtils, RandomStaysInsideItsRanges)
{
    for (int i = 0; i < 1000; ++i)
    {
        const float r = Random();
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
        const float ranged = RandomRange(10.0f, 5.0f);  // bounds in either order
        EXPECT_GE(ranged, 5.0f);
        EXPECT_LE(ranged, 10.0f);
    }
}

TEST(MathUtils, InvSqrtIsTheOneStepApproximation)
{
    EXPECT_FLOAT_EQ(0.4991987f, InvSqrt(4.0f));
    EXPECT_NEAR(0.1f, InvSqrt(100.0f), 0.0005f);
    EXPECT_TRUE(std::isfinite(InvSqrt(0.0f)));
}

TEST(MathUtils, ClampTakesItsBoundsInEitherOrder)
{
    EXPECT_EQ(5, Clamp(5, 10, 0));
    EXPECT_EQ(0, Clamp(-3, 10, 0));
    EXPECT_EQ(10, Clamp(12, 0, 10));
    EXPECT_EQ(3u, Clamp(7u, 3u, 1u));
    EXPECT_FLOAT_EQ(0.5f, Clamp(0.5f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(-1.0f, Clamp(-2.0f, 1.0f, -1.0f));
}

TEST(MathUtils, SinAndFloorGoThroughDouble)
{
    EXPECT_FLOAT_EQ(1.0f, Sin(1.5707964f));
    EXPECT_FLOAT_EQ(-3.0f, Floor(-2.5f));
    EXPECT_FLOAT_EQ(2.0f, Floor(2.999f));
}
