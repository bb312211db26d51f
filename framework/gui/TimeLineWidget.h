// The time line of the animation tools: a scale with a thumb along the top, one bar per animated
// item with key points and the spans between them, name labels, scroll bars and a close button.
// The bars, key points, spans and the scale are nested classes of the time line.
#pragma once

#include "framework/graphics/Image.h"
#include "framework/graphics/ResourceHold.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/Widget.h"
#include "framework/misc/GenericIterator.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace oxel::graphics {
class CAnimatedTexture;
struct CFont;
}

namespace oxel::gui {

class CLabelWidget;
class CScrollWidget;
class CThumbWidget;

// Main thread only. Sends "value_changed", "key_point_selected", "animation_selected",
// "key_point_changed", "key_point_changing_ended" and "timeline_close" to its parent.
class CTimeLineWidget : public CWidget
{
public:
    class CSelectable;
    class CKeyPointWidget;
    class CAnimationWidget;
    class CAnimationBarWidget;
    class CScaleBarWidget;
    class CScaleDrawerWidget;

    using AnimationBarPair = std::pair<boost::intrusive_ptr<CAnimationBarWidget>, boost::intrusive_ptr<CLabelWidget>>;
    using AnimationBarList = std::list<AnimationBarPair>;
    using AnimationBarIteratorT = misc::CGenericIterator<AnimationBarList>;
    using ConstAnimationBarIteratorT = misc::CConstGenericIterator<AnimationBarList>;

    static constexpr float DefaultScaleOffset = 20.0f;
    static constexpr int32_t FramesPerSecondForZero = 20;

    CTimeLineWidget(const std::wstring& _id, int32_t _total_frames, int32_t _frames_per_second, float _step_line);
    ~CTimeLineWidget() override;

    void OnChildAction(const std::wstring& _action, CWidget* _child) override;
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast) override;
    // Builds the panels, scroll bars and scale inside the layout children of the element.
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;

    int32_t GetCurrentFrame() const { return m_CurrentFrame; }
    // Not clamped; with _notify the parent hears "value_changed".
    void SetCurrentFrame(int32_t _frame, bool _notify);
    int32_t GetFramesPerSecond() const { return m_FramesPerSecond; }
    int32_t GetTotalFrames() const { return m_TotalFrames; }
    bool IsDraggable() const { return m_Draggable; }
    void SetDraggable(bool _draggable) { m_Draggable = _draggable; }
    // Whole milliseconds per frame times the frame; 0 without a positive rate.
    int32_t FrameToTime(int32_t _frame) const;
    int32_t TimeToFrame(int32_t _milliseconds) const;
    // 0 without a positive step line.
    int32_t GetFrameByPos(float _x) const;
    float GetPosByFrame(int32_t _frame) const;
    float GetStepLine() const { return m_StepLine; }
    float GetScaleOffset() const { return m_ScaleOffset; }
    graphics::CFont* GetFont() const { return m_Font; }

    uint32_t EnumAnimationBars() const { return static_cast<uint32_t>(m_AnimationBars.size()); }
    // Null before Load.
    CAnimationBarWidget* AddAnimationBar(const std::wstring& _name, int32_t _user_data);
    CAnimationBarWidget* GetAnimationBarByUserData(int32_t _user_data);
    const CAnimationBarWidget* GetAnimationBarByUserData(int32_t _user_data) const;
    bool RemoveAnimationBar(CAnimationBarWidget& _bar);
    AnimationBarIteratorT GetAnimationBars() { return AnimationBarIteratorT(m_AnimationBars, m_BarsVersion); }
    ConstAnimationBarIteratorT GetAnimationBars() const
    {
        return ConstAnimationBarIteratorT(m_AnimationBars, m_BarsVersion);
    }
    CKeyPointWidget* GetSelectedKeyPoint() const;
    CAnimationWidget* GetSelectedAnimation() const;
    void Clear();
    // Before Load there are no scroll bars: nothing is set and 0 is read.
    void SetScrollValue(bool _vertical, float _value);
    float GetScrollValue(bool _vertical) const;

