// Bezier paths: segments sampled by arc length, nearest points, editing with refits, and the
// path object's element.
#include "framework/misc/animation/PathObject.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Geometry.h"
#include "framework/misc/XmlWriter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace oxel::misc::anim {

namespace {

// Keeps a path of Bezier segments and answers questions about it by distance along the curve.
// Points and curve samples are stored local to the path's location, but lengths are in clip
// coordinates, so a new location needs ComputeAll. Segments refer to points by address, so a point
// must stay in place in memory while a segment uses it. Most edits settle a pending fit, change
// the lists and end in Refit, which makes the location frame the curve again. The path object
// places the path through that location and saves the local points.
constexpr int ChordCount = CPath::SampleCount + 1;
// Lets a distance that rounding puts just past the end of a chord still count as inside it.
constexpr float ChordTolerance = 0.001f;
constexpr float MinFitExtent = 0.001f;          // a thinner side of the bounding rectangle gets a unit span
constexpr float ContainsDistanceSqr = 9.0f;     // 3 units from the curve
constexpr float PointMark = 2.0f;

float Distance(const misc::Vector<float>& _a, const misc::Vector<float>& _b)
{
    return std::sqrt((_a - _b).ModSqr());
}

float Clamp01(float _value)
{
    return std::min(1.0f, std::max(0.0f, _value));
}

bool IsInside01(float _value)
{
    return _value >= 0.0f && _value <= 1.0f;    // false for NaN
}

// The unit square at 0, 0 makes local and clip coordinates coincide, so the first points of a new
// path are stored as given.
misc::Location UnitLocation()
{
    return misc::Location(misc::Vector<float>(), misc::Poly4FromRect(misc::Rect<float>(0, 0, 1, 1)), 0.0f);
}

}  // namespace

CPath::CPath() : m_Location(UnitLocation())
{
}

// The closed flag and the location come before the points, because AppendPoint measures segments
// in that location and adds the closing one. Segments are rebuilt and not copied, as copies would
// point at the other path's points.
CPath::CPath(const CPath& _other) : m_Closed(_other.m_Closed), m_Location(_other.GetLocation())
{
    CopyPoints(_other);
}

CPath& CPath::operator=(const CPath& _other)
{
    // Clear would otherwise destroy the points before they are copied.
    if (this == &_other)
        return *this;
    Clear();
    m_Closed = _other.m_Closed;
    m_Location = _other.GetLocation();
    CopyPoints(_other);
    return *this;
}

void CPath::CopyPoints(const CPath& _other)
{
    // The source's points are its own already: none is dropped, whatever its position.
    for (const Point& point : _other.m_Points)
        AppendPoint(point);
    SumLength();
}

// The closed flag survives, so a path filled again gets its closing segment with the second point.
void CPath::Clear()
{
    Fit();                              // the location stays as the points fitted it
    m_Segments.clear();
    m_Points.clear();
    m_Version.Change();
    m_Length = 0.0f;
}

CPath::Point* CPath::AddAbsPoint(const misc::Vector<float>& _pos, const misc::Vector<float>& _control0,
                                 const misc::Vector<float>& _control1)
{
    Point point;
    point.Pos = m_Location.GetPolyPos(_pos);
    point.ControlPoints[0] = m_Location.GetPolyPos(_control0);
    point.ControlPoints[1] = m_Location.GetPolyPos(_control1);
    m_Points.push_back(point);
    m_Version.Change();
    Point* added = &m_Points.back();
    added->Owner.Path = this;
    if (m_Points.size() >= 2)
    {
        AppendLastSegments();
        // The fit is left pending, so that a run of added points is fitted once and not for each
        // point. Until then local coordinates may lie outside 0..1 and m_Length is out of date.
        m_FitPending = true;
    }
    return added;
}

// Unlike AddAbsPoint, this leaves the location alone, so a position outside 0..1 or NaN adds
// nothing and returns null. Control points are not limited, since they may lie outside the curve's
// bounds.
CPath::Point* CPath::AddLocalPoint(const Point& _point)
{
    Current(_point);
    if (!IsInside01(_point.Pos.X) || !IsInside01(_point.Pos.Y))
        return nullptr;
    Fit();
    AppendPoint(_point);
    if (m_Points.size() >= 2)
        SumLength();
    return &m_Points.back();
}

