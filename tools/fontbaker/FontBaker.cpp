// Bakes a TrueType font at one pixel size into a glyph sheet (white glyphs, coverage in alpha)
// and the font properties file that describes the glyph cells, kerning and line metrics.
//
//   oxel_font_baker <font.ttf> <pixel size> <sheet.png> <properties.xml>
//
// Glyphs are cut from the sheet by their cells; a cell starts "Padding" p1 pixels left of the
// pen position, so glyphs that reach left of the pen (j, y) keep their pixels.

#include "framework/misc/StringConversions.h"
#include "framework/misc/XmlWriter.h"
#include "platform/win32/Stdio.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t SheetWidthPx = 512;
constexpr int32_t CellGapPx = 1;            // empty column and row between cells, so no filtering bleeds

struct BakedGlyph
{
    wchar_t Code = 0;
    int32_t Advance = 0;                    // pen advance in whole pixels
    int32_t BearingX = 0;                   // bitmap left relative to the pen
    int32_t BearingY = 0;                   // bitmap top above the baseline
    int32_t BitmapWidth = 0;
    int32_t BitmapRows = 0;
    std::vector<uint8_t> Coverage;          // BitmapWidth * BitmapRows
    int32_t CellX = 0;                      // the cell in the sheet
    int32_t CellY = 0;
    int32_t CellWidth = 0;
};

std::vector<wchar_t> CharactersToBake()
{
    std::vector<wchar_t> codes;
    for (wchar_t c = 33; c <= 126; ++c)
        codes.push_back(c);
    for (wchar_t c = 161; c <= 255; ++c)
        if (c != 173)                       // the soft hyphen has no picture
            codes.push_back(c);
    return codes;
}

