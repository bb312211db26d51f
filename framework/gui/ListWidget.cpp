// The list widget: lines, selection, layout, drawing, mouse and loading.
#include "framework/gui/ListWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/FontLookup.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/gui/WidgetServices.h"
#include "framework/misc/MathUtils.h"
#include "framework/misc/Poly.h"

#include <algorithm>

namespace oxel::gui {

namespace {

// Used by SetListHeight for a count below 1.
constexpr int32_t DefaultListHeight = 5;
constexpr int AllAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;
constexpr int BarAnchors = CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;

// The two flags are OR-ed onto what the image has, so flags it was created with survive.
void MakeBoxImage(CImageWidget& _widget)
{
    graphics::CImage& image = _widget.GetImage();
    image.SetFlags(image.GetFlags() | graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
}

}  // namespace

// Move and mouse-up broadcasts are added to whatever mask the caller gives; OnMouseMove relies on
// them to notice that the pointer has left the lines. The background widget has to exist before
// SetSize runs, because the scroll bar update resizes it.
CListWidget::CListWidget(const graphics::CImage& _background, const boost::intrusive_ptr<CScrollWidget>& _scroll_bar,
                         graphics::CFont* _font, const std::wstring& _id, unsigned int _layer, int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask | BroadcastOnMouseMove | BroadcastOnMouseUp), m_ScrollBar(_scroll_bar),
      m_Background(new CImageWidget(_background, std::wstring(), 0, 0)), m_Font(_font)
{
    const misc::Vector<float> background = m_Background->GetSize();
    const misc::Vector<float> bar = m_ScrollBar ? m_ScrollBar->GetSize() : misc::Vector<float>();
    // Background and bar stand side by side: a 200x100 background and a 16x120 bar make a 216x120
    // list. PlaceChildren then gets the 200, since SetSize may have widened the background to the
    // full list while there are no lines.
    SetSize(background.X + bar.X, std::max(background.Y, bar.Y));
    PlaceChildren(background.X);
}

// Defined here because the header only forward-declares the image and scroll widgets, and
// releasing their intrusive pointers needs the complete types.
CListWidget::~CListWidget() = default;

// Expects m_Size to be set already: both children take their height from it.
void CListWidget::PlaceChildren(float _background_width)
{
    MakeBoxImage(*m_Background);
    m_Background->SetAnchors(AllAnchors);
    m_Background->SetSize(_background_width, m_Size.Y);
    AddWidget(m_Background);
    if (!m_ScrollBar)
        return;
    m_ScrollBar->SetValue(0.0f);
    m_ScrollBar->SetAnchors(BarAnchors);
    // The bar starts at the background's right edge, so the background must be sized first.
    m_ScrollBar->SetOffset(m_Background->GetSize().X, 0.0f);
    m_ScrollBar->SetSize(0.0f, m_Size.Y);
    AddWidget(m_ScrollBar);
}

// ---- Lines ----

void CListWidget::AddLine(const std::wstring& _text)
{
    if (m_Font == nullptr)
        return;
    boost::intrusive_ptr<CLabelWidget> label(new CLabelWidget(m_Font, _text, std::wstring(), 0, 0));
    label->SetJustifications(m_JustificationH, m_JustificationV);
    // The bar is updated before the lines are arranged, because showing or hiding it changes the
    // background width that the labels take. UpdateScrollBar returns early when there is no bar,
    // so the second call is what places the new line in that case.
    m_Lines.push_back(label);
    UpdateScrollBar();
    ArrangeLines();
}

void CListWidget::RemoveLine(uint32_t _index)
{
    if (_index >= m_Lines.size())
        return;
    // Done before the erase, while the index still names the label whose colour is put back.
    if (static_cast<int32_t>(_index) == m_OverLine)
        ResetOverLine();
    m_Lines.erase(m_Lines.begin() + _index);
    const auto count = static_cast<int32_t>(m_Lines.size());
    const auto index = static_cast<int32_t>(_index);
    if (m_SelectedLine == index)
        SelectLine(-1, true);
    else if (m_SelectedLine > index)
        SelectLine(m_SelectedLine - 1, true);
    else if (m_SelectedLine >= count)
        SelectLine(count - 1, true);
    UpdateScrollBar();
    ArrangeLines();
}

void CListWidget::ClearLines()
{
    // Must come before the clear, since it recolours a label through its index. The scroll offset
    // goes back to 0 in UpdateScrollBar's branch for an empty list.
    ResetOverLine();
    m_Lines.clear();
    UpdateScrollBar();
}

// An index past the end gives an empty string, the same result as a line with empty text.
std::wstring CListWidget::GetLine(uint32_t _index) const
{
    return _index < m_Lines.size() ? m_Lines[_index]->GetText() : std::wstring();
}

// No new arrangement is needed: a line's height comes from the font and insets and its width from
// the background, not from its text.
void CListWidget::SetLine(uint32_t _index, const std::wstring& _text)
{
    if (_index < m_Lines.size())
        m_Lines[_index]->SetText(_text);
}

// Compares whole texts exactly; among duplicates the lowest index is returned.
uint32_t CListWidget::FindLine(const std::wstring& _text) const
{
    for (size_t i = 0; i < m_Lines.size(); ++i)
    {
        if (m_Lines[i]->GetText() == _text)
            return static_cast<uint32_t>(i);
    }
    return NoLine;
}

// The list keeps ownership; a caller that holds the label beyond the line's removal needs its own
// reference.
CLabelWidget* CListWidget::GetLineLabel(uint32_t _index) const
{
    return _index < m_Lines.size() ? m_Lines[_index].get() : nullptr;
}

void CListWidget::SelectLine(int32_t _index, bool _notify)
{
    // The count is cast to signed so that -1, meaning no selection, compares correctly.
    if (_index < -1 || _index >= static_cast<int32_t>(m_Lines.size()))
        return;
    m_SelectedLine = _index;
    // Colours are renewed before the parent hears of the selection, so its handler sees the
    // finished state. Selecting the current line again notifies again.
    UpdateLineColors();
    if (_notify)
        OnLineSelected();
}

void CListWidget::OnLineSelected()
{
    if (m_Parent != nullptr)
        m_Parent->OnChildAction(L"line_selected", this);
}

// Stored for lines added later as well as applied to the present ones.
void CListWidget::SetLineJustifications(CLabelWidget::JustificationH _horizontal, CLabelWidget::JustificationV _vertical)
{
    m_JustificationH = _horizontal;
    m_JustificationV = _vertical;
    for (const boost::intrusive_ptr<CLabelWidget>& line : m_Lines)
        line->SetJustifications(m_JustificationH, m_JustificationV);
}

graphics::Color CListWidget::GetListColor(ListColors _which) const
{
    // Looked up with find because operator[] would insert a missing colour and cannot be used in a
    // const method.
    const auto found = m_Colors.find(_which);
    return found != m_Colors.end() ? found->second : graphics::Color();
}

// Counts the bar's width even while the bar is hidden; drawing and mouse code ask IsBarShown
// first.
float CListWidget::GetScrollWidth() const
{
    return m_ScrollBar ? m_ScrollBar->GetSize().X : 0.0f;
}

void CListWidget::SetListHeight(int32_t _lines)
{
    m_ListHeight = _lines < 1 ? DefaultListHeight : _lines;
}

// Three lines of 20 pixels with list insets of 4 above and 4 below need 68. The label insets are
// already part of the line height.
float CListWidget::CalcHeightToFitLines(uint32_t _lines) const
{
    if (m_Font == nullptr)
        return 0.0f;
    return static_cast<float>(_lines) * LineHeight() + m_Insets.Top + m_Insets.Bottom;
}

// The bar is disabled while there are more visible places than lines, and scrolling is then
// ignored. The lines themselves move when the bar reports "value_changed" to OnChildAction.
void CListWidget::SetScrollValue(int32_t _value)
{
    if (m_ScrollBar && !(m_ScrollBar->GetFlags() & FlagDisabled))
        m_ScrollBar->SetValue(static_cast<float>(_value));
}

int32_t CListWidget::GetScrollValue() const
{
    if (!m_ScrollBar || (m_ScrollBar->GetFlags() & FlagDisabled))
        return 0;
    // A bar standing between two lines reports the upper one: 2.7 gives 2.
    return misc::TruncateToInteger<int32_t>(m_ScrollBar->GetValue());
}

// ---- Layout ----

bool CListWidget::CanLayOut() const
{
    // A line height of 0 or less would make the visible line count divide by it.
    return m_Font != nullptr && LineHeight() > 0.0f;
}

// A 16-pixel font with label insets of 2 above and 2 below gives 20. This is both the label height
// and the distance between lines.
float CListWidget::LineHeight() const
{
    if (m_Font == nullptr)
        return 0.0f;
    return static_cast<float>(m_Font->PixHeight) + m_LabelInsets.Top + m_LabelInsets.Bottom;
}

// Divides by the line height, so callers check CanLayOut first. The result keeps its fraction: 112
// pixels inside the insets with 20-pixel lines give 5.6.
float CListWidget::VisibleLineCount() const
{
    return (m_Size.Y - m_Insets.Top - m_Insets.Bottom) / LineHeight();
}

bool CListWidget::IsBarShown() const
{
    return m_ScrollBar && !(m_ScrollBar->GetFlags() & FlagHidden);
}

void CListWidget::SetSize(float _width, float _height)
{
    // The base stores the new size that the following calls read. ArrangeLines is called here too
    // because UpdateScrollBar does nothing for a list without a bar.
    CWidget::SetSize(_width, _height);
    ArrangeLines();
    UpdateScrollBar();
}

// Width is the widest line plus the bar and the side insets: 120 + 16 + 5 + 5 = 146, or the
// background texture's width if larger. Height is the largest of the bar, the texture and
// m_ListHeight lines with insets, so adding lines makes the list scroll rather than ask for more
// height.
misc::Vector<float> CListWidget::GetPreferredSize() const
{
    float width = 0.0f;
    for (const boost::intrusive_ptr<CLabelWidget>& line : m_Lines)
        width = std::max(width, line->GetPreferredSize().X);
    if (m_ScrollBar)
        width += m_ScrollBar->GetPreferredSize().X;
    width += m_Insets.Left + m_Insets.Right;
    const misc::Vector<int> texture = m_Background->GetImage().GetTextureSize();
    width = std::max(width, static_cast<float>(texture.X));
    float height = std::max(m_ScrollBar ? m_ScrollBar->GetPreferredSize().Y : 0.0f, static_cast<float>(texture.Y));
    if (m_Font != nullptr)
        height = std::max(height, static_cast<float>(m_ListHeight) * LineHeight() + m_Insets.Top + m_Insets.Bottom);
    return misc::Vector<float>(width, height);
}

// Decides from the line count whether the bar is shown, and shares the list's width between bar
// and background. Anything that changes the lines or the size must come through here.
void CListWidget::UpdateScrollBar()
{
    if (!m_ScrollBar || !CanLayOut())
        return;
    if (m_Lines.empty())
    {
        m_ScrollOffset = 0.0f;
        m_ScrollBar->SetValue(0.0f);
        m_ScrollBar->SetMaxValue(0.0f);
    }
    const float visible = VisibleLineCount();
    const auto count = static_cast<float>(m_Lines.size());
    // The comparison is strict: room for exactly 5 lines with 5 lines present still shows the bar.
    // A hidden bar gives its width to the background.
    if (visible > count)
    {
        m_ScrollBar->AddFlags(FlagHidden | FlagDisabled);
        m_Background->SetSize(m_Size.X, m_Background->GetSize().Y);
    }
    else
    {
        m_Background->SetSize(m_Size.X - m_ScrollBar->GetSize().X, m_Background->GetSize().Y);
        m_ScrollBar->RemFlags(FlagHidden | FlagDisabled);
        // The bar works in lines, not pixels. Its page is the number of whole lines that fit, so
        // 5.6 visible lines make a page of 5.
        m_ScrollBar->SetMaxValue(count);
        m_ScrollBar->SetPageSize(static_cast<float>(misc::TruncateToInteger<int32_t>(visible)));
    }
    // The labels copy the background's width, which has just changed.
    ArrangeLines();
}

void CListWidget::ArrangeLines()
{
    if (!CanLayOut())
        return;
    const float line_height = LineHeight();
    // The list's side insets go into the labels, which span the background's full width. Its top
    // inset is left out here because the offset below adds it once for the whole column.
    const Insets<float> insets(m_LabelInsets.Left + m_Insets.Left, m_LabelInsets.Top,
                               m_LabelInsets.Right + m_Insets.Right, m_LabelInsets.Bottom);
    for (size_t i = 0; i < m_Lines.size(); ++i)
    {
        CLabelWidget& line = *m_Lines[i];
        line.SetInsets(insets);
        line.SetSize(m_Background->GetSize().X, line_height);
        line.SetOffset(0.0f, m_Insets.Top + static_cast<float>(i) * line_height - m_ScrollOffset);
    }
}

void CListWidget::UpdateLineColors()
{
    for (size_t i = 0; i < m_Lines.size(); ++i)
    {
        const auto index = static_cast<int32_t>(i);
        ListColors which = ListColorTextNormal;
        // Tested first, so the selected line shows the "over" colour while the pointer is on it.
        if (index == m_OverLine)
            which = ListColorTextOver;
        else if (index == m_SelectedLine)
            which = ListColorTextSelected;
        m_Lines[i]->SetColor(GetListColor(which));
    }
}

void CListWidget::ResetOverLine()
{
    // The range is checked because the index may be stale after a line was removed.
    if (m_OverLine >= 0 && m_OverLine < static_cast<int32_t>(m_Lines.size()))
        m_Lines[m_OverLine]->SetColor(GetListColor(ListColorTextNormal));
    m_OverLine = -1;
}

// The index must name an existing line; it is not checked here.
misc::Rect<float> CListWidget::LineRect(uint32_t _index) const
{
    const CLabelWidget& line = *m_Lines[_index];
    return misc::Rect<float>(line.GetOffset().X + m_Insets.Left, line.GetOffset().Y, line.GetSize().X,
                             line.GetSize().Y);
}

// The point is compared with label offsets directly, so it must be in the same coordinates as they
// are. Those offsets include the scrolling, so a hit follows what is drawn.
int32_t CListWidget::HitLine(const misc::Vector<int>& _point) const
{
    for (size_t i = 0; i < m_Lines.size(); ++i)
    {
        if (LineRect(static_cast<uint32_t>(i)).IsContains(static_cast<float>(_point.X), static_cast<float>(_point.Y)))
            return static_cast<int32_t>(i);
    }
    return -1;
}

// ---- Drawing ----

void CListWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    // The base draws before the clip below is set, so that clip does not cut what it draws.
    CWidget::DoDraw(_renderer);
    if (_renderer == nullptr)
        return;
    // A 216-wide list with side insets of 4 and a shown 16-pixel bar ends its text at 196, giving
    // a clip 192 wide.
    float right = m_Size.X - m_Insets.Right;
    if (IsBarShown())
        right -= m_ScrollBar->GetPreferredSize().X;
    _renderer->SetClipPoly(misc::Poly4FromRect(misc::Rect<float>(m_Insets.Left, m_Insets.Top, right - m_Insets.Left,
                                                                 m_Size.Y - m_Insets.Bottom - m_Insets.Top)));
    // Filled before the labels so that the text lies on top of it. The range check matters because
    // ClearLines keeps the selected index.
    if (m_SelectedLine >= 0 && m_SelectedLine < static_cast<int32_t>(m_Lines.size()))
        _renderer->RenderFilledPoly4(misc::Poly4FromRect(LineRect(static_cast<uint32_t>(m_SelectedLine))),
                                     GetListColor(ListColorSelection));
    for (const boost::intrusive_ptr<CLabelWidget>& line : m_Lines)
        line->Draw(_renderer);
}

// ---- Input ----

void CListWidget::OnChildAction(const std::wstring& _action, CWidget* _child)
{
    CWidget::OnChildAction(_action, _child);
    // Reacts to this list's own bar and no other child. The value is in lines and may be
    // fractional: 2.5 with 20-pixel lines moves the text up 50 pixels.
    if (_action == L"value_changed" && _child != nullptr && _child == m_ScrollBar.get() && m_Font != nullptr)
    {
        m_ScrollOffset = std::max(0.0f, m_ScrollBar->GetValue() * LineHeight());
        ArrangeLines();
    }
}

bool CListWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    if (CWidget::OnMouseDown(_point, _button, _modifiers, _broadcast))
        return true;
    // A press right of the background belongs to the bar's column; it is reported as unhandled and
    // selects nothing.
    if (IsBarShown() && static_cast<float>(_point.X) >= m_Background->GetSize().X)
        return false;
    const int32_t hit = HitLine(_point);
    if (hit >= 0)
    {
        PlayWidgetSound(m_SelectSound);
        SelectLine(hit, true);
    }
    UpdateLineColors();
    // A press on the background below the last line is consumed too, but leaves the selection
    // alone.
    return true;
}