// m_Length is not updated here, so that a caller adding many points can sum once at the end.
void CPath::AppendPoint(const Point& _point)
{
    m_Points.push_back(_point);
    m_Points.back().Owner.Path = this;
    m_Version.Change();
    if (m_Points.size() >= 2)
        AppendLastSegments();
}

void CPath::SumLength()
{
    m_Length = 0.0f;
    for (const Segment& segment : m_Segments)
        m_Length += segment.Length;
}

// The split is measured by length. With segments of 100 and 50, a coefficient of 0.8 is a distance
// of 120, which is 20 into the second one, so the fraction is 0.4. A path without segments gets no
// new point and returns its first point or null.
CPath::Point* CPath::InsertPoint(float _coef)
{
    Fit();
    const misc::Vector<float> pos = GetPosByCoef(_coef);
    float before = 0.0f;
    const auto found = FindSegment(Clamp01(_coef) * m_Length, before);
    if (found == m_Segments.end())
        return m_Points.empty() ? nullptr : &m_Points.front();
    const float distance = Clamp01(_coef) * m_Length;
    const float fraction = found->Length > 0.0f ? (distance - before) / found->Length : 0.0f;
    // Copied now, because found is no longer valid once its segment is erased below.
    Point* start = found->Start;
    Point* end = found->End;

    const misc::Vector<float> a = LocalToClip(start->Pos);
    const misc::Vector<float> b = LocalToClip(end->Pos);
    // The outer handles shrink with their share of the segment: at a fraction of 0.4 the start's
    // handle keeps 0.4 of its length and the end's keeps 0.6.
    start->ControlPoints[0] = m_Location.GetPolyPos(a + (LocalToClip(start->ControlPoints[0]) - a) * fraction);
    end->ControlPoints[1] = m_Location.GetPolyPos(b + (LocalToClip(end->ControlPoints[1]) - b) * (1.0f - fraction));

    Point inserted;
    inserted.Pos = m_Location.GetPolyPos(pos);
    inserted.ControlPoints[0] = inserted.ControlPoints[1] = inserted.Pos;
    // When the closing segment is split, start is the last point, so the new point goes to the end
    // of the list and the order of points and segments still agrees.
    auto after = std::find_if(m_Points.begin(), m_Points.end(), [start](const Point& _p) { return &_p == start; });
    Point* added = &*m_Points.insert(std::next(after), inserted);
    added->Owner.Path = this;

    auto position = m_Segments.erase(found);
    Segment first;
    first.Start = start;
    first.End = added;
    Segment second;
    second.Start = added;
    second.End = end;
    // The second half goes in first and the first half then goes before it, which keeps the
    // segments in path order.
    position = m_Segments.insert(position, second);
    m_Segments.insert(position, first);
    m_Version.Change();
    Refit();
    return added;
}

void CPath::DeletePoint(Point* _point)
{
    Fit();
    auto found = std::find_if(m_Points.begin(), m_Points.end(), [_point](const Point& _p) { return &_p == _point; });
    if (found == m_Points.end())
        return;

    if (std::next(found) == m_Points.end())
    {
        // The last point: its segments go; a closed path gets a fresh closing segment.
        m_Segments.remove_if([_point](const Segment& _s) { return _s.Start == _point || _s.End == _point; });
        m_Points.erase(found);
        if (m_Closed && m_Points.size() >= 2)
            AppendSegment(&m_Points.back(), &m_Points.front());
    }
    else
    {
        // In a path A, B, C, D, deleting B turns A-B into A-C and drops B-C. Deleting the first
        // point of a closed path leads the closing segment to the second point instead.
        Point* successor = &*std::next(found);
        for (Segment& segment : m_Segments)
            if (segment.End == _point)
            {
                segment.End = successor;
                ComputeSegment(segment);
            }
        m_Segments.remove_if([_point](const Segment& _s) { return _s.Start == _point; });
        m_Points.erase(found);
    }
    // One point alone has no segment, not even one back to itself.
    if (m_Points.size() < 2)
        m_Segments.clear();
    m_Version.Change();
    Refit();
}

