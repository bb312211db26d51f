// The check box.
#include "framework/gui/CheckboxWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Image.h"
#include "framework/gui/FontLookup.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/gui/WidgetServices.h"
#include "framework/misc/MathUtils.h"

#include <algorithm>

namespace oxel::gui {

namespace {

// Builds a check box from child pictures and a caption, and keeps them in step with one state
// value. A direct press goes through OnMouseDown to Check, which picks the visible pictures,
// steers the fade timer and, through OnCheckChanged, tells the parent. DoUpdate then turns the
// timer's time into the check mark's alpha. UpdateLayout measures the caption and the images, so
// it has to run after either is replaced. Load swaps in parts from a template and calls Check near
// its end, once the check time is known.
boost::intrusive_ptr<CImageWidget> MakeImage(const graphics::CImage& _image)
{
    return boost::intrusive_ptr<CImageWidget>(new CImageWidget(_image, std::wstring(), 0, 0));
}

// Accepts null because the grey pictures exist only after Load has run.
void SetHidden(CImageWidget* _widget, bool _hidden)
{
    if (_widget == nullptr)
        return;
    if (_hidden)
        _widget->AddFlags(CBaseWidget::FlagHidden);
    else
        _widget->RemFlags(CBaseWidget::FlagHidden);
}

}  // namespace

CCheckboxWidget::CCheckboxWidget(const graphics::CImage& _box, const graphics::CImage& _check, graphics::CFont* _font,
                                 const std::wstring& _text, const std::wstring& _id, unsigned int _layer,
                                 int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask | BroadcastOnMouseMove),
      m_Box(MakeImage(_box)),
      m_Check(MakeImage(_check)),
      m_Label(new CLabelWidget(_font, _text, std::wstring(), 0, 0)),
      m_FadeTimer(AttachWidgetTimer())
{
    // The timer starts paused and pointing backwards, the direction of an unchecked box; Load lets
    // it run once a check time is set.
    if (core::CTimer* timer = m_FadeTimer.Get())
    {
        timer->SetK(-1.0f);
        timer->Pause(true);
    }
    UpdateLayout();
    AddWidget(m_Label);
    AddWidget(m_Box);
    AddWidget(m_Check);
    graphics::Color color = m_Check->GetColor();
    color.Alpha = 0;
    m_Check->SetColor(color);
    // A virtual call made during construction stays in this class, so an override of
    // OnCheckChanged does not hear this first report.
    Check(false, true);
}

CCheckboxWidget::~CCheckboxWidget() = default;

void CCheckboxWidget::TellParent(const wchar_t* _action)
{
    if (m_Parent != nullptr)
        m_Parent->OnChildAction(_action, this);
}

void CCheckboxWidget::Check(bool _checked, bool _notify)
{
    // Undoes SetUnspecifiedState, so both plain states start from the ordinary pictures with the
    // grey ones out of sight.
    SetHidden(m_Check.get(), false);
    SetHidden(m_GrayCheck.get(), true);
    SetHidden(m_GrayBox.get(), true);
    if (m_Check)
    {
        // With a check time the mark stays unhidden and its alpha alone makes it vanish; without
        // one the hidden flag does the work.
        if (m_CheckTime != 0.0f)
        {
            if (core::CTimer* timer = m_FadeTimer.Get())
            {
                timer->SetK(_checked ? 1.0f : -1.0f);
                // SetUnspecifiedState left the time at zero. Starting from the full check time
                // shows the mark solid at once when checking, and fades it out from solid when
                // unchecking. The old state must be read before it is overwritten below.
                if (m_CheckState == CheckUnspecified)
                    timer->SetTime(m_CheckTime);
            }
        }
        else
            SetHidden(m_Check.get(), !_checked);
    }
    m_CheckState = _checked ? CheckChecked : CheckUnchecked;
    if (_notify)
        OnCheckChanged();
}

void CCheckboxWidget::SetUnspecifiedState()
{
    m_CheckState = CheckUnspecified;
    if (m_CheckTime != 0.0f)
    {
        if (core::CTimer* timer = m_FadeTimer.Get())
        {
            // The fade rests at zero: time runs backwards and DoUpdate holds it there until Check
            // sets a direction again.
            timer->SetK(-1.0f);
            timer->SetTime(0.0f);
        }
    }
    SetHidden(m_Check.get(), true);
    SetHidden(m_GrayCheck.get(), false);
    SetHidden(m_GrayBox.get(), false);
}

void CCheckboxWidget::OnCheckChanged()
{
    TellParent(L"check_changed");
}

void CCheckboxWidget::SetText(const std::wstring& _text)
{
    m_Label->SetText(_text);
    // The caption's width decides where the box goes and how wide the widget is, so new text needs
    // a new layout.
    UpdateLayout();
}

void CCheckboxWidget::SetTextLocation(int _location)
{
    if (_location >= 2)
        return;
    m_TextLocation = _location;
    UpdateLayout();
}

void CCheckboxWidget::SetIndent(float _indent)
{
    m_Indent = _indent;
    UpdateLayout();
}

void CCheckboxWidget::UpdateLayout()
{
    // The caption takes the box's height, so text centred vertically in it lines up with the box.
    // It is sized first because the offsets and the total width below depend on it.
    m_Label->SetSize(m_Label->GetPreferredSize().X, m_Box->GetSize().Y);
    const misc::Vector<float> label = m_Label->GetSize();
    const misc::Vector<float> box = m_Box->GetSize();
    const misc::Vector<float> check = m_Check->GetSize();
    misc::Vector<float> box_offset = m_Box->GetOffset();
    if (m_TextLocation == TextLocationLeft)
    {
        m_Label->SetOffset(0.0f, 0.0f);
        box_offset = misc::Vector<float>(label.X + m_Indent, 0.0f);
    }
    else if (m_TextLocation == TextLocationRight)
    {
        box_offset = misc::Vector<float>(0.0f, 0.0f);
        m_Label->SetOffset(box.X + m_Indent, 0.0f);
    }
    if (m_TextLocation == TextLocationLeft || m_TextLocation == TextLocationRight)
    {
        m_Box->SetOffset(box_offset.X, box_offset.Y);
        // Centres the mark on the box. With a caption 80 wide on the left, an indent of 6, a box
        // of 24 and a mark of 16, the box starts at 86, the mark at 90, and the widget ends up 110
        // wide.
        m_Check->SetOffset(box_offset.X + (box.X - check.X) / 2.0f, box_offset.Y + (box.Y - check.Y) / 2.0f);
        if (m_GrayBox)
            m_GrayBox->SetOffset(box_offset.X, box_offset.Y);
        if (m_GrayCheck)
            m_GrayCheck->SetOffset(m_Check->GetOffset().X, m_Check->GetOffset().Y);
    }
    SetSize(label.X + box.X + m_Indent, box.Y);
}

misc::Vector<float> CCheckboxWidget::GetPreferredSize() const
{
    if (!m_Box)
        return misc::Vector<float>();
    const misc::Vector<int> texture = m_Box->GetImage().GetTextureSize();
    return misc::Vector<float>(static_cast<float>(texture.X) + m_Label->GetSize().X, static_cast<float>(texture.Y));
}

bool CCheckboxWidget::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    CWidget::OnMouseMove(_point, _modifiers, _broadcast);
    // The point is relative to the widget and the far edges are outside: a width of 120.7
    // truncates to 120, so X from 0 to 119 counts.
    const bool inside = _point.X >= 0 && _point.Y >= 0 && _point.X < misc::TruncateToInteger<int>(m_Size.X) &&
                        _point.Y < misc::TruncateToInteger<int>(m_Size.Y);
    // Only a broadcast move can end the hover; a move delivered directly counts as over whatever
    // the point. The parent hears of changes, not of each move.
    if (_broadcast && !inside)
    {
        if (m_OverState == 1)
            TellParent(L"lost_over");
        m_OverState = 0;
        return false;
    }
    if (m_OverState != 1)
    {
        m_OverState = 1;
        TellParent(L"overed");
    }
    return true;
}

