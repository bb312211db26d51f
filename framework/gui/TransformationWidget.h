// The editing frame of the animation tools: a quadrilateral over an edited object with handles
// that move, resize, distort and rotate it and move its pivot; attached locations follow it.
#pragma once

#include "framework/graphics/Image.h"
#include "framework/gui/Widget.h"
#include "framework/misc/Color.h"
#include "framework/misc/Location.h"
#include "framework/misc/Vector.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <list>
#include <string>

namespace oxel::gui {

class CImageWidget;

// Main thread only. The handles are not children: the widget draws them and tests them for hits.
// Sends "changed", "pivot_moved" and "transform_ended" to its parent.
class CTransformationWidget : public CWidget
{
public:
    enum TransformFlags : int32_t
    {
        FlagCanResize = 1,
        FlagCanRotate = 2,
        FlagCanDistort = 4,
        FlagMaintainRatio = 8,
    };

    enum DragTypes : int32_t
    {
        NoDrag = 0,
        DragResizePoint = 1,
        DragRotatePoint = 2,
        DragPivotPoint = 3,
        DragAll = 4,
    };

    enum TransformCursors : int32_t
    {
        TransformCursorNone = 0,
        TransformCursorResize = 1,
        TransformCursorRotate = 2,
        TransformCursorDistort = 3,
    };

    static constexpr int32_t DefaultTransformFlags = FlagCanResize | FlagCanRotate | FlagCanDistort;
    static constexpr int ResizeHandleCount = 8;
    static constexpr int RotateHandleCount = 4;

    explicit CTransformationWidget(const std::wstring& _id);
    ~CTransformationWidget() override;

    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    // Everything from the element's "transformation_template".
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    void DoDraw(graphics::CRenderer* _renderer) const override;

    // Pivot, attached locations and reference angle stay; nothing is sent.
    void SetLocation(const misc::Location& _location);
    const misc::Location& GetLocation() const { return m_Location; }
    // Attached locations from absolute form into the frame's own (u, v) form.
    void AdaptTransformingLocations();
    // The frame becomes the one attached location (false) or the box around all of them.
    void FitLocation(bool _box);
    void SetPivot(const misc::Vector<float>& _pivot);
    const misc::Vector<float>& GetPivot() const { return m_Pivot; }
    void PivotToCenter();
    void SetTransformFlags(int32_t _flags);
    int32_t GetTransformFlags() const { return m_TransformFlags; }
    void BeginMoving(const misc::Vector<float>& _point);
    // Ends a move silently.
    void EndMoving() { m_DragType = NoDrag; }
    void Move(const misc::Vector<float>& _delta);
    void ResetTransformingLocations();
    // Kept in absolute form until adapted.
    void AddTransformingLocation(const misc::Location& _location);
    bool GetFirstTransformingLocation(misc::Location& _location);
    bool GetNextTransformingLocation(misc::Location& _location);
    DragTypes GetDragType() const { return static_cast<DragTypes>(m_DragType); }

    int32_t GetCursorKind() const { return m_CursorKind; }
    CImageWidget* GetResizeHandle(int _index) const;

private:
    misc::Vector<float> GetContourPointPos(const misc::Vector<float>& _contour_point) const;
    static void CenterPoint(CImageWidget* _handle, const misc::Vector<float>& _point);
    static misc::Vector<float> GetPointCenter(const CImageWidget* _handle);
    static bool IsLive(const CImageWidget* _handle);
    static bool IsHit(const CImageWidget* _handle, const misc::Vector<int>& _point);
    void UpdatePoints();
    void UpdatePointsFlags();
    void StartDrag(int _x, int _y, int32_t _kind, int32_t _index);
    void MoveAll();
    void MovePivotPoint();
    void RotateByPoint();
    void ResizeByPoint();
    void NotifyChanged();
    void Send(const wchar_t* _action);
    void UpdateCursorImage();
    misc::Location ToAbsoluteLocation(const misc::Location& _location) const;

    int32_t m_TransformFlags = DefaultTransformFlags;
    misc::Location m_Location;                  // the frame, in this widget's coordinates
    misc::Vector<float> m_Pivot;                // in this widget's coordinates
    graphics::Color m_LineColor;
    boost::intrusive_ptr<CImageWidget> m_ResizeHandles[ResizeHandleCount];  // 2k on corner k, 2k+1 mid-edge
    boost::intrusive_ptr<CImageWidget> m_RotateHandles[RotateHandleCount];  // invisible hit areas on corners
    boost::intrusive_ptr<CImageWidget> m_PivotHandle;

    int32_t m_DragType = NoDrag;
    int32_t m_DragIndex = 0;
    misc::Vector<float> m_DragStart;
    misc::Vector<float> m_DragCurrent;
    int32_t m_DragStartModifiers = 0;
    int32_t m_Modifiers = 0;
    misc::Location m_DragStartLocation;
    misc::Vector<float> m_DragStartPivot;

    graphics::CImage m_CursorImages[4];         // by cursor kind; 0 stays empty
    int32_t m_CursorKind = TransformCursorNone;

    std::list<misc::Location> m_TransformingLocations;
    std::list<misc::Location>::iterator m_ReadPosition;
    float m_ReferenceAngle = 0.0f;
};

}  // namespace oxel::gui
