// The shell's file operation.
#include "platform/win32/Shell.h"

#include "platform/win32/Error.h"
#include "platform/win32/Path.h"
#include "platform/win32/Trash.h"

#include <sys/stat.h>

#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <string>

int SHFileOperationW(SHFILEOPSTRUCTW* _operation)
{
    if (!_operation || _operation->wFunc != FO_DELETE || !_operation->pFrom)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    _operation->fAnyOperationsAborted = FALSE;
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
            deleted = lstat(path.c_str(), &status) == 0 && std::filesystem::remove_all(path, failure) > 0 && !failure;
            if (!deleted && failure)
                errno = failure.value();
        }
        if (!deleted)
        {
            const DWORD error = platform::SetLastErrorFromErrno(errno);
            return static_cast<int>(error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error);
        }
    }
    return 0;
}
