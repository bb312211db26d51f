// The editing frame of the animation tools.
#include "framework/gui/TransformationWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/Cursor.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/misc/Geometry.h"
#include "framework/misc/MathUtils.h"
#include "framework/misc/Matrix.h"

#include <algorithm>
#include <cmath>

namespace oxel::gui {

namespace {

// Keeps a quadrilateral frame that the mouse moves, rotates, resizes and distorts, and carries
// attached locations along with it. A press finds a handle and StartDrag takes a snapshot of frame
// and pivot; broadcast moves work out the new state from that snapshot, put the handles back in
// place and tell the parent, until the release ends the drag. Attached locations are added in
// absolute form, turned into (u, v) form by FitLocation or AdaptTransformingLocations, and read
// back through the current frame. That conversion has to come before the reading, or absolute
// coordinates would be taken for (u, v).
constexpr float MinLength = 0.001f;             // shorter vectors have no direction
constexpr float CursorAngleOffset = 0.785375f;  // the cursor pictures point up and right
constexpr int HandleHidden = CBaseWidget::FlagHidden | CBaseWidget::FlagDisabled;

// Wraps once in either direction, so _delta must stay within one turn of the ring. With a count of
// 8, index 6 plus 4 gives 10 and wraps to 2, and 0 minus 2 wraps to 6.
int GetRingIndex(int _index, int _delta, int _count)
{
    int result = _index + _delta;
    if (result < 0)
        result += _count;
    else if (result > _count - 1)
        result -= _count;
    return result;
}

float Length(const misc::Vector<float>& _vector)
{
    return misc::CalculateFloatVectorModule(_vector);
}

// The turn that carries a onto the direction of b: the law of cosines for its size, a trial
// rotation both ways for its sign (+ on a tie). 0 for a vector without length.
float TurnAngle(const misc::Vector<float>& _a, misc::Vector<float> _b)
{
    const float length_a = Length(_a);
    const float length_b = Length(_b);
    if (length_a < MinLength || length_b < MinLength)
        return 0.0f;
    // With equal lengths the trial rotations below can be compared with _b directly. For (1, 0)
    // and (0, 2), _b becomes (0, 1), the squared gap is 2, the cosine is (1 + 1 - 2) / 2 = 0 and
    // the angle a quarter turn.
    _b = _b * (length_a / length_b);
    const float cosine = (_a.ModSqr() + _b.ModSqr() - (_b - _a).ModSqr()) / (2.0f * length_a * Length(_b));
    // Rounding can push the cosine slightly past 1 or -1, where acos gives NaN.
    const float theta = std::acos(misc::Clamp(cosine, -1.0f, 1.0f));
    const float plus = (_a * misc::MatrixRotation(theta) - _b).ModSqr();
    const float minus = (_a * misc::MatrixRotation(-theta) - _b).ModSqr();
    return plus <= minus ? theta : -theta;
}

misc::Vector<float> Foot(const misc::Vector<float>& _p, const misc::Vector<float>& _u, const misc::Vector<float>& _v)
{
    return misc::GetOrthogonalPos(_u, _v, _p);
}

}  // namespace

// The handles start without a picture or a size; Load supplies both. The read position starts at
// the end, so GetNextTransformingLocation returns false when nothing was read before it.
CTransformationWidget::CTransformationWidget(const std::wstring& _id)
    : CWidget(_id, 0, BroadcastOnMouseMove | BroadcastOnMouseUp)
{
    for (boost::intrusive_ptr<CImageWidget>& handle : m_ResizeHandles)
        handle.reset(new CImageWidget(std::wstring(), std::wstring(), 0, 0));
    for (boost::intrusive_ptr<CImageWidget>& handle : m_RotateHandles)
        handle.reset(new CImageWidget(std::wstring(), std::wstring(), 0, 0));
    m_PivotHandle.reset(new CImageWidget(std::wstring(), std::wstring(), 0, 0));
    m_ReadPosition = m_TransformingLocations.end();
}

CTransformationWidget::~CTransformationWidget() = default;

CImageWidget* CTransformationWidget::GetResizeHandle(int _index) const
{
    return _index >= 0 && _index < ResizeHandleCount ? m_ResizeHandles[_index].get() : nullptr;
}

void CTransformationWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    CWidget::Load(_element, _templates);
    const core::CSettingsGroup& look = CWidgetLoad::Template(_element, _templates, L"transformation_template");
    const auto fit = [](CImageWidget* _handle, const std::wstring& _image_name) {
        if (!_handle)
            return;
        const graphics::CImage image(_image_name);
        _handle->SetImage(image);
        _handle->SetSize(image.GetRect().Width, image.GetRect().Height);
    };
    for (const boost::intrusive_ptr<CImageWidget>& handle : m_ResizeHandles)
        fit(handle.get(), look.GetValue(L"resize_point_image"));
    fit(m_PivotHandle.get(), look.GetValue(L"pivot_point_image"));
    m_CursorImages[TransformCursorResize].SetTexture(look.GetValue(L"resize_cursor_image"), true);
    m_CursorImages[TransformCursorRotate].SetTexture(look.GetValue(L"rotate_cursor_image"), true);
    m_CursorImages[TransformCursorDistort].SetTexture(look.GetValue(L"distort_cursor_image"), true);
    m_LineColor = look.GetColorValue(L"color_lines");
    // Rotate handles share the corners with resize handles but are twice as large: an 8 by 8
    // picture gives a 16 by 16 area. OnMouseDown tests the resize handles first, so the rim of 4
    // pixels left around them is what starts a rotation.
    for (int k = 0; k < RotateHandleCount; ++k)
    {
        if (m_RotateHandles[k] && m_ResizeHandles[k])
        {
            const misc::Vector<float>& size = m_ResizeHandles[k]->GetSize();
            m_RotateHandles[k]->SetSize(2.0f * size.X, 2.0f * size.Y);
        }
    }
    // This comes after the sizes are set, because CenterPoint needs them to centre a handle on its
    // point.
    UpdatePoints();
    UpdatePointsFlags();
}

