// The shell's file operation: deleting files and folders, into the trash when it may be undone.
#pragma once

#include "platform/win32/Types.h"

using FILEOP_FLAGS = WORD;

constexpr UINT FO_DELETE = 0x0003;
constexpr FILEOP_FLAGS FOF_SILENT = 0x0004;
constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x0010;
constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x0040;
constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x0400;

struct SHFILEOPSTRUCTW
{
    HWND hwnd;
    UINT wFunc;
    const wchar_t* pFrom;                       // names, each ended by a zero, the list by another
    const wchar_t* pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    void* hNameMappings;
    const wchar_t* lpszProgressTitle;
};

// Only FO_DELETE: each named file or folder goes to the trash with FOF_ALLOWUNDO (see
// platform/win32/Trash.h), otherwise it is removed with everything in it. Never asks anything.
// 0 when every name was deleted; otherwise the error of the first that was not, and the rest
// are left alone.
int SHFileOperationW(SHFILEOPSTRUCTW* _operation);
