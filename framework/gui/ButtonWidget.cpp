// The push button.
#include "framework/gui/ButtonWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Image.h"
#include "framework/gui/Cursor.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/gui/WidgetServices.h"
#include "framework/misc/MathUtils.h"

#include <algorithm>

namespace oxel::gui {

namespace {

constexpr int AllAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;

// Clamps the alpha here because callers compute it, and writes it into a copy, so the red, green
// and blue of the image's colour survive every fade step.
graphics::Color WithAlpha(graphics::Color _color, int32_t _alpha)
{
    _color.Alpha = std::clamp(_alpha, 0, 255);
    return _color;
}

// first + (second - first) × share, each channel truncated, then clamped.
graphics::Color Blend(const graphics::Color& _first, const graphics::Color& _second, float _share)
{
    // From 200 to 100 at a share of 0.25 gives 175; from 10 to 13 at 0.5 gives 11.5, truncated to
    // 11.
    const auto channel = [_share](int32_t _from, int32_t _to) {
        return misc::TruncateToInteger<int32_t>(misc::StepBetween(_from, _to, _share));
    };
    graphics::Color color(channel(_first.Alpha, _second.Alpha), channel(_first.Red, _second.Red),
                          channel(_first.Green, _second.Green), channel(_first.Blue, _second.Blue));
    color.Clamp();
    return color;
}

}  // namespace

// The two broadcast bits are forced on whatever the caller asks for: a button must hear of moves
// and releases outside its rectangle, or it could neither fade back when the pointer leaves nor
// drop a press released elsewhere.
CButtonWidget::CButtonWidget(const graphics::CImage& _image, const boost::intrusive_ptr<CLabelWidget>& _label,
                             const std::wstring& _id, unsigned int _layer, int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask | BroadcastOnMouseMove | BroadcastOnMouseUp),
      m_Label(_label),
      m_FadeTimer(AttachWidgetTimer())
{
    // The images go in first so that the label, added after them, is drawn over them; the
    // images follow the size through their anchors.
    const bool has_images = SetStateImages(_image);
    if (m_Label)
        AddWidget(m_Label);
    misc::Vector<float> size;
    if (m_Label)
        size = m_Label->GetSize();
    if (has_images)
    {
        const misc::Vector<int> texture = _image.GetTextureSize();
        size.X = std::max(size.X, static_cast<float>(texture.X / 4));
        size.Y = std::max(size.Y, static_cast<float>(texture.Y));
    }
    SetSize(size.X, size.Y);
    SetState(StateNormal, StateOver);
}

CButtonWidget::~CButtonWidget() = default;

// Cuts the texture into four equal columns, one per state, and makes a hidden child image of each.
// An image without a texture changes nothing and returns false, so the images are replaced as a
// full set or not at all.
bool CButtonWidget::SetStateImages(const graphics::CImage& _image)
{
    if (_image.GetTexture() == nullptr)
        return false;
    for (boost::intrusive_ptr<CImageWidget>& image : m_StateImages)
    {
        // Removal only marks the child dead until the next Update, so the old images may still be
        // in the list while the new ones are added.
        if (image)
            RemoveWidget(image.get());
        image.reset();
    }
    const misc::Vector<int> texture = _image.GetTextureSize();
    const int width = texture.X / 4;
    // Counts down so that lower states are added later and lie in front. DoUpdate relies on this:
    // the first image of a fade pair has to cover the second, as normal covers over and over
    // covers pressed.
    for (int state = StateDisabled; state >= StateNormal; --state)
    {
        boost::intrusive_ptr<CImageWidget> image(new CImageWidget(_image, std::wstring(), 0, 0));
        image->SetSize(m_Size.X, m_Size.Y);
        image->SetAnchors(AllAnchors);
        // With a texture 256 wide each column is 64 wide, and the disabled image, the last, starts
        // at x = 192.
        image->GetImage().SetSourceRect(misc::Rect<int>(state * width, 0, width, texture.Y));
        image->GetImage().SetFlags(image->GetImage().GetFlags() | graphics::CImage::FlagBoxImage |
                                   graphics::CImage::FlagIntDest);
        image->AddFlags(FlagHidden);
        m_StateImages[state] = image;
        AddWidget(image);
    }
    return true;
}

// Null for a state out of range and for a button without images. The pointer carries no count, and
// the next SetStateImages drops the image behind it.
CImageWidget* CButtonWidget::GetStateImage(int _state) const
{
    return _state >= 0 && _state < StateCount ? m_StateImages[_state].get() : nullptr;
}

// The sign picks the end of the fade: a negative speed runs the time down to 0, where the second
// image of the pair shows, a positive one up to m_ImageFadeTime, where the first does.
void CButtonWidget::SetFadeSpeed(float _speed)
{
    if (core::CTimer* timer = m_FadeTimer.Get())
        timer->SetK(_speed);
}

void CButtonWidget::TellParent(const wchar_t* _action)
{
    if (m_Parent != nullptr)
        m_Parent->OnChildAction(_action, this);
}

// Chooses the pair of images DoUpdate fades between and heads for the second. It leaves m_State to
// the caller and keeps the timer's time, so a press on a button already faded to its over image
// shows the pressed image without a new fade.
void CButtonWidget::SetState(int _first, int _second)
{
    m_FadeFirst = _first;
    m_FadeSecond = _second;
    SetFadeSpeed(-1.0f);
    for (int state = 0; state < StateCount; ++state)
    {
        CImageWidget* image = m_StateImages[state].get();
        if (image == nullptr)
            continue;
        // An earlier fade may have left the image partly or wholly transparent.
        image->SetColor(WithAlpha(image->GetColor(), 255));
        if (state == _first || state == _second)
            image->RemFlags(FlagHidden);
        else
            image->AddFlags(FlagHidden);
    }
    if (m_Label && _first >= 0 && _first < StateCount)
        m_Label->SetColor(m_LabelColors[_first]);
}

void CButtonWidget::DisableButton(bool _disable)
{
    const int32_t target = _disable ? StateDisabled : StateNormal;
    if (m_State == target)
        return;
    m_State = target;
    if (!_disable)
    {
        SetState(StateNormal, StateOver);
        return;
    }
    // An equal pair makes DoUpdate return early; otherwise the next update would overwrite the
    // disabled label colour set below.
    m_FadeFirst = m_FadeSecond;
    for (int state = 0; state < StateCount; ++state)
    {
        if (CImageWidget* image = m_StateImages[state].get())
        {
            if (state == StateDisabled)
                image->RemFlags(FlagHidden);
            else
                image->AddFlags(FlagHidden);
        }
    }
    if (m_Label)
        m_Label->SetColor(m_LabelColors[StateDisabled]);
}

void CButtonWidget::SetText(const std::wstring& _text)
{
    if (m_Label)
        m_Label->SetText(_text);
}

std::wstring CButtonWidget::GetText() const
{
    return m_Label ? m_Label->GetText() : std::wstring();
}

// Only stores the colour; the label takes it at a later SetState, DisableButton or fade step that
// uses this state.
void CButtonWidget::SetLabelColor(States _state, const graphics::Color& _color)
{
    if (_state >= 0 && _state < StateCount)
        m_LabelColors[_state] = _color;
}

void CButtonWidget::OnButtonPressed()
{
    PlayWidgetSound(m_PressSound);
    TellParent(L"pressed");
}

// The larger of label and state image on each axis: a label of 80 by 20 over a 256 by 32 texture
// gives 80 by 32.
misc::Vector<float> CButtonWidget::GetPreferredSize() const
{
    misc::Vector<float> size = m_Label ? m_Label->GetPreferredSize() : misc::Vector<float>();
    if (m_StateImages[StateNormal])
    {
        const misc::Vector<int> texture = m_StateImages[StateNormal]->GetImage().GetTextureSize();
        size.X = std::max(size.X, static_cast<float>(texture.X / 4));
        size.Y = std::max(size.Y, static_cast<float>(texture.Y));
    }
    return size;
}

void CButtonWidget::SetSize(float _width, float _height)
{
    CWidget::SetSize(_width, _height);
    if ((m_TileStep.X == 0 && m_TileStep.Y == 0) || !m_StateImages[StateNormal])
        return;
    const misc::Vector<int> texture = m_StateImages[StateNormal]->GetImage().GetTextureSize();
    const misc::Vector<int> border(texture.X / 3 * 2, texture.Y / 3 * 2);
    // The call recurses until SnapToTiles returns false, so a size it has already snapped must be
    // accepted unchanged the next time round.
    if (SnapToTiles(_width, _height, border, m_TileStep))
        SetSize(_width, _height);
}

// Takes a point in the button's own space. The far edges are outside and the size is truncated: a
// width of 100.7 accepts X from 0 to 99.
bool CButtonWidget::IsInside(const misc::Vector<int>& _point) const
{
    return _point.X >= 0 && _point.Y >= 0 && _point.X < misc::TruncateToInteger<int>(m_Size.X) &&
           _point.Y < misc::TruncateToInteger<int>(m_Size.Y);
}

bool CButtonWidget::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    CWidget::OnMouseMove(_point, _modifiers, _broadcast);
    if (m_State == StateDisabled)
        return false;
    if (_broadcast && !IsInside(_point))
    {
        // A pressed button stays pressed while the pointer is dragged out, so coming back before
        // the release still counts as a click. Meanwhile it fades from the pressed to the over
        // image.
        if (m_State != StatePressed)
        {
            if (m_State == StateOver)
                TellParent(L"lost_over");
            m_State = StateNormal;
        }
        SetFadeSpeed(1.0f);
        return false;
    }
    CCursor::Instance().SetCursor(CCursor::CursorHand);
    SetFadeSpeed(-1.0f);
    // Sound and action come once per entry, not on every move. The state is set before the parent
    // is told, so a parent that disables the button in its handler is not overruled.
    if (m_State != StatePressed && m_State != StateOver)
    {
        PlayWidgetSound(m_OverSound);
        m_State = StateOver;
        TellParent(L"overed");
    }
    return true;
}