    // The image name of a role: "keypoint", "anim_normal", "anim_assigned", "anim_bar".
    std::wstring GetImageName(const std::wstring& _role) const;
    CScaleBarWidget* GetScaleBar() const { return m_ScaleBar.get(); }
    CWidget* GetScalePanel() const { return m_ScalePanel.get(); }
    CScrollWidget* GetScrollBar(bool _vertical) const;
    CLabelWidget* GetBarLabel(const CAnimationBarWidget& _bar) const;

private:
    using GroupMembers = std::vector<std::pair<boost::intrusive_ptr<CKeyPointWidget>, int32_t>>;

    float ContentWidth() const;
    float RowHeight() const;
    float ContentHeight() const;
    void UpdateVerticalScroll();
    void UpdateHorizontalScroll();
    void UpdateScaleBarPosition();
    void UpdateBarsSize();
    void UpdateBarsPosition();
    void ResetGroup();
    void ArmGroup(CAnimationBarWidget& _bar, CKeyPointWidget& _anchor, int _modifiers);
    void FollowGroup();
    void Send(const wchar_t* _action);
    misc::Vector<float> ToParent(const misc::Vector<int>& _point) const;

    int32_t m_TotalFrames;
    int32_t m_FramesPerSecond;
    float m_StepLine;                           // pixels per frame
    int32_t m_CurrentFrame = 0;
    bool m_Draggable = true;
    graphics::CResourceHold<graphics::CFont> m_Font;
    boost::intrusive_ptr<CWidget> m_ScalePanel;
    boost::intrusive_ptr<CWidget> m_MainPanel;
    boost::intrusive_ptr<CWidget> m_AnimationsPanel;
    boost::intrusive_ptr<CWidget> m_LabelsPanel;
    boost::intrusive_ptr<CWidget> m_AnimationsContainer;  // holds the bars
    boost::intrusive_ptr<CWidget> m_LabelsContainer;      // holds the bars' name labels
    boost::intrusive_ptr<CScaleBarWidget> m_ScaleBar;
    AnimationBarList m_AnimationBars;           // top to bottom
    misc::CListVersion m_BarsVersion;           // told whenever a bar leaves the list
    boost::intrusive_ptr<CScrollWidget> m_HorizontalScroll;
    boost::intrusive_ptr<CScrollWidget> m_VerticalScroll;
    boost::intrusive_ptr<CImageWidget> m_Background;
    std::map<std::wstring, std::wstring> m_Images;
    bool m_Dragging = false;
    misc::Vector<float> m_DragPoint;            // in the parent's coordinates
    misc::Vector<float> m_DragOffset;
    // The key points that follow the anchor, by bar in list order. Held, so that a bar or key
    // point removed while a group is armed stays valid.
    std::vector<std::pair<boost::intrusive_ptr<CAnimationBarWidget>, GroupMembers>> m_Group;
    boost::intrusive_ptr<CAnimationBarWidget> m_GroupBar;
    boost::intrusive_ptr<CKeyPointWidget> m_GroupAnchor;
    float m_ScaleOffset = DefaultScaleOffset;   // pixels from the scale's left edge to frame 0
};

// A button that a press selects; its release does nothing. Tells its parent "selected".
class CTimeLineWidget::CSelectable : public CButtonWidget
{
public:
    CSelectable(const graphics::CImage& _image, const std::wstring& _id);
    ~CSelectable() override;

    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    virtual void OnSelected();

    void SetSelected(bool _selected, bool _notify);
    bool IsSelected() const { return m_Selected; }
    int GetSelectModifiers() const { return m_SelectModifiers; }

private:
    bool m_Selected = false;
    int32_t m_SelectModifiers = 0;              // of the press that selected it
};

// A key point: a frame of a bar, centred on its frame's place; tells its parent "value_changed".
class CTimeLineWidget::CKeyPointWidget : public CSelectable
{
public:
    static constexpr int32_t NoState = -1;

    explicit CKeyPointWidget(const graphics::CImage& _image);
    ~CKeyPointWidget() override;

    // Centred on x; y is always 0.
    void SetOffset(float _x, float _y) override;
    void DoDraw(graphics::CRenderer* _renderer) const override;

