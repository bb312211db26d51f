// 3 by 3 float matrices for plane transforms, and their builders.
#pragma once

#include "framework/misc/Vector.h"

namespace oxel::misc {

template <typename T>
struct Matrix;

// Nine floats in row order. Points are row vectors with an implied third coordinate 1, so
// elements 6 and 7 translate, and A * B applies A first, then B.
template <>
struct Matrix<float>
{
    float M[9] = {};                            // the default is all zero, not the identity

    Matrix() = default;
    Matrix(float _m0, float _m1, float _m2, float _m3, float _m4, float _m5, float _m6, float _m7, float _m8)
        : M{_m0, _m1, _m2, _m3, _m4, _m5, _m6, _m7, _m8}
    {
    }

    // The element 3 * row + column; an index outside 0..2 is reported and reads element 0.
    float Elem(unsigned _row, unsigned _column) const;
    float& Elem(unsigned _row, unsigned _column);

    Matrix operator*(const Matrix& _other) const;
    Matrix& operator*=(const Matrix& _other) { return *this = *this * _other; }
    Matrix operator+(const Matrix& _other) const;
    Matrix operator-(const Matrix& _other) const;
    Matrix operator*(float _scalar) const;
    Matrix& operator*=(float _scalar) { return *this = *this * _scalar; }
    Matrix operator/(float _scalar) const;
    Matrix& operator/=(float _scalar) { return *this = *this / _scalar; }
    Matrix operator-() const { return *this * -1.0f; }

    bool operator==(const Matrix& _other) const;
    bool operator!=(const Matrix& _other) const { return !(*this == _other); }
};

Matrix<float> MatrixIdentity();
Matrix<float>& MatrixIdentity(Matrix<float>& _out);
Matrix<float> MatrixTranslation(float _tx, float _ty);
Matrix<float> MatrixScale(float _sx, float _sy);
// Radians: (x, y) goes to (x cos - y sin, x sin + y cos).
Matrix<float> MatrixRotation(float _angle);
// About the centre (cx, cy).
Matrix<float> MatrixRotation(float _angle, float _cx, float _cy);
// The adjugate divided by the determinant; a singular matrix gives non-finite elements.
Matrix<float> MatrixInvert(const Matrix<float>& _matrix);

// Point transforms: X' = X m0 + Y m3 + m6, Y' = X m1 + Y m4 + m7.
Vector<float> operator*(const Vector<float>& _point, const Matrix<float>& _matrix);
Vector<float>& operator*=(Vector<float>& _point, const Matrix<float>& _matrix);
// The same computed in float and truncated.
Vector<int> TransformIntVector(const Vector<int>& _point, const Matrix<float>& _matrix);
Vector<int> operator*(const Vector<int>& _point, const Matrix<float>& _matrix);

}  // namespace oxel::misc
