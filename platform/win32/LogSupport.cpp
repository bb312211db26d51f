// The few system facts the logging client needs.
#include "platform/win32/LogSupport.h"

#include "platform/win32/Text.h"

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <limits.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <uuid/uuid.h>

namespace platform {

namespace {

// Cuts blanks, tabs and line ends from both ends. Text made of nothing else gives an empty string,
// so the second search below can count on finding a character.
std::wstring Trim(const std::wstring& _text)
{
    const size_t first = _text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return {};
    const size_t last = _text.find_last_not_of(L" \t\r\n");
    return _text.substr(first, last - first + 1);
}

bool EqualNoCase(const std::wstring& _a, const std::wstring& _b)
{
    // The lengths must be compared first, because std::equal reads as many characters from _b as
    // _a has.
    return _a.size() == _b.size() &&
           std::equal(_a.begin(), _a.end(), _b.begin(),
                      [](wchar_t _x, wchar_t _y) { return std::towlower(_x) == std::towlower(_y); });
}

}  // namespace

uint32_t CurrentProcessId()
{
    return static_cast<uint32_t>(getpid());
}

std::wstring ComputerName()
{
    // gethostname need not terminate a name it cuts short. The buffer starts zeroed and its last
    // byte is never offered to the call, so the text ends in any case.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof(name) - 1) != 0)
        return {};
    return FromUtf8(name);
}

SYSTEMTIME LocalTime()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    SYSTEMTIME time;
    // The C library counts years from 1900 and months from 0, while SYSTEMTIME holds the real year
    // and months from 1: a tm_year of 125 with tm_mon 0 is January 2025.
    time.wYear = static_cast<WORD>(local.tm_year + 1900);
    time.wMonth = static_cast<WORD>(local.tm_mon + 1);
    time.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time.wDay = static_cast<WORD>(local.tm_mday);
    time.wHour = static_cast<WORD>(local.tm_hour);
    time.wMinute = static_cast<WORD>(local.tm_min);
    time.wSecond = static_cast<WORD>(local.tm_sec);
    time.wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
    return time;
}

std::string CreateUuidString()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    // A UUID in text form has 36 characters, plus the terminating zero.
    char text[37];
    uuid_unparse_lower(uuid, text);
    return text;
}

std::wstring CurrentFolder()
{
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof(folder)))
        return {};
    return FromUtf8(folder);
}

std::wstring ReadIniString(const std::wstring& _path, const std::wstring& _section, const std::wstring& _key)
{
    std::string path = ToUtf8(_path);
    // The path may be written with backslashes, which are ordinary characters in a file name here.
    std::replace(path.begin(), path.end(), '\\', '/');
    std::ifstream file(path);
    std::string line;
    bool in_section = false;
    while (std::getline(file, line))
    {
        // Trimming also removes the carriage return that getline leaves on lines ending in CR LF.
        // Only a semicolon at the start makes a comment; a later one stays in the value.
        const std::wstring text = Trim(FromUtf8(line));
        if (text.empty() || text[0] == L';')
            continue;
        if (text.front() == L'[')
        {
            // "[ Log ]" has its bracket at 6, so five characters are taken and trimmed to "Log". A
            // header without a closing bracket ends the current section and opens none.
            const size_t close = text.find(L']');
            in_section = close != std::wstring::npos && EqualNoCase(Trim(text.substr(1, close - 1)), _section);
            continue;
        }
        const size_t equals = text.find(L'=');
        if (!in_section || equals == std::wstring::npos || !EqualNoCase(Trim(text.substr(0, equals)), _key))
            continue;
        // The split is at the first equals sign, so the value may hold more of them. The first
        // matching key ends the search.
        std::wstring value = Trim(text.substr(equals + 1));
        // One pair of matching quotes is removed, and blanks inside it stay. The length test keeps
        // a single quote character from counting as both ends.
        if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

}  // namespace platform
