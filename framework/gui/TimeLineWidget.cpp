// The time line: its panels, time arithmetic, bars, scrolling and moving groups of key points.
#include "framework/gui/TimeLineWidget.h"

#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Font.h"
#include "framework/gui/FontLookup.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/ThumbWidget.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/misc/MathUtils.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace oxel::gui {

namespace {

// Cleared from the panels and bars that the time line puts to use, so that they show and take
// input.
constexpr int PlainFlags = CBaseWidget::FlagHidden | CBaseWidget::FlagDisabled;
constexpr float HorizontalButtonParts = 20.0f;  // the arrow buttons step a twentieth of the range

// A layout child by id, in the subtree (or among the direct children only).
boost::intrusive_ptr<CWidget> Child(const CBaseWidget& _owner, const wchar_t* _id, bool _recursive)
{
    return _owner.GetWidget(_id, _recursive);
}

}  // namespace

// These are starting values. Load can replace them, but keeps the frame count and rate when it
// refuses the layout's length.
CTimeLineWidget::CTimeLineWidget(const std::wstring& _id, int32_t _total_frames, int32_t _frames_per_second,
                                 float _step_line)
    : CWidget(_id, 0, BroadcastOnMouseMove | BroadcastOnMouseUp),
      m_TotalFrames(_total_frames),
      m_FramesPerSecond(_frames_per_second),
      m_StepLine(_step_line)
{
}

CTimeLineWidget::~CTimeLineWidget() = default;

// Stores the frame as given, without clamping it to the length; the scale bar clamps before it
// calls. Passing false for _notify sets the frame without telling the parent.
void CTimeLineWidget::SetCurrentFrame(int32_t _frame, bool _notify)
{
    m_CurrentFrame = _frame;
    if (_notify)
        Send(L"value_changed");
}

// The frame's length is cut to whole milliseconds before multiplying, the same figure Load uses in
// its limit check. At 30 frames per second a frame counts as 33, so frame 30 is at 990.
int32_t CTimeLineWidget::FrameToTime(int32_t _frame) const
{
    if (m_FramesPerSecond <= 0)
        return 0;
    return (1000 / m_FramesPerSecond) * _frame;
}

// The product is taken in 64 bits, since a long time multiplied by the rate can exceed 32. The
// result is cut, not rounded: 990 ms at 25 frames per second is 24.75 and gives 24.
int32_t CTimeLineWidget::TimeToFrame(int32_t _milliseconds) const
{
    return static_cast<int32_t>(static_cast<int64_t>(_milliseconds) * m_FramesPerSecond / 1000);
}

// Takes x in the scale bar's coordinates, lead-in included. The result is not limited to the time
// line's length and can be negative, so callers clamp it.
int32_t CTimeLineWidget::GetFrameByPos(float _x) const
{
    if (m_StepLine <= 0.0f)
        return 0;
    return misc::TruncateToInteger<int32_t>((_x - m_ScaleOffset) / m_StepLine);
}

// Gives the position where the frame begins, the counterpart of GetFrameByPos. With step 5 and an
// offset of 20, frame 22 is at 130, and positions from 130 up to 135 lead back to 22.
float CTimeLineWidget::GetPosByFrame(int32_t _frame) const
{
    return static_cast<float>(_frame) * m_StepLine + m_ScaleOffset;
}

// A role that Load has not filled in gives an empty name rather than an error.
std::wstring CTimeLineWidget::GetImageName(const std::wstring& _role) const
{
    const auto found = m_Images.find(_role);
    return found == m_Images.end() ? std::wstring() : found->second;
}

CScrollWidget* CTimeLineWidget::GetScrollBar(bool _vertical) const
{
    return _vertical ? m_VerticalScroll.get() : m_HorizontalScroll.get();
}

// Bars and labels are kept as pairs, so the label is found through its bar. A bar that is not in
// the list gives null.
CLabelWidget* CTimeLineWidget::GetBarLabel(const CAnimationBarWidget& _bar) const
{
    for (const AnimationBarPair& pair : m_AnimationBars)
    {
        if (pair.first.get() == &_bar)
            return pair.second.get();
    }
    return nullptr;
}

