// 3 by 3 matrices and their builders.
#include "framework/misc/Matrix.h"

#include "framework/misc/Assert.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace oxel::misc;

namespace {
// A quarter turn in radians. The float is not exactly half of pi, so rotated points are compared
// with a tolerance.
constexpr float HalfPi = 1.5707964f;

void ExpectNear(const Vector<float>& _expected, const Vector<float>& _actual)
{
    EXPECT_NEAR(_expected.X, _actual.X, 1e-5f) << "got " << _actual.X << ", " << _actual.Y;
    EXPECT_NEAR(_expected.Y, _actual.Y, 1e-5f) << "got " << _actual.X << ", " << _actual.Y;
}
}  // namespace

TEST(Matrix, DefaultIsAllZeroAndElementsAreInRowOrder)
{
    const Matrix<float> zero;
    for (float element : zero.M)
        EXPECT_EQ(0.0f, element);
    // Each element holds its own index, so Elem(1, 2) must read 1 * 3 + 2 = 5.
    const Matrix<float> m(0, 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(5.0f, m.Elem(1, 2));
    EXPECT_EQ(6.0f, m.Elem(2, 0));
    // Set up before the read that breaks the condition. Row 3 would mean index 3 * 3 + 0 = 9, past
    // the last element, 8.
    oxel::test::CExpectAssertReports reports{"_row < 3 && _column < 3", 1};
    EXPECT_EQ(0.0f, m.Elem(3, 0));              // outside: reported, stays inside the matrix
    EXPECT_EQ(1u, reports.Count());
}

TEST(Matrix, TransformsPointsAsRowVectorsLeftOperandFirst)
{
    // A positive angle turns the x axis towards the y axis.
    ExpectNear(Vector<float>(0, 1), Vector<float>(1, 0) * MatrixRotation(HalfPi));
    // About a centre: the centre stays, other points turn around it.
    const Matrix<float> about = MatrixRotation(HalfPi, 5, 5);
    ExpectNear(Vector<float>(5, 5), Vector<float>(5, 5) * about);
    // The offset (1, 0) from the centre turns into (0, 1), which gives (5, 6).
    ExpectNear(Vector<float>(5, 6), Vector<float>(6, 5) * about);
    // Scale first, then translate.
    const Matrix<float> m = MatrixScale(2, 3) * MatrixTranslation(10, 20);
    // (1, 1) scales to (2, 3) and then moves to (12, 23). With the operands swapped below, it
    // moves to (11, 21) first and then scales to (22, 63).
    EXPECT_EQ(Vector<float>(12, 23), Vector<float>(1, 1) * m);
    Vector<float> p(1, 1);
    p *= MatrixTranslation(10, 20) * MatrixScale(2, 3);
    EXPECT_EQ(Vector<float>(22, 63), p);
    EXPECT_EQ(MatrixIdentity() * m, m);
}

TEST(Matrix, InvertUndoesATransform)
{
    // The unequal scales do not commute with the rotation, so an inverse that undoes the steps in
    // the wrong order cannot give the identity.
    const Matrix<float> m = MatrixScale(2, 4) * MatrixRotation(0.3f) * MatrixTranslation(5, -7);
    const Matrix<float> product = m * MatrixInvert(m);
    const Matrix<float> identity = MatrixIdentity();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(identity.M[i], product.M[i], 1e-5f) << "element " << i;
    // The determinant of the zero matrix is zero and the inverse comes out non-finite, so a caller
    // that may hold a singular matrix has to test for that.
    const Matrix<float> singular = MatrixInvert(Matrix<float>());
    EXPECT_FALSE(std::isfinite(singular.M[0]));
}

TEST(Matrix, ElementWiseArithmetic)
{
    const Matrix<float> m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // Halves of small integers are exact in float, so plain equality is enough.
    EXPECT_EQ(Matrix<float>(0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f), m / 2);
    EXPECT_EQ(Matrix<float>(2, 4, 6, 8, 10, 12, 14, 16, 18), m * 2);
    EXPECT_EQ(m * 2, m + m);
    EXPECT_EQ(Matrix<float>(), m - m);
    EXPECT_EQ(m * -1.0f, -m);
}
