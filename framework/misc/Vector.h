// Two-dimensional vectors of floats and of 32-bit ints.
#pragma once

#include "framework/misc/MathUtils.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace oxel::misc {

template <typename T>
struct Vector;

namespace detail {
template <typename T>
using EnableArithmetic = std::enable_if_t<std::is_arithmetic_v<T>, int>;

// 32-bit arithmetic that wraps instead of overflowing.
inline int WrapAdd(int _a, int _b) { return static_cast<int>(static_cast<uint32_t>(_a) + static_cast<uint32_t>(_b)); }
inline int WrapSub(int _a, int _b) { return static_cast<int>(static_cast<uint32_t>(_a) - static_cast<uint32_t>(_b)); }
inline int WrapMul(int _a, int _b) { return static_cast<int>(static_cast<uint32_t>(_a) * static_cast<uint32_t>(_b)); }

// A component from any arithmetic value: floats truncated, with nan and the range's ends defined.
template <typename A>
int ToComponent(A _value)
{
    if constexpr (std::is_floating_point_v<A>)
        return TruncateToInteger<int>(_value);
    else
        return static_cast<int>(_value);
}
}  // namespace detail

// All arithmetic is single precision; every scalar is rounded to float before it is used.
template <>
struct Vector<float>
{
    float X = 0.0f;
    float Y = 0.0f;

    Vector() = default;
    template <typename A, typename B, detail::EnableArithmetic<A> = 0, detail::EnableArithmetic<B> = 0>
    Vector(A _x, B _y) : X(static_cast<float>(_x)), Y(static_cast<float>(_y)) {}
    Vector(const Vector<int>& _other);

    Vector operator+(const Vector& _other) const { return Vector(X + _other.X, Y + _other.Y); }
    Vector operator-(const Vector& _other) const { return Vector(X - _other.X, Y - _other.Y); }
    Vector operator+(const Vector<int>& _other) const;
    Vector operator-(const Vector<int>& _other) const;
    Vector operator-() const { return Vector(-X, -Y); }

    template <typename S, detail::EnableArithmetic<S> = 0>
    Vector operator*(S _scalar) const
    {
        const float s = static_cast<float>(_scalar);
        return Vector(X * s, Y * s);
    }
    template <typename S, detail::EnableArithmetic<S> = 0>
    Vector operator/(S _scalar) const
    {
        const float s = static_cast<float>(_scalar);
        return Vector(X / s, Y / s);
    }

    Vector& operator+=(const Vector& _other) { X += _other.X; Y += _other.Y; return *this; }
    Vector& operator-=(const Vector& _other) { X -= _other.X; Y -= _other.Y; return *this; }
    Vector& operator*=(float _scalar) { X *= _scalar; Y *= _scalar; return *this; }
    Vector& operator/=(float _scalar) { X /= _scalar; Y /= _scalar; return *this; }

    // Exact: no tolerance.
    bool operator==(const Vector& _other) const { return X == _other.X && Y == _other.Y; }
    bool operator!=(const Vector& _other) const { return !(*this == _other); }
    bool operator==(const Vector<int>& _other) const;

    float Dot(const Vector& _other) const { return X * _other.X + Y * _other.Y; }
    float Dot(const Vector<int>& _other) const;
    float ModSqr() const { return X * X + Y * Y; }
    // Scales to about unit length by the fast inverse square root; the zero vector stays zero.
    void Normalize();
};

// Conversions from float truncate toward zero (nan gives 0, a value beyond the range its nearer
// end); sums and products wrap around at 32 bits.
template <>
struct Vector<int>
{
    int X = 0;
    int Y = 0;

    Vector() = default;
    template <typename A, typename B, detail::EnableArithmetic<A> = 0, detail::EnableArithmetic<B> = 0>
    Vector(A _x, B _y) : X(detail::ToComponent(_x)), Y(detail::ToComponent(_y)) {}
    explicit Vector(const Vector<float>& _other) : Vector(_other.X, _other.Y) {}

    Vector operator+(const Vector& _other) const { return Vector(detail::WrapAdd(X, _other.X), detail::WrapAdd(Y, _other.Y)); }
    Vector operator-(const Vector& _other) const { return Vector(detail::WrapSub(X, _other.X), detail::WrapSub(Y, _other.Y)); }
    // Each sum in float, then truncated.
    Vector operator+(const Vector<float>& _other) const
    {
        return Vector(static_cast<float>(X) + _other.X, static_cast<float>(Y) + _other.Y);
    }
    // The float components truncated first, then subtracted.
    Vector operator-(const Vector<float>& _other) const { return *this - Vector(_other); }
    Vector operator-() const { return Vector(detail::WrapSub(0, X), detail::WrapSub(0, Y)); }
    Vector operator*(int _scalar) const { return Vector(detail::WrapMul(X, _scalar), detail::WrapMul(Y, _scalar)); }
    // Truncates toward zero. A zero divisor is reported and leaves the vector unchanged.
    Vector operator/(int _divisor) const;

    Vector& operator+=(const Vector& _other) { return *this = *this + _other; }
    Vector& operator-=(const Vector& _other) { return *this = *this - _other; }

    bool operator==(const Vector& _other) const { return X == _other.X && Y == _other.Y; }
    bool operator!=(const Vector& _other) const { return !(*this == _other); }
    // Compared as floats.
    bool operator==(const Vector<float>& _other) const
    {
        return static_cast<float>(X) == _other.X && static_cast<float>(Y) == _other.Y;
    }

    int Dot(const Vector& _other) const { return detail::WrapAdd(detail::WrapMul(X, _other.X), detail::WrapMul(Y, _other.Y)); }
    // Computed in float, then truncated.
    int Dot(const Vector<float>& _other) const
    {
        return TruncateToInteger<int>(static_cast<float>(X) * _other.X + static_cast<float>(Y) * _other.Y);
    }
    int ModSqr() const { return Dot(*this); }
};

inline Vector<float>::Vector(const Vector<int>& _other) : X(static_cast<float>(_other.X)), Y(static_cast<float>(_other.Y)) {}
inline Vector<float> Vector<float>::operator+(const Vector<int>& _other) const { return *this + Vector(_other); }
inline Vector<float> Vector<float>::operator-(const Vector<int>& _other) const { return *this - Vector(_other); }
inline bool Vector<float>::operator==(const Vector<int>& _other) const { return _other == *this; }
inline float Vector<float>::Dot(const Vector<int>& _other) const { return Dot(Vector(_other)); }

inline Vector<float> operator*(float _scalar, const Vector<float>& _vector) { return _vector * _scalar; }

// The length: the square root of X*X + Y*Y.
inline float CalculateFloatVectorModule(const Vector<float>& _vector) { return std::sqrt(_vector.ModSqr()); }

}  // namespace oxel::misc