misc::Vector<float> CTransformationWidget::GetContourPointPos(const misc::Vector<float>& _contour_point) const
{
    // Contour points are relative to Pos, which is also the centre of the rotation, so a change of
    // Pos moves the whole frame without touching the contour.
    return (m_Location.Pos + _contour_point) * misc::MatrixRotation(m_Location.Angle, m_Location.Pos.X, m_Location.Pos.Y);
}

void CTransformationWidget::CenterPoint(CImageWidget* _handle, const misc::Vector<float>& _point)
{
    if (!_handle)
        return;
    const misc::Vector<float> offset = _point - _handle->GetSize() / 2.0f;
    _handle->SetOffset(offset.X, offset.Y);
}

misc::Vector<float> CTransformationWidget::GetPointCenter(const CImageWidget* _handle)
{
    if (!_handle)
        return misc::Vector<float>();
    return _handle->GetOffset() + _handle->GetSize() / 2.0f;
}

bool CTransformationWidget::IsLive(const CImageWidget* _handle)
{
    return _handle && (_handle->GetFlags() & HandleHidden) == 0;
}

// Tests the box spanned by two opposite corners, whichever way round they lie. The lower bounds
// are inside and the upper ones outside: a handle from 20 to 30 is hit at 20 and 29 but not at 30,
// so two handles that merely touch share no pixel.
bool CTransformationWidget::IsHit(const CImageWidget* _handle, const misc::Vector<int>& _point)
{
    if (!IsLive(_handle))
        return false;
    const misc::Poly<4> poly = _handle->GetPoly();
    const misc::Vector<float>& a = poly.Points[0];
    const misc::Vector<float>& c = poly.Points[2];
    const float x = static_cast<float>(_point.X);
    const float y = static_cast<float>(_point.Y);
    return x >= std::min(a.X, c.X) && x < std::max(a.X, c.X) && y >= std::min(a.Y, c.Y) && y < std::max(a.Y, c.Y);
}

