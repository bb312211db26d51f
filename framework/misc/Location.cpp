// A placed and rotated quadrilateral: a position, an outline around it and an angle.
#include "framework/misc/Location.h"

#include "framework/misc/Geometry.h"
#include "framework/misc/Matrix.h"

namespace oxel::misc {

namespace {

// The two corners of one edge of the outline: the one its place is read from, and the other.
struct EdgeCorners
{
    int Read;
    int Other;
};

// Gives the outline the extent _scaled on one axis: the start edge stays, both edges move by half
// the growth, or the end edge stays, by the first of the three anchor bits set.
void ScaleAxis(Vector<float>* _c, float Vector<float>::*_axis, EdgeCorners _start, EdgeCorners _end, float _scaled,
               float _growth, uint32_t _anchors, uint32_t _at_start, uint32_t _at_centre, uint32_t _at_end)
{
    if (_anchors & _at_start)
    {
        _c[_end.Other].*_axis = _c[_start.Read].*_axis + _scaled;
        _c[_end.Read].*_axis = _c[_end.Other].*_axis;
    }
    else if (_anchors & _at_centre)
    {
        _c[_start.Other].*_axis = _c[_start.Read].*_axis - _growth / 2.0f;
        _c[_start.Read].*_axis = _c[_start.Other].*_axis;
        _c[_end.Other].*_axis = _c[_end.Read].*_axis + _growth / 2.0f;
        _c[_end.Read].*_axis = _c[_end.Other].*_axis;
    }
    else if (_anchors & _at_end)
    {
        _c[_start.Other].*_axis = _c[_end.Read].*_axis - _scaled;
        _c[_start.Read].*_axis = _c[_start.Other].*_axis;
    }
}

}  // namespace

Location::Location(const Poly<4>& _poly)
{
    GetLinesIntersect(_poly.Points[0], _poly.Points[2], _poly.Points[1], _poly.Points[3], Pos);
    Contour = _poly - Pos;
}

Poly<4> Location::GetPoly() const
{
    return Contour * MatrixRotation(Angle) + Pos;
}

bool Location::IsContains(const Vector<float>& _point) const
{
    return GetPoly().IsContains(_point.X, _point.Y);
}

Vector<float> Location::GetAbsPos(float _u, float _v) const
{
    return Poly4ConvertToAbsPos(GetPoly(), Vector<float>(_u, _v));
}

Vector<float> Location::GetPolyPos(const Vector<float>& _point) const
{
    return Poly4ConvertToLocalPos(GetPoly(), _point);
}

void Location::Scale(float _sx, float _sy)
{
    Contour.Scale(_sx, _sy);
}

void Location::Scale(float _sx, float _sy, uint32_t _anchors)
{
    Vector<float>* c = Contour.Points;             // top left, top right, bottom right, bottom left
    const Vector<float> local = GetPolyPos(Pos);
    const Vector<float> size = c[2] - c[0];
    const Vector<float> scaled(size.X * _sx, size.Y * _sy);
    const Vector<float> growth = scaled - size;

    ScaleAxis(c, &Vector<float>::X, {0, 3}, {1, 2}, scaled.X, growth.X, _anchors, AnchorLeft, AnchorCenterH,
              AnchorRight);
    ScaleAxis(c, &Vector<float>::Y, {0, 1}, {2, 3}, scaled.Y, growth.Y, _anchors, AnchorTop, AnchorCenterV,
              AnchorBottom);

    const Vector<float> position = GetAbsPos(local);
    for (Vector<float>& point : Contour.Points)
        point = Pos + point - position;
    Pos = position;
}

}  // namespace oxel::misc
