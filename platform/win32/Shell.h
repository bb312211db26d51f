// The shell's file operation: deleting files and folders, into the trash when it may be undone;
// and opening a document or link with the desktop's program for it.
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

// Only the verb "open": the desktop's opener (xdg-open, found on PATH) is started with the file as
// its one argument, without a shell, and reaped when it ends; the parameters, folder and show
// command are not used. Above 32 when the opener started; otherwise 2 (not found) or 31 (no
// opener for the verb). The caller decides which files may be opened.
intptr_t ShellExecuteW(HWND _window, const wchar_t* _verb, const wchar_t* _file, const wchar_t* _parameters,
                       const wchar_t* _folder, int _show);
