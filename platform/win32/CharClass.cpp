// The native character classes over a private C.UTF-8 character-type locale; the process's
// locale (and with it the number format) is never changed.
#include "platform/win32/CharClass.h"

#include <clocale>
#include <cwctype>
#include <initializer_list>
#include <locale.h>
#include <wctype.h>

namespace platform {

namespace {

// Made once and kept for the process. glibc's "C" locale calls every character above 127
// non-graphic, so it is only the fallback when no UTF-8 locale exists.
locale_t NativeLocale()
{
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        {
            if (locale_t made = newlocale(LC_CTYPE_MASK, name, nullptr))
                return made;
        }
        return newlocale(LC_CTYPE_MASK, "C", nullptr);
    }();
    return locale;
}

}  // namespace

bool IsNativeGraphic(wchar_t _character)
{
    const locale_t locale = NativeLocale();
    const auto character = static_cast<wint_t>(_character);
    return locale != nullptr ? iswgraph_l(character, locale) != 0 : std::iswgraph(character) != 0;
}

bool IsNativeSpaceOrPunct(wchar_t _character)
{
    const locale_t locale = NativeLocale();
    const auto character = static_cast<wint_t>(_character);
    if (locale == nullptr)
        return std::iswspace(character) != 0 || std::iswpunct(character) != 0;
    return iswspace_l(character, locale) != 0 || iswpunct_l(character, locale) != 0;
}

}  // namespace platform