// The parent's handler runs inside this call, so it can change the time line before the caller
// goes on. Without a parent the action is dropped.
void CTimeLineWidget::Send(const wchar_t* _action)
{
    if (m_Parent)
        m_Parent->OnChildAction(_action, this);
}

// Settings are read first, then CWidget::Load runs, then the panels and scroll bars are fitted
// around each other, and last the Update methods fill in sizes, ranges and offsets. Later steps
// read sizes set by earlier ones, so the order matters.
void CTimeLineWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    m_StepLine = _element.IsValue(L"step_line") ? _element.GetFloatValue(L"step_line") : m_StepLine;
    // Read into a local, so that a refused length leaves m_FramesPerSecond untouched.
    int32_t frames_per_second = m_FramesPerSecond;
    _element.ReadValue(L"frames_per_second", frames_per_second);
    if (frames_per_second == 0)
        frames_per_second = FramesPerSecondForZero;
    _element.ReadOptionalFloat(L"scale_offset", m_ScaleOffset);
    _element.ReadValue(L"draggable", m_Draggable);
    // A GUI file can ask for any length: a frame count whose time the widget cannot count in
    // milliseconds is refused, and the rate and length stay as they were.
    const int64_t total_frames = int64_t(_element.GetIntValue(L"length")) * frames_per_second;
    // The layout's length is in seconds, hence the product with the rate above. At 25 frames per
    // second a frame takes 40 ms, so the most frames accepted is 2147483647 / 40 = 53687091.
    const int64_t frame_ms = frames_per_second > 0 ? 1000 / frames_per_second : 0;
    // The order of the tests matters: the last product is formed only once the count is known to
    // fit 32 bits, so it cannot overflow 64. A negative count is refused as well.
    if (total_frames < 0 || total_frames > std::numeric_limits<int32_t>::max() ||
        total_frames * frame_ms > std::numeric_limits<int32_t>::max())
    {
        GetLog().LogFormat(core::CLogClient::Warning,
                           L"Time line '%ls': %lld frames are more than it can show; it keeps %d frames at %d per second",
                           _element.GetValue(L"id").c_str(), static_cast<long long>(total_frames), m_TotalFrames,
                           m_FramesPerSecond);
    }
    else
    {
        m_FramesPerSecond = frames_per_second;
        m_TotalFrames = static_cast<int32_t>(total_frames);
    }
    m_Font = FindFont(_element.GetValue(L"font"));

    m_Images.clear();
    m_Images[L"keypoint"] = _element.GetStringValue(L"keypoint_image");
    m_Images[L"anim_normal"] = _element.GetStringValue(L"anim_image_normal");
    m_Images[L"anim_assigned"] = _element.GetStringValue(L"anim_image_assigned");
    m_Images[L"anim_bar"] = _element.GetStringValue(L"anim_bar_image");

    // Load may run again, so a part made by an earlier run is taken out before its successor is
    // added. The scroll bars and the scale bar below follow the same rule.
    if (m_Background)
        RemoveWidget(m_Background.get());
    m_Background.reset(new CImageWidget(_element.GetStringValue(L"back_image"), std::wstring(), 0, 0));
    m_Background->SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
    graphics::CImage& back = m_Background->GetImage();
    back.SetFlags(back.GetFlags() | graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    AddWidget(m_Background);

    // The widget's size and the layout's children are read only after this call. The background
    // was made before it and so gets its size afterwards.
    CWidget::Load(_element, _templates);
    const float width = m_Size.X;
    const float height = m_Size.Y;
    m_Background->SetSize(width, height);

    // A layout without one of these children leaves the steps that need it undone.
    const boost::intrusive_ptr<CWidget> close = Child(*this, L"button_close", false);
    // The panels are searched for at any depth, while the close button has to be a direct child.
    // Each pointer is null if the layout lacks that panel.
    m_LabelsPanel = Child(*this, L"panel_labels", true);
    m_MainPanel = Child(*this, L"panel_main", true);
    m_ScalePanel = Child(*this, L"panel_scale", true);
    m_AnimationsPanel = Child(*this, L"panel_animations", true);
    if (close)
        close->SetOffset(width - close->GetSize().X, 0.0f);
    // Without a scale panel this is 0, and the rows and the vertical bar begin at the top.
    const float scale_height = m_ScalePanel ? m_ScalePanel->GetSize().Y : 0.0f;

    const graphics::CImage none;
    if (m_VerticalScroll)
        RemoveWidget(m_VerticalScroll.get());
    m_VerticalScroll.reset(new CScrollWidget(none, none, none, none, true, std::wstring(), 0, 0));
    m_VerticalScroll->Load(_element.GetNamedChild(L"vertical_scroll"), _templates);
    m_VerticalScroll->SetOffset(width - m_VerticalScroll->GetSize().X, scale_height);
    m_VerticalScroll->SetMouseWheelK(0.0f);
    AddWidget(m_VerticalScroll);

    if (m_MainPanel)
    {
        // The main panel ends at the vertical bar or the close button, whichever lies further
        // left. In a widget 800 wide with a bar of 16 and a button of 20, that is 780, and a panel
        // at x = 100 becomes 680 wide.
        float right = m_VerticalScroll->GetOffset().X;
        if (close && close->GetOffset().X <= right)
            right = close->GetOffset().X;
        // Takes the full height for now; the horizontal bar's height comes off once that bar is
        // loaded.
        m_MainPanel->SetSize(right - m_MainPanel->GetOffset().X, height);
        // The panel's contents are wider than the panel once scrolled, so drawing is clipped to
        // it.
        m_MainPanel->SetFlags((m_MainPanel->GetFlags() & ~PlainFlags) | FlagClipDraw);
        if (m_ScalePanel)
            m_ScalePanel->SetSize(m_MainPanel->GetSize().X - m_ScalePanel->GetOffset().X, scale_height);
    }

    if (m_HorizontalScroll)
        RemoveWidget(m_HorizontalScroll.get());
    m_HorizontalScroll.reset(new CScrollWidget(none, none, none, none, false, std::wstring(), 0, 0));
    m_HorizontalScroll->Load(_element.GetNamedChild(L"horizontal_scroll"), _templates);
    const float scroll_height = m_HorizontalScroll->GetSize().Y;
    if (m_ScalePanel && m_MainPanel)
    {
        // The scale panel's offset counts from the main panel, but the scroll bar is a child of
        // the time line, so both offsets are added to line it up with the scale.
        m_HorizontalScroll->SetOffset(m_ScalePanel->GetOffset().X + m_MainPanel->GetOffset().X,
                                      height - scroll_height);
        m_HorizontalScroll->SetSize(m_ScalePanel->GetSize().X, scroll_height);
    }
    m_HorizontalScroll->SetMouseWheelK(0.0f);
    AddWidget(m_HorizontalScroll);

    if (m_MainPanel)
    {
        // Leaves the bottom strip to the horizontal bar. With a height of 200, a bar of 16 and a
        // scale of 24, the main panel becomes 184 high, and the vertical bar and the animations
        // panel 160.
        m_MainPanel->SetSize(m_MainPanel->GetSize().X, m_MainPanel->GetSize().Y - scroll_height);
        m_VerticalScroll->SetSize(m_VerticalScroll->GetSize().X, m_MainPanel->GetSize().Y - scale_height);
        if (m_AnimationsPanel)
        {
            m_AnimationsPanel->SetOffset(0.0f, scale_height);
            m_AnimationsPanel->SetSize(m_MainPanel->GetSize().X, m_MainPanel->GetSize().Y - scale_height);
        }
    }

    // The old bar is removed through its own parent, because m_ScalePanel has been looked up anew
    // and need not be the panel that holds it.
    if (m_ScaleBar && m_ScaleBar->GetParentWidget())
        m_ScaleBar->GetParentWidget()->RemoveWidget(m_ScaleBar.get());
    m_ScaleBar.reset();
    if (m_ScalePanel)
    {
        m_ScaleBar.reset(new CScaleBarWidget(this, _element.GetStringValue(L"scale_bar_image")));
        // The size must come before the bar's Load, which sizes the tick drawer from it.
        m_ScaleBar->SetSize(m_ScalePanel->GetSize().X, m_ScalePanel->GetSize().Y);
        m_ScaleBar->RemFlags(PlainFlags);
        m_ScaleBar->Load(_element, _templates);
        m_ScalePanel->AddWidget(m_ScaleBar);
    }

    m_AnimationsContainer.reset();
    m_LabelsContainer.reset();
    if (m_AnimationsPanel)
    {
        m_AnimationsPanel->SetFlags((m_AnimationsPanel->GetFlags() & ~PlainFlags) | FlagClipDraw);
        // The rows sit in this container, so scrolling moves one widget while the panel around it
        // stays put and clips.
        m_AnimationsContainer.reset(new CWidget(std::wstring(), 0, 0));
        m_AnimationsContainer->SetFlags(0);
        m_AnimationsPanel->AddWidget(m_AnimationsContainer);
    }
    if (m_LabelsPanel && m_AnimationsPanel && m_MainPanel)
    {
        // The labels panel takes the top and height of the animations panel, so that a label lines
        // up with its row. It fills the space left of the main panel.
        m_LabelsPanel->SetOffset(m_LabelsPanel->GetOffset().X, m_AnimationsPanel->GetOffset().Y);
        m_LabelsPanel->SetSize(m_MainPanel->GetOffset().X, m_AnimationsPanel->GetSize().Y);
        m_LabelsPanel->SetFlags((m_LabelsPanel->GetFlags() & ~PlainFlags) | FlagClipDraw);
        m_LabelsContainer.reset(new CWidget(std::wstring(), 0, 0));
        m_LabelsContainer->SetFlags(0);
        m_LabelsContainer->SetSize(m_MainPanel->GetOffset().X, 0.0f);
        m_LabelsPanel->AddWidget(m_LabelsContainer);
    }
    if (!m_AnimationsContainer || !m_LabelsContainer)
        m_AnimationsContainer.reset();          // bars need both

    // Sizes come first, then the scroll ranges, then the positions, since the position methods
    // divide by the ranges' maximum.
    UpdateBarsSize();
    UpdateVerticalScroll();
    UpdateHorizontalScroll();
    UpdateScaleBarPosition();
    UpdateBarsPosition();
}

