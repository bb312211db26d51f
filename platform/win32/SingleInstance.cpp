// Named mutexes as lock files with flock: the kernel drops the lock when the holder dies.
#include "platform/win32/SingleInstance.h"

#include "platform/win32/Error.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Path.h"
#include "platform/win32/Text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// A name made safe as one file name: '/' and control characters become '_'.
std::string SafeFileName(const std::wstring& _name)
{
    std::string name = platform::ToUtf8(_name);
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "_" + name;
    return name;
}

class CNamedMutex : public platform::CKernelObject
{
public:
    explicit CNamedMutex(int _fd) : m_Fd(_fd) {}
    ~CNamedMutex() override
    {
        if (m_Fd >= 0)
            close(m_Fd);                        // releases the lock when it was ours
    }

    int GetFd() const { return m_Fd; }

private:
    int m_Fd;                                   // the lock file, or -1 for a private mutex
};

// The handle holding the lock of the file, made when missing; null with the last error set
// (ERROR_ALREADY_EXISTS when another process holds it, ERROR_FILE_INVALID when the entry at the
// path is no lockable regular file).
HANDLE TakeLock(const std::string& _path)
{
    // Not following a link, not waiting on a pipe or device under the name.
    const int fd = open(_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
    {
        const int error = errno;
        struct stat entry{};
        if (error != ENOENT && lstat(_path.c_str(), &entry) == 0)
            SetLastError(ERROR_FILE_INVALID);
        else
            platform::SetLastErrorFromErrno(error);
        return nullptr;
    }
    struct stat opened{};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
    {
        close(fd);
        SetLastError(ERROR_FILE_INVALID);
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
            SetLastError(ERROR_ALREADY_EXISTS);
        else
            platform::SetLastErrorFromErrno(error);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return platform::MakeHandle(new CNamedMutex(fd));
}

}  // namespace

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, BOOL, const wchar_t* _name)
{
    if (!_name || !*_name)
    {
        SetLastError(ERROR_SUCCESS);
        return platform::MakeHandle(new CNamedMutex(-1));
    }
    const std::string folder = platform::GetRuntimeOsFolder();
    if (folder.empty())
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HANDLE handle = TakeLock(folder + "/" + SafeFileName(_name) + ".lock");
    if (!handle && GetLastError() == ERROR_ALREADY_EXISTS)
    {
        handle = platform::MakeHandle(new CNamedMutex(-1));
        SetLastError(ERROR_ALREADY_EXISTS);
    }
    return handle;
}

namespace platform {

HANDLE TakeLockFile(const std::wstring& _path)
{
    return TakeLock(ToOsPath(_path));
}

bool IsLockFileAt(HANDLE _lock, const std::wstring& _path)
{
    const CNamedMutex* lock = FromHandleAs<CNamedMutex>(_lock);
    struct stat held{};
    struct stat entry{};
    return lock && lock->GetFd() >= 0 && fstat(lock->GetFd(), &held) == 0 &&
           lstat(ToOsPath(_path).c_str(), &entry) == 0 && held.st_dev == entry.st_dev && held.st_ino == entry.st_ino;
}

}  // namespace platform
