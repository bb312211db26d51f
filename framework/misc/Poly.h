// Four-point polygons (quadrilaterals) of float points.
#pragma once

#include "framework/misc/Matrix.h"
#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"

namespace oxel::misc {

template <unsigned N>
struct Poly;

// Four points in order; one made from a rectangle lists top-left, top-right, bottom-right,
// bottom-left. The default puts all four at the origin.
template <>
struct Poly<4>
{
    Vector<float> Points[4];

    // An index outside 0..3 is reported and gives point 0.
    const Vector<float>& Point(unsigned _index) const;
    Vector<float>& Point(unsigned _index);

    Poly operator+(const Vector<float>& _offset) const;
    Poly operator-(const Vector<float>& _offset) const;
    Poly operator+(const Vector<int>& _offset) const { return *this + Vector<float>(_offset); }
    Poly operator-(const Vector<int>& _offset) const { return *this - Vector<float>(_offset); }
    Poly& operator+=(const Vector<float>& _offset) { return *this = *this + _offset; }
    Poly& operator-=(const Vector<float>& _offset) { return *this = *this - _offset; }
    Poly& operator+=(const Vector<int>& _offset) { return *this = *this + _offset; }
    Poly& operator-=(const Vector<int>& _offset) { return *this = *this - _offset; }
    Poly operator*(const Matrix<float>& _matrix) const;
    Poly& operator*=(const Matrix<float>& _matrix) { return *this = *this * _matrix; }
    Poly operator*(float _scalar) const;

    // In place, about the origin.
    void Scale(float _sx, float _sy);

    // Each pair of corresponding points within 0.001 in X and in Y.
    bool operator==(const Poly& _other) const;
    bool operator!=(const Poly& _other) const { return !(*this == _other); }

    // Inside a convex quadrilateral of either orientation; points on an edge are outside.
    bool IsContains(float _x, float _y) const;
    bool IsPointInside(int _x, int _y) const;
    // All points of one inside the other, or any two edges crossing.
    bool IsIntersects(const Poly& _other) const;
    Rect<float> GetBoundingRect() const;
};

using Poly4 = Poly<4>;

Poly<4> Poly4FromRect(const Rect<float>& _rect);
Poly<4> Poly4FromPoints(const Vector<float>& _p0, const Vector<float>& _p1, const Vector<float>& _p2,
                        const Vector<float>& _p3);

}  // namespace oxel::misc