bool CCheckboxWidget::OnMouseDown(const misc::Vector<int>&, MouseButtons, int, bool _broadcast)
{
    // Only direct presses toggle. Any mouse button will do, and an unspecified box becomes checked
    // because IsChecked is false for it.
    if (_broadcast)
        return false;
    Check(!IsChecked(), true);
    PlayWidgetSound(m_SoundOnCheck);
    // Chosen after the toggle, so the sound matches the new state.
    PlayWidgetSound(IsChecked() ? m_SoundOnCheckTrue : m_SoundOnCheckFalse);
    return true;
}

void CCheckboxWidget::DoUpdate()
{
    core::CTimer* timer = m_FadeTimer.Get();
    if (m_CheckTime == 0.0f || timer == nullptr)
        return;
    // Holding the time between zero and the check time lets a reversed fade start at once, instead
    // of first working off time run past the end.
    if (timer->GetTime() < 0.0f)
        timer->SetTime(0.0f);
    else if (timer->GetTime() > m_CheckTime)
        timer->SetTime(m_CheckTime);
    graphics::Color color = m_Check->GetColor();
    // With a check time of 200, a timer at 50 gives 63.75, truncated to an alpha of 63.
    color.Alpha = misc::TruncateToInteger<int32_t>(timer->GetTime() / m_CheckTime * 255.0f);
    color.Clamp();
    m_Check->SetColor(color);
}

void CCheckboxWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    // The old parts leave the tree while the members still point to them; the pointers are
    // replaced below.
    for (CWidget* child : {static_cast<CWidget*>(m_Label.get()), static_cast<CWidget*>(m_Box.get()),
                           static_cast<CWidget*>(m_Check.get()), static_cast<CWidget*>(m_GrayCheck.get()),
                           static_cast<CWidget*>(m_GrayBox.get())})
        RemoveWidget(child);
    DropDeadChildren();

    const core::CSettingsGroup* found =
        CWidgetLoad::FindTemplate(_element, _templates, L"checkbox_template");
    // An empty group stands in for a missing template, so the reads below need no null checks.
    const core::CSettingsGroup& checkbox_template =
        found != nullptr ? *found : core::CSettingsGroup::GetEmptyGroup();
    checkbox_template.ReadOptionalFloat(L"indent", m_Indent);
    checkbox_template.ReadValue(L"sound_on_check", m_SoundOnCheck);
    checkbox_template.ReadValue(L"sound_on_check_true", m_SoundOnCheckTrue);
    checkbox_template.ReadValue(L"sound_on_check_false", m_SoundOnCheckFalse);

    m_Box = MakeImage(graphics::CImage(checkbox_template.GetValue(L"box_image")));
    m_Check = MakeImage(graphics::CImage(checkbox_template.GetValue(L"check_image")));
    m_GrayBox = MakeImage(graphics::CImage(checkbox_template.GetValue(L"gray_box_image")));
    m_GrayCheck = MakeImage(graphics::CImage(checkbox_template.GetValue(L"gray_check_image")));

    m_Label.reset(new CLabelWidget(FindFont(checkbox_template.GetValue(L"font")), _element.GetValue(L"text"),
                                   std::wstring(), 0, 0));
    m_Label->SetJustifications(CLabelWidget::JustifyLeft, CLabelWidget::JustifyCenterV);

    const std::wstring& location = checkbox_template.GetValue(L"text_loc");
    if (location == L"left")
        SetTextLocation(TextLocationLeft);
    else if (location == L"right")
        SetTextLocation(TextLocationRight);
    // Needed even though SetTextLocation lays out too: the location may be neither word, and the
    // new parts must still be placed.
    UpdateLayout();

    checkbox_template.ReadOptionalFloat(L"check_time", m_CheckTime);
    if (m_CheckTime != 0.0f)
    {
        if (core::CTimer* timer = m_FadeTimer.Get())
            timer->Pause(false);
    }

    AddWidget(m_Label);
    AddWidget(m_Box);
    AddWidget(m_Check);
    AddWidget(m_GrayCheck);
    AddWidget(m_GrayBox);
    // Only the exact text "true" checks the box. The parent is told of an unchecked start as well.
    Check(_element.GetValue(L"checked") == L"true", true);
    CWidget::Load(_element, _templates);
}

}  // namespace oxel::gui
