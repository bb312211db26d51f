// The version of the operating system, as the callers choose their code paths by it.
#pragma once

#include "platform/win32/Types.h"

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOW
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    wchar_t szCSDVersion[128];                  // the service pack text, empty when none
};

// Reports Windows 10 (NT 10.0) without a service pack, so the callers take their modern paths.
// FALSE with ERROR_INVALID_PARAMETER unless dwOSVersionInfoSize holds the record's size.
BOOL GetVersionExW(OSVERSIONINFOW* _info);
