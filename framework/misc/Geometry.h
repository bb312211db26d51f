// Plane geometry: lines, segments, Bezier points, angles and a quadrilateral's own coordinates.
#pragma once

#include "framework/misc/Poly.h"
#include "framework/misc/Vector.h"

namespace oxel::misc {

// Every nearness test here uses this tolerance.
constexpr float GeometryTolerance = 0.001f;

struct BoolFloatPair
{
    bool first = false;
    float second = 0.0f;
};

// The foot of the perpendicular from q on the line through p1 and p2.
Vector<float> GetOrthogonalPos(const Vector<float>& _p1, const Vector<float>& _p2, const Vector<float>& _q);
// The point of the segment s1-s2 nearest to q.
Vector<float> GetNearestSegmentPos(const Vector<float>& _s1, const Vector<float>& _s2, const Vector<float>& _q);
// Whether the line through a1, a2 meets the line through b1, b2; the point goes to _result
// only when they meet.
bool GetLinesIntersect(const Vector<float>& _a1, const Vector<float>& _a2, const Vector<float>& _b1,
                       const Vector<float>& _b2, Vector<float>& _result);
// As above, and the point lies strictly inside both segments: meeting at an end point is not
// an intersection.
bool GetSegmentsIntersect(const Vector<float>& _a1, const Vector<float>& _a2, const Vector<float>& _b1,
                          const Vector<float>& _b2, Vector<float>& _result);
// Note the order: both end points first, then the two control points.
Vector<float> GetBezierPos(const Vector<float>& _start, const Vector<float>& _end, const Vector<float>& _control1,
                           const Vector<float>& _control2, float _t);
// The signed angle by which a rotation turns the direction c - a into the direction b - a;
// false and 0 when b or c lies within the tolerance of a.
BoolFloatPair GetAngle(const Vector<float>& _a, const Vector<float>& _b, const Vector<float>& _c);

// A quadrilateral's own coordinates: u along the edge from point 0 to point 1, v along the edge
// from point 0 to point 3; the corners are (0, 0), (1, 0), (1, 1) and (0, 1).
Vector<float> Poly4ConvertToAbsPos(const Poly<4>& _poly, const Vector<float>& _local);
// Always finite, also for degenerate quadrilaterals and points far outside.
Vector<float> Poly4ConvertToLocalPos(const Poly<4>& _poly, const Vector<float>& _point);

}  // namespace oxel::misc