// In pixels, lead-in included: 200 frames at step 5 with an offset of 20 give 1020.
float CTimeLineWidget::ContentWidth() const
{
    return static_cast<float>(m_TotalFrames) * m_StepLine + m_ScaleOffset;
}

// The first bar speaks for all rows, which relies on AddAnimationBar giving them the height of the
// same layout panel.
float CTimeLineWidget::RowHeight() const
{
    return m_AnimationBars.empty() ? 0.0f : m_AnimationBars.front().first->GetSize().Y;
}

float CTimeLineWidget::ContentHeight() const
{
    return static_cast<float>(m_AnimationBars.size()) * RowHeight();
}

// The vertical range is in pixels and an arrow button steps one row. The value goes back to 0, so
// adding or removing a bar scrolls the list to the top.
void CTimeLineWidget::UpdateVerticalScroll()
{
    if (!m_VerticalScroll)
        return;
    if (!m_AnimationBars.empty())
        m_VerticalScroll->SetButtonValue(RowHeight());
    m_VerticalScroll->SetMaxValue(ContentHeight());
    m_VerticalScroll->SetValue(0.0f);
    if (m_AnimationsPanel)
        m_VerticalScroll->SetPageSize(m_AnimationsPanel->GetSize().Y);
}

void CTimeLineWidget::UpdateHorizontalScroll()
{
    // Without a positive step line there is no range in frames; the old one stays.
    if (!m_HorizontalScroll || m_StepLine <= 0.0f)
        return;
    // The horizontal range is in frames, with the lead-in converted to frames as well. 200 frames
    // at step 5 with an offset of 20 give 204, an arrow step of 10.2, and a page of 100 for a
    // panel 500 wide.
    const float max_value = static_cast<float>(m_TotalFrames) + m_ScaleOffset / m_StepLine;
    m_HorizontalScroll->SetMaxValue(max_value);
    m_HorizontalScroll->SetButtonValue(max_value / HorizontalButtonParts);
    m_HorizontalScroll->SetValue(0.0f);
    if (m_ScalePanel)
        m_HorizontalScroll->SetPageSize(m_ScalePanel->GetSize().X / m_StepLine);
}

