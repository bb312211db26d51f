// The one registry key the program reads: the Internet Settings of the current user, whose
// proxy values come from the http_proxy (or HTTP_PROXY) environment variable.
#pragma once

#include "platform/win32/Types.h"

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t(0x80000001));
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

// "Software\Microsoft\Windows\CurrentVersion\Internet Settings" under HKEY_CURRENT_USER exists
// only while a proxy is set in the environment; every other key is missing
// (ERROR_FILE_NOT_FOUND).
LSTATUS RegOpenKeyExW(HKEY _key, const wchar_t* _sub_key, DWORD _options, REGSAM _access, HKEY* _result);
// "ProxyEnable": REG_DWORD 1. "ProxyServer": REG_SZ "http=host:port" with its terminating zero,
// as wchar_t characters (its size in bytes counts sizeof(wchar_t) per character). A buffer too
// small gives ERROR_MORE_DATA and the size needed; a null buffer asks only for the type and size.
LSTATUS RegQueryValueExW(HKEY _key, const wchar_t* _name, DWORD* _reserved, DWORD* _type, BYTE* _data,
                         DWORD* _size);
LSTATUS RegCloseKey(HKEY _key);
