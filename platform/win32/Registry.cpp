// The Internet Settings key, fed from the environment.
#include "platform/win32/Registry.h"

#include "platform/win32/Error.h"
#include "platform/win32/Path.h"
#include "platform/win32/Text.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The host and port of a proxy URL ("http://user:secret@host:3128/"); empty when it names none.
// The credentials are dropped: they have no place in the value.
std::wstring ProxyServerFromUrl(const std::string& _url)
{
    std::string rest = _url;
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos)
        rest = rest.substr(scheme + 3);
    const size_t path = rest.find('/');
    if (path != std::string::npos)
        rest = rest.substr(0, path);
    const size_t at = rest.rfind('@');
    if (at != std::string::npos)
        rest = rest.substr(at + 1);
    if (rest.empty() || rest[0] == ':')
        return std::wstring();
    return L"http=" + platform::FromUtf8(rest);
}

const wchar_t InternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

}  // namespace

struct HKEY__
{
    std::wstring ProxyServer;
};

LSTATUS RegOpenKeyExW(HKEY _key, const wchar_t* _sub_key, DWORD, REGSAM, HKEY* _result)
{
    if (!_result)
        return ERROR_INVALID_PARAMETER;
    *_result = nullptr;
    if (_key != HKEY_CURRENT_USER || !_sub_key || !platform::EqualNoCase(_sub_key, InternetSettings))
        return ERROR_FILE_NOT_FOUND;
    const char* url = std::getenv("http_proxy");
    if (!url || !*url)
        url = std::getenv("HTTP_PROXY");
    const std::wstring server = url ? ProxyServerFromUrl(url) : std::wstring();
    if (server.empty())
        return ERROR_FILE_NOT_FOUND;
    *_result = new HKEY__{server};
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY _key, const wchar_t* _name, DWORD*, DWORD* _type, BYTE* _data, DWORD* _size)
{
    if (!_key || _key == HKEY_CURRENT_USER || !_name)
        return ERROR_INVALID_HANDLE;
    DWORD type;
    std::string bytes;
    if (platform::EqualNoCase(_name, L"ProxyEnable"))
    {
        type = REG_DWORD;
        const DWORD enable = 1;
        bytes.assign(reinterpret_cast<const char*>(&enable), sizeof(enable));
    }
    else if (platform::EqualNoCase(_name, L"ProxyServer"))
    {
        type = REG_SZ;
        bytes.assign(reinterpret_cast<const char*>(_key->ProxyServer.c_str()),
                     (_key->ProxyServer.size() + 1) * sizeof(wchar_t));
    }
    else
        return ERROR_FILE_NOT_FOUND;
    if (_type)
        *_type = type;
    if (!_data)
    {
        if (_size)
            *_size = static_cast<DWORD>(bytes.size());
        return ERROR_SUCCESS;
    }
    if (!_size)
        return ERROR_INVALID_PARAMETER;
    if (*_size < bytes.size())
    {
        *_size = static_cast<DWORD>(bytes.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(_data, bytes.data(), bytes.size());
    *_size = static_cast<DWORD>(bytes.size());
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY _key)
{
    if (!_key || _key == HKEY_CURRENT_USER)
        return ERROR_INVALID_HANDLE;
    delete _key;
    return ERROR_SUCCESS;
}