    // Ignored while locked.
    void SetFrame(int32_t _frame, bool _notify);
    int32_t GetFrame() const { return m_Frame; }
    void SetInterpolate(bool _interpolate) { m_Interpolate = _interpolate; }
    bool IsInterpolate() const { return m_Interpolate; }
    void SetLock(bool _lock) { m_Lock = _lock; }
    bool IsLock() const { return m_Lock; }
    void SetState(int32_t _state) { m_State = _state; }
    int32_t GetState() const { return m_State; }
    // Nothing for a texture id the resources lack.
    void AddStateImage(int32_t _state, const std::wstring& _texture_id);
    void ClearStates() { m_StateImages.clear(); }
    void SetUserValue(int32_t _value) { m_UserValue = _value; }

private:
    int32_t m_UserValue = 0;
    bool m_Interpolate = false;
    int32_t m_Frame = 0;
    bool m_Lock = false;
    int32_t m_State = NoState;
    std::map<int32_t, graphics::CAnimatedTexture*> m_StateImages;   // resource textures, not owned
};

// The span between two neighbouring key points; shows its assigned image while its left key
// point interpolates.
class CTimeLineWidget::CAnimationWidget : public CSelectable
{
public:
    CAnimationWidget(const boost::intrusive_ptr<CKeyPointWidget>& _left, const boost::intrusive_ptr<CKeyPointWidget>& _right,
                     const graphics::CImage& _normal, const graphics::CImage& _assigned);
    ~CAnimationWidget() override;

    // Follows the left key point's interpolate flag.
    void DoUpdate() override;

    const CKeyPointWidget* GetLeft() const { return m_Left.get(); }
    const CKeyPointWidget* GetRight() const { return m_Right.get(); }
    CKeyPointWidget* GetLeft() { return m_Left.get(); }
    CKeyPointWidget* GetRight() { return m_Right.get(); }
    void SetLeft(const boost::intrusive_ptr<CKeyPointWidget>& _left) { m_Left = _left; }
    void SetRight(const boost::intrusive_ptr<CKeyPointWidget>& _right) { m_Right = _right; }
    void SetAssigned(bool _assigned);
    bool IsAssigned() const { return m_Assigned; }

private:
    bool CanShow() const;
    void UpdateSpan();
    void UpdateSpanImages();

    boost::intrusive_ptr<CKeyPointWidget> m_Left;
    boost::intrusive_ptr<CKeyPointWidget> m_Right;
    bool m_Assigned = false;
    graphics::CImage m_NormalImage;
    graphics::CImage m_AssignedImage;
};

// One row of the time line: key points in frame order and one span per neighbouring pair.
// Reports straight to its time line.
class CTimeLineWidget::CAnimationBarWidget : public CImageWidget
{
public:
    using KeyPointList = std::list<boost::intrusive_ptr<CKeyPointWidget>>;
    using AnimationList = std::list<boost::intrusive_ptr<CAnimationWidget>>;
    using KeyPointIteratorT = misc::CGenericIterator<KeyPointList>;
    using ConstKeyPointIteratorT = misc::CConstGenericIterator<KeyPointList>;
    using AnimationIteratorT = misc::CGenericIterator<AnimationList>;
    using ConstAnimationIteratorT = misc::CConstGenericIterator<AnimationList>;

    static constexpr int32_t NoLeftLimit = -1;

    CAnimationBarWidget(CTimeLineWidget* _time_line, const std::wstring& _image_name, int32_t _user_data);
    ~CAnimationBarWidget() override;

    void OnChildAction(const std::wstring& _action, CWidget* _child) override;
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    // Centres every key point on its frame.
    void DoUpdate() override;

