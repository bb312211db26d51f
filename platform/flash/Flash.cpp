// Automation text for the movie host's calls.
#include "platform/flash/Flash.h"

#include <cwchar>

BSTR SysAllocString(const wchar_t* _text)
{
    if (!_text)
        return nullptr;
    const size_t length = std::wcslen(_text);
    wchar_t* copy = new wchar_t[length + 1];
    std::wmemcpy(copy, _text, length + 1);
    return copy;
}

void SysFreeString(BSTR _text)
{
    delete[] _text;
}