void CTimeLineWidget::UpdateScaleBarPosition()
{
    if (!m_ScaleBar || !m_HorizontalScroll)
        return;
    const float width = ContentWidth();
    // The width is set before the offset, because the bar's SetOffset works out the visible frames
    // from its width.
    m_ScaleBar->SetSize(width, m_ScaleBar->GetSize().Y);
    // Turns the scroll value from frames into pixels: value 50 of 204 over a width of 1020 moves
    // the bar to -250, which is 50 steps of 5.
    const float x = -(m_HorizontalScroll->GetValue() * width / m_HorizontalScroll->GetMaxValue());
    m_ScaleBar->SetOffset(x, m_ScaleBar->GetOffset().Y);
}

// Bars stretch to the whole content width and keep their own height; labels take the width of
// their container and the height of their bar. Call it after the number of bars, the length or the
// step changes.
void CTimeLineWidget::UpdateBarsSize()
{
    if (!m_AnimationsContainer || !m_LabelsContainer)
        return;
    const float width = ContentWidth();
    const float height = ContentHeight();
    m_AnimationsContainer->SetSize(width, height);
    m_LabelsContainer->SetSize(m_LabelsContainer->GetSize().X, height);
    for (const AnimationBarPair& pair : m_AnimationBars)
    {
        pair.first->SetSize(width, pair.first->GetSize().Y);
        pair.second->SetSize(m_LabelsContainer->GetSize().X, pair.first->GetSize().Y);
    }
}