// Has to follow a change of m_Location, m_Pivot or a handle size, since hit tests and drawing read
// the handles and not the frame. Hidden handles are placed as well, because DoDraw takes the
// frame's lines from the centres of the corner handles.
void CTransformationWidget::UpdatePoints()
{
    const misc::Poly<4>& contour = m_Location.Contour;
    for (int k = 0; k < 4; ++k)
    {
        const misc::Vector<float> corner = GetContourPointPos(contour.Points[k]);
        CenterPoint(m_ResizeHandles[2 * k].get(), corner);
        CenterPoint(m_RotateHandles[k].get(), corner);
    }
    for (int k = 0; k < 4; ++k)
    {
        const misc::Vector<float>& from = contour.Points[k];
        const misc::Vector<float>& to = contour.Points[(k + 1) % 4];
        CenterPoint(m_ResizeHandles[2 * k + 1].get(), GetContourPointPos(from + (to - from) / 2.0f));
    }
    CenterPoint(m_PivotHandle.get(), m_Pivot);
}

// Rewrites the handles' flags from m_TransformFlags, so flags set on a handle elsewhere are lost.
// Keeping the ratio hides the mid-edge handles, which stretch the frame in one direction only, and
// the pivot handle goes with the rotate handles.
void CTransformationWidget::UpdatePointsFlags()
{
    const bool resize = (m_TransformFlags & FlagCanResize) != 0;
    for (const boost::intrusive_ptr<CImageWidget>& handle : m_ResizeHandles)
    {
        if (handle)
            handle->SetFlags(resize ? 0 : HandleHidden);
    }
    if (resize)
    {
        for (int i = 1; i < ResizeHandleCount; i += 2)
        {
            if (m_ResizeHandles[i])
                m_ResizeHandles[i]->SetFlags((m_TransformFlags & FlagMaintainRatio) ? HandleHidden : 0);
        }
    }
    const int rotate_flags = (m_TransformFlags & FlagCanRotate) ? 0 : HandleHidden;
    for (const boost::intrusive_ptr<CImageWidget>& handle : m_RotateHandles)
    {
        if (handle)
            handle->SetFlags(rotate_flags);
    }
    if (m_PivotHandle)
        m_PivotHandle->SetFlags(rotate_flags);
}

// The snapshot lets a move be computed from the start of the drag and not added to the result of
// the last move, so rounding does not pile up and a rejected resize step leaves no trace in later
// ones.
void CTransformationWidget::StartDrag(int _x, int _y, int32_t _kind, int32_t _index)
{
    m_DragType = _kind;
    m_DragIndex = _index;
    m_DragStart = misc::Vector<float>(_x, _y);
    m_DragStartLocation = m_Location;
    m_DragStartPivot = m_Pivot;
}

bool CTransformationWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons /*_button*/, int _modifiers,
                                        bool /*_broadcast*/)
{
    const auto start = [&](int32_t _kind, int32_t _index) {
        StartDrag(_point.X, _point.Y, _kind, _index);
        m_DragCurrent = misc::Vector<float>(_point);
        m_DragStartModifiers = _modifiers;
        return true;
    };
    // Corners are tried before mid-edges, and both before the rotate areas and the pivot. On a
    // frame so small that handles overlap, a press therefore takes the corner.
    for (int i : {0, 2, 4, 6, 1, 3, 5, 7})
    {
        if (IsHit(m_ResizeHandles[i].get(), _point))
            return start(DragResizePoint, i);
    }
    for (int k = 0; k < RotateHandleCount; ++k)
    {
        if (IsHit(m_RotateHandles[k].get(), _point))
            return start(DragRotatePoint, k);
    }
    if (IsHit(m_PivotHandle.get(), _point))
        return start(DragPivotPoint, 0);
    return false;
}

