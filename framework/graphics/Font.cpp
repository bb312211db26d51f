// Bitmap fonts: reading the properties tree, binding glyphs to texture pieces, measuring.
#include "framework/graphics/Font.h"

#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"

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

// The leading integer of a text, as the C runtime reads it; 0 when there is none.
int32_t LeadingInt(const std::wstring& _text)
{
    return static_cast<int32_t>(std::wcstol(_text.c_str(), nullptr, 10));
}

// Reads up to four "%i" fields; the fields from the first one that does not parse stay 0.
void ReadFourInts(const std::wstring& _text, int32_t (&_values)[4])
{
    const wchar_t* position = _text.c_str();
    for (int32_t& value : _values)
        value = 0;
    for (int32_t& value : _values)
    {
        wchar_t* end = nullptr;
        const long read = std::wcstol(position, &end, 0);
        if (end == position)
            break;
        value = static_cast<int32_t>(read);
        position = end;
    }
}

}  // namespace

CFont::CFont() = default;

bool CFont::LoadProperties(const CSettingsGroup& _tree)
{
    const CSettingsGroup& data = _tree.GetChild(L"data");
    const CSettingsGroup& font = data.GetChild(L"Font");

    // Kerning, keyed by the second character of each pair.
    std::map<wchar_t, std::map<wchar_t, int32_t>> kerning;
    const std::wstring& pairs_text = font.GetValue(L"KernPairs");
    if (!pairs_text.empty())
    {
        const std::vector<std::wstring> pairs = SplitAtSpaces(pairs_text);
        std::vector<std::wstring> amounts = SplitAtSpaces(font.GetValue(L"KernData"));
        amounts.resize(pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i)
        {
            if (pairs[i].size() < 2)
                continue;
            kerning[pairs[i][1]][pairs[i][0]] = LeadingInt(amounts[i]);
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
        int32_t rect[4];
        ReadFourInts(child->GetValue(L"Rect"), rect);
        glyph.Rect = misc::Rect<int>(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1] + 1);
        const auto found = kerning.find(character);
        if (found != kerning.end())
            glyph.Kerning = found->second;
        Glyphs[character] = std::move(glyph);
    }

    int32_t padding[4];
    ReadFourInts(font.GetValue(L"Padding"), padding);
    CellMargins = misc::Rect<int>(padding[0], padding[2], padding[1], padding[3]);
    SpaceWidth = font.GetIntValue(L"Space");
    PixHeight = font.GetIntValue(L"PixHeight") - padding[1] - padding[3];
    Baseline = PixHeight - font.GetIntValue(L"Baseline");
    SymbolGap = font.GetIntValue(L"SymbolGap");
    LineSpacing = font.GetIntValue(L"LineGap");
    return Build();
}

bool CFont::Build()
{
    const CTexture* texture = Texture != nullptr ? Texture->GetTexture(0.0f) : nullptr;
    if (texture == nullptr)
    {
        GetLog().LogFormat(CLogClient::Error, L"Font '%s' has no texture", Name.c_str());
        return false;
    }
    if (texture->GetPieceCount() == 0)
        return false;

    for (auto& [character, glyph] : Glyphs)
    {
        const CTexturePiece* holder = nullptr;
        for (uint32_t i = 0; i < texture->GetPieceCount() && holder == nullptr; ++i)
        {
            const CTexturePiece* piece = texture->GetPiece(i);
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
        glyph.Source = misc::Rect<float>(glyph.Rect.X - holder->Offset.X + holder->Rect.X,
                                         glyph.Rect.Y - holder->Offset.Y + holder->Rect.Y, glyph.Rect.Width,
                                         glyph.Rect.Height);
        glyph.Surface = holder->GetSurface();
        const float width = glyph.Surface != nullptr ? static_cast<float>(glyph.Surface->GetWidth()) : 0.0f;
        const float height = glyph.Surface != nullptr ? static_cast<float>(glyph.Surface->GetHeight()) : 0.0f;
        if (width > 0.0f && height > 0.0f)
        {
            glyph.TexLeft = glyph.Source.X / width;
            glyph.TexTop = glyph.Source.Y / height;
            glyph.TexRight = (glyph.Source.X + glyph.Source.Width) / width;
            glyph.TexBottom = (glyph.Source.Y + glyph.Source.Height) / height;
        }
    }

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
            if (i + 1 != _text.size())
            {
                const auto kern = glyph->Kerning.find(previous);
                if (kern != glyph->Kerning.end())
                    width += static_cast<float>(kern->second);
            }
            width += static_cast<float>(glyph->Advance + SymbolGap);
        }
        previous = character;
    }
    return static_cast<int32_t>(width);
}

const CFont::Glyph* CFont::GetGlyph(wchar_t _character) const
{
    const auto found = Glyphs.find(_character);
    return found != Glyphs.end() ? &found->second : nullptr;
}

}  // namespace oxel::graphics
