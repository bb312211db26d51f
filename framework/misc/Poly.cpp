// Four-point polygons (quadrilaterals) of float points.
#include "framework/misc/Poly.h"

#include "framework/misc/Assert.h"
#include "framework/misc/Geometry.h"

#include <cmath>

namespace oxel::misc {

namespace {

// Twice the signed area of the triangle spanned by the two vectors, zero when they are parallel.
// The operands are swapped against the usual x1*y2 - y1*x2, so (1, 0) and (0, 1) give -1.
// IsContains multiplies two of these results, so the sign convention cancels out there.
float Cross(const Vector<float>& _e, const Vector<float>& _d)
{
    return _d.X * _e.Y - _d.Y * _e.X;
}

}  // namespace

const Vector<float>& Poly<4>::Point(unsigned _index) const
{
    return Points[OXEL_ASSERT(_index < 4) ? _index : 0];
}

Vector<float>& Poly<4>::Point(unsigned _index)
{
    return Points[OXEL_ASSERT(_index < 4) ? _index : 0];
}

Poly<4> Poly<4>::operator+(const Vector<float>& _offset) const
{
    Poly result = *this;
    for (Vector<float>& point : result.Points)
        point += _offset;
    return result;
}

Poly<4> Poly<4>::operator-(const Vector<float>& _offset) const
{
    Poly result = *this;
    for (Vector<float>& point : result.Points)
        point -= _offset;
    return result;
}

Poly<4> Poly<4>::operator*(const Matrix<float>& _matrix) const
{
    Poly result = *this;
    for (Vector<float>& point : result.Points)
        point *= _matrix;
    return result;
}

Poly<4> Poly<4>::operator*(float _scalar) const
{
    Poly result = *this;
    for (Vector<float>& point : result.Points)
        point *= _scalar;
    return result;
}

// A negative factor mirrors the points and reverses their orientation, which IsContains accepts.
void Poly<4>::Scale(float _sx, float _sy)
{
    for (Vector<float>& point : Points)
    {
        point.X *= _sx;
        point.Y *= _sy;
    }
}

// Points are compared by index, so the same outline listed from another starting corner is
// unequal.
bool Poly<4>::operator==(const Poly& _other) const
{
    for (int i = 0; i < 4; ++i)
        if (std::fabs(Points[i].X - _other.Points[i].X) > GeometryTolerance ||
            std::fabs(Points[i].Y - _other.Points[i].Y) > GeometryTolerance)
            return false;
    return true;
}

// For the unit square (0,0), (1,0), (1,1), (0,1) and the point (0.5, 0.5), the reference and the
// three other cross products are all -0.5, so each product is 0.25 and the point is inside. For
// (0.5, 2) the reference is 1 while edge 3->0 gives -0.5, and the negative product rejects it.
bool Poly<4>::IsContains(float _x, float _y) const
{
    const Vector<float> p(_x, _y);
    // The side of the edge 2->3 is the reference; the point must lie on that side of the other
    // three edges, clearly off each of them.
    const float reference = Cross(Points[3] - Points[2], p - Points[2]);
    const int edges[3][2] = {{3, 0}, {0, 1}, {1, 2}};
    for (const auto& edge : edges)
    {
        const Vector<float> e = Points[edge[1]] - Points[edge[0]];
        const Vector<float> d = p - Points[edge[0]];
        // A point on the reference edge makes the reference zero, so the first product already
        // fails here.
        if (reference * Cross(e, d) < GeometryTolerance)
            return false;
    }
    return true;
}

bool Poly<4>::IsPointInside(int _x, int _y) const
{
    return IsContains(static_cast<float>(_x), static_cast<float>(_y));
}

// Corner containment comes first because a quadrilateral lying wholly within the other crosses
// none of its edges.
bool Poly<4>::IsIntersects(const Poly& _other) const
{
    bool others_inside = true;
    bool ours_inside = true;
    for (int i = 0; i < 4; ++i)
    {
        others_inside = others_inside && IsContains(_other.Points[i].X, _other.Points[i].Y);
        ours_inside = ours_inside && _other.IsContains(Points[i].X, Points[i].Y);
    }
    if (others_inside || ours_inside)
        return true;
    Vector<float> crossing;
    // Each edge is tested against each edge of the other; the modulo closes the outline from point
    // 3 back to point 0. The crossing point itself is not used.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (GetSegmentsIntersect(Points[i], Points[(i + 1) % 4], _other.Points[j], _other.Points[(j + 1) % 4],
                                     crossing))
                return true;
    return false;
}

Rect<float> Poly<4>::GetBoundingRect() const
{
    Vector<float> low = Points[0];
    Vector<float> high = Points[0];
    for (int i = 1; i < 4; ++i)
    {
        const Vector<float>& p = Points[i];
        // Both corners start from the same point, so low never exceeds high and one value cannot
        // pass both tests; the else is enough.
        if (p.X < low.X)
            low.X = p.X;
        else if (p.X > high.X)
            high.X = p.X;
        if (p.Y < low.Y)
            low.Y = p.Y;
        else if (p.Y > high.Y)
            high.Y = p.Y;
    }
    return Rect<float>(low, high);
}

Poly<4> Poly4FromRect(const Rect<float>& _rect)
{
    const float right = _rect.X + _rect.Width;
    const float bottom = _rect.Y + _rect.Height;
    return Poly4FromPoints(Vector<float>(_rect.X, _rect.Y), Vector<float>(right, _rect.Y), Vector<float>(right, bottom),
                           Vector<float>(_rect.X, bottom));
}

// The points are stored as given, without sorting. Callers must list them around the outline,
// because the containment and intersection tests treat neighbouring indices as edges.
Poly<4> Poly4FromPoints(const Vector<float>& _p0, const Vector<float>& _p1, const Vector<float>& _p2,
                        const Vector<float>& _p3)
{
    Poly<4> poly;
    poly.Points[0] = _p0;
    poly.Points[1] = _p1;
    poly.Points[2] = _p2;
    poly.Points[3] = _p3;
    return poly;
}

}  // namespace oxel::misc
