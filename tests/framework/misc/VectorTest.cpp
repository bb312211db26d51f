// Float and int vectors.
#include "framework/misc/Vector.h"

#include "framework/misc/Assert.h"
#include "framework/misc/Matrix.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <climits>

using namespace oxel::misc;

TEST(Vector, NormalizeUsesTheFastInverseSquareRoot)
{
    // The 3-4-5 triangle gives exact expected values: the squared length is 9 + 16 = 25 and the
    // length is 5.
    Vector<float> v(3, 4);
    EXPECT_FLOAT_EQ(25.0f, v.ModSqr());
    EXPECT_FLOAT_EQ(5.0f, CalculateFloatVectorModule(v));
    v.Normalize();
    // The approximate inverse root leaves the length about 0.00144 short of 1. The tolerance of
    // 0.00001 is tight enough that an exact normalization would fail here.
    EXPECT_NEAR(0.99856f, CalculateFloatVectorModule(v), 0.00001f);
    Vector<float> zero;
    zero.Normalize();
    // The comparison is exact, so a NaN part from dividing by a zero length would fail it.
    EXPECT_EQ(Vector<float>(0, 0), zero);
}

TEST(Vector, FloatOperationsRoundToFloat)
{
    const Vector<float> a(1.5f, -2);
    EXPECT_EQ(Vector<float>(2.5f, 0), a + Vector<int>(1, 2));
    EXPECT_EQ(Vector<float>(0.5f, -4), a - Vector<int>(1, 2));
    EXPECT_EQ(Vector<float>(-1.5f, 2), -a);
    EXPECT_EQ(Vector<float>(3, -4), a * 2);
    EXPECT_EQ(Vector<float>(3, -4), 2.0f * a);
    EXPECT_EQ(Vector<float>(0.75f, -1), a / 2);
    // A double scale is rounded to float before it is used.
    EXPECT_EQ(Vector<float>(1.0f, 1.0f) * 0.1f, Vector<float>(1.0f, 1.0f) * 0.1);
    EXPECT_FLOAT_EQ(-0.5f, a.Dot(Vector<int>(1, 1)));
    // Equality is exact.
    EXPECT_FALSE(Vector<float>(1.0f, 1.0f) == Vector<float>(1.0005f, 1.0f));
    EXPECT_TRUE(Vector<float>(2.0f, 3.0f) == Vector<int>(2, 3));
}

TEST(Vector, IntVectorsTruncateTowardZero)
{
    EXPECT_EQ(Vector<int>(2, -2), Vector<int>(Vector<float>(2.7f, -2.7f)));
    EXPECT_EQ(Vector<int>(2, -2), Vector<int>(2.7f, -2.7f));
    // A float sum is truncated after adding; a float difference after truncating each part.
    EXPECT_EQ(Vector<int>(3, -1), Vector<int>(1, 1) + Vector<float>(2.6f, -2.6f));
    EXPECT_EQ(Vector<int>(-1, 3), Vector<int>(1, 1) - Vector<float>(2.6f, -2.6f));
    // -7 / 2 gives -3, where rounding down would give -4.
    EXPECT_EQ(Vector<int>(-3, 3), Vector<int>(-7, 7) / 2);
    // The products are added as floats first: 0.9 + 0.9 = 1.8, which truncates to 1. Truncating
    // each part first would give 0.
    EXPECT_EQ(1, Vector<int>(1, 1).Dot(Vector<float>(0.9f, 0.9f)));
    EXPECT_EQ(25, Vector<int>(3, 4).ModSqr());
    EXPECT_EQ(Vector<int>(INT_MIN, 0), Vector<int>(INT_MAX, 0) + Vector<int>(1, 0));   // wraps
}

TEST(Vector, IntDivisionByZeroOrMinusOneIsSafe)
{
    // Must exist before the division, which reports a failed assertion and returns the vector
    // unchanged.
    oxel::test::CExpectAssertReports reports{"_divisor != 0", 1};
    EXPECT_EQ(Vector<int>(4, 5), Vector<int>(4, 5) / 0);
    EXPECT_EQ(1u, reports.Count());
    // INT_MIN / -1 does not fit in an int, so the plain division would be undefined; the result
    // wraps back to INT_MIN, while 3 simply becomes -3.
    EXPECT_EQ(Vector<int>(INT_MIN, -3), Vector<int>(INT_MIN, 3) / -1);
}

TEST(Vector, TransformIntVectorTruncatesTheFloatTransform)
{
    // The scale applies first, then the translation: (2, 2) becomes (3, -3), then (3.25, -3),
    // which truncates to (3, -3).
    const Matrix<float> m = MatrixScale(1.5f, -1.5f) * MatrixTranslation(0.25f, 0.0f);
    EXPECT_EQ(Vector<int>(3, -3), TransformIntVector(Vector<int>(2, 2), m));
    EXPECT_EQ(Vector<int>(3, -3), Vector<int>(2, 2) * m);
}
