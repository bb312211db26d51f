// Text drawing through a renderer, and the main thread's text renderer.
#include "framework/graphics/RendererText.h"

#include "framework/graphics/Renderer.h"
#include "framework/graphics/TextRender.h"

namespace oxel::graphics {

namespace {
constexpr int32_t StringBoxPx = 1000;           // the layout box around a string at a point
}

CTextRender& GetTextRender()
{
    // Owned by the main thread, the only one that lays text out.
    thread_local CTextRender text_render;
    return text_render;
}

bool RenderText(CRenderer* _renderer, const CFont* _font, const std::wstring& _text, const misc::Rect<int>& _box,
                uint32_t _flags, uint32_t _length, const Color& _text_color, const Color& _line_background_color,
                const Color& _selected_text_color, const Color& _selection_color, int32_t _selection_first,
                int32_t _selection_last)
{
    if (_renderer == nullptr)
        return false;
    return GetTextRender().RenderText(_renderer, _renderer->GetState(), _font, _text.c_str(), _box, _flags, _length,
                                      _text_color, _line_background_color, _selected_text_color, _selection_color,
                                      _selection_first, _selection_last);
}

void RenderString(CRenderer* _renderer, const CFont* _font, const std::wstring& _text, float _x, float _y,
                  int32_t _horizontal, int32_t _vertical, int32_t, const Color& _text_color,
                  const Color& _line_background_color)
{
    if (_renderer == nullptr || _font == nullptr || _text.empty())
        return;
    uint32_t flags = 0;
    float x = _x;
    float y = _y;
    if (_horizontal == 0)
    {
        x -= StringBoxPx / 2;
        flags |= TextCenterH;
    }
    else if (_horizontal == 1)
    {
        x -= StringBoxPx;
        flags |= TextRight;
    }
    if (_vertical == 0)
    {
        y -= StringBoxPx / 2;
        flags |= TextCenterV;
    }
    else if (_vertical == 1)
    {
        y -= StringBoxPx;
        flags |= TextBottom;
    }
    const Color none(0, 0, 0, 0);
    RenderText(_renderer, _font, _text, misc::Rect<int>(x, y, StringBoxPx, StringBoxPx), flags, 0, _text_color,
               _line_background_color, none, none, -1, -1);
}

}  // namespace oxel::graphics
