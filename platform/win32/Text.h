// Text encodings at the edges: the system code page is UTF-8; UTF-16LE exists only in the
// byte formats that name it.
#pragma once

#include <string>

namespace platform {

// Invalid input never fails: a bad UTF-8 byte becomes U+FFFD, a lone surrogate likewise.
std::string ToUtf8(const std::wstring& _text);
std::string ToUtf8(const wchar_t* _text, size_t _length);
std::wstring FromUtf8(const std::string& _text);
std::wstring FromUtf8(const char* _text, size_t _length);

// Characters beyond the basic plane become surrogate pairs.
std::u16string ToUtf16(const std::wstring& _text);
std::wstring FromUtf16(const std::u16string& _text);

}  // namespace platform
