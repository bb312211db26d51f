// Plane geometry: lines, segments, Bezier points, angles and a quadrilateral's own coordinates.
#include "framework/misc/Geometry.h"

#include "framework/misc/Matrix.h"

#include <cmath>

namespace oxel::misc {

namespace {

float Distance(const Vector<float>& _a, const Vector<float>& _b)
{
    // The operands' order has no effect on the length; code below passes the two points either way
    // round.
    return CalculateFloatVectorModule(_b - _a);
}

// The t for which q lies on the line through E(t) = A + t(B - A) and F(t) = M + t(N - M).
float LocalCoord(const Vector<float>& _a, const Vector<float>& _b, const Vector<float>& _m, const Vector<float>& _n,
                 const Vector<float>& _q)
{
    // Only the yes or no of the test counts here. Lines A-M and B-N are the places where t is 0
    // and 1, and whether they are parallel decides between a plain ratio and a quadratic.
    Vector<float> unused;
    if (!GetLinesIntersect(_a, _m, _b, _n, unused))
    {
        // The two sides are parallel: the coordinate grows linearly across them.
        const Vector<float> x1 = GetOrthogonalPos(_b, _n, _a);
        // x1 is the foot of A on the far side, so A-x1 is the perpendicular across the strip and
        // x2 is q projected onto it.
        const Vector<float> x2 = GetOrthogonalPos(_a, x1, _q);
        const float span = Distance(_a, x1);
        if (!(span > 0.0f))
            return 0.0f;                        // a side of no length
        // A ratio of distances has no sign, so the test below finds it: x2 lies behind A when its
        // distance to x1 exceeds both other distances. With A at 0, x1 at 10 and x2 at -5, the
        // squares are 225 against 100 and 25, so t is -0.5; with x2 at 15 they are 25 against 100
        // and 225, and t stays 1.5.
        float t = Distance(_a, x2) / span;
        const float beyond = (x1 - x2).ModSqr();
        if (beyond > (_a - x1).ModSqr() && beyond > (_a - x2).ModSqr())
            t = -t;
        return std::isfinite(t) ? t : 0.0f;
    }

    // q is on the line E(t)F(t) when the cross product of E(t) - q = h t - g and F(t) - E(t) = f +
    // w t is zero. Multiplied out, with the sign flipped throughout, that is a t^2 + b t + c = 0.
    // The coefficient a vanishes when A-B and M-N are parallel, as in a trapezoid.
    const Vector<float> h = _b - _a;
    const Vector<float> w = (_n - _m) - (_b - _a);
    const Vector<float> f = _m - _a;
    const Vector<float> g = _q - _a;
    const float a = h.Y * w.X - w.Y * h.X;
    const float b = w.Y * g.X - f.Y * h.X + h.Y * f.X - g.Y * w.X;
    const float c = f.Y * g.X - g.Y * f.X;
    // No real root (a point far outside): take the vertex of the parabola instead.
    const float discriminant = b * b - 4.0f * a * c;
    const float root = discriminant > 0.0f ? std::sqrt(discriminant) : 0.0f;

    float t1 = 0.0f;
    float t2 = 0.0f;
    if (std::fabs(a) >= GeometryTolerance)
    {
        t1 = (-b + root) / (2.0f * a);
        t2 = (-b - root) / (2.0f * a);
    }
    else
    {
        // Nearly linear: the root that stays finite as a goes to 0 solves b t + c = 0; the
        // other one runs off to infinity and cannot be meant.
        const float half = b >= 0.0f ? -(b + root) / 2.0f : -(b - root) / 2.0f;
        const float t = half != 0.0f ? c / half : 0.0f;
        return std::isfinite(t) ? t : 0.0f;
    }

    // Both roots put q on the infinite line through E(t) and F(t). The one meant is the one whose
    // segment between the two edges passes nearer to q; a tie takes t2.
    const auto miss = [&](float _t) {
        const Vector<float> e = _a + (_b - _a) * _t;
        const Vector<float> fp = _m + (_n - _m) * _t;
        return Distance(_q, GetNearestSegmentPos(e, fp, _q));
    };
    const float t = miss(t1) < miss(t2) ? t1 : t2;
    return std::isfinite(t) ? t : 0.0f;
}

}  // namespace

Vector<float> GetOrthogonalPos(const Vector<float>& _p1, const Vector<float>& _p2, const Vector<float>& _q)
{
    // Handled apart because the slope would divide by almost zero. Two coinciding points also end
    // up here and count as a vertical line.
    if (std::fabs(_p2.X - _p1.X) < GeometryTolerance)
        return Vector<float>(_p1.X, _q.Y);
    if (std::fabs(_p2.Y - _p1.Y) < GeometryTolerance)
        return Vector<float>(_q.X, _p1.Y);
    const float k = (_p2.Y - _p1.Y) / (_p2.X - _p1.X);
    const float c = _p1.Y - _p1.X * k;
    // Where y = k x + c meets the perpendicular through q, whose slope is -1/k; k is not 0 because
    // level lines have returned above. For the line (0, 0)-(1, 1) and q (2, 0), x = 2 / 2 = 1,
    // giving (1, 1).
    const float x = ((_q.X / k + _q.Y) - c) / (1.0f / k + k);
    return Vector<float>(x, k * x + c);
}

Vector<float> GetNearestSegmentPos(const Vector<float>& _s1, const Vector<float>& _s2, const Vector<float>& _q)
{
    const Vector<float> foot = GetOrthogonalPos(_s1, _s2, _q);
    const float length = Distance(_s1, _s2);
    // A foot on the line is between the ends exactly when it is nearer to each end than the ends
    // are to each other. A segment of no length fails this and gives one of its ends.
    if (Distance(foot, _s1) < length && Distance(foot, _s2) < length)
        return foot;
    return Distance(_q, _s1) < Distance(_q, _s2) ? _s1 : _s2;
}

bool GetLinesIntersect(const Vector<float>& _a1, const Vector<float>& _a2, const Vector<float>& _b1,
                       const Vector<float>& _b2, Vector<float>& _result)
{
    const bool a_vertical = std::fabs(_a2.X - _a1.X) < GeometryTolerance;
    const bool a_horizontal = std::fabs(_a2.Y - _a1.Y) < GeometryTolerance;
    const bool b_vertical = std::fabs(_b2.X - _b1.X) < GeometryTolerance;
    const bool b_horizontal = std::fabs(_b2.Y - _b1.Y) < GeometryTolerance;
    // Coinciding lines count as not meeting too, here and in the slope test below.
    if ((a_vertical && b_vertical) || (a_horizontal && b_horizontal))
        return false;

    const auto slope = [](const Vector<float>& _p1, const Vector<float>& _p2) { return (_p2.Y - _p1.Y) / (_p2.X - _p1.X); };
    const bool x_fixed = a_vertical || b_vertical;
    const bool y_fixed = a_horizontal || b_horizontal;
    // A vertical line fixes x and a level one fixes y. With one of each the point is complete here
    // and none of the branches below runs.
    float x = a_vertical ? _a2.X : (b_vertical ? _b2.X : 0.0f);
    float y = a_horizontal ? _a2.Y : (b_horizontal ? _b2.Y : 0.0f);

    if (!x_fixed && !y_fixed)
    {
        const float ka = slope(_a1, _a2);
        const float kb = slope(_b1, _b2);
        const float ca = _a1.Y - _a1.X * ka;
        const float cb = _b1.Y - _b1.X * kb;
        if (std::fabs(ka - kb) < GeometryTolerance)
            return false;
        // From ka x + ca = kb x + cb. For y = x and y = -x + 4 this is 4 / 2 = 2, and y = 2.
        x = (cb - ca) / (ka - kb);
        y = ka * x + ca;
    }
    else if (y_fixed && !x_fixed)
    {
        // X from the line that is not horizontal.
        const Vector<float>& p1 = a_horizontal ? _b1 : _a1;
        const Vector<float>& p2 = a_horizontal ? _b2 : _a2;
        const float k = slope(p1, p2);
        const float c = p1.Y - p1.X * k;
        // k is not 0: this line is not level, or both would have been and the function would have
        // returned.
        x = (y - c) / k;
    }
    else if (x_fixed && !y_fixed)
    {
        // Y from the line that is not vertical.
        const Vector<float>& p1 = a_vertical ? _b1 : _a1;
        const Vector<float>& p2 = a_vertical ? _b2 : _a2;
        const float k = slope(p1, p2);
        const float c = p1.Y - p1.X * k;
        y = k * x + c;
    }
    _result = Vector<float>(x, y);
    return true;
}

bool GetSegmentsIntersect(const Vector<float>& _a1, const Vector<float>& _a2, const Vector<float>& _b1,
                          const Vector<float>& _b2, Vector<float>& _result)
{
    Vector<float> p;
    if (!GetLinesIntersect(_a1, _a2, _b1, _b2, p))
        return false;
    // p is already on both lines, so being nearer to each end than the segment is long places it
    // between them. Squares are compared to spare the roots; the strict comparison shuts out the
    // end points.
    const auto on_segment = [&p](const Vector<float>& _s1, const Vector<float>& _s2) {
        const float length = (_s2 - _s1).ModSqr();
        return (_s1 - p).ModSqr() < length && (_s2 - p).ModSqr() < length;
    };
    if (!on_segment(_a1, _a2) || !on_segment(_b1, _b2))
        return false;
    // Written only after both tests, so a caller's value survives a false result.
    _result = p;
    return true;
}

Vector<float> GetBezierPos(const Vector<float>& _start, const Vector<float>& _end, const Vector<float>& _control1,
                           const Vector<float>& _control2, float _t)
{
    const float s = 1.0f - _t;
    // The four weights add up to 1: t = 0 gives the start, t = 1 the end, and t = 0.5 weighs the
    // ends by 1/8 and the control points by 3/8 each.
    return _start * (s * s * s) + _control1 * (3.0f * s * s * _t) + _control2 * (3.0f * s * _t * _t) +
           _end * (_t * _t * _t);
}

BoolFloatPair GetAngle(const Vector<float>& _a, const Vector<float>& _b, const Vector<float>& _c)
{
    const float ab = Distance(_a, _b);
    const float ac = Distance(_a, _c);
    if (ab < GeometryTolerance || ac < GeometryTolerance)
        return BoolFloatPair{false, 0.0f};
    const float bc = Distance(_b, _c);
    // The law of cosines at corner a. Rounding can push the quotient just past 1 or -1, where acos
    // gives not-a-number, hence the clamp.
    float cosine = (ab * ab + ac * ac - bc * bc) / (2.0f * ab * ac);
    cosine = cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine);
    const float theta = std::acos(cosine);

