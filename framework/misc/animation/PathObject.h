// Paths: chains of points joined by cubic Bezier segments, open or closed, placed in a clip by a
// path object; other objects of the clip snap their positions to them by arc length.
#pragma once

#include "framework/misc/GenericIterator.h"
#include "framework/misc/LifeToken.h"
#include "framework/misc/Location.h"
#include "framework/misc/Rect.h"
#include "framework/misc/animation/ClipObject.h"

#include <cstdint>
#include <list>

namespace oxel::misc::anim {

// Points are kept relative to the location (bilinear inside its quadrilateral), so moving or
// reshaping the location moves or deforms the whole curve.
class CPath
{
public:
    static constexpr int SampleCount = 15;      // inner samples per segment, at t = i / 16

    // The path whose list holds a point; a copy is another point, which no path holds.
    class PathLink
    {
    public:
        PathLink() = default;
        PathLink(const PathLink&) noexcept {}
        PathLink& operator=(const PathLink&) noexcept { return *this; }

        const CPath* Path = nullptr;
    };
    struct Point
    {
        misc::Vector<float> ControlPoints[2];   // 0: toward the next point, 1: toward the previous
        misc::Vector<float> Pos;
        misc::CLifeToken Life;                  // script records watch it: points are deleted under them
        PathLink Owner;                         // set by the path that holds the point

        friend std::weak_ptr<const void> TetherLiveness(const Point* _point) { return _point->Life.Watch(); }
    };
    struct Segment
    {
        Point* Start = nullptr;                 // into the path's point list
        Point* End = nullptr;
        misc::Vector<float> Samples[SampleCount];       // path-local
        float Lengths[SampleCount] = {};        // polyline length up to each sample, clip units
        float Length = 0.0f;                    // polyline length to the end point
        misc::CLifeToken Life;

        friend std::weak_ptr<const void> TetherLiveness(const Segment* _segment) { return _segment->Life.Watch(); }
    };
    using Points = std::list<Point>;
    using Segments = std::list<Segment>;
    using ConstPointIteratorT = CConstGenericIterator<Points>;
    using ConstSegmentIteratorT = CConstGenericIterator<Segments>;

    // Closed, without points, in the unit square at 0, 0.
    CPath();
    // The copy's segments point into its own points.
    CPath(const CPath& _other);
    CPath& operator=(const CPath& _other);

    // Clip coordinates; the location is refitted once there are two points, before the path is
    // next read, drawn or changed otherwise, so that appending many points costs one refit. The
    // point's own position is path-local and moves with that refit.
    Point* AddAbsPoint(const misc::Vector<float>& _pos, const misc::Vector<float>& _control0,
                       const misc::Vector<float>& _control1);
    // Path-local; a position outside 0..1 is dropped (null). No refit.
    Point* AddLocalPoint(const Point& _point);
    // A point as readers outside its path see it: the refit that appends left pending is applied
    // first, so the point is in the frame that SetPoint and AddLocalPoint take. A point that no
    // path holds is as it is.
    static const Point& Current(const Point& _point)
    {
        if (_point.Owner.Path)
            _point.Owner.Path->Fit();
        return _point;
    }
    // A point on the curve at the coefficient; the first point when no segment holds it.
    Point* InsertPoint(float _coef);
    void DeletePoint(Point* _point);
    void SetPoint(Point* _point, const Point& _value);
    void Clear();

    void SetClosed(bool _closed);
    bool IsClosed() const { return m_Closed; }

    // By arc length, 0..1 clamped; (-1, -1) without segments.
    misc::Vector<float> GetPosByCoef(float _coef) const;
    // The coefficient of the curve point nearest to _pos; _offset = that point - _pos.
    float GetCoefByPos(const misc::Vector<float>& _pos, misc::Vector<float>& _offset) const;
    const Segment* GetSegmentByCoef(float _coef) const;
    const Segment* GetSegmentByPos(const misc::Vector<float>& _pos, misc::Vector<float>& _offset) const;
    Point* GetPointByPos(const misc::Vector<float>& _pos, misc::Vector<float>& _offset);

    void SetLocation(const misc::Location& _location);
    const misc::Location& GetLocation() const
    {
        Fit();
        return m_Location;
    }
    // Clip coordinates; an empty rectangle at the location's position without points.
    misc::Rect<float> GetBoundRect() const;
    float GetLength() const
    {
        Fit();
        return m_Length;
    }
    // A path-local point in clip coordinates.
    misc::Vector<float> ToClip(const misc::Vector<float>& _local) const
    {
        Fit();
        return m_Location.GetAbsPos(_local);
    }

