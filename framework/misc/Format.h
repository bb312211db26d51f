// printf-style formatting in the Windows convention, for wide and narrow formats.
#pragma once

#include <cstdarg>
#include <string>

namespace oxel::misc {

// The conversions follow the Windows runtime: in a wide format %s and %c take wide text and
// %S and %C narrow text; in a narrow format the other way round; an "h" prefix always means
// narrow and "l" or "w" always wide. Narrow text is UTF-8. As on Windows, "l" on an integer
// means 32 bits (%ld, %lu); "ll" and "I64" mean 64 bits, "I" and "z" the width of a size_t.
//
// A format is checked before any argument is read: at a conversion that is malformed or
// unsafe (%n, an unknown conversion, a width or precision above 65535) the result holds the
// text formatted so far and then the rest of the format unchanged, and no further argument is
// read. So a format that comes from a script cannot write through an argument or run wild; it
// must still be given as many arguments as it converts.
std::wstring FormatWide(const wchar_t* _format, ...);
std::wstring FormatWideV(const wchar_t* _format, va_list _arguments);
std::string FormatNarrow(const char* _format, ...);
std::string FormatNarrowV(const char* _format, va_list _arguments);

// The number of arguments a format reads (widths and precisions given by "*" included), or
// -1 when it holds a conversion that the formatters refuse.
int CountFormatArguments(const wchar_t* _format);
int CountFormatArguments(const char* _format);

}  // namespace oxel::misc
