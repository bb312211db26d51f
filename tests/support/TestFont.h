// A bitmap font made in code for layout tests: every lowercase letter 10 pixels wide.
#pragma once

#include "framework/graphics/Font.h"

namespace oxel::test {

// Letters a..z advance 10, the space 5; PixHeight 20, LineSpacing 10 (a line advance of 30),
// cell margins 1 left, 2 top and 3 bottom (a cell height of 25), baseline 16, no symbol gap.
// 'b' after 'a' moves 3 pixels closer. Each letter's cell is 12 by 25 pixels in a row of cells
// on the surface, when one is given.
inline graphics::CFont MakeTestFont(graphics::CSurface* _surface = nullptr)
{
    graphics::CFont font;
    font.Name = L"test";
    font.PixHeight = 20;
    font.LineSpacing = 10;
    font.SpaceWidth = 5;
    font.Baseline = 16;
    font.CellMargins = misc::Rect<int>(1, 0, 2, 3);
    for (wchar_t c = L'a'; c <= L'z'; ++c)
    {
        graphics::CFont::Glyph glyph;
        glyph.Advance = 10;
        const int cell = c - L'a';
        glyph.Rect = misc::Rect<int>(cell * 12, 0, 12, 25);
        glyph.Source = misc::Rect<float>(cell * 12, 0, 12, 25);
        glyph.Surface = _surface;
        glyph.TexLeft = cell * 12 / 512.0f;
        glyph.TexRight = (cell * 12 + 12) / 512.0f;
        glyph.TexBottom = 25.0f / 32.0f;
        font.Glyphs[c] = glyph;
    }
    font.Glyphs[L'b'].Kerning[L'a'] = -3;
    graphics::CFont::Glyph space;
    space.Advance = 5;
    space.Surface = _surface;
    font.Glyphs[L' '] = space;
    graphics::CFont::Glyph line_break;
    line_break.Surface = _surface;
    font.Glyphs[L'\n'] = line_break;
    return font;
}

}  // namespace oxel::test
