// printf-style formatting in the Windows convention, for wide and narrow formats.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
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

// A value for the typed form: an integer or a wide text.
struct FormatArgument
{
    enum Kinds { Integer, Text };
    Kinds Kind;
    int32_t Number;
    const wchar_t* Chars;       // for Text; null reads as empty
};

// The typed form, for formats that come from scripts with a fixed list of values: the values
// are taken in order; %s and %S take a text, the integer conversions, %c and a "*" width or
// precision an integer. A conversion with no value left, or whose value is of the other kind,
// and every conversion that takes neither (floating point, %p), is written as it stands, and so
// is the rest of the format after it. Refused conversions end the formatting as above. The
// result is cut after _limit characters.
std::wstring FormatWideTyped(const wchar_t* _format, const FormatArgument* _arguments, size_t _count,
                             size_t _limit);

// The typed form over values given as they are: each an int or a wide text (kept alive by the
// caller for the call).
inline FormatArgument FormatValue(int _number)
{
    return {FormatArgument::Integer, _number, nullptr};
}

inline FormatArgument FormatValue(const std::wstring& _text)
{
    return {FormatArgument::Text, 0, _text.c_str()};
}

template <class... A>
std::wstring FormatWideValues(const std::wstring& _format, size_t _limit, const A&... _values)
{
    const FormatArgument arguments[] = {FormatValue(_values)...};
    return FormatWideTyped(_format.c_str(), arguments, sizeof...(A), _limit);
}

// The number of arguments a format reads (widths and precisions given by "*" included), or
// -1 when it holds a conversion that the formatters refuse.
int CountFormatArguments(const wchar_t* _format);
int CountFormatArguments(const char* _format);

}  // namespace oxel::misc