void CPath::SetPoint(Point* _point, const Point& _value)
{
    if (GetPointNum(_point) < 0)
        return;
    // The new value is local to the fitted location, so a pending fit has to be settled before it
    // is written.
    Fit();
    Current(_value);
    *_point = _value;
    Segment* changed = nullptr;
    for (Segment& segment : m_Segments)
        if (segment.Start == _point)
        {
            changed = &segment;
            break;
        }
    if (!changed && !m_Segments.empty() && _point == &m_Points.back())
        changed = &m_Segments.back();
    if (changed)
        ComputeSegment(*changed);
    Refit();
}

// The closing segment is the last in the list, so opening the path drops just that one. With fewer
// than two points only the flag is stored, and AppendLastSegments adds the segment later.
void CPath::SetClosed(bool _closed)
{
    Fit();
    if (m_Closed && !_closed)
    {
        if (!m_Segments.empty() && m_Points.size() >= 2)
            m_Segments.pop_back();
        m_Version.Change();
        m_Closed = false;
        Refit();
    }
    else if (!m_Closed && _closed && m_Points.size() >= 2)
    {
        AppendSegment(&m_Points.back(), &m_Points.front());
        m_Closed = true;
        Refit();
    }
    m_Closed = _closed;
}

// Takes the first segment whose end reaches the distance, so a shared end belongs to the earlier
// one. The lengths are added in the same order as for m_Length, so that a coefficient of 1 is not
// lost to rounding. _before is written only when a segment is found.
CPath::Segments::const_iterator CPath::FindSegment(float _distance, float& _before) const
{
    float accumulated = 0.0f;
    for (auto segment = m_Segments.begin(); segment != m_Segments.end(); ++segment)
    {
        if (accumulated + segment->Length >= _distance)
        {
            _before = accumulated;
            return segment;
        }
        accumulated += segment->Length;
    }
    return m_Segments.end();
}

// Lengths[i] runs from the segment's start to sample i; the last chord ends at the segment's own
// end, so its value is the full Length.
float CPath::Cumulative(const Segment& _segment, int _index)
{
    return _index < SampleCount ? _segment.Lengths[_index] : _segment.Length;
}

// Finds the chord that holds the distance, then interpolates the curve parameter within it. If
// chords end at 10, 24 and 40, a distance of 17 is halfway through chord 1 and gives the parameter
// 1.5 / ChordCount. Without segments the result is -1, -1.
misc::Vector<float> CPath::GetPosByCoef(float _coef) const
{
    Fit();
    const float distance = Clamp01(_coef) * m_Length;
    float before = 0.0f;
    const auto found = FindSegment(distance, before);
    if (found == m_Segments.end())
        return misc::Vector<float>(-1.0f, -1.0f);
    const float along = distance - before;
    int chord = 0;
    while (chord < SampleCount && along > Cumulative(*found, chord) + ChordTolerance)
        ++chord;
    const float previous = chord > 0 ? Cumulative(*found, chord - 1) : 0.0f;
    const float span = Cumulative(*found, chord) - previous;
    // A chord of length 0 has no inside to measure.
    const float inside = span > 0.0f ? (along - previous) / span : 0.0f;
    // The tolerance can leave inside slightly above 1, which would run past the curve's end in the
    // last chord; hence the clamp.
    return BezierPos(*found, Clamp01((inside + static_cast<float>(chord)) / ChordCount));
}

// Measures against the chords, not the exact curve, and the earliest place wins a tie. _offset
// leads from _pos to the nearest place; without segments it is not written.
float CPath::GetCoefByPos(const misc::Vector<float>& _pos, misc::Vector<float>& _offset) const
{
    Fit();
    if (m_Segments.empty())
        return 0.0f;
    _offset = LocalToClip(m_Segments.front().Start->Pos) - _pos;
    float best = std::sqrt(_offset.ModSqr());
    float along = 0.0f;
    float accumulated = 0.0f;
    for (const Segment& segment : m_Segments)
    {
        for (int i = 0; i < ChordCount; ++i)
        {
            const misc::Vector<float> from = ChordPoint(segment, i);
            const misc::Vector<float> nearest = misc::GetNearestSegmentPos(from, ChordPoint(segment, i + 1), _pos);
            const float distance = Distance(nearest, _pos);
            if (distance < best)
            {
                best = distance;
                _offset = nearest - _pos;
                // Adds the segments before, the chords before and the part of this chord: 100 + 24
                // + 5 gives 129.
                along = accumulated + (i > 0 ? Cumulative(segment, i - 1) : 0.0f) + Distance(nearest, from);
            }
        }
        accumulated += segment.Length;
    }
    return m_Length > 0.0f ? along / m_Length : 0.0f;
}

