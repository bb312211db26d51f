// The calling thread's last error, as the Windows callers read it, and its text.
#pragma once

#include "platform/win32/Types.h"

#include <string>

constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_FILE_INVALID = 1006;
constexpr DWORD ERROR_MAPPED_ALIGNMENT = 1132;

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

DWORD GetLastError();
void SetLastError(DWORD _error);

// Writes the text of a system error code into the buffer (at most _size characters with the
// terminating zero) and returns its length; 0 when it does not fit or FROM_SYSTEM is not asked.
// Only FROM_SYSTEM is understood; the language and the arguments are ignored.
DWORD FormatMessageW(DWORD _flags, const void* _source, DWORD _message_id, DWORD _language_id,
                     wchar_t* _buffer, DWORD _size, void* _arguments);

namespace platform {

// The Windows code closest to an errno value.
DWORD ErrorFromErrno(int _errno);
// Sets the last error from an errno value and returns the Windows code it became.
DWORD SetLastErrorFromErrno(int _errno);
// The text of a Windows error code (the C library's text of the matching errno).
std::wstring ErrorText(DWORD _error);

}  // namespace platform