// Both containers take the same y, so names and rows scroll together. Only the bars' container
// takes x, which keeps the names in view during horizontal scrolling.
void CTimeLineWidget::UpdateBarsPosition()
{
    if (!m_HorizontalScroll || !m_VerticalScroll || !m_AnimationsContainer || !m_LabelsContainer)
        return;
    const float x = -(m_HorizontalScroll->GetValue() * ContentWidth() / m_HorizontalScroll->GetMaxValue());
    const float y = -(m_VerticalScroll->GetValue() * ContentHeight() / m_VerticalScroll->GetMaxValue());
    // The scale bar lies inside the scale panel and the rows do not, so the panel's x is added to
    // keep key points under their ticks.
    const float scale_x = m_ScalePanel ? m_ScalePanel->GetOffset().X : 0.0f;
    m_AnimationsContainer->SetOffset(x + scale_x, y);
    m_LabelsContainer->SetOffset(0.0f, y);
    float row_top = 0.0f;
    for (const AnimationBarPair& pair : m_AnimationBars)
    {
        pair.first->SetOffset(pair.first->GetOffset().X, row_top);
        pair.second->SetOffset(pair.second->GetOffset().X, row_top);
        row_top += pair.first->GetSize().Y;
    }
}

// Returns null if Load did not find the panels that bars need. The result is a plain pointer; the
// time line's list and the container hold the bar. User data is not checked for duplicates.
CTimeLineWidget::CAnimationBarWidget* CTimeLineWidget::AddAnimationBar(const std::wstring& _name, int32_t _user_data)
{
    if (!m_AnimationsContainer || !m_LabelsContainer)
        return nullptr;
    // This layout panel serves only as a pattern for the row height; without it the row is 0 high.
    const boost::intrusive_ptr<CWidget> row = GetWidget(L"panel_animation_bar", true);
    const float row_height = row ? row->GetSize().Y : 0.0f;
    boost::intrusive_ptr<CAnimationBarWidget> bar(new CAnimationBarWidget(this, GetImageName(L"anim_bar"), _user_data));
    // The width is left at 0 because UpdateBarsSize sets it once the pair is in the list.
    bar->SetSize(0.0f, row_height);
    bar->RemFlags(PlainFlags);
    m_AnimationsContainer->AddWidget(bar);
    boost::intrusive_ptr<CLabelWidget> label(new CLabelWidget(m_Font, _name, std::wstring(), 0, 0));
    label->SetJustifications(CLabelWidget::JustifyCenterH, CLabelWidget::JustifyCenterV);
    m_LabelsContainer->AddWidget(label);
    m_AnimationBars.emplace_back(bar, label);
    // The pair must be in the list by now, since these three count the bars. They run as in Load:
    // sizes, range, positions.
    UpdateBarsSize();
    UpdateVerticalScroll();
    UpdateBarsPosition();
    return bar.get();
}