    int32_t GetUserData() const { return m_UserData; }
    uint32_t EnumKeyPoints() const { return static_cast<uint32_t>(m_KeyPoints.size()); }
    KeyPointIteratorT GetKeyPoints() { return KeyPointIteratorT(m_KeyPoints, m_KeyPointsVersion); }
    ConstKeyPointIteratorT GetKeyPoints() const { return ConstKeyPointIteratorT(m_KeyPoints, m_KeyPointsVersion); }
    AnimationIteratorT GetAnimations() { return AnimationIteratorT(m_Animations, m_AnimationsVersion); }
    ConstAnimationIteratorT GetAnimations() const { return ConstAnimationIteratorT(m_Animations, m_AnimationsVersion); }
    // The key point already at that frame, or a new one.
    CKeyPointWidget* InsertKeyPoint(int32_t _frame, bool _interpolate, int32_t _user_value);
    bool RemoveKeyPoint(CKeyPointWidget& _key_point);
    CKeyPointWidget* GetKeyPointByFrame(int32_t _frame);
    const CKeyPointWidget* GetKeyPointByFrame(int32_t _frame) const;
    // The last key point not after the frame.
    CKeyPointWidget* GetNearestKeyPointByFrame(int32_t _frame);
    const CKeyPointWidget* GetNearestKeyPointByFrame(int32_t _frame) const;
    bool IsKeyPointSelected() const { return m_SelectedKeyPoint != nullptr; }
    CKeyPointWidget* GetSelectedKeyPoint() const { return m_SelectedKeyPoint; }
    CAnimationWidget* GetSelectedAnimation() const;
    void Clear();
    void ClearSelection();
    // Limits: a left frame (NoLeftLimit: the previous key point's) and a right key point (null:
    // the next one); the dragged key point stays strictly between them.
    void SelectKeyPoint(CKeyPointWidget* _key_point, bool _with_limits, int32_t _left_limit = NoLeftLimit,
                        CKeyPointWidget* _right_limit = nullptr);
    int32_t GetLeftLimit() const { return m_LeftLimit; }
    bool IsDragging() const { return m_Dragging; }

private:
    void UpdateLayers();
    void RemoveSpan(AnimationList::iterator _span);
    void Report(const wchar_t* _action, CWidget* _sender);

    CTimeLineWidget* m_TimeLine;                // the owner
    KeyPointList m_KeyPoints;                   // ascending frames, unique; also children
    AnimationList m_Animations;                 // left to right; also children
    misc::CListVersion m_KeyPointsVersion;      // told whenever a key point leaves the list
    misc::CListVersion m_AnimationsVersion;     // told whenever an animation leaves the list
    CKeyPointWidget* m_SelectedKeyPoint = nullptr;
    int32_t m_LeftLimit = NoLeftLimit;
    CKeyPointWidget* m_RightLimit = nullptr;
    bool m_Dragging = false;
    int32_t m_UserData;
};

// The strip of the scale: a press or drag on it, or a drag of its thumb, sets the current frame.
class CTimeLineWidget::CScaleBarWidget : public CImageWidget
{
public:
    CScaleBarWidget(CTimeLineWidget* _time_line, const std::wstring& _image_name);
    ~CScaleBarWidget() override;

    void SetOffset(float _x, float _y) override;
    void SetSize(float _width, float _height) override;
    void OnChildAction(const std::wstring& _action, CWidget* _child) override;
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    // Makes the drawer and the thumb ("thumb_image"); the image widget's keys are not read.
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    void DoUpdate() override;

    CThumbWidget* GetThumb() const { return m_Thumb.get(); }
    CScaleDrawerWidget* GetDrawer() const;
    bool IsDragging() const { return m_Dragging; }

private:
    void UpdateDrawerRange();
    void SetFrameUnderPointer(const misc::Vector<int>& _point);

    CTimeLineWidget* m_TimeLine;
    boost::intrusive_ptr<CThumbWidget> m_Thumb;
    bool m_Dragging = false;
};

// Draws the ticks of the visible frames and a time label every few whole seconds.
class CTimeLineWidget::CScaleDrawerWidget : public CWidget
{
public:
    explicit CScaleDrawerWidget(CTimeLineWidget* _time_line);
    ~CScaleDrawerWidget() override;

    void DoDraw(graphics::CRenderer* _renderer) const override;

    void SetFrameRange(int32_t _first, int32_t _last)
    {
        m_FirstFrame = _first;
        m_LastFrame = _last;
    }

    // "MM:SS" of a time in seconds.
    static std::wstring TimeLabel(float _seconds);

private:
    CTimeLineWidget* m_TimeLine;
    int32_t m_FirstFrame = -1;
    int32_t m_LastFrame = -1;
};

}  // namespace oxel::gui
