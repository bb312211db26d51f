// The scroll bar.
#include "framework/gui/ScrollWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Image.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/gui/WidgetServices.h"

#include <algorithm>
#include <cmath>

namespace oxel::gui {

namespace {

// Runs a scroll bar made of a track, a thumb and a button at each end, vertical or horizontal.
// Wheel, end buttons, track presses and thumb drags all go through SetValue, which limits the
// value, moves the thumb and sends value_changed to the parent. The thumb's length follows page
// size over maximum and its offset value over maximum, so UpdateThumbSize also renews the
// position. The constructor and Load both size the bar, place the children and then add them.
constexpr float MinDragTravel = 0.01f;          // a track no longer than the thumb does not drag

boost::intrusive_ptr<CButtonWidget> MakeButton(const graphics::CImage& _image)
{
    return boost::intrusive_ptr<CButtonWidget>(new CButtonWidget(_image, nullptr, std::wstring(), 0, 0));
}

boost::intrusive_ptr<CImageWidget> MakeImage(const graphics::CImage& _image)
{
    return boost::intrusive_ptr<CImageWidget>(new CImageWidget(_image, std::wstring(), 0, 0));
}

}  // namespace

// Mouse move and release are always added to the broadcast mask, because a drag is driven by
// OnMouseMove and ends in OnMouseUp.
CScrollWidget::CScrollWidget(const graphics::CImage& _track, const graphics::CImage& _thumb,
                             const graphics::CImage& _less, const graphics::CImage& _more, bool _vertical,
                             const std::wstring& _id, unsigned int _layer, int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask | BroadcastOnMouseMove | BroadcastOnMouseUp),
      m_Thumb(MakeButton(_thumb)),
      m_Less(MakeButton(_less)),
      m_More(MakeButton(_more)),
      m_Track(MakeImage(_track)),
      m_Vertical(_vertical)
{
    const misc::Vector<float>& thumb = m_Thumb->GetSize();
    const misc::Vector<float>& track = m_Track->GetSize();
    const misc::Vector<float>& less = m_Less->GetSize();
    const misc::Vector<float>& more = m_More->GetSize();
    const float max_width = std::max(thumb.X, track.X);
    const float max_height = std::max(thumb.Y, track.Y);
    misc::Vector<float> size;
    // A vertical bar with buttons 16 high, a track picture of 100 and a thumb of 20 becomes 16 +
    // 100 + 16 = 132 high.
    if (m_Vertical)
        size = misc::Vector<float>(std::max({track.X, more.X, less.X}), less.Y + max_height + more.Y);
    else
        size = misc::Vector<float>(less.X + max_width + more.X, std::max({track.Y, more.Y, less.Y}));
    // The children must exist by now, since SetSize reaches the track and thumb through
    // UpdateThumbSize.
    SetSize(size.X, size.Y);
    PlaceChildren(m_Size, m_Vertical ? max_height : max_width);
    AddWidget(m_Track);
    AddWidget(m_Thumb);
    AddWidget(m_Less);
    AddWidget(m_More);
    // The thumb is measured again because PlaceChildren has since given the track its final
    // length.
    UpdateThumbSize();
}

CScrollWidget::~CScrollWidget() = default;

// Lays the less button, the track and the more button end to end, and centres the buttons and
// thumb across the bar. It reads the children's present sizes, so they must be made first. The
// track is anchored at both ends, the thumb and less button at the start, the more button at the
// end.
void CScrollWidget::PlaceChildren(const misc::Vector<float>& _size, float _track_length)
{
    const misc::Vector<float> thumb = m_Thumb->GetSize();
    const misc::Vector<float> less = m_Less->GetSize();
    const misc::Vector<float> more = m_More->GetSize();
    graphics::CImage& track_image = m_Track->GetImage();
    // Added to the flags already there, so the picture keeps its own.
    track_image.SetFlags(track_image.GetFlags() | graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    if (m_Vertical)
    {
        m_Track->SetAnchors(AnchorTop | AnchorBottom);
        m_Track->SetOffset(0.0f, less.Y);
        m_Track->SetSize(_size.X, _track_length);
        m_Thumb->SetAnchors(AnchorTop);
        m_Thumb->SetOffset((_size.X - thumb.X) / 2.0f, less.Y);
        m_Less->SetAnchors(AnchorTop);
        m_Less->SetOffset((_size.X - less.X) / 2.0f, 0.0f);
        m_More->SetAnchors(AnchorBottom);
        m_More->SetOffset((_size.X - more.X) / 2.0f, less.Y + _track_length);
    }
    else
    {
        m_Track->SetAnchors(AnchorLeft | AnchorRight);
        m_Track->SetOffset(less.X, 0.0f);
        m_Track->SetSize(_track_length, _size.Y);
        m_Thumb->SetAnchors(AnchorLeft);
        m_Thumb->SetOffset(less.X, (_size.Y - thumb.Y) / 2.0f);
        m_Less->SetAnchors(AnchorLeft);
        m_Less->SetOffset(0.0f, (_size.Y - less.Y) / 2.0f);
        m_More->SetAnchors(AnchorRight);
        m_More->SetOffset(less.X + _track_length, (_size.Y - more.Y) / 2.0f);
    }
}

void CScrollWidget::SetValue(float _value)
{
    // With a maximum of 100 and a page of 20 the value stops at 80, where the thumb meets the end
    // of the track. The page is kept no larger than the maximum, so this limit does not fall below
    // 0.
    if (_value < 0.0f)
        _value = 0.0f;
    else if (_value > m_MaxValue - m_PageSize)
        _value = m_MaxValue - m_PageSize;
    m_Value = _value;
    UpdateThumbPosition();
    // Sent even when the limits leave the value as it was.
    OnValueChanged();
}

void CScrollWidget::SetMaxValue(float _max)
{
    if (_max < 1.0f)
        _max = 1.0f;
    // Keeps the value's share of the range: 30 of 100 becomes 60 of 200. It needs the old maximum,
    // so it must come before the assignment.
    m_Value = m_Value * _max / m_MaxValue;
    m_MaxValue = _max;
    // A page above the new maximum would make the upper limit of SetValue negative.
    if (m_MaxValue < m_PageSize)
        SetPageSize(m_MaxValue);
    UpdateThumbSize();
}

void CScrollWidget::SetPageSize(float _page)
{
    if (_page < 1.0f)
        _page = 1.0f;
    m_PageSize = std::min(_page, m_MaxValue);
    UpdateThumbSize();
}

void CScrollWidget::OnValueChanged()
{
    if (m_Parent != nullptr)
        m_Parent->OnChildAction(L"value_changed", this);
}

void CScrollWidget::UpdateThumbSize()
{
    // A track of 200 with a page of 25 out of 100 gives a thumb 50 long; fractions round up.
    const float length = std::ceil(Along(m_Track->GetSize()) * m_PageSize / m_MaxValue);
    const misc::Vector<float> thumb = m_Thumb->GetSize();
    if (m_Vertical)
        m_Thumb->SetSize(thumb.X, length);
    else
        m_Thumb->SetSize(length, thumb.Y);
    UpdateThumbPosition();
}

void CScrollWidget::UpdateThumbPosition()
{
    // With the track at 16 and 200 long, value 75 of 100 puts the thumb at 16 + 150 = 166. A thumb
    // of 50, for a page of 25, then ends at 216, exactly where the track does.
    const float along = Along(m_Track->GetOffset()) + Along(m_Track->GetSize()) * m_Value / m_MaxValue;
    const misc::Vector<float> offset = m_Thumb->GetOffset();
    if (m_Vertical)
        m_Thumb->SetOffset(offset.X, along);
    else
        m_Thumb->SetOffset(along, offset.Y);
}

void CScrollWidget::SetSize(float _width, float _height)
{
    // Once the bar has a thickness it keeps it, and only its length changes: a vertical bar 16
    // wide asked for 40 by 300 becomes 16 by 300.
    if (m_Vertical && m_Size.X != 0.0f)
        _width = m_Size.X;
    else if (!m_Vertical && m_Size.Y != 0.0f)
        _height = m_Size.Y;
    CWidget::SetSize(_width, _height);
    UpdateThumbSize();
}

misc::Vector<float> CScrollWidget::GetPreferredSize() const
{
    const misc::Vector<float> less = m_Less->GetPreferredSize();
    const misc::Vector<float> more = m_More->GetPreferredSize();
    const misc::Vector<float> thumb = m_Thumb->GetPreferredSize();
    // The track's texture is measured rather than the widget, whose size PlaceChildren stretches
    // to fit the bar.
    const misc::Vector<int> texture = m_Track->GetImage().GetTextureSize();
    const misc::Vector<float> track(static_cast<float>(texture.X), static_cast<float>(texture.Y));
    if (m_Vertical)
        return misc::Vector<float>(std::max({less.X, more.X, track.X}), less.Y + std::max(track.Y, thumb.Y) + more.Y);
    return misc::Vector<float>(less.X + std::max(track.X, thumb.X) + more.X, std::max({less.Y, more.Y, track.Y}));
}

bool CScrollWidget::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    CWidget::OnMouseMove(_point, _modifiers, _broadcast);
    // The thumb's button state serves as the drag flag, so the base class handles the move first
    // and may change it.
    if (m_Thumb->GetButtonState() != CButtonWidget::StatePressed)
        return false;
    const float travel = Along(m_Track->GetSize()) - Along(m_Thumb->GetSize());
    if (std::fabs(travel) < MinDragTravel)
        return false;
    // The inverse of UpdateThumbPosition: the thumb's travel covers 0 to maximum less page. With a
    // track of 200 at 16, a thumb of 50, a maximum of 100 and a page of 25, a thumb edge at 91
    // gives 75 * 75 / 150 = 37.5.
    SetValue(((Along(_point) - m_GrabOffset) - Along(m_Track->GetOffset())) * (m_MaxValue - m_PageSize) / travel);
    return true;
}

bool CScrollWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                                bool _broadcast)
{
    // Read before the base call, which may press the thumb; only a change to pressed starts a
    // drag.
    const bool thumb_was_pressed = m_Thumb->GetButtonState() == CButtonWidget::StatePressed;
    if (!CWidget::OnMouseDown(_point, _button, _modifiers, _broadcast))
    {
        if (!m_Track->GetPoly().IsPointInside(_point.X, _point.Y))
            return false;
        // No child took the press but it lies on the track, so the value moves by one page.
        PlayWidgetSound(m_SoundOnSetValue);
        if (Along(m_Thumb->GetOffset()) <= Along(_point))
            SetValue(m_Value + m_PageSize);
        else
            SetValue(m_Value - m_PageSize);
        return true;
    }
    if (!thumb_was_pressed && m_Thumb->GetButtonState() == CButtonWidget::StatePressed)
    {
        PlayWidgetSound(m_SoundOnDragAndDrop);
        // Remembers where the thumb was gripped, so that it does not jump to the pointer at the
        // first move.
        m_GrabOffset = Along(_point) - Along(m_Thumb->GetOffset());
    }
    return true;
}

