// Bitmap fonts: glyph cells cut out of an image, with advance widths, kerning and line metrics.
#pragma once

#include "framework/graphics/ResourceHold.h"
#include "framework/misc/Color.h"
#include "framework/misc/Rect.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace oxel::core { class CSettingsGroup; }

namespace oxel::graphics {

class CAnimatedTexture;
class CSurface;

// Filled by the resource manager from a "font" description. The manager shares its fonts with
// their users (see ResourceHold.h), so that a removed font lives on until its last user lets go.
struct CFont : std::enable_shared_from_this<CFont>
{
    struct Glyph
    {
        int32_t Advance = 0;                    // "Width"
        misc::Rect<int> Rect;                   // the cell in the image's texture space
        float TexLeft = 0.0f;                   // the cell on its surface over the surface's size
        float TexTop = 0.0f;
        float TexRight = 0.0f;
        float TexBottom = 0.0f;
        std::map<wchar_t, int32_t> Kerning;     // previous character -> amount added before this glyph
        CSurface* Surface = nullptr;            // the surface the cell lies on; not owned
        misc::Rect<float> Source;               // the cell in surface pixels
    };

    CFont();

    // Reads a font properties tree (the tree its file was loaded into: the root's child "data"
    // holds "Font" and the "Char" elements), then builds. Returns what Build returns.
    bool LoadProperties(const core::CSettingsGroup& _tree);
    // Binds every glyph to the piece of Texture that holds its cell and adds the space and
    // line-break glyphs. False, with a report, when Texture has no frame at time 0 or a cell
    // lies outside every piece.
    bool Build();

    // The width of one line of text in pixels. The kerning of the last character is not
    // counted, and characters without glyph take no space.
    int32_t GetStringWidth(const std::wstring& _text) const;
    // Null for a character the font lacks.
    const Glyph* GetGlyph(wchar_t _character) const;

    std::wstring Name;                          // the font id
    std::map<wchar_t, Glyph> Glyphs;
    int32_t PixHeight = 0;                      // line height without gap
    int32_t SpaceWidth = 0;                     // advance of ' '
    int32_t LineSpacing = 0;                    // added to PixHeight for each line
    int32_t SymbolGap = 0;                      // added to every glyph's advance
    int32_t Baseline = 0;                       // from the line top to the baseline
    misc::Rect<int> CellMargins;                // X = p1, Y = p3, Width = p2, Height = p4 of "Padding"
    Color FontColor;                            // opaque white unless the description says otherwise
    CResourceHold<CAnimatedTexture> Texture;    // the glyph image
    uint64_t BuildStamp = 0;                    // new at every Build, so a text laid out before it is not reused
};

// Script records of a shared font read nil once it is gone.
std::weak_ptr<const void> TetherLiveness(const CFont* _font);

}  // namespace oxel::graphics
