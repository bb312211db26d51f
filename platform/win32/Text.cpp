// Text encodings at the edges.
#include "platform/win32/Text.h"

namespace platform {

namespace {

// Converts between wide text, in which each wchar_t holds a whole code point, and UTF-8 or UTF-16.
// Each conversion is one pass that appends to a string, and the overloads that take a string pass
// its data and length on, so embedded null characters are kept. Nothing here reports an error:
// input that a conversion finds malformed becomes this character and the pass goes on behind it.
constexpr char32_t Replacement = 0xFFFD;

// Picks the shortest form by range and spreads the bits six at a time over the trailing bytes. For
// 0x20AC the three-byte branch gives E2 82 AC. Values from 0x110000 up, which include negative
// wide characters after the cast, call this once more with the replacement, which fits the
// three-byte branch and so ends there.
void AppendUtf8(std::string& _out, char32_t _c)
{
    if (_c >= 0xD800 && _c <= 0xDFFF)
        _c = Replacement;
    if (_c < 0x80)
        _out += static_cast<char>(_c);
    else if (_c < 0x800)
    {
        _out += static_cast<char>(0xC0 | (_c >> 6));
        _out += static_cast<char>(0x80 | (_c & 0x3F));
    }
    else if (_c < 0x10000)
    {
        _out += static_cast<char>(0xE0 | (_c >> 12));
        _out += static_cast<char>(0x80 | ((_c >> 6) & 0x3F));
        _out += static_cast<char>(0x80 | (_c & 0x3F));
    }
    else if (_c < 0x110000)
    {
        _out += static_cast<char>(0xF0 | (_c >> 18));
        _out += static_cast<char>(0x80 | ((_c >> 12) & 0x3F));
        _out += static_cast<char>(0x80 | ((_c >> 6) & 0x3F));
        _out += static_cast<char>(0x80 | (_c & 0x3F));
    }
    else
        AppendUtf8(_out, Replacement);
}

}  // namespace

std::string ToUtf8(const wchar_t* _text, size_t _length)
{
    std::string out;
    out.reserve(_length);
    for (size_t i = 0; i < _length; ++i)
        AppendUtf8(out, static_cast<char32_t>(_text[i]));
    return out;
}

std::string ToUtf8(const std::wstring& _text)
{
    return ToUtf8(_text.data(), _text.size());
}

std::wstring FromUtf8(const char* _text, size_t _length)
{
    std::wstring out;
    out.reserve(_length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(_text);
    size_t i = 0;
    while (i < _length)
    {
        const unsigned char lead = bytes[i];
        int extra = 0;
        char32_t c = 0;
        // The smallest value that needs this many bytes; anything below it is an overlong form. C0
        // 80 decodes to 0, below 0x80, and is refused.
        char32_t minimum = 0;
        if (lead < 0x80) { c = lead; }
        else if ((lead & 0xE0) == 0xC0) { c = lead & 0x1F; extra = 1; minimum = 0x80; }
        else if ((lead & 0xF0) == 0xE0) { c = lead & 0x0F; extra = 2; minimum = 0x800; }
        else if ((lead & 0xF8) == 0xF0) { c = lead & 0x07; extra = 3; minimum = 0x10000; }
        else { out += static_cast<wchar_t>(Replacement); ++i; continue; }

        size_t j = 1;
        for (; j <= static_cast<size_t>(extra); ++j)
        {
            if (i + j >= _length || (bytes[i + j] & 0xC0) != 0x80)
                break;
            c = (c << 6) | (bytes[i + j] & 0x3F);
        }
        // A j that stopped at or below extra means a trailing byte was missing or wrong. For E2 82
        // 41 the loop stops at j = 2, one replacement stands for the first two bytes, and 41 is
        // then read afresh as 'A'.
        if (j <= static_cast<size_t>(extra) || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            out += static_cast<wchar_t>(Replacement);
            i += j;                                 // resynchronise after the bytes that fitted
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += j;
    }
    return out;
}

std::wstring FromUtf8(const std::string& _text)
{
    return FromUtf8(_text.data(), _text.size());
}

std::u16string ToUtf16(const std::wstring& _text)
{
    std::u16string out;
    out.reserve(_text.size());
    for (wchar_t w : _text)
    {
        char32_t c = static_cast<char32_t>(w);
        if (c >= 0x10000 && c < 0x110000)
        {
            // The 20 bits left after the subtraction are split in halves: 0x1F600 leaves 0xF600,
            // which gives D83D and DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (c >> 10));
            out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
        }
        else if (c >= 0x110000)
            out += static_cast<char16_t>(Replacement);
        else
            out += static_cast<char16_t>(c);
    }
    return out;
}

std::wstring FromUtf16(const std::u16string& _text)
{
    std::wstring out;
    out.reserve(_text.size());
    for (size_t i = 0; i < _text.size(); ++i)
    {
        const char16_t u = _text[i];
        // Checking i + 1 first keeps a high surrogate at the very end from reading past the text;
        // it is then treated as a lone one.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < _text.size() && _text[i + 1] >= 0xDC00 && _text[i + 1] <= 0xDFFF)
        {
            out += static_cast<wchar_t>(0x10000 + ((char32_t(u) - 0xD800) << 10) + (_text[i + 1] - 0xDC00));
            ++i;
        }
        else if (u >= 0xD800 && u <= 0xDFFF)
            out += static_cast<wchar_t>(Replacement);
        else
            out += static_cast<wchar_t>(u);
    }
    return out;
}

}  // namespace platform