bool CButtonWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    CWidget::OnMouseDown(_point, _button, _modifiers, _broadcast);
    // The broadcast pass also reaches buttons the pointer is not on, so only the positional pass
    // may press. Which mouse button went down makes no difference.
    if (m_State == StateDisabled || _broadcast)
        return false;
    m_State = StatePressed;
    SetState(StateOver, StatePressed);
    return true;
}

// Counts as another press, so the release after it can trigger the button again.
bool CButtonWidget::OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    return OnMouseDown(_point, LeftButton, _modifiers, _broadcast);
}

bool CButtonWidget::OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    CWidget::OnMouseUp(_point, _button, _modifiers, _broadcast);
    const bool inside = IsInside(_point);
    if (m_State == StateDisabled)
    {
        if (inside)
            PlayWidgetSound(m_DisabledPressSound);
        return false;
    }
    // Remembered because m_State changes before OnButtonPressed runs. The action needs both the
    // press and the release on this button, and once the state has left StatePressed a second pass
    // of the same release cannot fire it again.
    const bool was_pressed = m_State == StatePressed;
    if (was_pressed)
        SetState(StateNormal, StateOver);
    m_State = inside ? StateOver : StateNormal;
    if (inside && was_pressed)
        OnButtonPressed();
    return !_broadcast;
}

void CButtonWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    // Has to live until the end of the method: while it does, the depth check in AddWidget counts
    // the level this load has reached.
    const CWidgetLoad load(*this, _element, _templates);
    const core::CSettingsGroup* found =
        CWidgetLoad::FindTemplate(_element, _templates, L"button_template");
    const core::CSettingsGroup& button_template = found != nullptr ? *found : core::CSettingsGroup::GetEmptyGroup();

    m_TileStep = misc::Vector<int>(button_template.GetIntValue(L"tile_step_x"),
                                   button_template.GetIntValue(L"tile_step_y"));
    m_ImageFadeTime = button_template.GetFloatValue(L"image_fade_time");
    m_PressSound = button_template.GetValue(L"sound_on_press");
    m_OverSound = button_template.GetValue(L"sound_on_over");
    m_DisabledPressSound = button_template.GetValue(L"sound_on_disabled_press");
    SetStateImages(graphics::CImage(button_template.GetValue(L"image")));

    if (!button_template.GetValue(L"label_template").empty())
    {
        if (m_Label)
            RemoveWidget(m_Label.get());
        // The label reads the button's template as its element.
        m_Label.reset(new CLabelWidget());
        m_Label->Load(button_template, _templates);
        m_Label->SetAnchors(AllAnchors);
        // The text comes from the element, not the template, so buttons sharing a template keep
        // their own captions. It is set before GetPreferredSize measures the label.
        m_Label->SetText(_element.GetValue(L"text"));
        m_Label->ResizeToFitText(true);
    }

    const misc::Vector<float> preferred = GetPreferredSize();
    SetSize(preferred.X, preferred.Y);
    if (m_Label)
    {
        m_Label->SetSize(m_Size.X, m_Size.Y);
        // Added only now, after the state images, so that it is drawn over them.
        AddWidget(m_Label);
    }

    const wchar_t* const color_keys[StateCount] = {L"color_normal", L"color_over", L"color_pressed",
                                                   L"color_disabled"};
    for (int state = 0; state < StateCount; ++state)
    {
        // A colour missing from the template keeps its present value.
        if (button_template.IsValue(color_keys[state]))
            m_LabelColors[state] = button_template.GetColorValue(color_keys[state]);
    }

    SetState(StateNormal, StateOver);
    // SetState has just started the fade towards the over image; this turns it round so that the
    // button comes to rest on the normal one. DisableButton follows because SetState would undo
    // its choice of images.
    SetFadeSpeed(1.0f);
    DisableButton(_element.GetValue(L"disabled") == L"true");
    CWidget::Load(_element, _templates);
}