    uint32_t EnumPoints() const { return static_cast<uint32_t>(m_Points.size()); }
    int32_t GetPointNum(const Point* _point) const;
    Point* GetPoint(int32_t _index);
    ConstPointIteratorT GetPoints() const
    {
        Fit();
        return ConstPointIteratorT(m_Points, m_Version);
    }
    uint32_t EnumSegments() const { return static_cast<uint32_t>(m_Segments.size()); }
    int32_t GetSegmentNum(const Segment* _segment) const;
    const Segment* GetSegment(int32_t _index) const;
    ConstSegmentIteratorT GetSegments() const
    {
        Fit();
        return ConstSegmentIteratorT(m_Segments, m_Version);
    }

    // The chords of every segment and a small square per point, in clip coordinates.
    void Draw(graphics::CRenderer* _renderer, const graphics::Color& _color) const;

private:
    // Applies a refit that appends left pending. A read of the path is a const call, so the
    // pending refit is the one change a const call makes.
    void Fit() const
    {
        if (m_FitPending)
            const_cast<CPath*>(this)->Refit();
    }
    // A path-local point in clip coordinates, without the pending refit (the refit's own use).
    misc::Vector<float> LocalToClip(const misc::Vector<float>& _local) const { return m_Location.GetAbsPos(_local); }
    misc::Rect<float> BoundRect() const;
    // The segment holding the arc length _distance and the length before it; end() when none.
    Segments::const_iterator FindSegment(float _distance, float& _before) const;
    misc::Vector<float> BezierPos(const Segment& _segment, float _t) const;
    // P(0) the start, P(1..15) the samples, P(16) the end, in clip coordinates.
    misc::Vector<float> ChordPoint(const Segment& _segment, int _index) const;
    // Cumulative length up to chord end _index: the samples' lengths, then the whole length.
    static float Cumulative(const Segment& _segment, int _index);
    void ComputeSegment(Segment& _segment) const;
    void AppendSegment(Point* _start, Point* _end);
    // The segments for a new last point, the closing one kept last.
    void AppendLastSegments();
    // Appends the point and its segments; the length is left to the caller.
    void AppendPoint(const Point& _point);
    // Every point of the other path, on segments of this one's own, and their summed length.
    void CopyPoints(const CPath& _other);
    void SumLength();
    void ComputeAll();
    void Refit();

    Points m_Points;
    Segments m_Segments;
    CListVersion m_Version;                     // of both lists: changes whenever a point or segment comes or goes
    bool m_Closed = true;
    bool m_FitPending = false;                  // points were appended since the last refit
    float m_Length = 0.0f;
    misc::Location m_Location;
};

class CPathObject : public CClipObject
{
public:
    CPathObject() = default;
    CPathObject(const CPathObject& _other) = default;
    // Without the source's kept paths (the copy of a chain adds them link by link).
    CPathObject(const CPathObject& _other, WithoutOwnPath _without)
        : CClipObject(_other, _without), m_Path(_other.m_Path)
    {
    }

    static const char* GetClassType() { return "path"; }

    CPath& GetPathData() { return m_Path; }
    const CPath& GetPathData() const { return m_Path; }
    void SetClosed(bool _closed) { m_Path.SetClosed(_closed); }
    bool IsClosed() const { return m_Path.IsClosed(); }

    void Draw(graphics::CRenderer* _renderer) const override;
    misc::Vector<float> GetPos() const override { return m_Path.GetLocation().Pos; }
    void SetPoly(const misc::Poly<4>& _poly) override;
    misc::Poly<4> GetPoly() const override { return m_Path.GetLocation().Contour; }
    void ResetPoly() override {}
    void SetAngle(float _angle) override;
    float GetAngle() const override { return m_Path.GetLocation().Angle; }
    void SetColor(const graphics::Color&) override {}
    graphics::Color GetColor() const override { return graphics::Color(); }
    void SetAdditiveBlend(bool) override {}
    bool IsAdditiveBlend() const override { return false; }
    int32_t GetFlipFlags() const override { return 0; }
    void SetFlipFlags(int32_t) override {}
    int32_t GetCustomFlags() const override { return 0; }
    void SetCustomFlags(int32_t) override {}
    misc::Location GetLocation() const override { return m_Path.GetLocation(); }
    // Within 3 units of the curve.
    bool IsContains(const misc::Vector<float>& _point) const override;
    // The base element, then a "path" child whose children are the points; no refit.
    void Load(const core::CSettingsGroup& _element, LoadPathHelper& _paths) override;
    // The attributes and key states, then the "path" child; no sounds.
    void Save(misc::CXmlElement& _parent) const override;
    const char* GetType() const override { return GetClassType(); }
    CClipObject* Clone() const override { return new CPathObject(*this); }

protected:
    void DoSetPos(const misc::Vector<float>& _pos) override;

private:
    CPath m_Path;
};

}  // namespace oxel::misc::anim