bool CTransformationWidget::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    if (!_broadcast)
        return false;
    m_DragCurrent = misc::Vector<float>(_point);
    // Pressing or releasing a modifier during a drag starts it afresh from the present frame and
    // pointer. Otherwise the whole distance since the press would be reinterpreted in the new mode
    // and the frame would jump.
    if (m_DragType != NoDrag && _modifiers != m_DragStartModifiers)
    {
        StartDrag(_point.X, _point.Y, m_DragType, m_DragIndex);
        m_DragStartModifiers = _modifiers;
    }
    m_Modifiers = _modifiers;
    const int32_t resize_cursor = (_modifiers & ControlPressed) ? TransformCursorDistort : TransformCursorResize;
    bool handled = true;
    switch (m_DragType)
    {
    case DragResizePoint:
        ResizeByPoint();
        m_CursorKind = resize_cursor;
        break;
    case DragRotatePoint:
        RotateByPoint();
        m_CursorKind = TransformCursorRotate;
        break;
    case DragPivotPoint:
        MovePivotPoint();
        m_CursorKind = TransformCursorNone;
        break;
    case DragAll:
        MoveAll();
        m_CursorKind = TransformCursorNone;
        break;
    default:
        m_CursorKind = TransformCursorNone;
        handled = false;
        for (int i : {0, 2, 4, 6, 1, 3, 5, 7})
        {
            if (IsHit(m_ResizeHandles[i].get(), _point))
            {
                m_CursorKind = resize_cursor;
                // The index is recorded while merely hovering too, since UpdateCursorImage uses it
                // to find the opposite handle and turn the picture.
                m_DragIndex = i;
                handled = true;
            }
        }
        for (int k = 0; !handled && k < RotateHandleCount; ++k)
        {
            if (IsHit(m_RotateHandles[k].get(), _point))
            {
                m_CursorKind = TransformCursorRotate;
                m_DragIndex = k;
                handled = true;
            }
        }
        break;
    }
    UpdateCursorImage();
    return handled;
}

bool CTransformationWidget::OnMouseUp(const misc::Vector<int>& /*_point*/, MouseButtons /*_button*/,
                                      int /*_modifiers*/, bool _broadcast)
{
    if (!_broadcast)
        return false;
    const int32_t ended = m_DragType;
    // Cleared before anything is sent, so a parent that calls GetDragType from its handler already
    // sees NoDrag.
    m_DragType = NoDrag;
    if (ended == NoDrag)
        return false;
    // Moving the pivot leaves the frame itself unchanged, so the end of such a drag is not
    // announced.
    if (ended != DragPivotPoint)
        Send(L"transform_ended");
    return true;
}

void CTransformationWidget::MoveAll()
{
    const misc::Vector<float> delta = m_DragCurrent - m_DragStart;
    // Frame and pivot take the same offset from their snapshots, which keeps the pivot at its
    // place within the frame.
    m_Location.Pos = m_DragStartLocation.Pos + delta;
    m_Pivot = m_DragStartPivot + delta;
    UpdatePoints();
    NotifyChanged();
}

void CTransformationWidget::MovePivotPoint()
{
    m_Pivot = m_DragStartPivot + (m_DragCurrent - m_DragStart);
    CenterPoint(m_PivotHandle.get(), m_Pivot);
    Send(L"pivot_moved");
}

void CTransformationWidget::RotateByPoint()
{
    const misc::Vector<float> a = m_DragCurrent - m_Pivot;
    const misc::Vector<float> b = a + (m_DragCurrent - m_DragStart);
    // With a point practically on the pivot there is no direction to measure. The drag start is
    // left as it was, so the skipped distance still counts at the next move.
    if (Length(a) < MinLength || Length(b) < MinLength)
        return;
    const float theta = TurnAngle(a, b);
    m_Location.Angle = m_DragStartLocation.Angle + theta;
    // Pos circles the pivot while Angle grows by the same amount; the contour is relative to Pos
    // and needs no change.
    m_Location.Pos = m_DragStartLocation.Pos * misc::MatrixRotation(theta, m_Pivot.X, m_Pivot.Y);
    const misc::Vector<int> current(m_DragCurrent);
    // A rotation is built up step by step, unlike the other drags: the snapshot moves on to this
    // pointer and this frame, and the next move adds its own turn to them.
    StartDrag(current.X, current.Y, DragRotatePoint, m_DragIndex);
    UpdatePoints();
    NotifyChanged();
}

