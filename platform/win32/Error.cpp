// The calling thread's last error and its text.
#include "platform/win32/Error.h"

#include "platform/win32/Text.h"

#include <cerrno>
#include <cstring>
#include <cwchar>

namespace {

// Keeps a Windows-style last error for each thread and translates codes between errno values and
// Windows numbers. Failing calls store a code through SetLastError or SetLastErrorFromErrno, and
// GetLastError reads it back on the same thread. One table serves both directions: ErrorFromErrno
// searches it by errno, while ErrorText goes the other way to borrow the C library's message.
thread_local DWORD t_LastError = ERROR_SUCCESS;

struct ErrnoCode
{
    int Errno;
    DWORD Code;
};

// First match wins in both directions, so the usual meaning of each code comes first.
constexpr ErrnoCode ErrnoCodes[] = {
    {0, ERROR_SUCCESS},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EROFS, ERROR_WRITE_PROTECT},
    {EIO, ERROR_GEN_FAILURE},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {ENOTSUP, ERROR_NOT_SUPPORTED},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOSPC, ERROR_DISK_FULL},
    {ERANGE, ERROR_INSUFFICIENT_BUFFER},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EISDIR, ERROR_DIRECTORY},
};

// Returns -1 for a code without a match, because 0 is itself a valid result, for ERROR_SUCCESS.
// ERROR_ACCESS_DENIED gives EACCES, the earlier of its two rows.
int ErrnoFromError(DWORD _error)
{
    if (_error == ERROR_FILE_EXISTS)
        return EEXIST;
    if (_error == ERROR_NO_MORE_FILES)
        return ENOENT;
    for (const ErrnoCode& entry : ErrnoCodes)
        if (entry.Code == _error)
            return entry.Errno;
    return -1;
}

}  // namespace

DWORD GetLastError()
{
    return t_LastError;
}

void SetLastError(DWORD _error)
{
    t_LastError = _error;
}

DWORD FormatMessageW(DWORD _flags, const void*, DWORD _message_id, DWORD, wchar_t* _buffer,
                     DWORD _size, void*)
{
    if (!(_flags & FORMAT_MESSAGE_FROM_SYSTEM) || !_buffer)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::wstring text = platform::ErrorText(_message_id);
    // The size counts the terminating zero but the returned length does not: "Unknown error 234"
    // has 17 characters, so it needs a _size of 18 and returns 17.
    if (text.size() + 1 > _size)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wmemcpy(_buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

namespace platform {

DWORD ErrorFromErrno(int _errno)
{
    for (const ErrnoCode& entry : ErrnoCodes)
        if (entry.Errno == _errno)
            return entry.Code;
    // An errno outside the table still becomes a failure code, so it cannot be mistaken for
    // success.
    return ERROR_GEN_FAILURE;
}

DWORD SetLastErrorFromErrno(int _errno)
{
    const DWORD code = ErrorFromErrno(_errno);
    SetLastError(code);
    return code;
}

std::wstring ErrorText(DWORD _error)
{
    // These three codes have no row in the table, so their texts are given here.
    if (_error == ERROR_NO_MORE_FILES)
        return L"There are no more files.";
    if (_error == ERROR_FILE_INVALID)
        return L"The volume for a file has been externally altered so that the opened file is no longer valid.";
    if (_error == ERROR_MAPPED_ALIGNMENT)
        return L"The base address or the file offset specified does not have the proper alignment.";
    const int number = ErrnoFromError(_error);
    if (number < 0)
        return L"Unknown error " + std::to_wstring(_error);
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in the buffer.
    const char* text = strerror_r(number, buffer, sizeof(buffer));
    return FromUtf8(text);
}

}  // namespace platform