bool CListWidget::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    const bool handled = CWidget::OnMouseMove(_point, _modifiers, _broadcast);
    // Becomes -1 when the pointer is over no line, which removes the highlight at the next
    // recolouring.
    m_OverLine = HitLine(_point);
    UpdateLineColors();
    // A broadcast move reports just what the base did with it, while a move sent directly to the
    // list counts as handled.
    return _broadcast ? handled : true;
}

bool CListWidget::OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast)
{
    if (CWidget::OnMouseWheel(_point, _steps, _modifiers, _broadcast))
        return true;
    if (!m_ScrollBar)
        return false;
    // The wheel works anywhere over the list, not just on the bar. The event counts as handled
    // whatever the bar answers.
    m_ScrollBar->OnMouseWheel(_point, _steps, _modifiers, _broadcast);
    return true;
}

// ---- Loading ----

void CListWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    // Looks and metrics come from the template; the visible line count, the strings and the
    // selection come from the element itself.
    const core::CSettingsGroup& list_template =
        CWidgetLoad::Template(_element, _templates, L"list_template");
    list_template.ReadValue(L"sound_on_select", m_SelectSound);
    const core::CSettingsGroup& insets = list_template.GetNamedChild(L"insets");
    SetInsets(Insets<float>(insets.GetFloatValue(L"left"), insets.GetFloatValue(L"top"), insets.GetFloatValue(L"right"),
                            insets.GetFloatValue(L"bottom")));
    const core::CSettingsGroup& label_insets = list_template.GetNamedChild(L"label_insets");
    label_insets.ReadOptionalFloat(L"left", m_LabelInsets.Left);
    label_insets.ReadOptionalFloat(L"top", m_LabelInsets.Top);
    label_insets.ReadOptionalFloat(L"right", m_LabelInsets.Right);
    label_insets.ReadOptionalFloat(L"bottom", m_LabelInsets.Bottom);
    SetListColors(ListColorTextNormal, list_template.GetColorValue(L"color_text_normal"));
    SetListColors(ListColorTextSelected, list_template.GetColorValue(L"color_text_selected"));
    SetListColors(ListColorTextOver, list_template.GetColorValue(L"color_text_over"));
    SetListColors(ListColorSelection, list_template.GetColorValue(L"color_selection"));
    // Must precede the strings below, since AddLine drops every text while there is no font.
    m_Font = FindFont(list_template.GetValue(L"font"));
    SetListHeight(_element.GetIntValue(L"list_height"));

    if (!list_template.GetValue(L"scroll_template").empty())
    {
        // The old bar is taken out of the children before its pointer is replaced; the new one
        // becomes a child in PlaceChildren.
        if (m_ScrollBar)
            RemoveWidget(m_ScrollBar.get());
        const graphics::CImage none;
        m_ScrollBar.reset(new CScrollWidget(none, none, none, none, true, std::wstring(), 0, 0));
        m_ScrollBar->Load(list_template, _templates);
        // Starts hidden and disabled; UpdateScrollBar shows it once the lines no longer leave
        // spare room.
        m_ScrollBar->AddFlags(FlagHidden | FlagDisabled);
        m_ScrollBar->SetMouseWheelK(1.0f);
        // Bar values count lines, so 1.0 here is one line.
        if (m_Font != nullptr)
            m_ScrollBar->SetButtonValue(1.0f);
    }
    const core::CSettingsGroup& strings = _element.GetNamedChild(L"strings");
    for (const boost::shared_ptr<core::CSettingsGroup>& child : strings.GetChildren())
    {
        if (child->GetName() == L"string")
            AddLine(child->GetValue(L"text"));
    }
    // The old background is kept until now because adding the strings above updates the bar, which
    // resizes the background.
    RemoveWidget(m_Background.get());
    m_Background.reset(new CImageWidget(list_template.GetValue(L"background"), std::wstring(), 0, 0));
    // Depends on the font, insets, line count setting, lines, bar and new background texture, so
    // it comes after all of them are in place.
    const misc::Vector<float> preferred = GetPreferredSize();
    SetSize(preferred.X, preferred.Y);
    PlaceChildren(m_Size.X - GetScrollWidth());

    const std::wstring& justification = list_template.GetValue(L"justification");
    // Words are found anywhere in the text, and "center" serves both directions: alone it centres
    // both ways, while "left center" means left and vertically centred. A direction with no
    // matching word keeps its present setting.
    const auto has = [&](const wchar_t* _word) { return justification.find(_word) != std::wstring::npos; };
    if (has(L"left"))
        m_JustificationH = CLabelWidget::JustifyLeft;
    else if (has(L"right"))
        m_JustificationH = CLabelWidget::JustifyRight;
    else if (has(L"center"))
        m_JustificationH = CLabelWidget::JustifyCenterH;
    if (has(L"top"))
        m_JustificationV = CLabelWidget::JustifyTop;
    else if (has(L"bottom"))
        m_JustificationV = CLabelWidget::JustifyBottom;
    else if (has(L"center"))
        m_JustificationV = CLabelWidget::JustifyCenterV;
    // The strings were added with the earlier justification, so it is applied to them now.
    SetLineJustifications(m_JustificationH, m_JustificationV);

    // Comes after the strings because an index without a line is ignored, and after the colours
    // because selecting recolours the lines.
    SelectLine(_element.GetIntValue(L"selected"), true);
    CWidget::Load(_element, _templates);
}

}  // namespace oxel::gui
