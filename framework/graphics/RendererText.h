// Text drawing through a renderer with its drawing state, and the text renderer that the
// widgets measure with. Main thread only.
#pragma once

#include "framework/misc/Color.h"
#include "framework/misc/Rect.h"

#include <cstdint>
#include <string>

namespace oxel::graphics {

class CRenderer;
class CTextRender;
struct CFont;

// The main thread's text renderer; every call through it overwrites its layout context.
CTextRender& GetTextRender();

// The text laid out in the box, drawn with the renderer's own drawing state.
bool RenderText(CRenderer* _renderer, const CFont* _font, const std::wstring& _text, const misc::Rect<int>& _box,
                uint32_t _flags, uint32_t _length, const Color& _text_color, const Color& _line_background_color,
                const Color& _selected_text_color, const Color& _selection_color, int32_t _selection_first,
                int32_t _selection_last);

// One string anchored at (x, y): horizontally 0 centred, 1 right-aligned, otherwise starting
// at x; vertically 0 centred, 1 bottom-aligned, otherwise starting at y. The integer after the
// alignments is not used. Nothing is drawn for an empty text or without a font.
void RenderString(CRenderer* _renderer, const CFont* _font, const std::wstring& _text, float _x, float _y,
                  int32_t _horizontal, int32_t _vertical, int32_t _unused, const Color& _text_color,
                  const Color& _line_background_color);

}  // namespace oxel::graphics
