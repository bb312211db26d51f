// The slider.
#include "framework/gui/SliderWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Image.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/gui/WidgetServices.h"

#include <algorithm>

namespace oxel::gui {

namespace {

// Turns pointer positions into a value from 0 to 1 and the value back into the thumb's offset.
// Both directions use the same travel, the width less the side insets and the thumb's width, so
// they must change together. A press on the thumb starts a drag that later moves and the release
// follow, while a press on the track jumps there at once. Both routes end in SetValue, which
// clamps, moves the thumb and then tells the parent if asked.
constexpr int AllAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;

boost::intrusive_ptr<CImageWidget> MakeImage(const graphics::CImage& _image)
{
    return boost::intrusive_ptr<CImageWidget>(new CImageWidget(_image, std::wstring(), 0, 0));
}

void AddImageFlags(CImageWidget& _widget, uint32_t _flags)
{
    _widget.GetImage().SetFlags(_widget.GetImage().GetFlags() | _flags);
}

misc::Vector<float> TextureSize(const CImageWidget& _widget)
{
    const misc::Vector<int> size = _widget.GetImage().GetTextureSize();
    return misc::Vector<float>(static_cast<float>(size.X), static_cast<float>(size.Y));
}

}  // namespace

// Both images must exist before SetSize, which measures their textures and moves the thumb.
// AddParts follows because it centres them in the height just set.
CSliderWidget::CSliderWidget(const graphics::CImage& _track, const graphics::CImage& _thumb, const std::wstring& _id,
                             unsigned int _layer, int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask | BroadcastOnMouseMove | BroadcastOnMouseUp),
      m_Thumb(MakeImage(_thumb)),
      m_Track(MakeImage(_track))
{
    m_Track->SetAnchors(AllAnchors);
    const misc::Vector<float> track = TextureSize(*m_Track);
    SetSize(track.X, track.Y);
    AddParts();
}

CSliderWidget::~CSliderWidget() = default;

// In a height of 20, a track 8 high goes to Y 6 and a thumb 20 high to Y 0. UpdateThumbPosition
// later keeps the thumb's Y, so a new thumb has to pass through here.
void CSliderWidget::AddParts()
{
    m_Thumb->SetOffset(0.0f, (m_Size.Y - m_Thumb->GetSize().Y) / 2.0f);
    m_Thumb->SetAnchors(AnchorLeft | AnchorTop);
    AddImageFlags(*m_Thumb, graphics::CImage::FlagIntDest);
    AddImageFlags(*m_Track, graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    m_Track->SetOffset(0.0f, (m_Size.Y - m_Track->GetSize().Y) / 2.0f);
    AddWidget(m_Track);
    AddWidget(m_Thumb);
    UpdateThumbPosition();
}

// Notifies last, so the parent's handler finds the value clamped and the thumb in place. An
// unchanged value is reported too.
void CSliderWidget::SetValue(float _value, bool _notify)
{
    m_Value = std::clamp(_value, 0.0f, 1.0f);
    UpdateThumbPosition();
    if (_notify)
        OnValueChanged();
}

void CSliderWidget::OnValueChanged()
{
    if (m_Parent != nullptr)
        m_Parent->OnChildAction(L"value_changed", this);
}

// With a width of 200, side insets of 10 and a thumb 20 wide, the travel is 160, and a value of
// 0.25 puts the thumb at 10 + 40 = 50.
void CSliderWidget::UpdateThumbPosition()
{
    const float travel = m_Size.X - m_Insets.Left - m_Insets.Right - m_Thumb->GetSize().X;
    m_Thumb->SetOffset(m_Insets.Left + travel * m_Value, m_Thumb->GetOffset().Y);
}

// Reverses UpdateThumbPosition: with the same sizes, x = 60 gives 60 - 10 - 10 = 40, and 40 / 160
// is 0.25 again. Without any travel the value is 0, which avoids a division by zero.
void CSliderWidget::SetValueFromPosition(float _x)
{
    const float usable = m_Size.X - m_Insets.Left - m_Insets.Right - m_Thumb->GetSize().X;
    const float position = _x - m_Insets.Left - m_Thumb->GetSize().X / 2.0f;
    // A negative usable length swaps the bounds, so the value still stays within 0 .. 1.
    const float clamped = std::min(std::max(position, std::min(0.0f, usable)), std::max(0.0f, usable));
    SetValue(usable != 0.0f ? clamped / usable : 0.0f, true);
}

void CSliderWidget::SetSize(float _width, float)
{
    CWidget::SetSize(_width, GetPreferredSize().Y);
    UpdateThumbPosition();
}

// Measured from the textures, not the widgets, so a stretched track does not alter the result. A
// 200 x 8 track with a 16 x 20 thumb gives 200 x 20.
misc::Vector<float> CSliderWidget::GetPreferredSize() const
{
    const misc::Vector<float> track = TextureSize(*m_Track);
    return misc::Vector<float>(track.X, std::max(track.Y, TextureSize(*m_Thumb).Y));
}

bool CSliderWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                                bool _broadcast)
{
    CWidget::OnMouseDown(_point, _button, _modifiers, _broadcast);
    const auto x = static_cast<float>(_point.X);
    const auto y = static_cast<float>(_point.Y);
    const misc::Vector<float>& thumb = m_Thumb->GetOffset();
    const misc::Vector<float>& thumb_size = m_Thumb->GetSize();
    // Tested before the track, which the thumb overlaps. The press leaves the value alone; the
    // first move then brings the thumb's middle under the pointer.
    if (x >= thumb.X && y >= thumb.Y && x < thumb.X + thumb_size.X && y < thumb.Y + thumb_size.Y)
    {
        m_Dragging = true;
        PlayWidgetSound(m_Sound);
        return true;
    }
    const float track_top = m_Track->GetOffset().Y;
    // The click area spans the full width, insets included, and no drag starts here.
    if (x >= 0.0f && y >= track_top && x < m_Size.X && y < track_top + m_Track->GetSize().Y)
    {
        SetValueFromPosition(x);
        PlayWidgetSound(m_Sound);
        return true;
    }
    return false;
}

bool CSliderWidget::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    CWidget::OnMouseMove(_point, _modifiers, _broadcast);
    if (!m_Dragging)
        return false;
    SetValueFromPosition(static_cast<float>(_point.X));
    return true;
}

