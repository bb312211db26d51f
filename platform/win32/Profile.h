// Private profile files ("log.ini"): "[section]" lines, "key=value" lines and ';' comments.
#pragma once

#include "platform/win32/Types.h"

#include <string>

// Copies the value of the key in the section (both found without regard to case; the first of
// several wins) into the buffer, or the default when the file, the section or the key is
// missing. Values lose surrounding blanks and one pair of surrounding quotes. A value longer
// than the buffer is cut to _size - 1 characters. Returns the number of characters copied.
// The file may be UTF-8 or UTF-16LE with its byte-order mark.
DWORD GetPrivateProfileStringW(const wchar_t* _section, const wchar_t* _key, const wchar_t* _default,
                               wchar_t* _buffer, DWORD _size, const wchar_t* _file);

namespace platform {

// The same reading without a buffer size.
std::wstring ReadProfileString(const std::wstring& _file, const std::wstring& _section,
                               const std::wstring& _key, const std::wstring& _default);

}  // namespace platform
