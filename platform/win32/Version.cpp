// The version of the operating system.
#include "platform/win32/Version.h"

#include "platform/win32/Error.h"

// Fills the caller's record with constants, whatever system runs underneath; a null pointer or
// wrong size field leaves it untouched and sets the last error.
BOOL GetVersionExW(OSVERSIONINFOW* _info)
{
    if (!_info || _info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    _info->dwMajorVersion = 10;
    _info->dwMinorVersion = 0;
    _info->dwBuildNumber = 19045;
    _info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    _info->szCSDVersion[0] = 0;
    return TRUE;
}
