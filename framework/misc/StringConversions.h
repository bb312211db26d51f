// Conversions between wide text, the system code page and UTF-8, and XML escaping.
#pragma once

#include <cstdint>
#include <string>

namespace oxel::misc {

// Code pages the conversions accept. The system code page is UTF-8 here, so every code page
// other than UTF-8 reads and writes UTF-8 as well.
constexpr uint32_t CodePageSystem = 0;
constexpr uint32_t CodePageUtf8 = 65001;

// Every conversion converts the whole text and returns it by value, so any thread may call it.
// Bytes that are not valid in the code page become U+FFFD.
std::wstring ToWide(const std::string& _text, uint32_t _code_page);
std::string ToNarrow(const std::wstring& _text, uint32_t _code_page);
std::string ToNarrow(const std::wstring& _text);
std::string ToUtf8(const std::string& _text, uint32_t _code_page);
std::string ToUtf8(const std::wstring& _text);
std::wstring Utf8ToWide(const std::string& _text);

// Escapes the five markup characters by name and every byte below 32 as "&#xHH;"; well-formed
// UTF-8 sequences pass unchanged and each broken one becomes U+FFFD, so the result is valid UTF-8.
std::string EscapeXml(const std::string& _text);
std::string ToXmlText(const std::wstring& _text);
std::string ToXmlText(const std::string& _text);

void AssignNarrowString(std::string& _target, const std::wstring& _text);

// Convert into the next of eight buffers of the calling thread: a result stays valid until
// eight further calls of the same function on that thread. A null text gives an empty one.
const wchar_t* NarrowToWideTemp(const char* _text);
const char* WideToNarrowTemp(const wchar_t* _text);

}  // namespace oxel::misc