bool CSliderWidget::OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    CWidget::OnMouseUp(_point, _button, _modifiers, _broadcast);
    const bool dragged = m_Dragging;
    // Cleared before the last value is set, so a handler of that final report finds IsDragging()
    // false.
    m_Dragging = false;
    if (!dragged)
        return false;
    SetValueFromPosition(static_cast<float>(_point.X));
    PlayWidgetSound(m_Sound);
    return true;
}

void CSliderWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    const core::CSettingsGroup* found =
        CWidgetLoad::FindTemplate(_element, _templates, L"slider_template");
    const core::CSettingsGroup& slider_template = found != nullptr ? *found : core::CSettingsGroup::GetEmptyGroup();
    slider_template.ReadValue(L"sound", m_Sound);

    Insets<float> insets;
    const core::CSettingsGroup& named = slider_template.GetNamedChild(L"insets");
    named.ReadOptionalFloat(L"left", insets.Left);
    named.ReadOptionalFloat(L"top", insets.Top);
    named.ReadOptionalFloat(L"right", insets.Right);
    named.ReadOptionalFloat(L"bottom", insets.Bottom);
    SetInsets(insets);

    // Removed while the members still point to the old images; once these are replaced, the
    // pointers no longer name those children.
    RemoveWidget(m_Track.get());
    RemoveWidget(m_Thumb.get());
    m_Track = MakeImage(graphics::CImage(slider_template.GetValue(L"slider_image")));
    m_Track->SetAnchors(AllAnchors);
    // The thumb is still the old one here, so its height may count.
    const misc::Vector<float> track = TextureSize(*m_Track);
    SetSize(track.X, track.Y);
    m_Thumb = MakeImage(graphics::CImage(slider_template.GetValue(L"thumb_image")));
    AddParts();
    // Notifies during loading too, so a parent already set hears the starting value.
    SetValue(_element.GetFloatValue(L"value"), true);
    UpdateThumbPosition();
    CWidget::Load(_element, _templates);
}

}  // namespace oxel::gui