bool WritePng(const std::wstring& _path, int32_t _width, int32_t _height,
              const std::vector<uint32_t>& _pixels)
{
    FILE* file = _wfopen(_path.c_str(), L"wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        platform::AbandonFile(file);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, _width, _height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(_width) * 4);
    for (int32_t y = 0; y < _height; ++y)
    {
        for (int32_t x = 0; x < _width; ++x)
        {
            const uint32_t argb = _pixels[static_cast<size_t>(y) * _width + x];
            row[x * 4 + 0] = static_cast<uint8_t>(argb >> 16);
            row[x * 4 + 1] = static_cast<uint8_t>(argb >> 8);
            row[x * 4 + 2] = static_cast<uint8_t>(argb);
            row[x * 4 + 3] = static_cast<uint8_t>(argb >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

std::wstring Widen(const char* _text)
{
    return oxel::misc::Utf8ToWide(_text);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s <font.ttf> <pixel size> <sheet.png> <properties.xml>\n", argv[0]);
        return 2;
    }
    const int pixel_size = std::atoi(argv[2]);
    if (pixel_size < 4 || pixel_size > 256)
    {
        std::fprintf(stderr, "pixel size must lie between 4 and 256\n");
        return 2;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)))
    {
        std::fprintf(stderr, "cannot open the font '%s' at %i pixels\n", argv[1], pixel_size);
        return 1;
    }

    // Line metrics: the face's own, widened to hold every baked glyph.
    int32_t ascent = static_cast<int32_t>((face->size->metrics.ascender + 63) >> 6);
    int32_t descent = static_cast<int32_t>((-face->size->metrics.descender + 63) >> 6);
    int32_t left_reach = 0;                 // how far a glyph reaches left of its pen

    std::vector<BakedGlyph> glyphs;
    for (wchar_t code : CharactersToBake())
    {
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
            continue;
        const FT_GlyphSlot slot = face->glyph;
        BakedGlyph glyph;
        glyph.Code = code;
        glyph.Advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
        glyph.BearingX = slot->bitmap_left;
        glyph.BearingY = slot->bitmap_top;
        glyph.BitmapWidth = static_cast<int32_t>(slot->bitmap.width);
        glyph.BitmapRows = static_cast<int32_t>(slot->bitmap.rows);
        glyph.Coverage.resize(static_cast<size_t>(glyph.BitmapWidth) * glyph.BitmapRows);
        for (int32_t y = 0; y < glyph.BitmapRows; ++y)
            for (int32_t x = 0; x < glyph.BitmapWidth; ++x)
                glyph.Coverage[static_cast<size_t>(y) * glyph.BitmapWidth + x] =
                    slot->bitmap.buffer[y * slot->bitmap.pitch + x];
        if (glyph.BitmapRows > 0)
        {
            ascent = std::max(ascent, glyph.BearingY);
            descent = std::max(descent, glyph.BitmapRows - glyph.BearingY);
            left_reach = std::max(left_reach, -glyph.BearingX);
        }
        glyphs.push_back(std::move(glyph));
    }

    const int32_t space_advance = [&] {
        const FT_UInt index = FT_Get_Char_Index(face, L' ');
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT))
            return pixel_size / 3;
        return static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
    }();

    // Place the cells row by row. A cell is the line's full height; the pen lies left_reach
    // pixels into it.
    const int32_t cell_height = ascent + descent;
    int32_t pen_x = CellGapPx, pen_y = CellGapPx;
    for (BakedGlyph& glyph : glyphs)
    {
        const int32_t right = std::max(glyph.Advance, glyph.BearingX + glyph.BitmapWidth);
        glyph.CellWidth = left_reach + std::max(right, 1);
        if (pen_x + glyph.CellWidth + CellGapPx > SheetWidthPx)
        {
            pen_x = CellGapPx;
            pen_y += cell_height + CellGapPx;
        }
        glyph.CellX = pen_x;
        glyph.CellY = pen_y;
        pen_x += glyph.CellWidth + CellGapPx;
    }
    int32_t sheet_height = 1;
    while (sheet_height < pen_y + cell_height + CellGapPx)
        sheet_height *= 2;

    // White everywhere, so filtered edges never darken; the glyph lives in the alpha.
    std::vector<uint32_t> pixels(static_cast<size_t>(SheetWidthPx) * sheet_height, 0x00FFFFFFu);
    for (const BakedGlyph& glyph : glyphs)
    {
        const int32_t origin_x = glyph.CellX + left_reach + glyph.BearingX;
        const int32_t origin_y = glyph.CellY + ascent - glyph.BearingY;
        for (int32_t y = 0; y < glyph.BitmapRows; ++y)
            for (int32_t x = 0; x < glyph.BitmapWidth; ++x)
            {
                const uint32_t alpha = glyph.Coverage[static_cast<size_t>(y) * glyph.BitmapWidth + x];
                pixels[static_cast<size_t>(origin_y + y) * SheetWidthPx + origin_x + x] =
                    (alpha << 24) | 0x00FFFFFFu;
            }
    }

    // Kerning between every two baked characters that the font's kerning table moves.
    std::wstring kern_pairs;
    std::string kern_data;
    if (FT_HAS_KERNING(face))
    {
        for (const BakedGlyph& first : glyphs)
            for (const BakedGlyph& second : glyphs)
            {
                FT_Vector delta{};
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, first.Code),
                                   FT_Get_Char_Index(face, second.Code), FT_KERNING_DEFAULT, &delta))
                    continue;
                const long amount = (delta.x + (delta.x < 0 ? -32 : 32)) / 64;
                if (amount == 0)
                    continue;
                if (!kern_pairs.empty())
                {
                    kern_pairs += L' ';
                    kern_data += ' ';
                }
                kern_pairs += first.Code;
                kern_pairs += second.Code;
                kern_data += std::to_string(amount);
            }
    }

    if (!WritePng(Widen(argv[3]), SheetWidthPx, sheet_height, pixels))
    {
        std::fprintf(stderr, "cannot write the sheet '%s'\n", argv[3]);
        return 1;
    }

    oxel::misc::CXmlWriter writer;
    {
        oxel::misc::CXmlElement data(&writer, "data");
        {
            oxel::misc::CXmlElement font(&data, "Font");
            font.Attr("KernPairs", kern_pairs);
            font.Attr("KernData", kern_data);
            font.Attr("Padding", std::to_string(left_reach) + " 0 0 0");
            font.WriteIntAttribute("Space", space_advance);
            font.WriteIntAttribute("PixHeight", cell_height);
            font.WriteIntAttribute("Baseline", descent);
            font.WriteIntAttribute("SymbolGap", 0);
            font.WriteIntAttribute("LineGap", 0);
        }
        for (const BakedGlyph& glyph : glyphs)
        {
            oxel::misc::CXmlElement chr(&data, "Char");
            chr.Attr("Code", std::wstring(1, glyph.Code));
            // Right is exclusive, bottom inclusive: the reader takes right - left as the width
            // and bottom - top + 1 as the height.
            chr.Attr("Rect", std::to_string(glyph.CellX) + ' ' + std::to_string(glyph.CellY) + ' ' +
                                 std::to_string(glyph.CellX + glyph.CellWidth) + ' ' +
                                 std::to_string(glyph.CellY + cell_height - 1));
            chr.WriteIntAttribute("Width", glyph.Advance);
        }
    }
    if (!writer.SaveToFile(Widen(argv[4])))
    {
        std::fprintf(stderr, "cannot write the properties file '%s'\n", argv[4]);
        return 1;
    }

    std::printf("%zu glyphs, sheet %ix%i, line height %i, baseline %i from the bottom, %zu kerning pairs\n",
                glyphs.size(), SheetWidthPx, sheet_height, cell_height, descent,
                kern_pairs.empty() ? size_t{0} : (kern_pairs.size() + 1) / 3);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
