// Bitmap fonts: reading the properties tree, binding glyphs to texture pieces, measuring.
#include "framework/graphics/Font.h"

#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/misc/MathUtils.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cwchar>
#include <vector>

namespace oxel::graphics {

using core::CLogClient;
using core::CSettingsGroup;

namespace {

// Splits at spaces; runs of spaces give no empty tokens.
std::vector<std::wstring> SplitAtSpaces(const std::wstring& _text)
{
    std::vector<std::wstring> tokens;
    size_t start = 0;
    while (start < _text.size())
    {
        if (_text[start] == L' ')
        {
            ++start;
            continue;
        }
        size_t end = _text.find(L' ', start);
        if (end == std::wstring::npos)
            end = _text.size();
        tokens.push_back(_text.substr(start, end - start));
        start = end;
    }
    return tokens;
}

// Every metric of a font lies within this many pixels of 0: far more than any texture holds,
// and small enough that sums of metrics along a text never overflow.
constexpr int64_t MaxFontMetricPx = 1 << 15;

bool IsMetric(int64_t _value)
{
    return _value >= -MaxFontMetricPx && _value <= MaxFontMetricPx;
}

// The leading integer of a text, as the C runtime reads it; 0 when there is none.
int64_t LeadingInt(const std::wstring& _text)
{
    // Fixed to base 10, so "010" reads as 10. A number too long for a long saturates at the end of
    // that type's range, which IsMetric then refuses.
    return std::wcstol(_text.c_str(), nullptr, 10);
}

// Reads up to four "%i" fields; the fields from the first one that does not parse stay 0.
void ReadFourInts(const std::wstring& _text, int64_t (&_values)[4])
{
    const wchar_t* position = _text.c_str();
    for (int64_t& value : _values)
        value = 0;
    for (int64_t& value : _values)
    {
        wchar_t* end = nullptr;
        // Base 0 takes the notation from the text, as "%i" does: "0x10" gives 16 and "010" gives
        // 8, unlike LeadingInt.
        const long read = std::wcstol(position, &end, 0);
        // wcstol hands back the start position when it finds no number. Stopping there keeps the
        // zeros set above: "3 4 x 9" gives 3, 4, 0, 0.
        if (end == position)
            break;
        value = read;
        position = end;
    }
}

}  // namespace

CFont::CFont() = default;

// The result is empty, and so already expired, for a font that no shared_ptr owns. The font itself
// must not be null.
std::weak_ptr<const void> TetherLiveness(const CFont* _font)
{
    return _font->weak_from_this();
}

// Kerning is collected first because each glyph takes its own table from it. Glyphs are stored
// while the tree is read, so a refusal can leave some behind; the metric fields are assigned only
// after every check has passed.
bool CFont::LoadProperties(const CSettingsGroup& _tree)
{
    const CSettingsGroup& data = _tree.GetChild(L"data");
    const CSettingsGroup& font = data.GetChild(L"Font");
    // An out-of-range metric refuses the font: nothing measured with it could be trusted.
    const auto refuse = [this](const wchar_t* _name, const std::wstring& _text) {
        GetLog().LogFormat(CLogClient::Warning, L"Font '%s' has %s=\"%s\" out of range", Name.c_str(), _name,
                           _text.c_str());
        return false;
    };

    // Kerning, keyed by the second character of each pair.
    std::map<wchar_t, std::map<wchar_t, int32_t>> kerning;
    const std::wstring& pairs_text = font.GetValue(L"KernPairs");
    if (!pairs_text.empty())
    {
        const std::vector<std::wstring> pairs = SplitAtSpaces(pairs_text);
        std::vector<std::wstring> amounts = SplitAtSpaces(font.GetValue(L"KernData"));
        // Pairs and amounts are matched by position. A missing amount becomes an empty text, which
        // reads as 0, and surplus amounts are dropped.
        amounts.resize(pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i)
        {
            // A pair that is too short is skipped here and not removed from the list, so the pairs
            // after it keep their own amounts.
            if (pairs[i].size() < 2)
                continue;
            const int64_t amount = LeadingInt(amounts[i]);
            if (!IsMetric(amount))
                return refuse(L"KernData", amounts[i]);
            // The pair "AV" with the amount -2 becomes kerning['V']['A'] = -2, so drawing or
            // measuring V needs only a lookup of the character before it.
            kerning[pairs[i][1]][pairs[i][0]] = static_cast<int32_t>(amount);
        }
    }

    for (const auto& child : data.GetChildren())
    {
        if (child->GetName() != L"Char")
            continue;
        const std::wstring& code = child->GetValue(L"Code");
        // A code of more than one character names no character; it is left out.
        if (code.size() > 1)
        {
            GetLog().LogFormat(CLogClient::Warning, L"Font '%s' has a character code '%s' that is not one character",
                               Name.c_str(), code.c_str());
            continue;
        }
        const wchar_t character = code.empty() ? L'\0' : code[0];
        Glyph glyph;
        glyph.Advance = child->GetIntValue(L"Width");
        if (!IsMetric(glyph.Advance))
            return refuse(L"Width", child->GetValue(L"Width"));
        int64_t rect[4];
        ReadFourInts(child->GetValue(L"Rect"), rect);
        for (const int64_t value : rect)
            if (!IsMetric(value))
                return refuse(L"Rect", child->GetValue(L"Rect"));
        // The text holds left, top, right and bottom; the right edge lies outside the cell and the
        // bottom row belongs to it. "10 20 18 31" gives a cell at 10, 20 that is 8 wide and 12
        // high.
        glyph.Rect = misc::Rect<int>(static_cast<int>(rect[0]), static_cast<int>(rect[1]),
                                     static_cast<int>(rect[2] - rect[0]), static_cast<int>(rect[3] - rect[1] + 1));
        const auto found = kerning.find(character);
        if (found != kerning.end())
            glyph.Kerning = found->second;
        // A later "Char" with the same code replaces the earlier one.
        Glyphs[character] = std::move(glyph);
    }

    int64_t padding[4];
    ReadFourInts(font.GetValue(L"Padding"), padding);
    for (const int64_t value : padding)
        if (!IsMetric(value))
            return refuse(L"Padding", font.GetValue(L"Padding"));
    for (const wchar_t* name : {L"Space", L"PixHeight", L"Baseline", L"SymbolGap", L"LineGap"})
        if (!IsMetric(font.GetIntValue(name)))
            return refuse(name, font.GetValue(name));
    CellMargins = misc::Rect<int>(static_cast<int>(padding[0]), static_cast<int>(padding[2]),
                                  static_cast<int>(padding[1]), static_cast<int>(padding[3]));
    SpaceWidth = font.GetIntValue(L"Space");
    // Within range each, so these differences are small: at most four times the limit.
    PixHeight = static_cast<int32_t>(font.GetIntValue(L"PixHeight") - padding[1] - padding[3]);
    // Must follow PixHeight, whose reduced value it uses. With "PixHeight" 20, "Padding" 1 2 1 3
    // and "Baseline" 5, the line is 20 - 2 - 3 = 15 high and its baseline lies 10 below the top.
    Baseline = PixHeight - font.GetIntValue(L"Baseline");
    SymbolGap = font.GetIntValue(L"SymbolGap");
    LineSpacing = font.GetIntValue(L"LineGap");
    // Comes last because Build copies SpaceWidth into the space glyph.
    return Build();
}

bool CFont::Build()
{
    // One counter serves all fonts, so two fonts never share a stamp, and 0 means never built. The
    // stamp is drawn before any check, so a failed build changes it too.
    static std::atomic<uint64_t> builds{0};
    BuildStamp = ++builds;
    const CTexture* texture = Texture != nullptr ? Texture->GetTexture(0.0f) : nullptr;
    if (texture == nullptr)
    {
        GetLog().LogFormat(CLogClient::Error, L"Font '%s' has no texture", Name.c_str());
        return false;
    }
    if (texture->GetPieceCount() == 0)
        return false;

    // Each cell must lie wholly within one piece, and the first piece that holds it wins. A cell
    // without a holder ends the build, with the glyphs before it already bound.
    for (auto& [character, glyph] : Glyphs)
    {
        const CTexturePiece* holder = nullptr;
        for (uint32_t i = 0; i < texture->GetPieceCount() && holder == nullptr; ++i)
        {
            const CTexturePiece* piece = texture->GetPiece(i);
            // The piece's place in texture space: its offset there, with the size it has on its
            // surface.
            const misc::Rect<int> area(piece->Offset.X, piece->Offset.Y, piece->Rect.Width, piece->Rect.Height);
            if (area.IsContains(glyph.Rect))
                holder = piece;
        }
        if (holder == nullptr)
        {
            GetLog().LogFormat(CLogClient::Error, L"Character '%c' do not found in font '%s'", character,
                               Name.c_str());
            return false;
        }
        // Moves the cell from texture space to the surface. A cell at X 70 in a piece with offset
        // 64 that sits at X 2 on its surface gets a source X of 70 - 64 + 2 = 8.
        glyph.Source = misc::Rect<float>(glyph.Rect.X - holder->Offset.X + holder->Rect.X,
                                         glyph.Rect.Y - holder->Offset.Y + holder->Rect.Y, glyph.Rect.Width,
                                         glyph.Rect.Height);
        glyph.Surface = holder->GetSurface();
        const float width = glyph.Surface != nullptr ? static_cast<float>(glyph.Surface->GetWidth()) : 0.0f;
        const float height = glyph.Surface != nullptr ? static_cast<float>(glyph.Surface->GetHeight()) : 0.0f;
        // Guards the divisions below; without a surface of some size the coordinates keep their
        // values. A source X of 8 on a surface 256 wide gives a TexLeft of 0.03125.
        if (width > 0.0f && height > 0.0f)
        {
            glyph.TexLeft = glyph.Source.X / width;
            glyph.TexTop = glyph.Source.Y / height;
            glyph.TexRight = (glyph.Source.X + glyph.Source.Width) / width;
            glyph.TexBottom = (glyph.Source.Y + glyph.Source.Height) / height;
        }
    }

    // Both glyphs are written after the loop, so they need no cell in the image, and they replace
    // any the description gave for these characters. Their source stays empty and the line break
    // has no advance.
    CSurface* first_surface = texture->GetSurface(0);
    Glyph space;
    space.Advance = SpaceWidth;
    space.Surface = first_surface;
    Glyphs[L' '] = space;
    Glyph line_break;
    line_break.Surface = first_surface;
    Glyphs[L'\n'] = line_break;
    return true;
}

int32_t CFont::GetStringWidth(const std::wstring& _text) const
{
    float width = 0.0f;
    wchar_t previous = 0;
    for (size_t i = 0; i < _text.size(); ++i)
    {
        const wchar_t character = _text[i];
        const Glyph* glyph = GetGlyph(character);
        if (glyph != nullptr)
        {
            // With advances A 10 and V 9, a gap of 1 and -2 for both "AV" and "VA", the text "AVA"
            // measures 11 + 8 + 11 = 30: the last A gets no kerning.
            if (i + 1 != _text.size())
            {
                const auto kern = glyph->Kerning.find(previous);
                if (kern != glyph->Kerning.end())
                    width += static_cast<float>(kern->second);
            }
            width += static_cast<float>(glyph->Advance + SymbolGap);
        }
        // Set even for a character without glyph, so the characters on either side of it are not
        // kerned as a pair.
        previous = character;
    }
    // A long enough text saturates at the int range's end.
    return misc::TruncateToInteger<int32_t>(width);
}

// The pointer leads into Glyphs. A std::map keeps its entries in place while others are added, so
// it holds until that entry is erased or the font dies.
const CFont::Glyph* CFont::GetGlyph(wchar_t _character) const
{
    const auto found = Glyphs.find(_character);
    return found != Glyphs.end() ? &found->second : nullptr;
}

}  // namespace oxel::graphics