// The coefficient is not clamped: below 0 gives the first segment, and above 1 gives null on a
// path with a length.
const CPath::Segment* CPath::GetSegmentByCoef(float _coef) const
{
    Fit();
    const float distance = _coef * m_Length;
    float accumulated = 0.0f;
    for (const Segment& segment : m_Segments)
    {
        accumulated += segment.Length;
        if (accumulated >= distance)
            return &segment;
    }
    return nullptr;
}

const CPath::Segment* CPath::GetSegmentByPos(const misc::Vector<float>& _pos, misc::Vector<float>& _offset) const
{
    return GetSegmentByCoef(GetCoefByPos(_pos, _offset));
}

// Takes the nearer end of the segment closest to _pos, which need not be the closest point of the
// whole path. _offset leads from the point to _pos, the reverse of GetCoefByPos, and is not
// written without a segment.
CPath::Point* CPath::GetPointByPos(const misc::Vector<float>& _pos, misc::Vector<float>& _offset)
{
    Fit();
    misc::Vector<float> ignored;
    const Segment* segment = GetSegmentByPos(_pos, ignored);
    if (!segment)
        return m_Points.empty() ? nullptr : &m_Points.front();
    const float to_start = (LocalToClip(segment->Start->Pos) - _pos).ModSqr();
    const float to_end = (LocalToClip(segment->End->Pos) - _pos).ModSqr();
    Point* point = to_start < to_end ? segment->Start : segment->End;
    _offset = _pos - LocalToClip(point->Pos);
    return point;
}

void CPath::SetLocation(const misc::Location& _location)
{
    Fit();                              // the points keep their places in the clip until now
    m_Location = _location;
    // The points keep their local values, but stretching the contour changes the lengths between
    // them.
    ComputeAll();
}

misc::Rect<float> CPath::GetBoundRect() const
{
    Fit();
    return BoundRect();
}

// Does not call Fit, so that Refit can measure the curve while fitting. Control points do not
// count, and a single point gives a rectangle of size 0 at its place.
misc::Rect<float> CPath::BoundRect() const
{
    if (m_Points.empty())
        return misc::Rect<float>(m_Location.Pos.X, m_Location.Pos.Y, 0.0f, 0.0f);
    misc::Vector<float> low = LocalToClip(m_Points.front().Pos);
    misc::Vector<float> high = low;
    auto take = [&low, &high](const misc::Vector<float>& _p) {
        low.X = std::min(low.X, _p.X);
        low.Y = std::min(low.Y, _p.Y);
        high.X = std::max(high.X, _p.X);
        high.Y = std::max(high.Y, _p.Y);
    };
    for (const Segment& segment : m_Segments)
        for (int i = 0; i <= ChordCount; ++i)
            take(ChordPoint(segment, i));
    return misc::Rect<float>(low.X, low.Y, high.X - low.X, high.Y - low.Y);
}

// Compares addresses, so a copy of a point is not found and two points in one place stay distinct.
int32_t CPath::GetPointNum(const Point* _point) const
{
    int32_t index = 0;
    for (const Point& point : m_Points)
    {
        if (&point == _point)
            return index;
        ++index;
    }
    return -1;
}

CPath::Point* CPath::GetPoint(int32_t _index)
{
    Fit();
    if (_index < 0 || _index >= static_cast<int32_t>(m_Points.size()))
        return nullptr;
    return &*std::next(m_Points.begin(), _index);
}

int32_t CPath::GetSegmentNum(const Segment* _segment) const
{
    int32_t index = 0;
    for (const Segment& segment : m_Segments)
    {
        if (&segment == _segment)
            return index;
        ++index;
    }
    return -1;
}

const CPath::Segment* CPath::GetSegment(int32_t _index) const
{
    Fit();
    if (_index < 0 || _index >= static_cast<int32_t>(m_Segments.size()))
        return nullptr;
    return &*std::next(m_Segments.begin(), _index);
}

