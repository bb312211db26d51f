// The edit widget: construction, loading, caret placement, drawing, mouse and focus.
#include "framework/gui/EditWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/RendererText.h"
#include "framework/graphics/TextRender.h"
#include "framework/gui/Cursor.h"
#include "framework/gui/FontLookup.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/misc/Poly.h"

#include <algorithm>
#include <cmath>

namespace oxel::gui {

namespace {

// Holds an editable text with a caret, a selection, optional scroll bars and an undo history.
// SetText is the path for a changed text: it trims it, clamps the selection, records the state,
// places the caret, tells the parent and refits the bars. Caret measuring, hit testing, sizing and
// drawing share GetTextRect and GetFormat, and must keep doing so or the caret would drift from
// the glyphs. Caret and selection are positions between characters, from 0 to the text length, and
// SelectText leaves the caret on one end of the selection. Without a font the caret rests at the
// origin and nothing is drawn.
constexpr float ScrollButtonStepPx = 20.0f;     // one arrow press of a field's scroll bar
constexpr int AllAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;

// The size the font asks for the text: one line of it plus the insets.
misc::Vector<float> FontSize(const graphics::CFont& _font, const std::wstring& _text, const Insets<float>& _insets)
{
    return misc::Vector<float>(static_cast<float>(_font.GetStringWidth(_text)) + _insets.Left + _insets.Right,
                               static_cast<float>(_font.PixHeight) + _insets.Top + _insets.Bottom);
}

}  // namespace

// ---- TextHistory ----

void CEditWidget::TextHistory::Push(const std::wstring& _text)
{
    // A text equal to the current state is not recorded. This lets the result of Undo or Redo go
    // through SetText without cutting the redo states.
    if (!m_Entries.empty() && m_Position > 0 && m_Entries[m_Position - 1] == _text)
        return;
    if (m_Entries.size() > m_Capacity)
    {
        // The position counts from the front, so it follows the dropped entry; otherwise the
        // redo states would be cut one too late and a discarded state would come back.
        m_Entries.pop_front();
        if (m_Position > 0)
            --m_Position;
    }
    // A new text ends the redo branch: with A, B, C and position 1, pushing D drops B and C and
    // leaves A, D at position 2.
    m_Entries.erase(m_Entries.begin() + std::min<size_t>(m_Position, m_Entries.size()), m_Entries.end());
    m_Entries.push_back(_text);
    // The position is one past the current state, so the current state is the entry before it.
    m_Position = static_cast<uint32_t>(m_Entries.size());
}

bool CEditWidget::TextHistory::CanUndo() const
{
    // At position 1 the current state is the oldest one kept, with nothing before it to return to.
    return !m_Entries.empty() && m_Position > 1;
}

std::wstring CEditWidget::TextHistory::Undo()
{
    if (!CanUndo())
        return std::wstring();
    // With A, B, C at position 3 the position drops to 2 and B is returned; C stays in place for
    // Redo.
    --m_Position;
    return m_Entries[m_Position - 1];
}

bool CEditWidget::TextHistory::CanRedo() const
{
    return !m_Entries.empty() && m_Position < m_Entries.size();
}

std::wstring CEditWidget::TextHistory::Redo()
{
    if (!CanRedo())
        return std::wstring();
    // The entry at the position is the next newer state: with A, B, C at position 2 this returns C
    // and moves to 3.
    return m_Entries[m_Position++];
}

// ---- Construction and loading ----

CEditWidget::CEditWidget(const graphics::CImage& _background, const graphics::CImage& _cursor,
                         const std::wstring& _text, graphics::CFont* _font, const Insets<float>& _insets,
                         const std::wstring& _id, unsigned int _layer, int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask | BroadcastOnMouseMove | BroadcastOnMouseUp), m_Font(_font),
      m_Text(_text), m_HorizontalFormat(graphics::TextLeft), m_VerticalFormat(graphics::TextCenterV),
      m_TextInsets(_insets),
      m_Colors{graphics::Color(255, 255, 255, 255), graphics::Color(255, 64, 64, 64),
               graphics::Color(255, 192, 192, 192)},
      m_Background(new CImageWidget(_background, std::wstring(), 0, 0)),
      m_Cursor(new CImageWidget(_cursor, std::wstring(), 0, 0))
{
    // The field starts as large as its background picture and grows where one line of text with
    // its insets needs more.
    misc::Vector<float> size = m_Background->GetSize();
    if (m_Font != nullptr)
    {
        const misc::Vector<float> text_size = FontSize(*m_Font, m_Text, m_TextInsets);
        size = misc::Vector<float>(std::max(size.X, text_size.X), std::max(size.Y, text_size.Y));
    }
    // Added at size 0 and stretched by its anchors when the field takes its size.
    m_Background->GetImage().SetFlags(m_Background->GetImage().GetFlags() | graphics::CImage::FlagBoxImage |
                                      graphics::CImage::FlagIntDest);
    m_Background->SetSize(0.0f, 0.0f);
    m_Background->SetAnchors(AllAnchors);
    AddWidget(m_Background);
    SetSize(size.X, size.Y);
    AddWidget(m_Cursor);
    // Comes after SetSize, because the text rectangle that places the caret is computed from
    // m_Size.
    MoveCursor(0, true);
    // The caret stays hidden until SetFocused shows it.
    m_Cursor->AddFlags(FlagHidden);
}

CEditWidget::~CEditWidget() = default;

void CEditWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    CWidget::Load(_element, _templates);
    const core::CSettingsGroup& edit_template =
        CWidgetLoad::Template(_element, _templates, L"edit_template");
    m_Font = FindFont(edit_template.GetValue(L"font"));
    // Set directly and not through SetText, so loading sends no "text_changed" and records no undo
    // state.
    m_Text = _element.GetValue(L"text");
    if (_element.IsValue(L"max_chars"))
        m_MaxChars = static_cast<uint32_t>(_element.GetIntValue(L"max_chars"));
    // Several lines start at the top and a single line is centred. Any value other than "true"
    // means a single line.
    if (_element.IsValue(L"multiline"))
    {
        m_Multiline = _element.GetValue(L"multiline") == L"true";
        m_VerticalFormat = m_Multiline ? graphics::TextTop : graphics::TextCenterV;
    }
    // An absent or unknown word keeps the alignment the field already had.
    const std::wstring& justification = edit_template.GetValue(L"justification");
    if (justification == L"left")
        m_HorizontalFormat = graphics::TextLeft;
    else if (justification == L"right")
        m_HorizontalFormat = graphics::TextRight;
    else if (justification == L"center")
        m_HorizontalFormat = graphics::TextCenterH;
    m_Colors[EditColorText] = edit_template.GetColorValue(L"color_text");
    m_Colors[EditColorSelectedText] = edit_template.GetColorValue(L"color_selected_text");
    m_Colors[EditColorSelection] = edit_template.GetColorValue(L"color_selection");
    const core::CSettingsGroup& insets = edit_template.GetNamedChild(L"insets");
    insets.ReadOptionalFloat(L"left", m_TextInsets.Left);
    insets.ReadOptionalFloat(L"top", m_TextInsets.Top);
    insets.ReadOptionalFloat(L"right", m_TextInsets.Right);
    insets.ReadOptionalFloat(L"bottom", m_TextInsets.Bottom);

