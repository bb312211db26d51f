// Access rights on files and folders.
#include "platform/win32/Security.h"

#include "platform/win32/Path.h"

#include <sys/stat.h>

#include <filesystem>

namespace platform {

namespace {

bool GrantOwner(const std::string& _path)
{
    struct stat status;
    if (lstat(_path.c_str(), &status) != 0)
        return false;
    if (S_ISLNK(status.st_mode))
        return true;
    const mode_t wanted = S_IRUSR | S_IWUSR | (S_ISDIR(status.st_mode) ? S_IXUSR : 0);
    return (status.st_mode & wanted) == wanted || chmod(_path.c_str(), (status.st_mode & 07777) | wanted) == 0;
}

}  // namespace

bool GrantOwnerFullAccess(const std::wstring& _path, bool _inherit)
{
    const std::string path = ToOsPath(_path);
    if (!GrantOwner(path))
        return false;
    if (!_inherit || !std::filesystem::is_directory(std::filesystem::symlink_status(path)))
        return true;
    bool granted = true;
    std::error_code failure;
    for (auto entry = std::filesystem::recursive_directory_iterator(path, failure);
         !failure && entry != std::filesystem::recursive_directory_iterator(); entry.increment(failure))
        granted = GrantOwner(entry->path().string()) && granted;
    return granted && !failure;
}

}  // namespace platform
