// A placed and rotated quadrilateral: a position, an outline around it and an angle.
#include "framework/misc/Location.h"

#include "framework/misc/Geometry.h"
#include "framework/misc/Matrix.h"

namespace oxel::misc {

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

    if (_anchors & AnchorLeft)
    {
        c[2].X = c[0].X + scaled.X;
        c[1].X = c[2].X;
    }
    else if (_anchors & AnchorCenterH)
    {
        c[3].X = c[0].X - growth.X / 2.0f;
        c[0].X = c[3].X;
        c[2].X = c[1].X + growth.X / 2.0f;
        c[1].X = c[2].X;
    }
    else if (_anchors & AnchorRight)
    {
        c[3].X = c[1].X - scaled.X;
        c[0].X = c[3].X;
    }

    if (_anchors & AnchorTop)
    {
        c[3].Y = c[0].Y + scaled.Y;
        c[2].Y = c[3].Y;
    }
    else if (_anchors & AnchorCenterV)
    {
        c[1].Y = c[0].Y - growth.Y / 2.0f;
        c[0].Y = c[1].Y;
        c[3].Y = c[2].Y + growth.Y / 2.0f;
        c[2].Y = c[3].Y;
    }
    else if (_anchors & AnchorBottom)
    {
        c[1].Y = c[2].Y - scaled.Y;
        c[0].Y = c[1].Y;
    }

    const Vector<float> position = GetAbsPos(local);
    for (Vector<float>& point : Contour.Points)
        point = Pos + point - position;
    Pos = position;
}

}  // namespace oxel::misc
