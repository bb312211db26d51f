// 3 by 3 float matrices for plane transforms, and their builders.
#include "framework/misc/Matrix.h"

#include "framework/misc/Assert.h"

#include <cmath>

namespace oxel::misc {

namespace {
unsigned ElementIndex(unsigned _row, unsigned _column)
{
    // Both Elem overloads rely on this fallback: writing through a bad index changes element 0.
    // The indices are unsigned, so a negative one turns into a large value and is caught as well.
    if (!OXEL_ASSERT(_row < 3 && _column < 3))
        return 0;
    return 3 * _row + _column;
}
}  // namespace

float Matrix<float>::Elem(unsigned _row, unsigned _column) const
{
    return M[ElementIndex(_row, _column)];
}

float& Matrix<float>::Elem(unsigned _row, unsigned _column)
{
    return M[ElementIndex(_row, _column)];
}

Matrix<float> Matrix<float>::operator*(const Matrix& _other) const
{
    // Built in a separate matrix, because every element of both operands is needed until the end
    // and *= assigns over the left one. Order matters: a scale by 2 times a shift by (3, 0) takes
    // (1, 0) to (5, 0), the reverse product takes it to (8, 0).
    Matrix result;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            float sum = M[3 * r] * _other.M[c];
            sum = sum + M[3 * r + 1] * _other.M[3 + c];
            sum = sum + M[3 * r + 2] * _other.M[6 + c];
            result.M[3 * r + c] = sum;
        }
    return result;
}

Matrix<float> Matrix<float>::operator+(const Matrix& _other) const
{
    Matrix result;
    for (int i = 0; i < 9; ++i)
        result.M[i] = M[i] + _other.M[i];
    return result;
}

Matrix<float> Matrix<float>::operator-(const Matrix& _other) const
{
    Matrix result;
    for (int i = 0; i < 9; ++i)
        result.M[i] = M[i] - _other.M[i];
    return result;
}

Matrix<float> Matrix<float>::operator*(float _scalar) const
{
    Matrix result;
    for (int i = 0; i < 9; ++i)
        result.M[i] = M[i] * _scalar;
    return result;
}

Matrix<float> Matrix<float>::operator/(float _scalar) const
{
    Matrix result;
    for (int i = 0; i < 9; ++i)
        result.M[i] = M[i] / _scalar;
    return result;
}

bool Matrix<float>::operator==(const Matrix& _other) const
{
    // Exact comparison without a tolerance: matrices reached by different roundings differ, and
    // one holding not-a-number is not even equal to itself.
    for (int i = 0; i < 9; ++i)
        if (M[i] != _other.M[i])
            return false;
    return true;
}

Matrix<float> MatrixIdentity()
{
    return Matrix<float>(1, 0, 0, 0, 1, 0, 0, 0, 1);
}

Matrix<float>& MatrixIdentity(Matrix<float>& _out)
{
    return _out = MatrixIdentity();
}

Matrix<float> MatrixTranslation(float _tx, float _ty)
{
    return Matrix<float>(1, 0, 0, 0, 1, 0, _tx, _ty, 1);
}

Matrix<float> MatrixScale(float _sx, float _sy)
{
    return Matrix<float>(_sx, 0, 0, 0, _sy, 0, 0, 0, 1);
}

Matrix<float> MatrixRotation(float _angle)
{
    const float c = std::cos(_angle);
    const float s = std::sin(_angle);
    // The sine with the minus sign is in the second row because points multiply from the left. A
    // quarter turn takes (1, 0) to (0, 1).
    return Matrix<float>(c, s, 0, -s, c, 0, 0, 0, 1);
}

Matrix<float> MatrixRotation(float _angle, float _cx, float _cy)
{
    // Read from left to right: the centre goes to the origin, the turn is made, the centre goes
    // back. A quarter turn about (1, 1) takes (2, 1) through (1, 0) and (0, 1) to (1, 2).
    return MatrixTranslation(-_cx, -_cy) * MatrixRotation(_angle) * MatrixTranslation(_cx, _cy);
}

Matrix<float> MatrixInvert(const Matrix<float>& _matrix)
{
    const float* m = _matrix.M;
    // Expanded along the first row. It is not tested for 0, so a caller that may hold a singular
    // matrix has to check the result. For a scale by (2, 4) it is 8, and the adjugate's diagonal
    // 4, 2, 8 becomes 0.5, 0.25, 1.
    const float determinant = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                              m[2] * (m[3] * m[7] - m[4] * m[6]);
    // The adjugate: the transposed cofactors.
    const Matrix<float> adjugate(
        m[4] * m[8] - m[5] * m[7], -(m[1] * m[8] - m[2] * m[7]), m[1] * m[5] - m[2] * m[4],
        -(m[3] * m[8] - m[5] * m[6]), m[0] * m[8] - m[2] * m[6], -(m[0] * m[5] - m[2] * m[3]),
        m[3] * m[7] - m[4] * m[6], -(m[0] * m[7] - m[1] * m[6]), m[0] * m[4] - m[1] * m[3]);
    return adjugate / determinant;
}

Vector<float> operator*(const Vector<float>& _point, const Matrix<float>& _matrix)
{
    const float* m = _matrix.M;
    // Elements 2, 5 and 8 are not read and nothing is divided by a third coordinate, so only
    // matrices whose last column is 0, 0, 1 are applied in full.
    return Vector<float>(_point.X * m[0] + _point.Y * m[3] + m[6], _point.X * m[1] + _point.Y * m[4] + m[7]);
}

Vector<float>& operator*=(Vector<float>& _point, const Matrix<float>& _matrix)
{
    // The product is complete before the assignment, so Y' is still computed from the old X.
    return _point = _point * _matrix;
}

Vector<int> TransformIntVector(const Vector<int>& _point, const Matrix<float>& _matrix)
{
    // Floats hold whole numbers exactly only up to 2^24, so larger coordinates can shift even
    // under the identity.
    return Vector<int>(Vector<float>(_point) * _matrix);
}

Vector<int> operator*(const Vector<int>& _point, const Matrix<float>& _matrix)
{
    return TransformIntVector(_point, _matrix);
}

}  // namespace oxel::misc