bool CScrollWidget::OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    // The states are read before the base call because that call releases the buttons; a button
    // acts when it was pressed before and is not after.
    const bool less_was_pressed = m_Less->GetButtonState() == CButtonWidget::StatePressed;
    const bool more_was_pressed = m_More->GetButtonState() == CButtonWidget::StatePressed;
    const bool thumb_was_pressed = m_Thumb->GetButtonState() == CButtonWidget::StatePressed;
    if (!CWidget::OnMouseUp(_point, _button, _modifiers, _broadcast))
        return false;
    if (less_was_pressed && m_Less->GetButtonState() != CButtonWidget::StatePressed)
    {
        PlayWidgetSound(m_SoundOnButtonPress);
        SetValue(m_Value - m_ButtonValue);
    }
    else if (more_was_pressed && m_More->GetButtonState() != CButtonWidget::StatePressed)
    {
        PlayWidgetSound(m_SoundOnButtonPress);
        SetValue(m_Value + m_ButtonValue);
    }
    else if (thumb_was_pressed && m_Thumb->GetButtonState() != CButtonWidget::StatePressed)
    {
        // The moves have already set the value, so the end of a drag only sounds.
        PlayWidgetSound(m_SoundOnDragAndDrop);
    }
    return true;
}

bool CScrollWidget::OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast)
{
    if (CWidget::OnMouseWheel(_point, _steps, _modifiers, _broadcast))
        return true;
    // Positive steps lower the value: 2 steps at a factor of 3 take 30 to 24.
    SetValue(m_Value - static_cast<float>(_steps) * m_MouseWheelK);
    return true;
}

void CScrollWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    // The old children must go before the members are replaced below, or they would stay in the
    // widget beside the new ones.
    RemoveWidget(m_Thumb.get());
    RemoveWidget(m_Less.get());
    RemoveWidget(m_More.get());
    RemoveWidget(m_Track.get());
    DropDeadChildren();

    const core::CSettingsGroup* found =
        CWidgetLoad::FindTemplate(_element, _templates, L"scroll_template");
    const core::CSettingsGroup& scroll_template = found != nullptr ? *found : core::CSettingsGroup::GetEmptyGroup();
    scroll_template.ReadValue(L"sound_on_drag_and_drop", m_SoundOnDragAndDrop);
    scroll_template.ReadValue(L"sound_on_button_press", m_SoundOnButtonPress);
    scroll_template.ReadValue(L"sound_on_set_value", m_SoundOnSetValue);
    // Without the key the present direction stays; any text other than "true" means horizontal.
    // This must be settled before the sizes below are worked out.
    if (scroll_template.IsValue(L"vertical"))
        m_Vertical = scroll_template.GetValue(L"vertical") == L"true";

    m_Thumb = MakeButton(graphics::CImage(scroll_template.GetValue(L"thumb_image")));
    m_Track = MakeImage(graphics::CImage(scroll_template.GetValue(L"back_image")));
    m_Less = MakeButton(graphics::CImage(scroll_template.GetValue(L"top_image")));
    m_More = MakeButton(graphics::CImage(scroll_template.GetValue(L"bottom_image")));

    const misc::Vector<float> preferred = GetPreferredSize();
    SetSize(preferred.X, preferred.Y);
    // A bar 232 long with end buttons of 16 leaves 200 for the track.
    const float free_length = Along(m_Size) - Along(m_Less->GetSize()) - Along(m_More->GetSize());
    // Uses m_Size rather than the preferred size, because SetSize may have kept an earlier
    // thickness.
    PlaceChildren(m_Size, free_length);
    AddWidget(m_Track);
    AddWidget(m_Thumb);
    AddWidget(m_Less);
    AddWidget(m_More);

    // The order matters: the page is limited by the maximum, and the value by both.
    SetMaxValue(_element.GetFloatValue(L"max_value"));
    SetPageSize(_element.GetFloatValue(L"page_size"));
    SetValue(_element.GetFloatValue(L"value"));
    float wheel_k = 1.0f;
    _element.ReadOptionalFloat(L"mouse_wheel_k", wheel_k);
    SetMouseWheelK(wheel_k);
    float button_value = 1.0f;
    _element.ReadOptionalFloat(L"button_value", button_value);
    SetButtonValue(button_value);

    CWidget::Load(_element, _templates);
}

void CScrollWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    // Names CBaseWidget directly, so any drawing CWidget does of its own is passed over.
    CBaseWidget::DoDraw(_renderer);
}

}  // namespace oxel::gui
