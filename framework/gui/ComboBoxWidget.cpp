// The combo box: its parts, the open and closed list, presses and loading.
#include "framework/gui/ComboBoxWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Image.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/ListWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/gui/WidgetServices.h"

#include <algorithm>

namespace oxel::gui {

namespace {

// Combines a label, a button and a list into a box that drops open. The list holds the lines, so
// the line methods work through it, and its hidden and disabled flags are what tells open from
// closed. SetSize takes the height from those flags, so they must change before a resize. A pick
// travels from the list to OnChildAction, which closes the list, updates the label and passes
// "line_selected" to the parent. Load creates the visible parts, and code that can run earlier
// checks IsLoaded or the pointer first.
constexpr int ClosedFlags = CBaseWidget::FlagHidden | CBaseWidget::FlagDisabled;
constexpr int TopAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop;

bool Holds(const CWidget& _child, const misc::Vector<int>& _point)
{
    return _child.GetPoly().IsPointInside(_point.X, _point.Y);
}

}  // namespace

// The extra mask bit lets the box hear presses made elsewhere, which close the list. The list is
// made here so that the line methods have one before Load; Load makes a new one, and lines added
// earlier are not carried over.
CComboBoxWidget::CComboBoxWidget(const std::wstring& _id, unsigned int _layer, int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask | BroadcastOnMouseDown),
      m_List(new CListWidget(graphics::CImage(), nullptr, nullptr, std::wstring(), 0, 0))
{
}

CComboBoxWidget::~CComboBoxWidget() = default;

// ---- Lines ----

uint32_t CComboBoxWidget::EnumLines() const
{
    return m_List->EnumLines();
}

void CComboBoxWidget::AddLine(const std::wstring& _text)
{
    m_List->AddLine(_text);
}

std::wstring CComboBoxWidget::GetLine(uint32_t _index) const
{
    return m_List->GetLine(_index);
}

uint32_t CComboBoxWidget::FindLine(const std::wstring& _text) const
{
    return m_List->FindLine(_text);
}

void CComboBoxWidget::SetLine(uint32_t _index, const std::wstring& _text)
{
    m_List->SetLine(_index, _text);
}

void CComboBoxWidget::RemoveLine(uint32_t _index)
{
    m_List->RemoveLine(_index);
}

void CComboBoxWidget::ClearLines()
{
    m_List->ClearLines();
    // Emptying the label also reports "line_selected" to the parent, once a label exists.
    SetLabelText(std::wstring());
}

void CComboBoxWidget::SelectLine(int32_t _index, bool _notify)
{
    m_List->SelectLine(_index, _notify);
    // With notify, closing the list and changing the label are left to OnChildAction, which runs
    // when the list reports its choice.
    if (_notify || !IsLoaded())
        return;
    ShowList(false);
    const int32_t selected = m_List->GetSelectedLine();
    // Sets the text directly because SetLabelText would tell the parent. A negative index means no
    // choice and gives an empty label.
    m_Label->SetText(selected >= 0 ? m_List->GetLine(static_cast<uint32_t>(selected)) : std::wstring());
}

int32_t CComboBoxWidget::GetSelectedLine() const
{
    return m_List->GetSelectedLine();
}

void CComboBoxWidget::SetLabelText(const std::wstring& _text)
{
    // Without a label there is no report either. With one, the parent is told even when the text
    // stays the same.
    if (!m_Label)
        return;
    m_Label->SetText(_text);
    OnLineSelected();
}

void CComboBoxWidget::OnLineSelected()
{
    if (m_Parent != nullptr)
        m_Parent->OnChildAction(L"line_selected", this);
}

// ---- The list ----

bool CComboBoxWidget::IsListShown() const
{
    // Closed means both flags are set; with either one missing the list counts as shown.
    return (m_List->GetFlags() & ClosedFlags) != ClosedFlags;
}

float CComboBoxWidget::ButtonHeight() const
{
    return m_Button ? m_Button->GetSize().Y : 0.0f;
}

void CComboBoxWidget::ShowList(bool _show)
{
    if (!IsLoaded())
        return;
    if (_show)
    {
        // The flags go first because SetSize asks IsListShown for the height. With a button 24
        // high and a list of 90, the box grows from 24 to 114.
        m_List->RemFlags(ClosedFlags);
        SetSize(m_Size.X, ButtonHeight() + m_List->GetSize().Y);
        m_List->SetOffset(0.0f, ButtonHeight());
        // Showing a list that is already open reports again; closing reports nothing.
        if (m_Parent != nullptr)
            m_Parent->OnChildAction(L"list_showed", this);
        return;
    }
    m_List->AddFlags(ClosedFlags);
    SetSize(m_Size.X, ButtonHeight());
}

void CComboBoxWidget::SetSize(float _width, float _height)
{
    // The caller's height counts only while there is no button. After that, asking for 200 by 50
    // on a closed box with a button 24 high gives 200 by 24.
    if (m_Button)
        _height = ButtonHeight() + (IsListShown() ? m_List->GetSize().Y : 0.0f);
    CWidget::SetSize(_width, _height);
}

misc::Vector<float> CComboBoxWidget::GetPreferredSize() const
{
    if (!IsLoaded())
        return misc::Vector<float>();
    // The scroll bar is left out here, and Load adds it back when sizing the list. A list of 180
    // with a bar of 20, a background of 150 and a label of 90 give 160; a button of 24 by 24 makes
    // the result 184 by 24.
    float width = m_List->GetPreferredSize().X - m_List->GetScrollWidth();
    width = std::max(width, static_cast<float>(m_Background->GetImage().GetTextureSize().X));
    width = std::max(width, m_Label->GetPreferredSize().X);
    const misc::Vector<float> button = m_Button->GetPreferredSize();
    return misc::Vector<float>(width + button.X, button.Y);
}

void CComboBoxWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    if (IsLoaded())
        CWidget::DoDraw(_renderer);
}

