// Axis-aligned rectangles of floats and of 32-bit ints.
#pragma once

#include "framework/misc/Vector.h"

#include <cstdlib>
#include <type_traits>

namespace oxel::misc {

namespace detail {
inline float EdgeSum(float _a, float _b) { return _a + _b; }
inline int EdgeSum(int _a, int _b) { return WrapAdd(_a, _b); }
inline int EdgeDifference(int _a, int _b) { return WrapSub(_a, _b); }
inline float EdgeDifference(float _a, float _b) { return _a - _b; }
template <typename T, typename A>
T ToElement(A _value)
{
    if constexpr (std::is_same_v<T, int>)
        return ToComponent(_value);
    else
        return static_cast<T>(_value);
}
}  // namespace detail

// Covers X up to X+Width and Y up to Y+Height: the left and top edges belong to it, the right
// and bottom edges do not.
template <typename T>
struct Rect
{
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, int>, "float or int rectangles only");

    T X = 0;
    T Y = 0;
    T Width = 0;
    T Height = 0;

    Rect() = default;
    // In the order X, Y, Width, Height, each converted to T (floats truncated for int, as
    // a vector's components are).
    template <typename A, typename B, typename C, typename D, detail::EnableArithmetic<A> = 0,
              detail::EnableArithmetic<B> = 0, detail::EnableArithmetic<C> = 0, detail::EnableArithmetic<D> = 0>
    Rect(A _x, B _y, C _width, D _height)
        : X(detail::ToElement<T>(_x)), Y(detail::ToElement<T>(_y)), Width(detail::ToElement<T>(_width)),
          Height(detail::ToElement<T>(_height))
    {
    }
    template <typename U, std::enable_if_t<!std::is_same_v<U, T>, int> = 0>
    explicit Rect(const Rect<U>& _other) : Rect(_other.X, _other.Y, _other.Width, _other.Height) {}
    // Spanned by two corners in any order: width and height are never negative.
    Rect(const Vector<T>& _a, const Vector<T>& _b)
        : X(_a.X < _b.X ? _a.X : _b.X), Y(_a.Y < _b.Y ? _a.Y : _b.Y),
          Width(Abs(detail::EdgeDifference(_b.X, _a.X))), Height(Abs(detail::EdgeDifference(_b.Y, _a.Y)))
    {
    }

    T Right() const { return detail::EdgeSum(X, Width); }
    T Bottom() const { return detail::EdgeSum(Y, Height); }

    // Left and top edges inside, right and bottom edges outside.
    template <typename U, detail::EnableArithmetic<U> = 0>
    bool IsContains(U _x, U _y) const
    {
        using C = std::common_type_t<T, U>;
        return static_cast<C>(X) <= static_cast<C>(_x) && static_cast<C>(_x) < static_cast<C>(Right()) &&
               static_cast<C>(Y) <= static_cast<C>(_y) && static_cast<C>(_y) < static_cast<C>(Bottom());
    }
    // Touching edges count as inside.
    bool IsContains(const Rect& _r) const
    {
        return X <= _r.X && Y <= _r.Y && Right() >= _r.Right() && Bottom() >= _r.Bottom();
    }
    // Strict overlap: rectangles that only touch do not intersect.
    bool IsIntersects(const Rect& _r) const
    {
        return X < _r.Right() && _r.X < Right() && Y < _r.Bottom() && _r.Y < Bottom();
    }
    // Touching rectangles give a zero-width or zero-height result on the shared edge; disjoint
    // ones give the all-zero rectangle.
    Rect GetIntersection(const Rect& _r) const
    {
        const T left = X > _r.X ? X : _r.X;
        const T top = Y > _r.Y ? Y : _r.Y;
        const T right = Right() < _r.Right() ? Right() : _r.Right();
        const T bottom = Bottom() < _r.Bottom() ? Bottom() : _r.Bottom();
        const T width = detail::EdgeDifference(right, left);
        const T height = detail::EdgeDifference(bottom, top);
        if (width >= 0 && height >= 0)
            return Rect(left, top, width, height);
        return Rect();
    }
    Rect GetUnion(const Rect& _r) const
    {
        const T left = X < _r.X ? X : _r.X;
        const T top = Y < _r.Y ? Y : _r.Y;
        const T right = Right() > _r.Right() ? Right() : _r.Right();
        const T bottom = Bottom() > _r.Bottom() ? Bottom() : _r.Bottom();
        return Rect(left, top, detail::EdgeDifference(right, left), detail::EdgeDifference(bottom, top));
    }

    bool operator==(const Rect& _r) const { return X == _r.X && Y == _r.Y && Width == _r.Width && Height == _r.Height; }
    bool operator!=(const Rect& _r) const { return !(*this == _r); }

private:
    static T Abs(T _value) { return _value < 0 ? detail::EdgeDifference(T(0), _value) : _value; }
};

}  // namespace oxel::misc
