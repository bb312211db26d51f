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

std::string EscapeXml(const std::string& _text)
{
    static const char hex_digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(_text.size());
    for (const char c : _text)
    {
        const auto byte = static_cast<unsigned char>(c);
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
