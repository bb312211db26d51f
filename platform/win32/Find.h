// Folder search by mask ("properties\particles\*.xml"): names matched without regard to case,
// handed out sorted by name, as an NTFS folder lists them.
#pragma once

#include "platform/win32/File.h"
#include "platform/win32/Types.h"

struct WIN32_FIND_DATAW
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    wchar_t cFileName[MAX_PATH];
    wchar_t cAlternateFileName[14];
};

// The folder part of the mask is found without regard to case as well. Like Windows, a mask
// that matches "." and ".." lists them too. INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when
// nothing matches, ERROR_PATH_NOT_FOUND when the folder is missing.
HANDLE FindFirstFileW(const wchar_t* _mask, WIN32_FIND_DATAW* _data);
// FALSE with ERROR_NO_MORE_FILES after the last name.
BOOL FindNextFileW(HANDLE _find, WIN32_FIND_DATAW* _data);
BOOL FindClose(HANDLE _find);