// If several bars share the same user data, the one added first is returned.
CTimeLineWidget::CAnimationBarWidget* CTimeLineWidget::GetAnimationBarByUserData(int32_t _user_data)
{
    for (const AnimationBarPair& pair : m_AnimationBars)
    {
        if (pair.first->GetUserData() == _user_data)
            return pair.first.get();
    }
    return nullptr;
}

// The cast only shares the search with the other overload, which changes nothing.
const CTimeLineWidget::CAnimationBarWidget* CTimeLineWidget::GetAnimationBarByUserData(int32_t _user_data) const
{
    return const_cast<CTimeLineWidget*>(this)->GetAnimationBarByUserData(_user_data);
}

// Returns false and leaves everything as it was if the bar is not in this time line.
bool CTimeLineWidget::RemoveAnimationBar(CAnimationBarWidget& _bar)
{
    const auto found = std::find_if(m_AnimationBars.begin(), m_AnimationBars.end(),
                                    [&_bar](const AnimationBarPair& _pair) { return _pair.first.get() == &_bar; });
    if (found == m_AnimationBars.end())
        return false;
    const AnimationBarPair pair = *found;     // held until the lists are updated
    if (m_AnimationsContainer)
        m_AnimationsContainer->RemoveWidget(pair.first.get());
    if (m_LabelsContainer)
        m_LabelsContainer->RemoveWidget(pair.second.get());
    m_BarsVersion.Erase(m_AnimationBars, found);
    // A bar can belong to the armed group as the anchor's bar or, with Alt, as one of the others.
    // In either case the whole group is dropped, so FollowGroup does not move key points on a
    // removed bar.
    const bool grouped = std::any_of(m_Group.begin(), m_Group.end(),
                                     [&pair](const auto& _entry) { return _entry.first == pair.first; });
    if (m_GroupBar == pair.first || grouped)
        ResetGroup();
    UpdateBarsSize();
    UpdateVerticalScroll();
    UpdateBarsPosition();
    return true;
}

// Empties the bars before taking them out, but keeps the containers, so new bars can be added
// straight away.
void CTimeLineWidget::Clear()
{
    for (const AnimationBarPair& pair : m_AnimationBars)
    {
        pair.first->Clear();
        if (m_AnimationsContainer)
            m_AnimationsContainer->RemoveWidget(pair.first.get());
        if (m_LabelsContainer)
            m_LabelsContainer->RemoveWidget(pair.second.get());
    }
    m_AnimationBars.clear();
    // The list was cleared directly, so the version has to be told separately; RemoveAnimationBar
    // erases through it instead.
    m_BarsVersion.Change();
    ResetGroup();
    UpdateVerticalScroll();
}

// Searches the bars in list order and returns the first selection found. OnChildAction clears the
// other bars when one reports a selection, so normally one bar has any.
CTimeLineWidget::CKeyPointWidget* CTimeLineWidget::GetSelectedKeyPoint() const
{
    for (const AnimationBarPair& pair : m_AnimationBars)
    {
        if (CKeyPointWidget* key_point = pair.first->GetSelectedKeyPoint())
            return key_point;
    }
    return nullptr;
}

CTimeLineWidget::CAnimationWidget* CTimeLineWidget::GetSelectedAnimation() const
{
    for (const AnimationBarPair& pair : m_AnimationBars)
    {
        if (CAnimationWidget* span = pair.first->GetSelectedAnimation())
            return span;
    }
    return nullptr;
}

// The value is in frames for the horizontal bar and in pixels for the vertical one. The contents
// move when the scroll bar's "value_changed" reaches OnChildAction. Without a bar the call does
// nothing.
void CTimeLineWidget::SetScrollValue(bool _vertical, float _value)
{
    if (CScrollWidget* bar = GetScrollBar(_vertical))
        bar->SetValue(_value);
}

float CTimeLineWidget::GetScrollValue(bool _vertical) const
{
    const CScrollWidget* bar = GetScrollBar(_vertical);
    return bar ? bar->GetValue() : 0.0f;
}