// ---- Input ----

void CComboBoxWidget::OnChildAction(const std::wstring& _action, CWidget* _child)
{
    CWidget::OnChildAction(_action, _child);
    if (_child == nullptr)
        return;
    if (_child == m_List.get() && _action == L"line_selected")
    {
        // Closed before the label changes, because SetLabelText tells the parent, which then finds
        // the box shut and showing its new text.
        ShowList(false);
        const int32_t selected = m_List->GetSelectedLine();
        SetLabelText(selected >= 0 ? m_List->GetLine(static_cast<uint32_t>(selected)) : std::wstring());
    }
    else if (_child == m_Button.get() && _action == L"pressed")
        ShowList(!IsListShown());
}

bool CComboBoxWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    if (!IsLoaded())
        return false;
    const boost::intrusive_ptr<CComboBoxWidget> self(this);    // a handler may drop the box
    // Kept from before the children see the press, so that a change they cause can be noticed
    // below.
    const int flags = m_List->GetFlags();
    // Positional in both passes: a press elsewhere comes in the broadcast pass only to close.
    bool handled = CWidget::OnMouseDown(_point, _button, _modifiers, false);
    if (!_broadcast)
    {
        // The button toggles the list through its own "pressed" action; a press on the label has
        // no such action and is handled here.
        if (Holds(*m_Label, _point))
        {
            if (!IsListShown())
            {
                PlayWidgetSound(m_OpenSound);
                ShowList(true);
            }
            else
                ShowList(false);
            handled = true;
        }
        // Changed flags with the press over the list mean that a pick has closed it. The button
        // and the label are ruled out because presses there change the flags too.
        if (m_List->GetFlags() != flags && Holds(*m_List, _point) && !Holds(*m_Button, _point) &&
            !Holds(*m_Label, _point))
            PlayWidgetSound(m_SelectSound);
    }
    // Runs in both passes, so a press outside the three parts closes the list whichever way it
    // arrives.
    if (!Holds(*m_Label, _point) && !Holds(*m_List, _point) && !Holds(*m_Button, _point))
        ShowList(false);
    return handled;
}

