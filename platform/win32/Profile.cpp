// Private profile files.
#include "platform/win32/Profile.h"

#include "platform/win32/Path.h"
#include "platform/win32/Text.h"

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::wstring Trim(const std::wstring& _text)
{
    const wchar_t* blanks = L" \t\r\n\v\f";
    const size_t first = _text.find_first_not_of(blanks);
    if (first == std::wstring::npos)
        return std::wstring();
    const size_t last = _text.find_last_not_of(blanks);
    return _text.substr(first, last - first + 1);
}

std::wstring Unquote(const std::wstring& _text)
{
    if (_text.size() >= 2 && (_text.front() == L'"' || _text.front() == L'\'') && _text.back() == _text.front())
        return _text.substr(1, _text.size() - 2);
    return _text;
}

bool ReadText(const std::string& _os_path, std::wstring& _text)
{
    std::ifstream file(_os_path, std::ios::binary);
    if (!file)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    {
        std::u16string units;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
        _text = platform::FromUtf16(units);
        return true;
    }
    const bool bom = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    _text = platform::FromUtf8(bom ? bytes.substr(3) : bytes);
    return true;
}

bool FindValue(const std::wstring& _text, const std::wstring& _section, const std::wstring& _key,
               std::wstring& _value)
{
    std::wistringstream lines(_text);
    std::wstring line;
    bool in_section = false;
    while (std::getline(lines, line))
    {
        line = Trim(line);
        if (line.empty() || line[0] == L';')
            continue;
        if (line[0] == L'[')
        {
            const size_t close = line.find(L']');
            in_section = close != std::wstring::npos &&
                         platform::EqualNoCase(Trim(line.substr(1, close - 1)), _section);
            continue;
        }
        const size_t equals = line.find(L'=');
        if (!in_section || equals == std::wstring::npos)
            continue;
        if (platform::EqualNoCase(Trim(line.substr(0, equals)), _key))
        {
            _value = Unquote(Trim(line.substr(equals + 1)));
            return true;
        }
    }
    return false;
}

}  // namespace

DWORD GetPrivateProfileStringW(const wchar_t* _section, const wchar_t* _key, const wchar_t* _default,
                               wchar_t* _buffer, DWORD _size, const wchar_t* _file)
{
    if (!_buffer || _size == 0)
        return 0;
    std::wstring value;
    if (_section && _key && _file)
        value = platform::ReadProfileString(_file, _section, _key, _default ? _default : L"");
    else
        value = Trim(_default ? _default : L"");
    const size_t length = std::min<size_t>(value.size(), _size - 1);
    std::wmemcpy(_buffer, value.c_str(), length);
    _buffer[length] = 0;
    return static_cast<DWORD>(length);
}

namespace platform {

std::wstring ReadProfileString(const std::wstring& _file, const std::wstring& _section,
                               const std::wstring& _key, const std::wstring& _default)
{
    std::wstring text, value;
    if (ReadText(ToOsPath(_file), text) && FindValue(text, _section, _key, value))
        return value;
    return Trim(_default);
}

}  // namespace platform