void CTransformationWidget::ResizeByPoint()
{
    using misc::Vector;
    const int i = m_DragIndex;
    const bool keep = (m_TransformFlags & FlagMaintainRatio) != 0;
    const bool distortable = (m_TransformFlags & FlagCanDistort) != 0;
    const bool shift = (m_Modifiers & ShiftPressed) != 0;
    const bool control = (m_Modifiers & ControlPressed) != 0;
    const bool alt = (m_Modifiers & AltPressed) != 0;
    const bool distort = control && !keep && distortable;

    const misc::Matrix<float> unrotate = misc::MatrixRotation(-m_Location.Angle, m_Location.Pos.X, m_Location.Pos.Y);
    // Both points are turned back by the frame's angle, so everything below works on the unrotated
    // contour. The centre of that rotation cancels out in the difference.
    const Vector<float> delta = m_DragCurrent * unrotate - m_DragStart * unrotate;

    // s holds the handle positions at the start of the drag, numbered like the handles, and n the
    // new ones. at(i, 4) is the opposite handle; at(i, 2) and at(i, -2) are the neighbours of the
    // same kind.
    Vector<float> s[8];
    for (int k = 0; k < 4; ++k)
        s[2 * k] = m_DragStartLocation.Contour.Points[k];
    for (int k = 0; k < 4; ++k)
        s[2 * k + 1] = s[2 * k] + (s[GetRingIndex(2 * k, 2, 8)] - s[2 * k]) / 2.0f;
    const auto at = [](int _index, int _delta) { return GetRingIndex(_index, _delta, 8); };
    Vector<float> n[8];
    std::copy(s, s + 8, n);
    const Vector<float> m = s[i] + delta;
    n[i] = m;
    // A step whose ratios would divide by (almost) nothing is dropped like a folding one.
    bool dropped = false;
    const auto ratio = [&dropped](float _numerator, float _denominator) {
        if (_denominator < MinLength)
        {
            dropped = true;
            return 0.0f;
        }
        return _numerator / _denominator;
    };

    if (i % 2 == 0)
    {
        if (shift || keep)
        {
            // Projecting onto the diagonal scales both directions alike. With the opposite corner
            // at (0, 0) and this one at (100, 50), a pointer at (120, 50) gives (116, 58), still 2
            // to 1.
            n[i] = Foot(m, s[at(i, 4)], s[i]);
            if (shift && control && !keep)
            {
                // The corner slides along the nearer of its two edges, the one towards the next
                // corner on a tie. With Alt the corner at the other end of that edge is mirrored
                // about its middle: on an edge from 0 to 100, moving this corner to 10 puts the
                // other at 90.
                const Vector<float> e1 = Foot(m, s[at(i, -2)], s[i]);
                const Vector<float> e2 = Foot(m, s[at(i, 2)], s[i]);
                const float d1 = Length(m - e1);
                const float d2 = Length(m - e2);
                n[i] = d2 <= d1 ? e2 : e1;
                if (alt)
                {
                    const int side = d2 <= d1 ? 1 : -1;
                    n[at(i, 2 * side)] = s[at(i, side)] * 2.0f - n[i];
                }
            }
        }
        if (!distort)
        {
            for (int k : {-2, 2})
            {
                // Each neighbour stays on its line through the opposite corner, and its distance
                // from the foot of the dragged corner scales with that corner's height, so a slant
                // survives. Opposite (0, 0), neighbour (100, 0), corner (120, 50) dragged to (240,
                // 100): the foot goes from 120 to 240, r is 2, and the neighbour lands at 240 - 20
                // * 2 = 200.
                const Vector<float> q = Foot(s[i], s[at(i, 4)], s[at(i, k)]);
                const Vector<float> q2 = Foot(n[i], s[at(i, 4)], s[at(i, k)]);
                const float r = ratio(Length(n[i] - q2), Length(s[i] - q));
                n[at(i, k)] = q2 + (s[at(i, k)] - q) * r;
            }
        }
        if (alt)
        {
            if (distort)
            {
                if (!shift)
                    n[at(i, 4)] = s[at(i, 4)] + (s[i] - n[i]);
            }
            else
            {
                // Alt moves the opposite corner by the same distance the other way. The neighbours
                // were fitted to its old place, so they are fitted once more, now along the edges
                // that leave the dragged corner.
                n[at(i, 4)] = s[at(i, 4)] + (s[i] - n[i]);
                for (int k : {-2, 2})
                {
                    const Vector<float> r1 = Foot(s[at(i, 4)], n[i], n[at(i, k)]);
                    const Vector<float> r2 = Foot(n[at(i, 4)], n[i], n[at(i, k)]);
                    const float t = ratio(Length(n[at(i, 4)] - r2), Length(s[at(i, 4)] - r1));
                    n[at(i, k)] = r2 + (n[at(i, k)] - r1) * t;
                }
            }
        }
    }
    else
    {
        // Without distortion the edge moves only along the line joining the two middles. With
        // Control it follows the pointer freely, and with Shift added it slides along itself,
        // since its corners in n are still those of the start.
        if (!(control && distortable))
            n[i] = Foot(m, s[at(i, 4)], s[i]);
        else if (shift)
            n[i] = Foot(m, n[at(i, -1)], n[at(i, 1)]);
        // Both corners keep their distance from the middle, so the edge keeps its length and
        // direction. An edge from (0, 0) to (100, 0) whose middle goes from (50, 0) to (50, -20)
        // ends up from (0, -20) to (100, -20).
        n[at(i, -1)] = n[i] - (s[i] - s[at(i, -1)]);
        n[at(i, 1)] = n[i] + (s[at(i, 1)] - s[i]);
        if (alt)
        {
            const int o = at(i, 4);
            n[o] = s[o] - (n[i] - s[i]);
            n[at(o, -1)] = n[o] - (s[o] - s[at(o, -1)]);
            n[at(o, 1)] = n[o] + (s[at(o, 1)] - s[o]);
        }
    }
    // m_Location has not been touched yet, so the frame keeps the last accepted shape and the next
    // move tries again from the snapshot.
    if (dropped)
        return;

    for (int c = 0; c < 8; c += 2)
    {
        Vector<float> crossing;
        if (!misc::GetLinesIntersect(n[c], n[at(c, 4)], n[at(c, 2)], n[at(c, -2)], crossing))
            return;                             // parallel diagonals: folded flat
        // The diagonals must cross inside the frame. If the crossing is farther from the opposite
        // corner than this corner is, say 120 on a diagonal of 100, it lies beyond this corner and
        // the shape is folded. Going through all four corners checks both ends of both diagonals.
        if (Length(n[c] - n[at(c, 4)]) < Length(n[at(c, 4)] - crossing))
            return;
    }

    // Only the corners are stored; UpdatePoints derives the mid-edge positions from them.
    for (int k = 0; k < 4; ++k)
        m_Location.Contour.Points[k] = n[2 * k];
    // The pivot's (u, v) place in the starting frame is looked up again in the new one, so a pivot
    // at the centre stays at the centre.
    m_Pivot = m_Location.GetAbsPos(m_DragStartLocation.GetPolyPos(m_DragStartPivot));
    UpdatePoints();
    NotifyChanged();
}