// The three fields are dropped together, because FollowGroup uses the bar without a check once the
// anchor is set.
void CTimeLineWidget::ResetGroup()
{
    m_Group.clear();
    m_GroupBar.reset();
    m_GroupAnchor.reset();
}

// Collects the key points that will move along with the anchor, each with its distance from it,
// and finds how far the group can go left. With keys at 10, 20 and 35 and the anchor at 20, the
// member is 35 with distance 15 and the gap is 10. The caller must reset the old group first, as
// members are appended.
void CTimeLineWidget::ArmGroup(CAnimationBarWidget& _bar, CKeyPointWidget& _anchor, int _modifiers)
{
    m_GroupAnchor = &_anchor;
    m_GroupBar = &_bar;
    const int32_t anchor_frame = _anchor.GetFrame();
    // -1 means that no key point stands before the group, and then no frame limit is passed on.
    int32_t gap = -1;
    const auto take_gap = [&gap](int32_t _gap) {
        if (gap == -1 || _gap < gap)
            gap = _gap;
    };
    for (const AnimationBarPair& pair : m_AnimationBars)
    {
        CAnimationBarWidget& bar = *pair.first;
        // Without Alt only the anchor's own bar takes part.
        if (!(_modifiers & AltPressed) && &bar != &_bar)
            continue;
        const CKeyPointWidget* previous = nullptr;
        bool reached = false;
        GroupMembers members;
        // The walk relies on key points coming in frame order, since the gap is measured to the
        // one just before.
        for (CAnimationBarWidget::KeyPointIteratorT it = bar.GetKeyPoints(); !it.IsEnd(); it.Next())
        {
            CKeyPointWidget* key_point = it.Get().get();
            if (key_point == &_anchor)
            {
                reached = true;
                if (previous)
                    take_gap(anchor_frame - previous->GetFrame());
            }
            else if (key_point->GetFrame() - anchor_frame >= 0)
            {
                members.emplace_back(key_point, key_point->GetFrame() - anchor_frame);
                // Only the first moving key point of a bar can run into one that stays; those
                // behind it keep their distances. If another bar has keys at 18 and 26 with the
                // anchor at 20, its gap is 8.
                if (!reached)
                {
                    reached = true;
                    if (previous)
                        take_gap(key_point->GetFrame() - previous->GetFrame());
                }
            }
            previous = key_point;
        }
        if (!members.empty())
            m_Group.emplace_back(pair.first, members);
    }
    // With gaps of 10 and 8 the frame passed is 20 - 8 = 12, where the nearest group member would
    // meet the key point before it.
    if (gap != -1)
        _bar.SelectKeyPoint(&_anchor, true, anchor_frame - gap, nullptr);
}

void CTimeLineWidget::FollowGroup()
{
    // Held: the walk sends actions whose handlers may change the group.
    const boost::intrusive_ptr<CAnimationBarWidget> group_bar = m_GroupBar;
    const boost::intrusive_ptr<CKeyPointWidget> anchor = m_GroupAnchor;
    const auto group = m_Group;
    const int32_t frame = anchor->GetFrame();
    // The anchor must not be selected during the walk. OnChildAction calls FollowGroup when the
    // selected key point is the anchor, so a member's "key_point_changed" would otherwise start it
    // again.
    group_bar->SelectKeyPoint(nullptr, true);
    anchor->SetSelected(false, false);
    for (const auto& [bar, members] : group)
    {
        for (const auto& [key_point, delta] : members)
        {
            bar->SelectKeyPoint(key_point.get(), false);
            key_point->SetSelected(true, false);
            // The distance was fixed when the group was armed, so repeated moves do not drift.
            // With the anchor now at 23, a member at distance 15 goes to 38.
            key_point->SetFrame(frame + delta, true);
            key_point->SetSelected(false, false);
        }
        bar->SelectKeyPoint(nullptr, true);
    }
    // Selects the anchor again, so that its next change passes the check in OnChildAction and the
    // group keeps following.
    group_bar->SelectKeyPoint(anchor.get(), false);
    anchor->SetSelected(true, false);
}