// Draws the same chords that GetCoefByPos measures against.
void CPath::Draw(graphics::CRenderer* _renderer, const graphics::Color& _color) const
{
    Fit();
    for (const Segment& segment : m_Segments)
        for (int i = 0; i < ChordCount; ++i)
            _renderer->RenderLine(ChordPoint(segment, i), ChordPoint(segment, i + 1), _color);
    for (const Point& point : m_Points)
    {
        const misc::Vector<float> pos = LocalToClip(point.Pos);
        graphics::RenderRect(_renderer,
                             misc::Rect<float>(pos.X - PointMark, pos.Y - PointMark, 2 * PointMark, 2 * PointMark),
                             _color);
    }
}

// A segment leaves its start by ControlPoints[0] and reaches its end by ControlPoints[1], so each
// point holds one handle for either side.
misc::Vector<float> CPath::BezierPos(const Segment& _segment, float _t) const
{
    return misc::GetBezierPos(LocalToClip(_segment.Start->Pos), LocalToClip(_segment.End->Pos),
                              LocalToClip(_segment.Start->ControlPoints[0]), LocalToClip(_segment.End->ControlPoints[1]), _t);
}

// Index 0 and ChordCount are the segment's ends, read from the points themselves; index i in
// between is Samples[i - 1].
misc::Vector<float> CPath::ChordPoint(const Segment& _segment, int _index) const
{
    if (_index <= 0)
        return LocalToClip(_segment.Start->Pos);
    if (_index >= ChordCount)
        return LocalToClip(_segment.End->Pos);
    return LocalToClip(_segment.Samples[_index - 1]);
}

// Samples are evenly spaced in the curve parameter, not in distance, which is why a running length
// is kept for each.
void CPath::ComputeSegment(Segment& _segment) const
{
    misc::Vector<float> previous = LocalToClip(_segment.Start->Pos);
    float length = 0.0f;
    for (int i = 1; i <= SampleCount; ++i)
    {
        const misc::Vector<float> sample = BezierPos(_segment, static_cast<float>(i) / ChordCount);
        _segment.Samples[i - 1] = m_Location.GetPolyPos(sample);
        length += Distance(previous, sample);
        _segment.Lengths[i - 1] = length;
        previous = sample;
    }
    _segment.Length = length + Distance(previous, LocalToClip(_segment.End->Pos));
}

// m_Length is left to the caller, which has to sum or refit afterwards.
void CPath::AppendSegment(Point* _start, Point* _end)
{
    Segment segment;
    segment.Start = _start;
    segment.End = _end;
    ComputeSegment(segment);
    m_Segments.push_back(segment);
    m_Version.Change();
}

// Needs at least two points. A closed path A, B has the segments A-B and B-A; adding C drops B-A
// and appends B-C and C-A.
void CPath::AppendLastSegments()
{
    if (m_Closed && !m_Segments.empty())
        m_Segments.pop_back();          // AppendSegment changes the version
    AppendSegment(&*std::prev(m_Points.end(), 2), &m_Points.back());
    if (m_Closed)
        AppendSegment(&m_Points.back(), &m_Points.front());
}

void CPath::ComputeAll()
{
    m_Length = 0.0f;
    for (Segment& segment : m_Segments)
    {
        ComputeSegment(segment);
        m_Length += segment.Length;
    }
}

// Changes the frame and leaves the points where they are in the clip. For a curve from x 10 to
// 210, a point at 60 gets the local x 0.25.
void CPath::Refit()
{
    m_FitPending = false;
    // Fewer than two points have no curve to fit the location to: it stays as set.
    const misc::Rect<float> bounds = BoundRect();
    // NaN bounds would spread through the divisions below into every point.
    if (m_Points.size() < 2 || std::isnan(bounds.Width) || std::isnan(bounds.Height))
    {
        ComputeAll();
        return;
    }
    // An axis along which the curve has no extent (a straight line, or all points in one place)
    // gets a unit span centred on the curve, so that every point stays inside 0..1 and a copy or
    // a saved and loaded path keeps it.
    const auto span = [](float _start, float _extent, float& _origin, float& _size) {
        if (_extent >= MinFitExtent)
        {
            _origin = _start;
            _size = _extent;
        }
        else
        {
            // A vertical line at x 30 gets the span 29.5 to 30.5, so its points sit at 0.5.
            _origin = _start + _extent / 2.0f - 0.5f;
            _size = 1.0f;
        }
    };
    misc::Vector<float> corner;
    misc::Vector<float> size;
    span(bounds.X, bounds.Width, corner.X, size.X);
    span(bounds.Y, bounds.Height, corner.Y, size.Y);
    auto refit = [&](misc::Vector<float>& _local) {
        const misc::Vector<float> clip = LocalToClip(_local) - corner;
        _local = misc::Vector<float>(clip.X / size.X, clip.Y / size.Y);
    };
    // All points are converted while m_Location still holds the old frame, because refit reads
    // them through LocalToClip.
    for (Point& point : m_Points)
    {
        refit(point.Pos);
        refit(point.ControlPoints[0]);
        refit(point.ControlPoints[1]);
    }
    const misc::Vector<float> half(size.X / 2.0f, size.Y / 2.0f);
    m_Location.Pos = corner + half;
    m_Location.Contour = misc::Poly4FromRect(misc::Rect<float>(-half.X, -half.Y, size.X, size.Y));
    // The old angle is already part of the converted positions, so keeping it would turn the path
    // twice.
    m_Location.Angle = 0.0f;
    // The samples are local too and have to be rebuilt for the new frame.
    ComputeAll();
}

