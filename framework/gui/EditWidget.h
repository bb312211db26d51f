// The edit widget: a text field of one line or several, with a caret, a selection made by mouse
// or keys, optional scroll bars, a character limit, the clipboard commands and an undo history.
#pragma once

#include "framework/graphics/ResourceHold.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/Widget.h"
#include "framework/misc/Color.h"
#include "framework/misc/Insets.h"
#include "framework/misc/Rect.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <deque>
#include <string>

namespace oxel::graphics {
class CImage;
struct CFont;
}  // namespace oxel::graphics

namespace oxel::gui {

class CImageWidget;
class CScrollWidget;

// Main thread only. Text positions run from 0 to the text's length; the caret stands before the
// character of its index. The selection is start .. end - 1, empty when start equals end.
class CEditWidget : public CWidget
{
public:
    enum EditColors : int32_t
    {
        EditColorText = 0,
        EditColorSelectedText = 1,
        EditColorSelection = 2,
    };

    // Whole text states, oldest first; the current state is the one before the position.
    class TextHistory
    {
    public:
        // Ignores a text equal to the current state; drops the redo states, and the oldest
        // state once more than the capacity are kept (at most capacity + 1 states).
        void Push(const std::wstring& _text);
        bool CanUndo() const;
        std::wstring Undo();
        bool CanRedo() const;
        std::wstring Redo();

        size_t GetCount() const { return m_Entries.size(); }
        uint32_t GetPosition() const { return m_Position; }

    private:
        std::deque<std::wstring> m_Entries;
        uint32_t m_Position = 0;                // states up to and including the current one
        uint32_t m_Capacity = 40;
    };

    // The font is not owned and may be null; the text given is not recorded in the history.
    CEditWidget(const graphics::CImage& _background, const graphics::CImage& _cursor, const std::wstring& _text,
                graphics::CFont* _font, const Insets<float>& _insets, const std::wstring& _id, unsigned int _layer,
                int _broadcast_mask);
    ~CEditWidget() override;

    void OnChildAction(const std::wstring& _action, CWidget* _child) override;
    // True when the character went into the text.
    bool OnChar(wchar_t _char, int _modifiers, int _lparam, bool _broadcast) override;
    bool OnKeyDown(int _key, int _modifiers, int _lparam, bool _broadcast) override;
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    void DoDraw(graphics::CRenderer* _renderer) const override;
    void SetFocused(bool _focused) override;
    // Sends "text_changed" to the parent.
    virtual void OnTextChanged();

    // Cuts the text to the limit, records it, places the caret and sends "text_changed".
    void SetText(const std::wstring& _text);
    const std::wstring& GetText() const { return m_Text; }
    // 0: no limit. The current text is not cut.
    void SetMaxChars(uint32_t _max_chars) { m_MaxChars = _max_chars; }
    void SetTextJustification(CLabelWidget::JustificationH _justification);
    void SetEditColors(EditColors _which, const graphics::Color& _color);
    graphics::Color GetEditColor(EditColors _which) const;
    // Clamped into the text and ordered; equal values remove the selection.
    void SelectText(int32_t _from, int32_t _to);

    int32_t GetCursorPos() const { return m_CursorPos; }
    int32_t GetSelectionStart() const { return m_SelectionStart; }
    int32_t GetSelectionEnd() const { return m_SelectionEnd; }
    bool IsMultiline() const { return m_Multiline; }
    uint32_t GetFormat() const { return m_HorizontalFormat | m_VerticalFormat; }
    graphics::CFont* GetFont() const { return m_Font; }
    CImageWidget* GetCursorWidget() const { return m_Cursor.get(); }
    CImageWidget* GetBackground() const { return m_Background.get(); }
    CScrollWidget* GetHorzScroll() const { return m_HorzScroll.get(); }
    CScrollWidget* GetVertScroll() const { return m_VertScroll.get(); }
    const TextHistory& GetHistory() const { return m_History; }

    // The text area, moved by the scroll values; whole pixels.
    misc::Rect<int> GetTextRect() const;
    // Clamps the position into the text, places the caret there and, when asked, scrolls it
    // into view.
    void MoveCursor(int32_t _position, bool _scroll);
    // The text position nearest to a point of the widget; 0 off every line or without a font.
    int32_t GetCharIndexAtPos(int32_t _x, int32_t _y) const;
    // Sends "text_changed", then fits the scroll bars' ranges to the text.
    void UpdateScrollBars();

private:
    bool HasSelection() const { return m_SelectionStart < m_SelectionEnd; }
    // The character rectangle that the caret at the position is placed by, measured with a line
    // feed appended when the caret stands on an empty last line; the text is left as it was.
    // When asked, also whether the text's last character lies on that rectangle's line.
    misc::Rect<int> MeasureCaret(int32_t _position, bool& _after_line_feed, bool* _last_on_line) const;
    // The caret keys: arrows, Page Up and Down, Home and End.
    bool MoveCaretByKey(int _key, int _modifiers);
    // Removes the selection from the text with the caret at its start; the text is not yet
    // recorded.
    void CutSelectionFromText();
    void DeleteBackward(bool _word);
    void DeleteForward(bool _word);
    void Paste();
    float ScrollValue(const CScrollWidget* _bar) const;
    float ScrollSize(const CScrollWidget* _bar, bool _width) const;

    TextHistory m_History;
    graphics::CResourceHold<graphics::CFont> m_Font;   // without one nothing is measured or drawn
    std::wstring m_Text;                        // line feeds separate lines
    uint32_t m_HorizontalFormat;                // text renderer alignment flags
    uint32_t m_VerticalFormat;
    Insets<float> m_TextInsets;                 // between the widget's edges and the text area
    uint32_t m_MaxChars = 0;
    graphics::Color m_Colors[3];                // by EditColors
    boost::intrusive_ptr<CImageWidget> m_Background;    // a child
    boost::intrusive_ptr<CImageWidget> m_Cursor;        // a child; hidden unless focused
    boost::intrusive_ptr<CScrollWidget> m_HorzScroll;   // a child when present
    boost::intrusive_ptr<CScrollWidget> m_VertScroll;   // a child when present
    bool m_Multiline = false;
    int32_t m_CursorPos = 0;
    int32_t m_SelectionStart = 0;
    int32_t m_SelectionEnd = 0;
    bool m_MouseSelecting = false;              // from a press in the field to the next release
};

}  // namespace oxel::gui
