// Conversions between wide text, the system code page and UTF-8, and XML escaping.
#include "framework/misc/StringConversions.h"

#include "platform/win32/Text.h"

#include <array>
#include <cstring>
#include <cwchar>

namespace oxel::misc {

namespace {

constexpr size_t TempBufferCount = 8;

// A text ends at its first zero character, as it does for the system's conversions.
size_t TextLength(const std::string& _text)
{
    return std::strlen(_text.c_str());
}

size_t TextLength(const std::wstring& _text)
{
    return std::wcslen(_text.c_str());
}

}  // namespace

std::wstring ToWide(const std::string& _text, uint32_t)
{
    return platform::FromUtf8(_text.c_str(), TextLength(_text));
}

std::string ToNarrow(const std::wstring& _text, uint32_t)
{
    return platform::ToUtf8(_text.c_str(), TextLength(_text));
}

std::string ToNarrow(const std::wstring& _text)
{
    return ToNarrow(_text, CodePageSystem);
}

std::string ToUtf8(const std::string& _text, uint32_t _code_page)
{
    return platform::ToUtf8(ToWide(_text, _code_page));
}

std::string ToUtf8(const std::wstring& _text)
{
    return platform::ToUtf8(_text.c_str(), TextLength(_text));
}

std::wstring Utf8ToWide(const std::string& _text)
{
    return platform::FromUtf8(_text.c_str(), TextLength(_text));
}

namespace {

// The length of the well-formed UTF-8 sequence at _at, or 0 when the bytes there are none;
// _skip is then the length of the broken part (at least one byte), which one U+FFFD replaces.
size_t Utf8SequenceAt(const std::string& _text, size_t _at, size_t& _skip)
{
    const auto byte = [&](size_t _i) { return static_cast<unsigned char>(_text[_i]); };
    const unsigned char lead = byte(_at);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;     // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;       // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;      // no surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;      // nothing past U+10FFFF
    }
    _skip = 1;
    if (length == 0)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if (_at + i >= _text.size())
            return 0;
        const unsigned char next = byte(_at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
        _skip = i + 1;
    }
    return length;
}

}  // namespace

std::string EscapeXml(const std::string& _text)
{
    static const char hex_digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(_text.size());
    for (size_t i = 0; i < _text.size();)
    {
        const char c = _text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
        {
            // A broken sequence would let a reader step over the closing quote after it.
            size_t skip = 1;
            const size_t length = Utf8SequenceAt(_text, i, skip);
            if (length != 0)
                result.append(_text, i, length);
            else
                result += "\xEF\xBF\xBD";
            i += length != 0 ? length : skip;
            continue;
        }
        switch (c)
        {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        case '\'': result += "&apos;"; break;
        default:
            if (byte < 32)
            {
                result += "&#x";
                result += hex_digits[byte >> 4];
                result += hex_digits[byte & 15];
                result += ';';
            }
            else
                result += c;
        }
        ++i;
    }
    return result;
}

std::string ToXmlText(const std::wstring& _text)
{
    return EscapeXml(ToUtf8(_text));
}

std::string ToXmlText(const std::string& _text)
{
    return EscapeXml(ToUtf8(_text, CodePageSystem));
}

void AssignNarrowString(std::string& _target, const std::wstring& _text)
{
    _target = ToNarrow(_text, CodePageSystem);
}

const wchar_t* NarrowToWideTemp(const char* _text)
{
    thread_local std::array<std::wstring, TempBufferCount> buffers;
    thread_local size_t next = 0;
    std::wstring& buffer = buffers[next];
    next = (next + 1) % TempBufferCount;
    buffer = _text ? platform::FromUtf8(_text, std::strlen(_text)) : std::wstring();
    return buffer.c_str();
}

const char* WideToNarrowTemp(const wchar_t* _text)
{
    thread_local std::array<std::string, TempBufferCount> buffers;
    thread_local size_t next = 0;
    std::string& buffer = buffers[next];
    next = (next + 1) % TempBufferCount;
    buffer = _text ? platform::ToUtf8(_text, std::wcslen(_text)) : std::string();
    return buffer.c_str();
}

}  // namespace oxel::misc