void CTransformationWidget::NotifyChanged()
{
    Send(L"changed");
}

// Does nothing without a parent. Callers finish updating their state first, so the parent's
// handler can read the new frame and pivot.
void CTransformationWidget::Send(const wchar_t* _action)
{
    if (m_Parent)
        m_Parent->OnChildAction(_action, this);
}

void CTransformationWidget::UpdateCursorImage()
{
    if (m_CursorKind == TransformCursorNone)
        return;
    // The regular cursor is switched off, because DoDraw paints the picture in its place.
    CCursor& cursor = CCursor::Instance();
    if (cursor.GetCursor() != CCursor::CursorNone)
        cursor.SetCursor(CCursor::CursorNone);
    float angle = 0.0f;
    if (m_CursorKind == TransformCursorResize)
    {
        const CImageWidget* opposite = GetResizeHandle(GetRingIndex(m_DragIndex, 4, 8));
        // The picture points away from the opposite handle. Halving the vector does not alter its
        // direction, and a distort cursor skips this and stays unturned.
        const misc::Vector<float> v = (m_DragCurrent - GetPointCenter(opposite)) / 2.0f;
        angle = TurnAngle(misc::Vector<float>(Length(v), 0.0f), v) + CursorAngleOffset;
    }
    else if (m_CursorKind == TransformCursorRotate)
    {
        const misc::Vector<float> v = m_DragCurrent - GetPointCenter(m_PivotHandle.get());
        angle = TurnAngle(misc::Vector<float>(Length(v), 0.0f), v) + CursorAngleOffset;
    }
    graphics::CImage& image = m_CursorImages[m_CursorKind];
    const float x = m_DragCurrent.X;
    const float y = m_DragCurrent.Y;
    const float w = image.GetRect().Width;
    const float h = image.GetRect().Height;
    // The picture is first centred on the pointer and then turned about that same point; in the
    // other order it would swing away from the pointer.
    misc::Matrix<float> matrix = misc::MatrixTranslation(x - w / 2.0f, y - h / 2.0f);
    matrix *= misc::MatrixRotation(angle, x, y);
    image.SetTransformationMatrix(matrix);
}

void CTransformationWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    CBaseWidget::DoDraw(_renderer);
    for (int k = 0; k < 4; ++k)
    {
        _renderer->RenderLine(GetPointCenter(m_ResizeHandles[2 * k].get()),
                              GetPointCenter(m_ResizeHandles[GetRingIndex(2 * k, 2, 8)].get()), m_LineColor);
    }
    const auto draw = [_renderer](const boost::intrusive_ptr<CImageWidget>& _handle) {
        if (IsLive(_handle.get()))
            _handle->Draw(_renderer);
    };
    for (int k = RotateHandleCount - 1; k >= 0; --k)
        draw(m_RotateHandles[k]);
    draw(m_PivotHandle);
    for (int i : {6, 4, 2, 0, 7, 5, 3, 1})
        draw(m_ResizeHandles[i]);
    // The mask keeps the index within the four pictures; kind 0 selects the empty one.
    m_CursorImages[m_CursorKind & 3].Draw(_renderer);
}

void CTransformationWidget::SetLocation(const misc::Location& _location)
{
    m_Location = _location;
    UpdatePoints();
}

void CTransformationWidget::SetPivot(const misc::Vector<float>& _pivot)
{
    m_Pivot = _pivot;
    UpdatePoints();
}

void CTransformationWidget::PivotToCenter()
{
    m_Pivot = m_Location.GetAbsPos(0.5f, 0.5f);
    UpdatePoints();
}

void CTransformationWidget::SetTransformFlags(int32_t _flags)
{
    m_TransformFlags = _flags;
    UpdatePointsFlags();
}

void CTransformationWidget::BeginMoving(const misc::Vector<float>& _point)
{
    const misc::Vector<int> point(_point);
    StartDrag(point.X, point.Y, DragAll, 0);
    m_DragCurrent = misc::Vector<float>(point);
}

void CTransformationWidget::Move(const misc::Vector<float>& _delta)
{
    // Works on the current frame and leaves the drag snapshot alone, so during a DragAll the next
    // mouse move sets the position from the snapshot again.
    m_Location.Pos += _delta;
    m_Pivot += _delta;
    UpdatePoints();
    NotifyChanged();
}

void CTransformationWidget::ResetTransformingLocations()
{
    m_TransformingLocations.clear();
    // Clearing the list invalidates the iterator into it, so it must be set anew here.
    m_ReadPosition = m_TransformingLocations.end();
}

