// The typed readers of settings values and the colour and vector text forms.
#include "framework/misc/SettingsValues.h"

#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "platform/win32/Text.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <limits>

namespace oxel::misc {

// Two forms are read: channels after a '#', or the whole packed colour as one signed decimal. In
// the decimal form "-1" gives 0xFFFFFFFF, while "4294967295" saturates to 0x7FFFFFFF, so a colour
// with the top bit set has to be written as a negative number. A text without leading digits gives
// 0.
graphics::Color ParseColor(const std::wstring& _text)
{
    if (_text.empty())
        return graphics::Color(0u);
    if (_text[0] == L'#')
    {
        // "#a r g b", each as %i reads it (decimal, 0x hex, 0 octal); a channel missing is 255,
        // one out of range is taken to 0 or 255, and reading stops at the first that is no number.
        int channels[4] = {255, 255, 255, 255};
        const wchar_t* next = _text.c_str() + 1;
        for (int& channel : channels)
        {
            wchar_t* end = nullptr;
            const long long value = std::wcstoll(next, &end, 0);
            // No progress means no number was found, and the remaining channels keep 255: "#10 20
            // x 40" gives 10, 20, 255, 255.
            if (end == next)
                break;
            channel = static_cast<int>(std::min<long long>(std::max<long long>(value, 0), 255));
            next = end;
        }
        return graphics::Color(channels[0], channels[1], channels[2], channels[3]);
    }
    // A signed decimal: blanks skipped, reading stops at the first non-digit, saturating.
    size_t pos = 0;
    while (pos < _text.size() && (_text[pos] == L' ' || _text[pos] == L'\t' || _text[pos] == L'\n' ||
                                  _text[pos] == L'\r' || _text[pos] == L'\v' || _text[pos] == L'\f'))
        ++pos;
    bool negative = false;
    if (pos < _text.size() && (_text[pos] == L'+' || _text[pos] == L'-'))
        negative = _text[pos++] == L'-';
    int64_t value = 0;
    for (; pos < _text.size() && _text[pos] >= L'0' && _text[pos] <= L'9'; ++pos)
    {
        value = value * 10 + (_text[pos] - L'0');
        // Capping at every digit keeps the next multiplication by ten far inside 64 bits, however
        // long the text is.
        if (value > int64_t(1) << 32)
            value = int64_t(1) << 32;           // far enough past the range to saturate
    }
    if (negative)
        value = -value;
    // The range is applied after the sign, so that -2147483648 stays reachable; its magnitude is
    // one more than the largest positive value.
    value = std::min<int64_t>(std::max<int64_t>(value, std::numeric_limits<int32_t>::min()),
                              std::numeric_limits<int32_t>::max());
    return graphics::Color(static_cast<uint32_t>(static_cast<int32_t>(value)));
}

// swscanf leaves the components it does not reach untouched, so they keep their zeros: "3" gives
// (3, 0), and so does "3,4", because the comma stops the reading.
Vector<float> ParseVector(const std::wstring& _text)
{
    float x = 0.0f, y = 0.0f;
    std::swscanf(_text.c_str(), L"%f %f", &x, &y);
    return Vector<float>(x, y);
}

// Eight numbers are taken as x y pairs in point order. With fewer, the rest stay zero, so a text
// of six numbers puts the last point at the origin.
Poly<4> ParsePoly(const std::wstring& _text)
{
    float v[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::swscanf(_text.c_str(), L"%f %f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    return Poly4FromPoints(Vector<float>(v[0], v[1]), Vector<float>(v[2], v[3]), Vector<float>(v[4], v[5]),
                           Vector<float>(v[6], v[7]));
}

}  // namespace oxel::misc

namespace oxel::core {

namespace {

// The whole text as a number; a text that is not one gives false and a warning in the log.
template <class Number>
bool ConvertNumber(const std::wstring& _name, const std::wstring& _text, Number& _value)
{
    // An empty text fails without a warning; callers decide what it means.
    if (_text.empty())
        return false;
    try
    {
        // lexical_cast accepts no trailing characters, so "12px" fails, as does a number outside
        // the type's range. It throws before the assignment, which leaves _value as the caller had
        // it.
        _value = boost::lexical_cast<Number>(_text);
        return true;
    }
    catch (const boost::bad_lexical_cast&)
    {
        GetLog().LogFormat(CLogClient::Warning, L"The value of '%s' is not a number: '%s'", _name.c_str(),
                           _text.c_str());
        return false;
    }
}

}  // namespace

std::wstring CSettingsGroup::GetStringValue(const std::wstring& _name) const
{
    return GetValue(_name);
}

std::string CSettingsGroup::GetStringValue(const std::string& _name) const
{
    return platform::ToUtf8(GetValue(platform::FromUtf8(_name)));
}

// A text that does not convert reads as 0, so "7.5" gives 0 and a warning, not 7.
int32_t CSettingsGroup::GetIntValue(const std::wstring& _name) const
{
    int32_t value = 0;
    return ConvertNumber(_name, GetValue(_name), value) ? value : 0;
}

float CSettingsGroup::GetFloatValue(const std::wstring& _name) const
{
    float value = 0.0f;
    return ConvertNumber(_name, GetValue(_name), value) ? value : 0.0f;
}

// The match is exact: "True", "1" and an empty text all read as false, with no warning.
bool CSettingsGroup::GetBoolValue(const std::wstring& _name) const
{
    return GetValue(_name) == L"true";
}

misc::Vector<float> CSettingsGroup::GetVectorValue(const std::wstring& _name) const
{
    return misc::ParseVector(GetValue(_name));
}

graphics::Color CSettingsGroup::GetColorValue(const std::wstring& _name) const
{
    return misc::ParseColor(GetValue(_name));
}

// The caller passes its default in _value. With a default of 5, an absent name keeps 5, an empty
// text gives 0, "12" gives 12, and "abc" keeps 5 and logs a warning.
void CSettingsGroup::ReadValue(const std::wstring& _name, int32_t& _value) const
{
    if (!IsValue(_name))
        return;
    const std::wstring& text = GetValue(_name);
    if (text.empty())
        _value = 0;
    else
        ConvertNumber(_name, text, _value);     // a text that is no number keeps the default
}

// Any present text other than "true" overwrites a default of true with false.
void CSettingsGroup::ReadValue(const std::wstring& _name, bool& _value) const
{
    if (IsValue(_name))
        _value = GetBoolValue(_name);
}

// Follows the same rules as the int32_t reader: absent or malformed keeps the default, empty gives
// zero.
void CSettingsGroup::ReadOptionalFloat(const std::wstring& _name, float& _value) const
{
    if (!IsValue(_name))
        return;
    const std::wstring& text = GetValue(_name);
    if (text.empty())
        _value = 0.0f;
    else
        ConvertNumber(_name, text, _value);
}

// A present value replaces both components; "3" over a default of (1, 2) gives (3, 0), not (3, 2).
void CSettingsGroup::ReadValue(const std::wstring& _name, misc::Vector<float>& _value) const
{
    if (IsValue(_name))
        _value = GetVectorValue(_name);
}

void CSettingsGroup::ReadValue(const std::wstring& _name, float (&_values)[5]) const
{
    if (!IsValue(_name))
        return;
    // Reading into a zeroed local array means a short text clears the tail instead of mixing with
    // the defaults: "1 2" gives 1, 2, 0, 0, 0.
    float read[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::swscanf(GetValue(_name).c_str(), L"%f %f %f %f %f", &read[0], &read[1], &read[2], &read[3], &read[4]);
    for (int i = 0; i < 5; ++i)
        _values[i] = read[i];
}

// A value that is present but empty replaces the default with an empty string.
void CSettingsGroup::ReadValue(const std::wstring& _name, std::wstring& _value) const
{
    if (IsValue(_name))
        _value = GetStringValue(_name);
}

void CSettingsGroup::ReadValue(const std::wstring& _name, std::string& _value) const
{
    if (IsValue(_name))
        _value = platform::ToUtf8(GetValue(_name));
}

}  // namespace oxel::core
