// The edit widget's keyboard: typed characters, caret keys, deleting, the clipboard commands and
// undo.
#include "framework/gui/EditWidget.h"

#include "framework/graphics/Font.h"
#include "framework/misc/Clipboard.h"
#include "platform/win32/CharClass.h"

#include <locale>

namespace oxel::gui {

namespace {

// Turns key presses and typed characters into edits of the text, the caret and the selection.
// OnKeyDown sends caret keys to MoveCaretByKey, deleting keys to DeleteBackward or DeleteForward,
// and Ctrl combinations to the clipboard and the history; a line feed from Enter goes through
// OnChar like a typed character. The editing paths change m_Text directly, put caret and selection
// in order, and then hand the text to SetText, which applies the limit, records the state and
// tells the parent. Where a selection exists, CutSelectionFromText has to run before new text is
// inserted at the caret.
enum Keys : int
{
    KeyBackspace = 8,
    KeyEnter = 13,
    KeyPageUp = 33,
    KeyPageDown = 34,
    KeyEnd = 35,
    KeyHome = 36,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
    KeyDelete = 46,
    KeyA = 65,
    KeyC = 67,
    KeyV = 86,
    KeyX = 88,
    KeyY = 89,
    KeyZ = 90,
};

constexpr wchar_t LineFeed = L'\n';
constexpr wchar_t Space = L' ';

// Ctrl+Delete stops at ASCII marks only, whatever the native locale says.
bool IsClassicSpaceOrPunct(wchar_t _character)
{
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(std::locale::classic());
    return ctype.is(std::ctype_base::space | std::ctype_base::punct, _character);
}

}  // namespace

bool CEditWidget::OnChar(wchar_t _char, int, int, bool)
{
    // Control characters that Windows delivers as characters, such as the backspace code 8, end
    // here; their work is done in OnKeyDown.
    if (!platform::IsNativeGraphic(_char) && _char != Space && _char != LineFeed)
        return false;
    if (m_Font != nullptr && m_Font->GetGlyph(_char) == nullptr)
        return false;
    // The selection goes before the limit is tested, so typing over part of a full field works:
    // with limit 10, 10 characters and 2 selected, the text shrinks to 8 and the new character
    // fits.
    if (HasSelection())
        CutSelectionFromText();
    // The removal above stays even when the limit refuses the character.
    if (m_MaxChars != 0 && m_Text.size() >= m_MaxChars)
        return false;
    m_Text.insert(m_Text.begin() + m_CursorPos, _char);
    // Must follow the insertion, because SelectText clamps to the current length: with the caret
    // at 3 in a text of 3, position 4 exists once the character is in.
    SelectText(m_CursorPos + 1, m_CursorPos + 1);
    SetText(m_Text);
    MoveCursor(m_CursorPos, true);
    return true;
}

void CEditWidget::CutSelectionFromText()
{
    // The caret moves before the erase, while its old position still lies in the text. Selecting 2
    // to 5 in "abcdef" with the caret at 5 puts it at 2 and leaves "abf"; a caret already at the
    // start stays.
    if (m_CursorPos == m_SelectionEnd)
        MoveCursor(m_SelectionStart, true);
    m_Text.erase(m_SelectionStart, m_SelectionEnd - m_SelectionStart);
    // The removed range names no characters any more.
    m_SelectionEnd = m_SelectionStart;
}

bool CEditWidget::OnKeyDown(int _key, int _modifiers, int _lparam, bool _broadcast)
{
    // The keys of the first switch work with or without Ctrl, which just widens the two deletes to
    // a word. The letters of the second switch need Ctrl; without it they return false here, and
    // their text arrives through OnChar.
    const bool control = (_modifiers & ControlPressed) != 0;
    switch (_key)
    {
    case KeyLeft:
    case KeyRight:
    case KeyUp:
    case KeyDown:
    case KeyPageUp:
    case KeyPageDown:
    case KeyHome:
    case KeyEnd:
        return MoveCaretByKey(_key, _modifiers);
    case KeyBackspace:
        DeleteBackward(control);
        return true;
    case KeyDelete:
        DeleteForward(control);
        return true;
    case KeyEnter:
        if (!m_Multiline)
        {
            // Enter ends the editing of a one-line field by taking the focus away through the
            // parent.
            if (m_Parent != nullptr)
                m_Parent->SetChildFocused(nullptr);
        }
        else
            OnChar(LineFeed, _modifiers, _lparam, _broadcast);
        return true;
    default:
        break;
    }
    if (!control)
        return false;
    switch (_key)
    {
    case KeyC:
        misc::SetClipboardText(HasSelection() ? m_Text.substr(m_SelectionStart, m_SelectionEnd - m_SelectionStart)
                                              : m_Text);
        return true;
    case KeyV:
        Paste();
        return true;
    case KeyX:
        // DeleteForward copies a selection to the clipboard before removing it, which makes it a
        // cut.
        if (HasSelection())
            DeleteForward(false);
        else
        {
            misc::SetClipboardText(m_Text);
            m_Text.clear();
            // Caret and selection are reset together with the text, so no position points past the
            // end of the empty text when SetText runs.
            m_CursorPos = m_SelectionStart = m_SelectionEnd = 0;
            SetText(std::wstring());
        }
        return true;
    case KeyA:
        if (!m_Text.empty())
        {
            m_SelectionStart = 0;
            m_SelectionEnd = static_cast<int32_t>(m_Text.size());
            MoveCursor(m_SelectionEnd, true);
        }
        return true;
    case KeyZ:
        // Undo steps the history back first, so the text SetText records equals the current state
        // and Push ignores it. A differing text would drop the redo states.
        if (m_History.CanUndo())
            SetText(m_History.Undo());
        return true;
    case KeyY:
        if (m_History.CanRedo())
            SetText(m_History.Redo());
        return true;
    default:
        return false;
    }
}

bool CEditWidget::MoveCaretByKey(int _key, int _modifiers)
{
    const auto length = static_cast<int32_t>(m_Text.size());
    if ((_key == KeyHome || _key == KeyEnd) && m_Text.empty())
        return false;
    // Taken before the caret moves: it tells which end of the selection the caret holds, and so
    // which end Shift drags along.
    const bool at_start = m_CursorPos == m_SelectionStart;
    const bool arrow = _key == KeyLeft || _key == KeyRight || _key == KeyUp || _key == KeyDown;
    if (arrow && !HasSelection())
        m_SelectionStart = m_SelectionEnd = m_CursorPos;

    int32_t target = m_CursorPos;
    switch (_key)
    {
    // Left at 0 gives -1 and Right at the end gives length + 1; MoveCursor clamps both.
    case KeyLeft: target = m_CursorPos - 1; break;
    case KeyRight: target = m_CursorPos + 1; break;
    case KeyPageUp: target = 0; break;
    case KeyPageDown: target = length; break;
    case KeyHome:
        // Walks back to the line feed before the caret, or to -1, then steps one forward. In
        // "ab\ncd" from 5 it stops at 2 and gives 3; on the first line -1 becomes 0.
        target = m_CursorPos - 1;
        while (target >= 0 && m_Text[target] != LineFeed)
            --target;
        ++target;
        break;
    case KeyEnd:
        // Stops on the line feed itself, so the caret stands before it: from 0 in "ab\ncd" the
        // target is 2.
        while (target < length && m_Text[target] != LineFeed)
            ++target;
        break;
    case KeyUp:
    case KeyDown:
    {
        // Nothing can be measured without a font: the caret stays.
        if (m_Font == nullptr)
            break;
        bool after_line_feed = false;
        bool last_on_line = false;
        const misc::Rect<int> rect = MeasureCaret(m_CursorPos, after_line_feed, &last_on_line);
        const int x = rect.X + rect.Width / 2;
        // Aims at the middle of the neighbouring line. With PixHeight 16, LineSpacing 2 and the
        // caret's rectangle at Y 40, Up looks at 40 - 2 - 8 = 30 and Down at 40 + 16 + 2 + 8 = 66.
        // Above the first line the lookup gives 0, the text's start; below the last line it would
        // give 0 too, hence the separate case for last_on_line.
        if (_key == KeyUp)
            target = GetCharIndexAtPos(x, rect.Y - m_Font->LineSpacing - m_Font->PixHeight / 2);
        else if (last_on_line)
            target = length;
        else
            target = GetCharIndexAtPos(x, rect.Y + m_Font->PixHeight + m_Font->LineSpacing + m_Font->PixHeight / 2);
        break;
    }
    default: break;
    }
    MoveCursor(target, true);

    // Uses m_CursorPos rather than target, since MoveCursor has clamped it. With 2 to 5 selected
    // and the caret at 2, Shift+Right selects 3 to 5; if the caret passes the fixed end,
    // SelectText puts the two in order.
    if (!(_modifiers & ShiftPressed))
        SelectText(m_CursorPos, m_CursorPos);
    else if (at_start)
        SelectText(m_CursorPos, m_SelectionEnd);
    else
        SelectText(m_SelectionStart, m_CursorPos);
    return true;
}

void CEditWidget::DeleteBackward(bool _word)
{
    if (HasSelection())
    {
        CutSelectionFromText();
        SelectText(m_CursorPos, m_CursorPos);
        SetText(m_Text);
        return;
    }
    if (m_CursorPos <= 0 || m_Text.empty())
        return;
    int32_t from = m_CursorPos - 1;
    if (_word)
    {
        // The mark that stops the walk is erased too: "one two" with the caret at 7 stops at the
        // space, 3, and leaves "one". Without a mark the walk ends at 0.
        while (from > 0 && !platform::IsNativeSpaceOrPunct(m_Text[from]))
            --from;
    }
    m_Text.erase(from, m_CursorPos - from);
    m_CursorPos = from;
    SetText(m_Text);
}

void CEditWidget::DeleteForward(bool _word)
{
    if (HasSelection())
    {
        // Delete and Ctrl+X share this branch, so Delete on a selection also fills the clipboard,
        // while Backspace does not.
        misc::SetClipboardText(m_Text.substr(m_SelectionStart, m_SelectionEnd - m_SelectionStart));
        CutSelectionFromText();
        SelectText(m_CursorPos, m_CursorPos);
        SetText(m_Text);
        return;
    }
    const auto length = static_cast<int32_t>(m_Text.size());
    if (m_CursorPos >= length)
        return;
    int32_t to = m_CursorPos + 1;
    if (_word)
    {
        // The character at the caret goes whatever it is, and the next mark stays: "one two" from
        // 0 becomes " two", and from 3 it becomes "one". The caret keeps its place, as the text
        // before it is untouched.
        while (to < length && !IsClassicSpaceOrPunct(m_Text[to]))
            ++to;
    }
    m_Text.erase(m_CursorPos, to - m_CursorPos);
    SetText(m_Text);
}

void CEditWidget::Paste()
{
    std::wstring pasted;
    // Read before anything is removed, so a clipboard without text leaves the selection alone.
    if (!misc::GetClipboardText(pasted))
        return;
    if (HasSelection())
        CutSelectionFromText();
    else if (m_MaxChars != 0 && m_Text.size() >= m_MaxChars)
        return;
    // Not filtered: line feeds and characters without glyphs go in as they are.
    m_Text.insert(m_CursorPos, pasted);
    SelectText(m_CursorPos, m_CursorPos);
    // The insertion may exceed the limit, and SetText cuts the end of the whole text: 8 characters
    // plus 5 pasted under a limit of 10 lose the last 3, which are old text when the caret stood
    // further forward.
    SetText(m_Text);
    // If the cut made the text shorter than this sum, MoveCursor clamps the caret to its end.
    MoveCursor(m_CursorPos + static_cast<int32_t>(pasted.size()), true);
}

}  // namespace oxel::gui