void CTimeLineWidget::OnChildAction(const std::wstring& _action, CWidget* _child)
{
    if (!_child)
        return;
    if (_action == L"key_point_selected" || _action == L"animation_selected")
    {
        auto* bar = dynamic_cast<CAnimationBarWidget*>(_child);
        if (bar && _child->GetId() == L"animation_bar")
        {
            for (const AnimationBarPair& pair : m_AnimationBars)
            {
                // The bar that sent the action keeps its selection and the others lose theirs, so
                // the time line has one selection across its bars.
                if (pair.first.get() != bar)
                    pair.first->ClearSelection();
            }
            if (_action == L"key_point_selected")
            {
                // A new selection ends the old group, even on a click without Control.
                ResetGroup();
                if (CKeyPointWidget* key_point = bar->GetSelectedKeyPoint())
                {
                    // The parent gets "value_changed" for the new frame before the selection
                    // action sent below.
                    SetCurrentFrame(key_point->GetFrame(), true);
                    // Control arms the group on the anchor's bar; Alt held as well extends it to
                    // all bars.
                    if (key_point->GetSelectModifiers() & ControlPressed)
                        ArmGroup(*bar, *key_point, key_point->GetSelectModifiers());
                }
            }
        }
        Send(_action.c_str());
    }
    else if (_action == L"key_point_changed")
    {
        // The group moves first, so its members are at their new frames when the parent hears of
        // the anchor's change.
        if (m_GroupAnchor && GetSelectedKeyPoint() == m_GroupAnchor.get())
            FollowGroup();
        Send(L"key_point_changed");
    }
    else if (_action == L"key_point_changing_ended")
        Send(L"key_point_changing_ended");
    else if (_action == L"value_changed" && _child == m_HorizontalScroll.get())
    {
        // The horizontal bar moves both scale and rows; the vertical one moves just the rows. The
        // two are told apart by pointer, as both are created with an empty id.
        UpdateScaleBarPosition();
        UpdateBarsPosition();
    }
    else if (_action == L"value_changed" && _child == m_VerticalScroll.get())
        UpdateBarsPosition();
    else if (_action == L"pressed" && _child->GetId() == L"button_close")
        Send(L"timeline_close");
}

// A drag has to be measured in the parent's coordinates, because the widget's own shift with it as
// it moves.
misc::Vector<float> CTimeLineWidget::ToParent(const misc::Vector<int>& _point) const
{
    return misc::Vector<float>(_point) * m_Rotation + m_Offset;
}

// The base class gets the press first, and a press it reports as taken does not start a drag. The
// point and offset at the press are stored, so later moves are measured from there.
bool CTimeLineWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                                  bool _broadcast)
{
    if (CWidget::OnMouseDown(_point, _button, _modifiers, _broadcast))
        return true;
    if (!m_Draggable || !m_Parent)
        return false;
    m_Dragging = true;
    m_DragPoint = ToParent(_point);
    m_DragOffset = m_Offset;
    return true;
}

bool CTimeLineWidget::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    if (!_broadcast)
        return false;
    CWidget::OnMouseMove(_point, _modifiers, _broadcast);
    if (m_Dragging)
    {
        // If the press was at local x = 30 with the widget at 100, the stored point is 130. A move
        // to local x = 45 gives 145, so the new offset is 145 - 130 + 100 = 115.
        const misc::Vector<float> offset = ToParent(_point) - m_DragPoint + m_DragOffset;
        SetOffset(offset.X, offset.Y);
    }
    return true;
}

bool CTimeLineWidget::OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    // Unlike in OnMouseMove, the base class is called before the broadcast check, so it sees plain
    // releases too.
    CWidget::OnMouseUp(_point, _button, _modifiers, _broadcast);
    if (!_broadcast)
        return false;
    if (m_Dragging)
    {
        // The release point is applied as a last move, so the widget ends where the pointer was
        // let go.
        const misc::Vector<float> offset = ToParent(_point) - m_DragPoint + m_DragOffset;
        SetOffset(offset.X, offset.Y);
        m_Dragging = false;
    }
    return true;
}

bool CTimeLineWidget::OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast)
{
    return CWidget::OnMouseWheel(_point, _steps, _modifiers, _broadcast);
}

}  // namespace oxel::gui