    // The images of construction give way to the template's.
    RemoveWidget(m_Cursor.get());
    RemoveWidget(m_Background.get());
    m_Cursor.reset(new CImageWidget(edit_template.GetValue(L"cursor_image"), std::wstring(), 0, 0));
    m_Background.reset(new CImageWidget(edit_template.GetValue(L"back_image"), std::wstring(), 0, 0));

    // Each side takes the largest need: a 100 by 20 field with a 64 by 24 picture becomes 100 by
    // 24, and a text 110 wide with insets of 4 and 4 then widens it to 118.
    misc::Vector<float> size(std::max(m_Size.X, m_Background->GetSize().X), std::max(m_Size.Y, m_Background->GetSize().Y));
    if (m_Font != nullptr)
    {
        const misc::Vector<float> text_size = FontSize(*m_Font, m_Text, m_TextInsets);
        size = misc::Vector<float>(std::max(size.X, text_size.X), std::max(size.Y, text_size.Y));
    }
    SetSize(size.X, size.Y);
    m_Background->GetImage().SetFlags(m_Background->GetImage().GetFlags() | graphics::CImage::FlagBoxImage |
                                      graphics::CImage::FlagIntDest);
    // The field already has its final size here, so the background is given it outright; the
    // anchors serve later resizes.
    m_Background->SetSize(size.X, size.Y);
    m_Background->SetAnchors(AllAnchors);
    AddWidget(m_Background);
    AddWidget(m_Cursor);

