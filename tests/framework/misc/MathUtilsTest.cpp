// Numeric helpers and the framework's random generator.
#include "framework/misc/MathUtils.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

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

// The bounds of the int range, exactly: float(INT_MAX) is 2^31, which is out of range and gives
// the top; the largest float below it is in range and kept.
TEST(MathUtils, TruncateToIntegerKeepsTheFloatsInsideTheIntRangeAndGivesTheEndsBeyond)
{
    struct Case
    {
        const char* Name;
        float Value;
        int32_t Expected;
    };
    const Case cases[] = {
        {"2^31", 2147483648.0f, 2147483647},
        {"2^31 - 1, which is 2^31 as a float", static_cast<float>(2147483647), 2147483647},
        {"the largest float below 2^31", 2147483520.0f, 2147483520},
        {"-2^31", -2147483648.0f, -2147483647 - 1},
        {"the float above -2^31", -2147483520.0f, -2147483520},
        {"-2.5 toward zero", -2.5f, -2},
        {"2.5 toward zero", 2.5f, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Expected, TruncateToInteger<int32_t>(c.Value)) << c.Name;
}

// The half is added in the value's own type before the truncation, so a float one unit in the
// last place below a half, or an odd float past 2^23, rounds up where exact rounding would not.
TEST(MathUtils, RoundAwayToIntegerAddsAHalfInItsOwnTypeAndTruncates)
{
    struct Case
    {
        const char* Name;
        float Value;
        int32_t Expected;
    };
    const Case cases[] = {
        {"2.5", 2.5f, 3},
        {"-2.5", -2.5f, -3},
        {"2.25", 2.25f, 2},
        {"the float below one half", 0.49999997f, 1},
        {"minus the float below one half", -0.49999997f, -1},
        {"2^23 + 1, whose half rounds to even", 8388609.0f, 8388610},
        {"2^31", 2147483648.0f, 2147483647},
        {"-2^31", -2147483648.0f, -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Expected, RoundAwayToInteger<int32_t>(c.Value)) << c.Name;
    // In double the same values round as written.
    EXPECT_EQ(0, RoundAwayToInteger<int32_t>(0.49999997));
    EXPECT_EQ(8388609, RoundAwayToInteger<int32_t>(8388609.0));
}