// ---- Loading ----

void CComboBoxWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    const core::CSettingsGroup& combo_template =
        CWidgetLoad::Template(_element, _templates, L"combobox_template");
    combo_template.ReadValue(L"sound_on_open", m_OpenSound);
    combo_template.ReadValue(L"sound_on_select", m_SelectSound);
    // The old parts must leave the tree while the members still point to them.
    for (CWidget* old : {static_cast<CWidget*>(m_Background.get()), static_cast<CWidget*>(m_Label.get()),
                         static_cast<CWidget*>(m_Button.get()), static_cast<CWidget*>(m_List.get())})
    {
        if (old != nullptr)
            RemoveWidget(old);
    }

    m_Button.reset(new CButtonWidget(graphics::CImage(), nullptr, std::wstring(), 0, 0));
    m_Button->Load(combo_template, _templates);
    m_Label.reset(new CLabelWidget());
    m_Label->Load(combo_template, _templates);
    const core::CSettingsGroup& label_insets = combo_template.GetNamedChild(L"label_insets");
    m_Label->SetInsets(Insets<float>(label_insets.GetFloatValue(L"left"), label_insets.GetFloatValue(L"top"),
                                     label_insets.GetFloatValue(L"right"), label_insets.GetFloatValue(L"bottom")));
    m_Background.reset(new CImageWidget(combo_template.GetValue(L"back_image"), std::wstring(), 0, 0));
    graphics::CImage& back = m_Background->GetImage();
    back.SetFlags(back.GetFlags() | graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    m_List.reset(new CListWidget(graphics::CImage(), nullptr, nullptr, std::wstring(), 0, BroadcastOnMouseWheel));
    m_List->Load(combo_template, _templates);
    // The element decides the height alone: 5 lines when it says nothing.
    m_List->SetListHeight(_element.GetIntValue(L"list_height"));
    // Closed before the SetSize below, so the starting height is the button's alone.
    m_List->AddFlags(ClosedFlags);
    // The label borrows the list's normal text colour, so the chosen line looks the same in both.
    m_Label->SetColor(m_List->GetListColor(CListWidget::ListColorTextNormal));
    const core::CSettingsGroup& strings = _element.GetNamedChild(L"strings");
    for (const boost::shared_ptr<core::CSettingsGroup>& child : strings.GetChildren())
    {
        if (child->GetName() == L"string")
            m_List->AddLine(child->GetValue(L"text"));
    }

    // Measured after the lines are in, since the list's width counts towards it.
    const misc::Vector<float> preferred = GetPreferredSize();
    SetSize(preferred.X, preferred.Y);
    // A box 184 wide with a button of 24 leaves 160 for the label. The button then starts at 160,
    // and with a scroll bar of 20 the list is 180 wide.
    const float label_width = m_Size.X - m_Button->GetSize().X;
    m_Label->SetSize(label_width, m_Size.Y);
    // Anchored on both sides, the label follows later changes of width, while the button is tied
    // to the right edge alone.
    m_Label->SetAnchors(TopAnchors);
    m_Background->SetSize(m_Label->GetSize().X, m_Size.Y);
    m_Background->SetAnchors(TopAnchors);
    m_Button->SetAnchors(AnchorRight | AnchorTop);
    m_Button->SetOffset(m_Label->GetSize().X, 0.0f);
    m_List->SetSize(label_width + m_List->GetScrollWidth(), m_List->GetPreferredSize().Y);
    m_List->SetAnchors(TopAnchors);
    AddWidget(m_Background);
    AddWidget(m_Label);
    AddWidget(m_Button);
    AddWidget(m_List);

    // The list must already be a child here: its report has to reach OnChildAction, which fills
    // the label and tells the parent.
    SelectLine(_element.GetIntValue(L"selected"), true);
    CWidget::Load(_element, _templates);
}

}  // namespace oxel::gui