    // Returns null unless the element asks for the bar with "true"; the layout helpers count a
    // null bar as value 0 and size 0.
    const auto make_bar = [&](const wchar_t* _key, const wchar_t* _element_name, bool _vertical, int _anchors) {
        boost::intrusive_ptr<CScrollWidget> bar;
        if (_element.GetValue(_key) != L"true")
            return bar;
        const graphics::CImage none;
        // Built with empty images, since Load takes the bar's look from the template.
        bar.reset(new CScrollWidget(none, none, none, none, _vertical, std::wstring(), 0, 0));
        bar->Load(edit_template.GetNamedChild(_element_name), _templates);
        bar->SetValue(0.0f);
        bar->SetButtonValue(ScrollButtonStepPx);
        bar->SetAnchors(_anchors);
        return bar;
    };
    m_HorzScroll = make_bar(L"horz_scroll", L"horizontal_scroll", false, AnchorLeft | AnchorRight | AnchorBottom);
    m_VertScroll = make_bar(L"vert_scroll", L"vertical_scroll", true, AnchorRight | AnchorTop | AnchorBottom);
    // Both bars must exist before either is placed, as each is shortened by the other's thickness.
    // In a 200 by 100 field with bars of 16, the horizontal one is 184 wide at y 84 and the
    // vertical one 84 high at x 184, leaving the corner free.
    const float horz_height = ScrollSize(m_HorzScroll.get(), false);
    const float vert_width = ScrollSize(m_VertScroll.get(), true);
    if (m_HorzScroll)
    {
        m_HorzScroll->SetOffset(0.0f, m_Size.Y - horz_height);
        m_HorzScroll->SetSize(m_Size.X - vert_width, horz_height);
        AddWidget(m_HorzScroll);
    }
    if (m_VertScroll)
    {
        m_VertScroll->SetOffset(m_Size.X - vert_width, 0.0f);
        m_VertScroll->SetSize(vert_width, m_Size.Y - horz_height);
        AddWidget(m_VertScroll);
    }
    // Placed once the bars are set, because GetTextRect takes their thickness off the text area.
    MoveCursor(0, true);
    m_Cursor->AddFlags(FlagHidden);
}

// ---- Text and selection ----

void CEditWidget::SetText(const std::wstring& _text)
{
    m_Text = _text;
    // A limit of 0 means no limit.
    if (m_MaxChars != 0 && m_Text.size() > m_MaxChars)
        m_Text.resize(m_MaxChars);
    // Undo, redo, a script or the limit may leave a shorter text than the selection was made for.
    const auto length = static_cast<int32_t>(m_Text.size());
    // The start is clamped first because it is the lower bound for the end. A selection from 3 to
    // 8 becomes 3 to 5 in a text of 5 characters, and 2 to 2, which is empty, in a text of 2.
    m_SelectionStart = std::clamp(m_SelectionStart, 0, length);
    m_SelectionEnd = std::clamp(m_SelectionEnd, m_SelectionStart, length);
    // Recorded after trimming, so the history holds just what the field shows.
    m_History.Push(m_Text);
    MoveCursor(m_CursorPos, true);
    // Called even for a field without bars, since this is also what tells the parent of the
    // change.
    UpdateScrollBars();
}

