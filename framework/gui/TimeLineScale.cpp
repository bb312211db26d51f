// The time line's scale: the strip that sets the current frame and the drawer of its ticks.
#include "framework/core/Settings.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/ThumbWidget.h"
#include "framework/gui/TimeLineWidget.h"
#include "framework/misc/MathUtils.h"

#include <algorithm>
#include <cmath>

namespace oxel::gui {

namespace {

// A first frame this close to a whole number is not rounded up in UpdateDrawerRange. Without it,
// float noise such as 12.0002 would become 13 and drop the tick at the left edge.
constexpr float WholeTolerance = 0.001f;
const wchar_t* const LabelSample = L"00:00";    // the widest label the spacing allows for

// Expects a non-negative value. Pads one digit to two and leaves longer numbers whole: 7 gives
// "07", 125 gives "125".
std::wstring TwoDigits(int32_t _value)
{
    std::wstring text = std::to_wstring(_value);
    if (_value < 10)
        text.insert(0, L"0");
    return text;
}

}  // namespace

// --- CScaleBarWidget ---

CTimeLineWidget::CScaleBarWidget::CScaleBarWidget(CTimeLineWidget* _time_line, const std::wstring& _image_name)
    : CImageWidget(_image_name, L"scale_bar", 0, BroadcastOnMouseMove | BroadcastOnMouseUp), m_TimeLine(_time_line)
{
}

CTimeLineWidget::CScaleBarWidget::~CScaleBarWidget() = default;

// Gives null until Load has added the drawer, so callers must check. The pointer does not own the
// widget.
CTimeLineWidget::CScaleDrawerWidget* CTimeLineWidget::CScaleBarWidget::GetDrawer() const
{
    return dynamic_cast<CScaleDrawerWidget*>(GetWidget(L"drawer", false).get());
}

// Needs the bar's size to be set beforehand, because the drawer takes its size from m_Size here.
void CTimeLineWidget::CScaleBarWidget::Load(const core::CSettingsGroup& _element,
                                            const core::CSettingsGroup& /*_templates*/)
{
    const float scale_offset = m_TimeLine ? m_TimeLine->GetScaleOffset() : 0.0f;
    boost::intrusive_ptr<CScaleDrawerWidget> drawer(new CScaleDrawerWidget(m_TimeLine));
    // The drawer starts where frame 0 lies, so DoDraw can place ticks at frame * step without
    // adding the scale offset. A bar 500 wide with an offset of 20 gets a drawer 480 wide at x =
    // 20.
    drawer->SetSize(m_Size.X - scale_offset, m_Size.Y);
    drawer->SetOffset(scale_offset, 0.0f);
    AddWidget(drawer);
    if (m_Thumb)
        RemoveWidget(m_Thumb.get());
    m_Thumb.reset(new CThumbWidget(graphics::CImage(_element.GetStringValue(L"thumb_image"))));
    m_Thumb->SetOffset(scale_offset, 0.0f);
    m_Thumb->RemFlags(FlagHidden | FlagDisabled);
    AddWidget(m_Thumb);
}

// The time line sizes the bar once before Load, when there is no drawer yet, hence the check. The
// frame range is not refreshed here; that waits for the next SetOffset.
void CTimeLineWidget::CScaleBarWidget::SetSize(float _width, float _height)
{
    CImageWidget::SetSize(_width, _height);
    if (const boost::intrusive_ptr<CWidget> drawer = GetWidget(L"drawer", false))
        drawer->SetSize(_width, _height);
}

// Scrolling moves the bar by its offset, so this is where the range of frames to draw is brought
// up to date.
void CTimeLineWidget::CScaleBarWidget::SetOffset(float _x, float _y)
{
    CImageWidget::SetOffset(_x, _y);
    UpdateDrawerRange();
}

// The thumb is placed from the current frame on each update, so code that changes the frame need
// not move it. While dragged it therefore sits on frame positions, not exactly under the pointer.
void CTimeLineWidget::CScaleBarWidget::DoUpdate()
{
    CImageWidget::DoUpdate();
    if (m_Thumb && m_TimeLine)
        m_Thumb->SetOffset(m_TimeLine->GetPosByFrame(m_TimeLine->GetCurrentFrame()), 0.0f);
}

// With 100 frames, a step of 5 and an offset of 20, x = 133 gives frame 22, x = 10 gives -2 and is
// raised to 0, and x = 1000 gives 196 and is cut to 99.
void CTimeLineWidget::CScaleBarWidget::SetFrameUnderPointer(const misc::Vector<int>& _point)
{
    if (!m_TimeLine)
        return;
    const int32_t frame =
        misc::Clamp(m_TimeLine->GetFrameByPos(static_cast<float>(_point.X)), 0, m_TimeLine->GetTotalFrames() - 1);
    m_TimeLine->SetCurrentFrame(frame, true);
}

// The press counts as taken whatever the base class answers. CTimeLineWidget::OnMouseDown starts
// dragging the whole time line only if the press was not taken.
bool CTimeLineWidget::CScaleBarWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button,
                                                   int _modifiers, bool _broadcast)
{
    CImageWidget::OnMouseDown(_point, _button, _modifiers, _broadcast);
    SetFrameUnderPointer(_point);
    m_Dragging = true;
    return true;
}

bool CTimeLineWidget::CScaleBarWidget::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    if (!_broadcast)
        return false;
    // Each move during a drag sends "value_changed" again, even if the frame stays the same.
    if (m_Dragging)
        SetFrameUnderPointer(_point);
    return CImageWidget::OnMouseMove(_point, _modifiers, _broadcast);
}

