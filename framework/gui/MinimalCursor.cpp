// The least cursor: the system cursor of the kind asked for.
#include "framework/gui/MinimalCursor.h"

#include "platform/win32/Input.h"

namespace oxel::gui {

// Keeps one cursor for the whole process and maps its kind to a system cursor; the setters only
// store state, so a change shows at the next Update.
CMinimalCursor& CMinimalCursor::Instance()
{
    static CMinimalCursor cursor;
    return cursor;
}

void CMinimalCursor::SetPosition(const misc::Vector<int>& _position)
{
    // Each move resets the kind, so a hand or text cursor must be asked for again afterwards.
    m_Kind = CursorPointer;
    m_Position = _position;
}

void CMinimalCursor::Update()
{
    const wchar_t* name = nullptr;
    switch (m_Kind)
    {
    case CursorHand: name = IDC_HAND; break;
    case CursorText: name = IDC_IBEAM; break;
    case CursorHourglass: name = IDC_WAIT; break;
    case CursorNone: break;
    default: name = IDC_ARROW; break;
    }
    ::SetCursor(name ? LoadCursorW(nullptr, name) : nullptr);
}

void CMinimalCursor::Draw(graphics::CRenderer*)
{
}

}  // namespace oxel::gui