void CEditWidget::SetTextJustification(CLabelWidget::JustificationH _justification)
{
    switch (_justification)
    {
    case CLabelWidget::JustifyLeft: m_HorizontalFormat = graphics::TextLeft; break;
    case CLabelWidget::JustifyCenterH: m_HorizontalFormat = graphics::TextCenterH; break;
    case CLabelWidget::JustifyRight: m_HorizontalFormat = graphics::TextRight; break;
    default: break;
    }
}

void CEditWidget::SetEditColors(EditColors _which, const graphics::Color& _color)
{
    // The value is used as an index into m_Colors, so one outside the range is ignored.
    if (_which >= EditColorText && _which <= EditColorSelection)
        m_Colors[_which] = _color;
}

graphics::Color CEditWidget::GetEditColor(EditColors _which) const
{
    if (_which >= EditColorText && _which <= EditColorSelection)
        return m_Colors[_which];
    return graphics::Color();
}

// Takes the two ends in either order: 7 and 2 select from 2 to 7. Equal ends clear the selection.
void CEditWidget::SelectText(int32_t _from, int32_t _to)
{
    const auto length = static_cast<int32_t>(m_Text.size());
    _from = std::clamp(_from, 0, length);
    _to = std::clamp(_to, 0, length);
    if (_to < _from)
        std::swap(_from, _to);
    m_SelectionStart = _from;
    m_SelectionEnd = _to;
    // A caret already on an end stays there, which lets the mouse handlers tell the moving end
    // from the fixed one. Elsewhere it goes to the end of the selection.
    if (m_CursorPos != m_SelectionStart && m_CursorPos != m_SelectionEnd)
        MoveCursor(m_SelectionEnd, true);
}

void CEditWidget::OnTextChanged()
{
    if (m_Parent != nullptr)
        m_Parent->OnChildAction(L"text_changed", this);
}

// ---- Layout ----

float CEditWidget::ScrollValue(const CScrollWidget* _bar) const
{
    return _bar != nullptr ? _bar->GetValue() : 0.0f;
}

float CEditWidget::ScrollSize(const CScrollWidget* _bar, bool _width) const
{
    if (_bar == nullptr)
        return 0.0f;
    return _width ? _bar->GetSize().X : _bar->GetSize().Y;
}

misc::Rect<int> CEditWidget::GetTextRect() const
{
    // Scrolling moves the origin and leaves the size alone: an inset of 4 with the bar at 30 puts
    // the text at x -26.
    const float x = m_TextInsets.Left - ScrollValue(m_HorzScroll.get());
    const float y = m_TextInsets.Top - ScrollValue(m_VertScroll.get());
    // The vertical bar takes its thickness from the width: 200 with insets of 4 and 4 and a bar of
    // 16 leaves 176.
    const float width = m_Size.X - m_TextInsets.Left - m_TextInsets.Right - ScrollSize(m_VertScroll.get(), true);
    const float height = m_Size.Y - m_TextInsets.Top - m_TextInsets.Bottom - ScrollSize(m_HorzScroll.get(), false);
    return misc::Rect<int>(x, y, width, height);
}

