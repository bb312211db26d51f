// The shell's file operation.
#include "platform/win32/Shell.h"

#include "platform/win32/Error.h"
#include "platform/win32/Path.h"
#include "platform/win32/Text.h"
#include "platform/win32/Trash.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <string>
#include <thread>

// Deletes lists of files and starts the desktop's opener, turning POSIX results into the number
// codes Windows callers test. Deletion walks the names in order, through the trash or
// std::filesystem, and reads the cause of a failure from errno. Opening spawns a child process and
// leaves the wait for it to a detached thread. The two functions share no state.
int SHFileOperationW(SHFILEOPSTRUCTW* _operation)
{
    if (!_operation || _operation->wFunc != FO_DELETE || !_operation->pFrom)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    _operation->fAnyOperationsAborted = FALSE;
    // Steps past each name's terminator: for "a\0bc\0\0" it visits "a", then "bc", and stops at
    // the empty name.
    for (const wchar_t* name = _operation->pFrom; *name; name += std::wcslen(name) + 1)
    {
        const std::string path = platform::ToOsPath(std::wstring(name));
        bool deleted;
        if (_operation->fFlags & FOF_ALLOWUNDO)
            deleted = platform::MoveToTrash(path);
        else
        {
            struct stat status;
            std::error_code failure;
            // remove_all gives 0 without an error for a missing path, so lstat runs first and sets
            // errno; it also finds a dangling link.
            deleted = lstat(path.c_str(), &status) == 0 && std::filesystem::remove_all(path, failure) > 0 && !failure;
            if (!deleted && failure)
                errno = failure.value();
        }
        if (!deleted)
        {
            const DWORD error = platform::SetLastErrorFromErrno(errno);
            // Zero would read as success, so a failure without a code becomes ERROR_GEN_FAILURE.
            return static_cast<int>(error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error);
        }
    }
    return 0;
}

extern char** environ;

namespace {

constexpr intptr_t OpenStarted = 42;            // any value above 32
constexpr intptr_t FileNotFound = 2;
constexpr intptr_t NoAssociation = 31;

}  // namespace

intptr_t ShellExecuteW(HWND, const wchar_t* _verb, const wchar_t* _file, const wchar_t*, const wchar_t*, int)
{
    if (!_verb || std::wcscmp(_verb, L"open") != 0)
        return NoAssociation;
    if (!_file || !*_file)
        return FileNotFound;
    std::string program = "xdg-open";
    std::string file = platform::ToUtf8(std::wstring(_file));
    char* arguments[] = {program.data(), file.data(), nullptr};
    pid_t child = 0;
    // Zero means only that the child was started; the opener's own exit status is not reported.
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return FileNotFound;
    // The opener may run as long as the program it starts; its end is awaited aside, so that it
    // leaves no zombie and the caller does not wait.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return OpenStarted;
}