bool CTimeLineWidget::CScaleBarWidget::OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                                                 bool _broadcast)
{
    if (!_broadcast)
        return false;
    // The button is not looked at: any broadcast release ends the drag.
    m_Dragging = false;
    return CImageWidget::OnMouseUp(_point, _button, _modifiers, _broadcast);
}

// Grabbing the thumb starts the same drag as pressing the bar, but this handler leaves the frame
// alone until the pointer moves.
void CTimeLineWidget::CScaleBarWidget::OnChildAction(const std::wstring& _action, CWidget* _child)
{
    if (_action == L"selected" && _child && _child->GetId() == L"thumb")
        m_Dragging = true;
}

// Works out which frames the scale panel shows. With step 10, a panel 300 wide at x = 0, a scale
// offset of 20, a bar 1020 wide and scrolled to -145, hidden is 125 and shown is 20. The first
// frame is 12.5, raised to 13, and last is 320 / 10 + 13 = 45, which DoDraw stops before.
void CTimeLineWidget::CScaleBarWidget::UpdateDrawerRange()
{
    CScaleDrawerWidget* drawer = GetDrawer();
    if (!drawer || !m_TimeLine)
        return;
    const float step = m_TimeLine->GetStepLine();
    if (step <= 0.0f)
        return;                                 // no frames to place: the old range stays
    const CWidget* panel = m_TimeLine->GetScalePanel();
    const float panel_x = panel ? panel->GetOffset().X : 0.0f;
    const float panel_width = panel ? panel->GetSize().X : 0.0f;
    const float scale_offset = m_TimeLine->GetScaleOffset();
    // Caps the hidden width so that the range cannot start past the bar's end. The std::max below
    // keeps the clamp limits in order when the bar is narrower than the offsets.
    const float available = m_Size.X - panel_x - scale_offset;
    const float hidden = misc::Clamp(-m_Offset.X - panel_x - scale_offset, 0.0f, std::max(available, 0.0f));
    // The part of the lead-in before frame 0 that has scrolled out; it leaves room for more frames
    // on the right.
    const float shown = misc::Clamp(-m_Offset.X, 0.0f, panel_x + scale_offset);
    float first = hidden / step;
    if (std::fabs(first - std::round(first)) > WholeTolerance)
        first = std::floor(first) + 1.0f;
    const auto last = misc::TruncateToInteger<int32_t>((panel_width + shown) / step + first);
    drawer->SetFrameRange(misc::TruncateToInteger<int32_t>(first), last);
}

// --- CScaleDrawerWidget ---

CTimeLineWidget::CScaleDrawerWidget::CScaleDrawerWidget(CTimeLineWidget* _time_line)
    : CWidget(L"drawer", 0, 0), m_TimeLine(_time_line)
{
}

CTimeLineWidget::CScaleDrawerWidget::~CScaleDrawerWidget() = default;

// Minutes do not roll over into hours and fractions are dropped: 3725.9 seconds gives "62:05".
std::wstring CTimeLineWidget::CScaleDrawerWidget::TimeLabel(float _seconds)
{
    const auto minutes = misc::TruncateToInteger<int32_t>(_seconds / 60.0f);
    const int32_t seconds = misc::TruncateToInteger<int32_t>(_seconds) % 3600 % 60;
    return TwoDigits(minutes) + L":" + TwoDigits(seconds);
}

void CTimeLineWidget::CScaleDrawerWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    if (!m_TimeLine)
        return;
    const graphics::CFont* font = m_TimeLine->GetFont();
    const int32_t fps = m_TimeLine->GetFramesPerSecond();
    const float step = m_TimeLine->GetStepLine();
    const int32_t label_width = font ? font->GetStringWidth(LabelSample) : 0;
    // Below 1 these would divide by zero; they count as 1.
    const int32_t pixels_per_second = std::max(misc::TruncateToInteger<int32_t>(static_cast<float>(fps) * step), 1);
    const int32_t whole_step = std::max(misc::TruncateToInteger<int32_t>(step), 1);
    // Labels stand whole seconds apart, far enough not to overlap. At 25 frames per second, step 1
    // and a label width of 60, a second takes 25 pixels, so the result is (60 / 25 + 1) * 25 = 75
    // frames, or three seconds.
    const int32_t label_step = std::max((label_width / pixels_per_second + 1) * fps, 1);
    // Begins some frames early, because a label centred on a tick left of the range can still
    // reach into it. Those frames get their label but no line.
    const int32_t start = std::max(m_FirstFrame - label_width / whole_step, 0);
    const int32_t end = std::min(m_LastFrame, m_TimeLine->GetTotalFrames());
    const graphics::Color white;
    const float height = m_Size.Y;
    for (int32_t frame = start; frame < end; ++frame)
    {
        const float x = static_cast<float>(frame) * step;
        const bool visible = frame >= m_FirstFrame;
        if (frame % label_step == 0)
        {
            if (visible)
                _renderer->RenderLine(misc::Vector<float>(x, 0.0f), misc::Vector<float>(x, height / 2.0f), white);
            // The rate divides in the next step, so without a positive rate the long ticks are
            // drawn with no text.
            if (font && fps > 0)
            {
                const std::wstring text = TimeLabel(static_cast<float>(frame) / static_cast<float>(fps));
                const float text_width = static_cast<float>(font->GetStringWidth(text));
                _renderer->RenderString(font, text, x - text_width / 2.0f, height / 2.0f, -1, -1, 1, white,
                                        graphics::Color(0u));
            }
        }
        else if (visible)
            _renderer->RenderLine(misc::Vector<float>(x, 0.0f), misc::Vector<float>(x, height / 3.0f), white);
    }
}

}  // namespace oxel::gui