// Measures a character next to the caret, as a caret has no glyph of its own. This is normally the
// character before it, whose right edge is the caret's place. After a line feed it is the
// character that follows, whose left edge counts, and _after_line_feed tells the caller which
// applies.
misc::Rect<int> CEditWidget::MeasureCaret(int32_t _position, bool& _after_line_feed, bool* _last_on_line) const
{
    misc::Rect<int> rect;
    _after_line_feed = false;
    // An empty text or a missing font counts as being on the last line.
    if (_last_on_line != nullptr)
        *_last_on_line = true;
    if (m_Font == nullptr)
        return rect;
    graphics::CTextRender& render = graphics::GetTextRender();
    const uint32_t format = GetFormat();
    const misc::Rect<int> area = GetTextRect();
    if (m_Text.empty())
    {
        // Where a space would stand, so the alignment places the caret.
        render.GetCharPos(m_Font, L" ", area, format, 0, 0, rect);
        return rect;
    }
    // Position 3 measures character 2. Position 0 has nothing before it and measures character 0,
    // whose left edge the caller then uses.
    int32_t index = _position > 0 ? _position - 1 : 0;
    std::wstring measured;
    const std::wstring* text = &m_Text;
    // The line feed itself is laid out on the line it ends, but the caret behind it belongs at the
    // start of the next line.
    if (_position > 0 && m_Text[_position - 1] == L'\n')
    {
        _after_line_feed = true;
        index = _position;
        // No character follows a closing line feed, so one is added to measure: for "ab" and a
        // line feed at position 3, the added character has index 3.
        if (index == static_cast<int32_t>(m_Text.size()))
        {
            // A copy: the field's own text never carries the measuring line feed.
            measured = m_Text + L'\n';
            text = &measured;
        }
    }
    render.GetCharPos(m_Font, text->c_str(), area, format, 0, index, rect);
    // The caret is on the last line when the last character laid out has the same top as the
    // measured one.
    if (_last_on_line != nullptr)
    {
        misc::Rect<int> last;
        render.GetCharPos(m_Font, text->c_str(), area, format, 0, static_cast<int32_t>(text->size()) - 1, last);
        *_last_on_line = last.Y == rect.Y;
    }
    return rect;
}

void CEditWidget::MoveCursor(int32_t _position, bool _scroll)
{
    // Callers may pass a position kept from a longer text or one step past either end.
    m_CursorPos = std::clamp(_position, 0, static_cast<int32_t>(m_Text.size()));
    if (m_Font == nullptr)
    {
        m_Cursor->SetOffset(0.0f, 0.0f);
        return;
    }
    bool after_line_feed = false;
    misc::Rect<int> rect = MeasureCaret(m_CursorPos, after_line_feed, nullptr);
    if (_scroll && !m_Text.empty() && (m_HorzScroll || m_VertScroll))
    {
        // Only the width and height are used below; they stay the same while the bars scroll.
        const misc::Rect<int> area = GetTextRect();
        // Moves a bar just far enough to bring the character into view. A near edge of -12 scrolls
        // back by 12; a near edge of 180 with an extent of 10 in an area of 170 scrolls on by 20.
        // A character already inside leaves the bar alone.
        const auto scroll = [&](CScrollWidget* _bar, int _near, int _extent, int _area) {
            if (_bar == nullptr)
                return;
            // At the start of the text the bar goes fully back, so the inset before the first
            // character shows again.
            if (m_CursorPos == 0)
                _bar->SetValue(0.0f);
            else if (_near < 0)
                _bar->SetValue(_bar->GetValue() + static_cast<float>(_near));
            else if (_near + _extent > _area)
                _bar->SetValue(_bar->GetValue() + static_cast<float>(_near + _extent - _area));
        };
        scroll(m_HorzScroll.get(), rect.X, rect.Width, area.Width);
        scroll(m_VertScroll.get(), rect.Y, rect.Height, area.Height);
        // Without a scroll bar nothing can have moved, and the layout walk is the cost of a key.
        rect = MeasureCaret(m_CursorPos, after_line_feed, nullptr);
    }
    int x = rect.X;
    // The right edge of the character before the caret is the caret's place; at position 0 and
    // after a line feed the left edge already is.
    if (m_CursorPos > 0 && !after_line_feed)
        x += rect.Width;
    const int y = rect.Y + rect.Height / 2;
    const misc::Vector<float> caret = m_Cursor->GetSize();
    // The caret image is centred on the point: with x 50, y 12 and a caret of 2 by 16 its corner
    // lands at 49, 4.
    m_Cursor->SetOffset(static_cast<float>(x) - caret.X / 2.0f, static_cast<float>(y) - caret.Y / 2.0f);
}