void CButtonWidget::DoUpdate()
{
    if (m_FadeFirst == m_FadeSecond || m_FadeFirst < 0 || m_FadeFirst >= StateCount || m_FadeSecond < 0 ||
        m_FadeSecond >= StateCount)
        return;
    CImageWidget* first = m_StateImages[m_FadeFirst].get();
    CImageWidget* second = m_StateImages[m_FadeSecond].get();
    core::CTimer* timer = m_FadeTimer.Get();
    if (first == nullptr || second == nullptr || timer == nullptr)
        return;

    int32_t alpha = 0;
    graphics::Color label_color;
    // Without a fade time the direction alone decides, which also avoids dividing by zero below.
    if (m_ImageFadeTime == 0.0f)
    {
        const bool backwards = timer->GetK() < 0.0f;
        alpha = backwards ? 0 : 255;
        label_color = m_LabelColors[backwards ? m_FadeSecond : m_FadeFirst];
    }
    else
    {
        const float time = std::clamp(timer->GetTime(), 0.0f, m_ImageFadeTime);
        // Writing the clamped time back lets a reversed fade start at once instead of first
        // running off the time piled up beyond the end.
        if (time != timer->GetTime())
            timer->SetTime(time);
        const float share = time / m_ImageFadeTime;
        // With a fade time of 0.5 and a time of 0.125 the share is 0.25: the first image gets
        // alpha 63, and the label colour lies three quarters of the way to the second.
        alpha = misc::TruncateToInteger<int32_t>(share * 255.0f);
        label_color = Blend(m_LabelColors[m_FadeFirst], m_LabelColors[m_FadeSecond], 1.0f - share);
    }
    first->SetColor(WithAlpha(first->GetColor(), alpha));
    // The second image stays opaque beneath the first during the fade; were both half transparent,
    // the background would shine through. It vanishes only once the first is fully opaque.
    second->SetColor(WithAlpha(second->GetColor(), alpha == 255 ? 0 : 255));
    if (m_Label)
        m_Label->SetColor(label_color);
}

}  // namespace oxel::gui
