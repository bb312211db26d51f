// The scene cursor's hint.
#include "scene/Cursor.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/Cursor.h"
#include "framework/gui/FontLookup.h"
#include "framework/misc/StringTable.h"

namespace zorn {

// Keeps one hint text with its font and draws it beside the framework cursor. The text is resolved
// when it is set, while the pointer position and the text width are read anew at each draw, so the
// hint follows the pointer.
CCursor& CCursor::Instance()
{
    // Held by a pointer, so that a script's pointer to it never deletes it.
    static const CCursorPtr s_Cursor(new CCursor());
    return *s_Cursor;
}

void CCursor::SetHintFont(const std::wstring& _font_id)
{
    m_HintFont = oxel::gui::FindFont(_font_id);
}

void CCursor::SetHintText(const std::wstring& _text, bool)
{
    m_HintText = oxel::misc::CStringTable::Instance().FormatByStringsID(_text);
}

void CCursor::Draw(oxel::graphics::CRenderer* _renderer) const
{
    const oxel::misc::Vector<int> pointer = oxel::gui::CCursor::Instance().GetPosition();
    if (_renderer == nullptr || !m_ShowHints || m_HintFont == nullptr || m_DisableHints)
        return;
    const float width = static_cast<float>(m_HintFont->GetStringWidth(m_HintText));
    float x = static_cast<float>(pointer.X) + m_HintOffset.X;
    const float right = m_WorkAreaOffset.X + m_WorkAreaSize.X;
    // With the work area ending at 1024, a pointer at 1000, an offset of 10 and a text 100 wide, x
    // moves from 1010 back to 924.
    if (x + width > right)
        x = right - width;
    const float y = static_cast<float>(pointer.Y) + m_HintOffset.Y;
    _renderer->RenderString(m_HintFont, m_HintText, x, y, -1, -1, 1, oxel::graphics::Color(255, 255, 255, 255),
                            oxel::graphics::Color(0, 0, 0, 0));
}

}  // namespace zorn