void CPathObject::Draw(graphics::CRenderer* _renderer) const
{
    if (IsVisible())
        m_Path.Draw(_renderer, graphics::Color(255, 255, 255, 0));
}

void CPathObject::SetPoly(const misc::Poly<4>& _poly)
{
    misc::Location location = m_Path.GetLocation();
    location.Contour = _poly;
    m_Path.SetLocation(location);
}

// The angle lasts until an edit refits the path, which turns the points themselves and sets the
// angle back to 0.
void CPathObject::SetAngle(float _angle)
{
    misc::Location location = m_Path.GetLocation();
    location.Angle = _angle;
    m_Path.SetLocation(location);
}

void CPathObject::DoSetPos(const misc::Vector<float>& _pos)
{
    misc::Location location = m_Path.GetLocation();
    location.Pos = _pos;
    m_Path.SetLocation(location);
}

bool CPathObject::IsContains(const misc::Vector<float>& _point) const
{
    // Handled apart because GetCoefByPos would leave the offset unwritten.
    if (m_Path.EnumSegments() == 0)
    {
        // No curve to measure: only the one point counts.
        if (m_Path.EnumPoints() == 0)
            return false;
        const misc::Vector<float> first = m_Path.ToClip(m_Path.GetPoints().Get().Pos);
        return (first - _point).ModSqr() <= ContainsDistanceSqr;
    }
    misc::Vector<float> offset;
    m_Path.GetCoefByPos(_point, offset);
    // An offset of 2, 2 gives 8 and counts as a hit; 3, 1 gives 10 and does not.
    return offset.ModSqr() <= ContainsDistanceSqr;
}

void CPathObject::Load(const core::CSettingsGroup& _element, LoadPathHelper& _paths)
{
    m_Path.Clear();
    CClipObject::Load(_element, _paths);
    const core::CSettingsGroup& path = _element.GetChild(L"path");
    // Set while the path is empty, so only the flag changes and the closing segment is built as
    // the points arrive.
    m_Path.SetClosed(path.GetIntValue(L"closed") != 0);
    for (const auto& child : path.GetChildren())
    {
        CPath::Point point;
        point.Pos = child->GetVectorValue(L"a");
        point.ControlPoints[0] = child->GetVectorValue(L"p1");
        point.ControlPoints[1] = child->GetVectorValue(L"p2");
        // The location is not refitted to the loaded points. A point outside 0..1 is skipped and
        // the rest still load.
        m_Path.AddLocalPoint(point);
    }
}

// The points are written in local coordinates, so they only make sense together with the path's
// placement. The names closed, a, p1 and p2 must match those in Load.
void CPathObject::Save(misc::CXmlElement& _parent) const
{
    misc::CXmlElement element(&_parent, GetType());
    SaveAttributes(element);
    SaveKeyStates(element);
    misc::CXmlElement path(&element, "path");
    path.WriteIntAttribute("closed", m_Path.IsClosed() ? 1 : 0);
    for (CPath::ConstPointIteratorT points = m_Path.GetPoints(); !points.IsEnd(); points.Next())
    {
        const CPath::Point& point = points.Get();
        misc::CXmlElement child(&path, "p");
        child.Attr("a", point.Pos);
        child.Attr("p1", point.ControlPoints[0]);
        child.Attr("p2", point.ControlPoints[1]);
    }
}

}  // namespace oxel::misc::anim
