// printf-style formatting in the Windows convention, for wide and narrow formats.
#include "framework/misc/Format.h"

#include "platform/win32/Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace oxel::misc {

namespace {

// Turns a printf-style format and its arguments into a string, taking the arguments either from a
// va_list or from an array of typed values. Both paths copy plain text as it is and hand each
// conversion to one parser, which fills a Spec or refuses. A "*" width or precision is then taken
// from the arguments, ahead of the value it applies to. Numbers go through snprintf with a format
// rebuilt from the Spec, while text is converted, cut and padded here. The argument counter runs
// the same parser, so it steps over a format just as the va_list path does.
constexpr int MaxFieldSize = 65535;         // widths and precisions above this are refused

// Long32 is the plain "l" prefix. Narrow and Wide describe text: ParseSpec turns Short into Narrow
// and Long32 into Wide once it sees that the conversion is c, C, s or S. Wide can also come
// straight from "w", which the number conversions refuse.
enum class Sizes { Default, Char, Short, Long32, Long64, SizeT, IntMax, PtrDiff, LongDouble, Narrow, Wide };

// One parsed conversion; widths and precisions given by "*" are marked, not yet read.
struct Spec
{
    char Flags[8] = {};                     // at most five parsed, plus a '-' from a negative "*"
    int FlagCount = 0;
    // -1 means not given, here and for Precision. Zero cannot serve for that, since "%.0f" and
    // "%f" print different things; FormatNumber writes a field only when it is at least 0.
    int Width = -1;
    bool WidthArgument = false;
    int Precision = -1;
    bool PrecisionArgument = false;
    Sizes Size = Sizes::Default;
    char Conversion = 0;
};

template <typename CharT>
bool IsDigit(CharT _c)
{
    return _c >= '0' && _c <= '9';
}

// Reads a decimal field; false when it exceeds the limit.
template <typename CharT>
bool ReadNumber(const CharT*& _p, int& _value)
{
    _value = 0;
    while (IsDigit(*_p))
    {
        // The limit is tested after each digit, so the value never passes 65535 * 10 + 9 = 655359
        // and cannot overflow an int, however many digits follow.
        _value = _value * 10 + static_cast<int>(*_p - '0');
        if (_value > MaxFieldSize)
            return false;
        ++_p;
    }
    return true;
}

// Parses the conversion after a '%'; on success _p stands after it. %% is not handled here.
template <typename CharT>
bool ParseSpec(const CharT*& _p, Spec& _spec)
{
    for (;;)
    {
        const CharT c = *_p;
        if (c == '-' || c == '+' || c == ' ' || c == '#' || c == '0')
        {
            // Repeated flags count too, so "%------d" with six is refused. The cap leaves room in
            // Flags for the '-' that the callers append for a negative "*" width.
            if (_spec.FlagCount == 5)
                return false;
            _spec.Flags[_spec.FlagCount++] = static_cast<char>(c);
            ++_p;
        }
        else
            break;
    }
    // A leading zero never reaches the width, because the loop above took it as a flag: "%05d"
    // gives the flag '0' and the width 5. A "*" is only marked here, since the parser has no
    // access to the arguments.
    if (*_p == '*')
    {
        _spec.WidthArgument = true;
        ++_p;
    }
    else if (IsDigit(*_p) && !ReadNumber(_p, _spec.Width))
        return false;
    // A dot with no digits after it means precision 0: ReadNumber sets the value to 0 before it
    // looks for digits, and succeeds without finding one.
    if (*_p == '.')
    {
        ++_p;
        if (*_p == '*')
        {
            _spec.PrecisionArgument = true;
            ++_p;
        }
        else if (!ReadNumber(_p, _spec.Precision))
            return false;
    }
    switch (*_p)
    {
    case 'h':
        ++_p;
        _spec.Size = Sizes::Short;
        // The second letter has to be looked for at once. Left in place, the second 'h' of "%hhd"
        // would be taken for the conversion and refused.
        if (*_p == 'h') { _spec.Size = Sizes::Char; ++_p; }
        break;
    case 'l':
        ++_p;
        _spec.Size = Sizes::Long32;
        if (*_p == 'l') { _spec.Size = Sizes::Long64; ++_p; }
        break;
    case 'w': ++_p; _spec.Size = Sizes::Wide; break;
    case 'L': ++_p; _spec.Size = Sizes::LongDouble; break;
    case 'z': ++_p; _spec.Size = Sizes::SizeT; break;
    case 'j': ++_p; _spec.Size = Sizes::IntMax; break;
    case 't': ++_p; _spec.Size = Sizes::PtrDiff; break;
    case 'I':
        ++_p;
        // The second character is read only when the first one matched, so a format that ends
        // after the 'I' is not read past its terminator. "%I64d" gives Long64, "%Id" gives SizeT,
        // and "%I6d" becomes SizeT with '6' as its conversion, which is refused below.
        if (_p[0] == '6' && _p[1] == '4') { _spec.Size = Sizes::Long64; _p += 2; }
        else if (_p[0] == '3' && _p[1] == '2') { _spec.Size = Sizes::Long32; _p += 2; }
        else _spec.Size = Sizes::SizeT;
        break;
    default:
        break;
    }
    const CharT c = *_p;
    // Must come before the cast to char. A wide character such as 0x0164 would otherwise be cut to
    // 0x64, which is 'd', and pass as an integer conversion.
    if (c < 0 || c > 127)
        return false;
    _spec.Conversion = static_cast<char>(c);
    const Sizes size = _spec.Size;
    switch (_spec.Conversion)
    {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        // The prefixes "L" and "w" have no integer type to stand for, so the conversion is refused
        // rather than read with a guessed argument size.
        if (size == Sizes::LongDouble || size == Sizes::Wide)
            return false;
        break;
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        // An "l" is accepted here but changes nothing: "%lf" reads a double just as "%f" does.
        // Only "L" selects another argument type.
        if (size != Sizes::Default && size != Sizes::LongDouble && size != Sizes::Long32)
            return false;
        break;
    case 'c': case 'C': case 's': case 'S':
        // Only the narrow (h) and wide (l, w) prefixes mean anything on text.
        if (size == Sizes::Short) _spec.Size = Sizes::Narrow;
        else if (size == Sizes::Long32 || size == Sizes::Wide) _spec.Size = Sizes::Wide;
        else if (size != Sizes::Default) return false;
        break;
    case 'p':
        if (size != Sizes::Default)
            return false;
        break;
    // A format that ends right after '%' or after a prefix also lands here, with the terminator as
    // its conversion. The pointer is then not moved past the end of the string.
    default:
        return false;                       // %n and everything unknown
    }
    // Reached only on success. After a refusal _p stands wherever parsing stopped, which is why
    // the formatters keep their own pointer to the '%'.
    ++_p;
    return true;
}

// Widens number text one byte at a time. Going through unsigned char keeps a byte above 127 from
// being sign-extended into a different wide character.
template <typename CharT>
void AppendAscii(std::basic_string<CharT>& _out, const char* _text, size_t _length)
{
    for (size_t i = 0; i < _length; ++i)
        _out += static_cast<CharT>(static_cast<unsigned char>(_text[i]));
}

// Formats one number through the C library with a spec rebuilt from checked parts.
template <typename T>
std::string FormatNumber(const Spec& _spec, const char* _length, T _value)
{
    // The caller's text is never passed on to snprintf. The format holds only checked flags,
    // bounded numbers, the conversion letter and _length, which must match the type T, because
    // snprintf trusts it when reading the value.
    std::string format = "%";
    format.append(_spec.Flags, _spec.FlagCount);
    if (_spec.Width >= 0)
        format += std::to_string(_spec.Width);
    if (_spec.Precision >= 0)
        format += "." + std::to_string(_spec.Precision);
    format += _length;
    format += _spec.Conversion;
    char small[128];
    const int needed = std::snprintf(small, sizeof(small), format.c_str(), _value);
    if (needed < 0)
        return std::string();
    // snprintf returns the length without the terminator, so 127 characters still fit in the
    // buffer and 128 do not. For a width of 200 the second call gets 201 bytes, and the resize
    // then drops the terminator.
    if (static_cast<size_t>(needed) < sizeof(small))
        return std::string(small, static_cast<size_t>(needed));
    std::string large(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(large.data(), large.size(), format.c_str(), _value);
    large.resize(static_cast<size_t>(needed));
    return large;
}

// Pads with spaces only: of the flags just '-' matters, so "%05s" is not filled with zeros. The
// width counts elements of the output string, which are bytes in a narrow result. With width 5,
// "abc" gets two spaces, in front or, with '-', behind; longer text is never cut here.
template <typename CharT>
void AppendPadded(std::basic_string<CharT>& _out, const std::basic_string<CharT>& _text, const Spec& _spec)
{
    bool left = false;
    for (int i = 0; i < _spec.FlagCount; ++i)
        left = left || _spec.Flags[i] == '-';
    const size_t width = _spec.Width > 0 ? static_cast<size_t>(_spec.Width) : 0;
    const size_t padding = _text.size() < width ? width - _text.size() : 0;
    if (!left)
        _out.append(padding, static_cast<CharT>(' '));
    _out += _text;
    if (left)
        _out.append(padding, static_cast<CharT>(' '));
}

// The four overloads let AppendText turn either source into either output type. The unnamed
// pointer only selects the overload by the output's character type; callers pass null and it is
// not read.
std::basic_string<wchar_t> Convert(const std::string& _narrow, wchar_t*)
{
    return platform::FromUtf8(_narrow);
}
std::basic_string<wchar_t> Convert(const std::wstring& _wide, wchar_t*)
{
    return _wide;
}
std::basic_string<char> Convert(const std::string& _narrow, char*)
{
    return _narrow;
}
std::basic_string<char> Convert(const std::wstring& _wide, char*)
{
    return platform::ToUtf8(_wide);
}

// _wide says what the argument is, CharT what the output is; the two are independent. Exactly one
// argument is taken from the list, which is passed by reference so that the caller continues
// behind it.
template <typename CharT>
void AppendText(std::basic_string<CharT>& _out, const Spec& _spec, bool _wide, va_list& _arguments)
{
    const bool is_char = _spec.Conversion == 'c' || _spec.Conversion == 'C';
    std::basic_string<CharT> text;
    if (_wide)
    {
        std::wstring source;
        if (is_char)
            source.assign(1, static_cast<wchar_t>(va_arg(_arguments, wint_t)));
        else if (const wchar_t* s = va_arg(_arguments, const wchar_t*))
        {
            // The full length is measured first, so the text must be null-terminated even when a
            // precision is given. The precision counts characters of the source, before
            // conversion: "%.3s" on "abcdef" leaves "abc". The "(null)" written for a null pointer
            // is not cut.
            const size_t length = std::wcslen(s);
            source.assign(s, _spec.Precision >= 0 && static_cast<size_t>(_spec.Precision) < length
                                 ? static_cast<size_t>(_spec.Precision) : length);
        }
        else
            source = L"(null)";
        text = Convert(source, static_cast<CharT*>(nullptr));
    }
    else
    {
        std::string source;
        if (is_char)
            source.assign(1, static_cast<char>(va_arg(_arguments, int)));
        else if (const char* s = va_arg(_arguments, const char*))
        {
            // For narrow text the precision counts bytes of the source, even when the output is
            // wide.
            const size_t length = std::strlen(s);
            source.assign(s, _spec.Precision >= 0 && static_cast<size_t>(_spec.Precision) < length
                                 ? static_cast<size_t>(_spec.Precision) : length);
        }
        else
            source = "(null)";
        text = Convert(source, static_cast<CharT*>(nullptr));
    }
    AppendPadded(_out, text, _spec);
}

// Each branch must take exactly the type the caller passed, for a wrong size would put every later
// argument out of step. Conversions i and d take the signed type, the others mostly its unsigned
// partner.
std::string FormatInteger(const Spec& _spec, va_list& _arguments)
{
    const bool is_signed = _spec.Conversion == 'd' || _spec.Conversion == 'i';
    switch (_spec.Size)
    {
    case Sizes::Char:
        // Variadic calls promote char and short to int, so an int is taken and then cut to the
        // asked size: 300 with "%hhu" prints 44, and 200 with "%hhd" prints -56.
        return is_signed ? FormatNumber(_spec, "hh", static_cast<signed char>(va_arg(_arguments, int)))
                         : FormatNumber(_spec, "hh", static_cast<unsigned char>(va_arg(_arguments, unsigned)));
    case Sizes::Short:
        return is_signed ? FormatNumber(_spec, "h", static_cast<short>(va_arg(_arguments, int)))
                         : FormatNumber(_spec, "h", static_cast<unsigned short>(va_arg(_arguments, unsigned)));
    case Sizes::Long64:
        return is_signed ? FormatNumber(_spec, "ll", va_arg(_arguments, long long))
                         : FormatNumber(_spec, "ll", va_arg(_arguments, unsigned long long));
    case Sizes::SizeT:
        return is_signed ? FormatNumber(_spec, "t", va_arg(_arguments, ptrdiff_t))
                         : FormatNumber(_spec, "z", va_arg(_arguments, size_t));
    case Sizes::IntMax:
        return is_signed ? FormatNumber(_spec, "j", va_arg(_arguments, intmax_t))
                         : FormatNumber(_spec, "j", va_arg(_arguments, uintmax_t));
    case Sizes::PtrDiff:
        return FormatNumber(_spec, "t", va_arg(_arguments, ptrdiff_t));
    default:                                // int, and a Windows long of 32 bits
        return is_signed ? FormatNumber(_spec, "", va_arg(_arguments, int32_t))
                         : FormatNumber(_spec, "", va_arg(_arguments, uint32_t));
    }
}

template <typename CharT>
std::basic_string<CharT> Format(const CharT* _format, va_list _arguments)
{
    std::basic_string<CharT> out;
    if (!_format)
        return out;
    // The copy keeps the caller's list where it was. It also gives a local of the real va_list
    // type to pass by reference; where va_list is an array type, the parameter itself is only a
    // pointer and would not bind.
    va_list arguments;
    va_copy(arguments, _arguments);
    // In a wide format the plain conversions take wide text; in a narrow one narrow text.
    constexpr bool wide_format = sizeof(CharT) != 1;
    const CharT* p = _format;
    while (*p)
    {
        if (*p != '%')
        {
            out += *p++;
            continue;
        }
        if (p[1] == '%')
        {
            out += static_cast<CharT>('%');
            p += 2;
            continue;
        }
        // Kept so that a refused conversion can be written out from its '%'. With the value 5, "a
        // %d %n b" gives "a 5 %n b".
        const CharT* start = p;
        ++p;
        Spec spec;
        if (!ParseSpec(p, spec))
        {
            out.append(start);              // refused: the rest stays as written
            break;
        }
        // The order is fixed by C: width first, then precision, then the value. Reading them
        // otherwise would hand the wrong argument to each.
        if (spec.WidthArgument)
        {
            int width = va_arg(arguments, int);
            if (width < 0)
            {
                // A negative "*" width means left-aligned: -5 becomes the flag '-' and width 5.
                // INT32_MIN has no positive counterpart in an int, so it goes straight to the
                // maximum. Unlike a width written in the format, one that is too large is lowered
                // to the limit, not refused.
                spec.Flags[spec.FlagCount++] = '-';
                width = width == INT32_MIN ? MaxFieldSize : -width;
            }
            spec.Width = width > MaxFieldSize ? MaxFieldSize : width;
        }
        if (spec.PrecisionArgument)
        {
            const int precision = va_arg(arguments, int);
            // A negative precision counts as not given, as in C, so it returns to -1.
            spec.Precision = precision < 0 ? -1 : (precision > MaxFieldSize ? MaxFieldSize : precision);
        }
        switch (spec.Conversion)
        {
        case 'c': case 's':
            // A prefix decides when there is one; otherwise %s follows the format's own width. %S
            // below starts from the opposite, so "%hs" and "%hS" both read narrow text.
            AppendText(out, spec, spec.Size == Sizes::Default ? wide_format : spec.Size == Sizes::Wide, arguments);
            break;
        case 'C': case 'S':
            AppendText(out, spec, spec.Size == Sizes::Default ? !wide_format : spec.Size == Sizes::Wide, arguments);
            break;
        case 'p':
        {
            const std::string text = FormatNumber(spec, "", va_arg(arguments, void*));
            AppendAscii(out, text.data(), text.size());
            break;
        }
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        {
            const std::string text = spec.Size == Sizes::LongDouble
                                         ? FormatNumber(spec, "L", va_arg(arguments, long double))
                                         : FormatNumber(spec, "", va_arg(arguments, double));
            AppendAscii(out, text.data(), text.size());
            break;
        }
        default:
        {
            const std::string text = FormatInteger(spec, arguments);
            AppendAscii(out, text.data(), text.size());
            break;
        }
        }
    }
    va_end(arguments);
    return out;
}

// The counterpart of FormatInteger for a value already at hand. Since it is never widened, "%lld"
// of -1 prints -1 while "%llu" of -1 prints 4294967295.
std::string FormatTypedInteger(const Spec& _spec, int32_t _value)
{
    const bool is_signed = _spec.Conversion == 'd' || _spec.Conversion == 'i';
    switch (_spec.Size)
    {
    case Sizes::Char:
        return is_signed ? FormatNumber(_spec, "hh", static_cast<signed char>(_value))
                         : FormatNumber(_spec, "hh", static_cast<unsigned char>(_value));
    case Sizes::Short:
        return is_signed ? FormatNumber(_spec, "h", static_cast<short>(_value))
                         : FormatNumber(_spec, "h", static_cast<unsigned short>(_value));
    default:                                // the value has 32 bits whatever the size asks for
        return is_signed ? FormatNumber(_spec, "", _value) : FormatNumber(_spec, "", static_cast<uint32_t>(_value));
    }
}

// Each "*" adds one, so "%*.*f" counts 3, while "%%" counts nothing. A null format gives 0. One
// refused conversion makes the whole result -1, even if valid ones came before it.
template <typename CharT>
int CountArguments(const CharT* _format)
{
    if (!_format)
        return 0;
    int count = 0;
    const CharT* p = _format;
    while (*p)
    {
        if (*p != '%')
        {
            ++p;
            continue;
        }
        if (p[1] == '%')
        {
            p += 2;
            continue;
        }
        ++p;
        Spec spec;
        if (!ParseSpec(p, spec))
            return -1;
        count += 1 + (spec.WidthArgument ? 1 : 0) + (spec.PrecisionArgument ? 1 : 0);
    }
    return count;
}

}  // namespace

std::wstring FormatWide(const wchar_t* _format, ...)
{
    va_list arguments;
    va_start(arguments, _format);
    std::wstring result = Format(_format, arguments);
    va_end(arguments);
    return result;
}

// The list is copied inside Format, so the caller's own is not advanced and is still the caller's
// to end.
std::wstring FormatWideV(const wchar_t* _format, va_list _arguments)
{
    return Format(_format, _arguments);
}

std::string FormatNarrow(const char* _format, ...)
{
    va_list arguments;
    va_start(arguments, _format);
    std::string result = Format(_format, arguments);
    va_end(arguments);
    return result;
}

std::string FormatNarrowV(const char* _format, va_list _arguments)
{
    return Format(_format, _arguments);
}

std::wstring FormatWideTyped(const wchar_t* _format, const FormatArgument* _arguments, size_t _count,
                             size_t _limit)
{
    std::wstring out;
    if (!_format)
        return out;
    size_t next = 0;
    // Hands out the next value only if there is one and it is of the asked kind. On a mismatch it
    // returns null and does not move on.
    auto take = [&](FormatArgument::Kinds _kind) -> const FormatArgument* {
        if (next >= _count || _arguments[next].Kind != _kind)
            return nullptr;
        return &_arguments[next++];
    };
    const wchar_t* p = _format;
    // The limit is tested before each step, so out may run past it by one conversion or by the
    // unformatted rest; the cut after the loop settles that. It also stops a long format early.
    while (*p && out.size() < _limit)
    {
        if (*p != '%')
        {
            out += *p++;
            continue;
        }
        if (p[1] == '%')
        {
            out += L'%';
            p += 2;
            continue;
        }
        const wchar_t* start = p;
        ++p;
        Spec spec;
        // From here on taken stays true only while every part succeeds. A "*" value may already be
        // used up when a later part fails: "%*d" with just one integer is still written as "%*d".
        bool taken = ParseSpec(p, spec);
        if (taken && spec.WidthArgument)
        {
            const FormatArgument* width = take(FormatArgument::Integer);
            taken = width != nullptr;
            if (taken)
            {
                int value = width->Number;
                if (value < 0)
                {
                    spec.Flags[spec.FlagCount++] = '-';
                    value = value == INT32_MIN ? MaxFieldSize : -value;
                }
                spec.Width = value > MaxFieldSize ? MaxFieldSize : value;
            }
        }
        if (taken && spec.PrecisionArgument)
        {
            const FormatArgument* precision = take(FormatArgument::Integer);
            taken = precision != nullptr;
            if (taken)
                spec.Precision = precision->Number < 0 ? -1
                                                       : (precision->Number > MaxFieldSize ? MaxFieldSize
                                                                                          : precision->Number);
        }
        if (taken)
        {
            switch (spec.Conversion)
            {
            // Text values are wide whatever the prefix or the letter's case, so the size is
            // ignored and nothing is converted. The precision cuts in wchar_t units, before the
            // padding is worked out.
            case 's': case 'S':
                if (const FormatArgument* text = take(FormatArgument::Text))
                {
                    std::wstring source = text->Chars ? text->Chars : L"";
                    if (spec.Precision >= 0 && static_cast<size_t>(spec.Precision) < source.size())
                        source.resize(static_cast<size_t>(spec.Precision));
                    AppendPadded(out, source, spec);
                }
                else
                    taken = false;
                break;
            case 'c': case 'C':
                if (const FormatArgument* code = take(FormatArgument::Integer))
                    AppendPadded(out, std::wstring(1, static_cast<wchar_t>(code->Number)), spec);
                else
                    taken = false;
                break;
            case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
                if (const FormatArgument* number = take(FormatArgument::Integer))
                {
                    const std::string text = FormatTypedInteger(spec, number->Number);
                    AppendAscii(out, text.data(), text.size());
                }
                else
                    taken = false;
                break;
            default:
                taken = false;
                break;
            }
        }
        if (!taken)
        {
            out.append(start);              // the rest stays as written
            break;
        }
    }
    if (out.size() > _limit)
        out.resize(_limit);
    return out;
}

int CountFormatArguments(const wchar_t* _format)
{
    return CountArguments(_format);
}

int CountFormatArguments(const char* _format)
{
    return CountArguments(_format);
}

}  // namespace oxel::misc