int32_t CEditWidget::GetCharIndexAtPos(int32_t _x, int32_t _y) const
{
    if (m_Font == nullptr)
        return 0;
    // Each part truncated on its own, then added as int vectors do.
    const misc::Vector<int> point = misc::Vector<int>(_x, _y) - misc::Vector<int>(m_TextInsets.Left, m_TextInsets.Top) +
                                    misc::Vector<int>(ScrollValue(m_HorzScroll.get()), ScrollValue(m_VertScroll.get()));
    // An index still negative after the hit test means no character was hit, which gives position
    // 0.
    int32_t index = -1;
    bool left_half = false;
    bool upper_half = false;
    graphics::GetTextRender().HitTest(m_Font, m_Text.c_str(), GetTextRect(), GetFormat(), 0, point, false, index,
                                      left_half, upper_half);
    if (index < 0)
        return 0;
    // A hit in the left half puts the caret before the character and one in the right half behind
    // it, so the right half of character 4 gives position 5.
    if (!left_half)
    {
        ++index;
        // Right of a line's closing line feed is still that line's end.
        if (m_Multiline && index > 0 && m_Text[index - 1] == L'\n')
            --index;
    }
    return index;
}

void CEditWidget::UpdateScrollBars()
{
    // Sent before the check for bars, so fields without them report changes too. The parent's
    // handler runs while the bars still have their old range.
    OnTextChanged();
    if ((!m_HorzScroll && !m_VertScroll) || m_Font == nullptr)
        return;
    const misc::Rect<int> area = GetTextRect();
    misc::Vector<int> size(0, 0);
    graphics::GetTextRender().CalcTextSize(m_Font, m_Text.c_str(), area, GetFormat(), 0, size);
    const auto fit = [](CScrollWidget* _bar, int _text, int _page) {
        if (_bar == nullptr)
            return;
        // Read before the range changes and set again after it, so a new text length doesn't by
        // itself lose the scroll place.
        const float value = _bar->GetValue();
        _bar->SetMaxValue(static_cast<float>(_text));
        _bar->SetPageSize(static_cast<float>(_page));
        _bar->SetValue(value);
    };
    fit(m_HorzScroll.get(), size.X, area.Width);
    fit(m_VertScroll.get(), size.Y, area.Height);
}

// ---- Drawing ----

void CEditWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    // This also skips the base class drawing, so a field without a font shows no background
    // either.
    if (m_Font == nullptr || _renderer == nullptr)
        return;
    // The first clip covers the whole field for what the base class draws; the narrower one below
    // is for the text alone.
    _renderer->SetClipPoly(misc::Poly4FromRect(misc::Rect<float>(0.0f, 0.0f, m_Size.X, m_Size.Y)));
    CWidget::DoDraw(_renderer);
    const float width = m_Size.X - m_TextInsets.Left - m_TextInsets.Right - ScrollSize(m_VertScroll.get(), true);
    const float height = m_Size.Y - m_TextInsets.Top - m_TextInsets.Bottom - ScrollSize(m_HorzScroll.get(), false);
    // This window doesn't move with the bars while GetTextRect does, so scrolled text is cut at
    // the insets and never runs over a bar.
    _renderer->SetClipPoly(misc::Poly4FromRect(misc::Rect<float>(m_TextInsets.Left, m_TextInsets.Top, width, height)));
    const graphics::Color none(0, 0, 0, 0);
    int32_t first = -1;
    int32_t last = -1;
    // The selection is highlighted only with the focus; otherwise both indices stay at -1.
    if (m_Focused && HasSelection())
    {
        first = m_SelectionStart;
        // The renderer gets the last selected character, not the position behind it: a selection
        // from 2 to 5 is passed as 2 and 4.
        last = m_SelectionEnd - 1;
    }
    _renderer->RenderText(m_Font, m_Text.c_str(), GetTextRect(), GetFormat(), 0, m_Colors[EditColorText], none,
                          m_Colors[EditColorSelectedText], m_Colors[EditColorSelection], first, last);
}