    const Vector<float> direction = _b - _a;
    const Vector<float> target = _c - _a;
    const float by_plus = Distance(direction * MatrixRotation(theta), target);
    const float by_minus = Distance(direction * MatrixRotation(-theta), target);
    // acos loses the sign, so b - a is turned both ways and compared with c - a. The turn that
    // misses c - a is the one that takes c - a to b - a. For b - a = (1, 0) and c - a = (0, 1),
    // by_plus is 0 and by_minus 2, so the result is minus a quarter turn.
    return BoolFloatPair{true, by_plus >= by_minus ? theta : -theta};
}

Vector<float> Poly4ConvertToAbsPos(const Poly<4>& _poly, const Vector<float>& _local)
{
    const Vector<float>* p = _poly.Points;
    // The line a-b joins the points at u on edges 0-1 and 3-2, the line m-n those at v on edges
    // 0-3 and 1-2; they cross at the wanted point. In a 10 by 4 rectangle at the origin, (0.3,
    // 0.5) gives x = 3 and y = 2.
    const Vector<float> a = p[0] + (p[1] - p[0]) * _local.X;
    const Vector<float> b = p[3] + (p[2] - p[3]) * _local.X;
    const Vector<float> m = p[0] + (p[3] - p[0]) * _local.Y;
    const Vector<float> n = p[1] + (p[2] - p[1]) * _local.Y;
    Vector<float> result;
    // In a collapsed quadrilateral the lines may be parallel; the point on edge 0-1 then stands in
    // and v is ignored.
    if (!GetLinesIntersect(a, b, m, n, result))
        return a;
    return result;
}

Vector<float> Poly4ConvertToLocalPos(const Poly<4>& _poly, const Vector<float>& _point)
{
    const Vector<float>* p = _poly.Points;
    // Both edges of a pair must run the same way, hence 3 to 2 and not 2 to 3.
    return Vector<float>(LocalCoord(p[0], p[1], p[3], p[2], _point), LocalCoord(p[0], p[3], p[1], p[2], _point));
}

}  // namespace oxel::misc