void CTransformationWidget::AddTransformingLocation(const misc::Location& _location)
{
    m_TransformingLocations.push_back(_location);
}

void CTransformationWidget::AdaptTransformingLocations()
{
    for (misc::Location& location : m_TransformingLocations)
    {
        // The corners are taken in absolute form before Pos is overwritten, as they depend on it.
        // Run this once per set of locations: a second pass would convert (u, v) values again.
        // Angle stays as it was; ToAbsoluteLocation accounts for the turn of the frame.
        const misc::Poly<4> corners = location.GetPoly();
        for (int k = 0; k < 4; ++k)
            location.Contour.Points[k] = m_Location.GetPolyPos(corners.Points[k]);
        location.Pos = m_Location.GetPolyPos(location.Pos);
    }
}

void CTransformationWidget::FitLocation(bool _box)
{
    if (m_TransformingLocations.empty())
        return;
    if (!_box && m_TransformingLocations.size() == 1)
        SetLocation(m_TransformingLocations.front());
    else
    {
        // Starting from a real corner and not from zero keeps the origin out of the box: corners
        // between 10 and 40 give a width of 30.
        const misc::Vector<float> seed = m_TransformingLocations.front().GetAbsPos(0.0f, 0.0f);
        misc::Vector<float> low = seed;
        misc::Vector<float> high = seed;
        for (const misc::Location& location : m_TransformingLocations)
        {
            for (const misc::Vector<float>& uv : {misc::Vector<float>(0, 0), misc::Vector<float>(1, 0),
                                                  misc::Vector<float>(1, 1), misc::Vector<float>(0, 1)})
            {
                const misc::Vector<float> corner = location.GetAbsPos(uv);
                low = misc::Vector<float>(std::min(low.X, corner.X), std::min(low.Y, corner.Y));
                high = misc::Vector<float>(std::max(high.X, corner.X), std::max(high.Y, corner.Y));
            }
        }
        SetLocation(misc::Location(
            misc::Poly4FromRect(misc::Rect<float>(low.X, low.Y, high.X - low.X, high.Y - low.Y))));
    }
    AdaptTransformingLocations();
    PivotToCenter();
    // Later turns of attached locations are measured from this angle, so it is taken only after
    // the frame has its new location.
    m_ReferenceAngle = m_Location.Angle;
}

misc::Location CTransformationWidget::ToAbsoluteLocation(const misc::Location& _location) const
{
    misc::Location result;
    // Only the turn since FitLocation is added: a location at 0.2 with a reference of 0.1 and the
    // frame now at 0.5 comes out at 0.6.
    result.Angle = _location.Angle + (m_Location.Angle - m_ReferenceAngle);
    result.Pos = m_Location.GetAbsPos(_location.Pos);
    const misc::Matrix<float> unrotate = misc::MatrixRotation(-result.Angle, result.Pos.X, result.Pos.Y);
    // Brings each corner back into contour form, unrotated and relative to Pos, which is the
    // reverse of what GetContourPointPos does.
    for (int k = 0; k < 4; ++k)
        result.Contour.Points[k] = m_Location.GetAbsPos(_location.Contour.Points[k]) * unrotate - result.Pos;
    return result;
}

bool CTransformationWidget::GetFirstTransformingLocation(misc::Location& _location)
{
    // Restarts the reading, which shares one position with GetNextTransformingLocation, so two
    // loops over the locations cannot be interleaved. On an empty list _location is left
    // unchanged.
    m_ReadPosition = m_TransformingLocations.begin();
    if (m_ReadPosition == m_TransformingLocations.end())
        return false;
    _location = ToAbsoluteLocation(*m_ReadPosition);
    return true;
}

bool CTransformationWidget::GetNextTransformingLocation(misc::Location& _location)
{
    // Past the end it stays at the end.
    if (m_ReadPosition == m_TransformingLocations.end())
        return false;
    if (++m_ReadPosition == m_TransformingLocations.end())
        return false;
    _location = ToAbsoluteLocation(*m_ReadPosition);
    return true;
}

}  // namespace oxel::gui