// ---- Children, focus and mouse ----

void CEditWidget::OnChildAction(const std::wstring& _action, CWidget* _child)
{
    CWidget::OnChildAction(_action, _child);
    // The text moved under the caret, so the caret is placed again. It must not scroll here, or a
    // bar the player moves would be pulled back to the caret.
    if (_action == L"value_changed" && _child != nullptr &&
        (_child == m_HorzScroll.get() || _child == m_VertScroll.get()))
        MoveCursor(m_CursorPos, false);
}

void CEditWidget::SetFocused(bool _focused)
{
    CWidget::SetFocused(_focused);
    if (_focused)
        m_Cursor->RemFlags(FlagHidden);
    else
        m_Cursor->AddFlags(FlagHidden);
    // Losing the focus ends a drag and drops the selection at the caret, which keeps its place.
    if (!_focused)
    {
        m_MouseSelecting = false;
        SelectText(m_CursorPos, m_CursorPos);
    }
    // The parent is told last, when the caret and selection are already in their new state.
    if (m_Parent != nullptr)
        m_Parent->OnChildAction(_focused ? L"got_focus" : L"lost_focus", this);
}

bool CEditWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    // The base class goes first; a press it takes, as one on a scroll bar may be, must not move
    // the caret.
    if (CWidget::OnMouseDown(_point, _button, _modifiers, _broadcast))
        return true;
    if (!m_Focused && m_Parent != nullptr)
        m_Parent->SetChildFocused(this);
    m_MouseSelecting = true;
    // Without a selection the old caret becomes the fixed end, so a press with Shift selects from
    // there to the point pressed.
    if (!HasSelection())
        m_SelectionStart = m_SelectionEnd = m_CursorPos;
    // Must be read before MoveCursor changes the caret. With 3 to 8 selected and the caret at 8, a
    // Shift press at 5 gives 3 to 5; with the caret at 3 it gives 5 to 8.
    const bool at_start = m_CursorPos == m_SelectionStart;
    MoveCursor(GetCharIndexAtPos(_point.X, _point.Y), true);
    // A plain press clears the selection but leaves both ends at the caret, ready for a drag.
    if (!(_modifiers & ShiftPressed))
        SelectText(m_CursorPos, m_CursorPos);
    else if (at_start)
        SelectText(m_CursorPos, m_SelectionEnd);
    else
        SelectText(m_SelectionStart, m_CursorPos);
    return true;
}

bool CEditWidget::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    if (CWidget::OnMouseMove(_point, _modifiers, _broadcast))
        return true;
    // Asked for at each direct move because CCursor::SetPosition falls back to the pointer. A
    // broadcast move leaves the kind alone.
    if (!_broadcast)
        CCursor::Instance().SetCursor(CCursor::CursorText);
    if (m_MouseSelecting)
    {
        // Works as in OnMouseDown, and lets a drag cross its fixed end. Pressed at 5 and moved to
        // 2, the selection is 2 to 5 with the caret at its start; moved on to 7, SelectText swaps
        // 7 and 5, giving 5 to 7 with the caret at its end.
        const bool at_start = m_CursorPos == m_SelectionStart;
        MoveCursor(GetCharIndexAtPos(_point.X, _point.Y), true);
        if (at_start)
            SelectText(m_CursorPos, m_SelectionEnd);
        else
            SelectText(m_SelectionStart, m_CursorPos);
    }
    // The move is not claimed, even while it extends the selection.
    return false;
}

bool CEditWidget::OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    if (CWidget::OnMouseUp(_point, _button, _modifiers, _broadcast))
        return true;
    m_MouseSelecting = false;
    return false;
}

}  // namespace oxel::gui
