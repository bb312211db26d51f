// A placed and rotated quadrilateral: a position, an outline around it and an angle.
#pragma once

#include "framework/misc/Poly.h"
#include "framework/misc/Vector.h"

#include <cstdint>

namespace oxel::misc {

struct Location
{
    // Anchor bits of the anchored scale, the text flags' own values; the first set bit of
    // each axis counts.
    static constexpr uint32_t AnchorLeft = 0x40;
    static constexpr uint32_t AnchorCenterH = 0x80;
    static constexpr uint32_t AnchorRight = 0x100;
    static constexpr uint32_t AnchorTop = 0x200;
    static constexpr uint32_t AnchorCenterV = 0x400;
    static constexpr uint32_t AnchorBottom = 0x800;

    Vector<float> Pos;                          // the position
    Poly<4> Contour;                            // the outline relative to Pos, before rotation
    float Angle = 0.0f;                         // radians, the contour's rotation about Pos

    Location() = default;
    Location(const Vector<float>& _pos, const Poly<4>& _contour, float _angle)
        : Pos(_pos), Contour(_contour), Angle(_angle)
    {
    }
    // Placed at the crossing of the diagonals (the centre of a rectangle), angle 0.
    explicit Location(const Poly<4>& _poly);

    // The absolute quadrilateral: the contour rotated by Angle, then moved by Pos.
    Poly<4> GetPoly() const;
    bool IsContains(const Vector<float>& _point) const;
    Vector<float> GetAbsPos(float _u, float _v) const;
    Vector<float> GetAbsPos(const Vector<float>& _local) const { return GetAbsPos(_local.X, _local.Y); }
    Vector<float> GetPolyPos(const Vector<float>& _point) const;
    // Scales the contour about Pos.
    void Scale(float _sx, float _sy);
    // Scales the contour's size and keeps the anchored edges in place (a centre anchor keeps
    // the centre); without an anchor an axis keeps its extent.
    void Scale(float _sx, float _sy, uint32_t _anchors);
};

}  // namespace oxel::misc
