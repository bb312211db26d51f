// Named mutexes as lock files with flock: the kernel drops the lock when the holder dies.
#include "platform/win32/SingleInstance.h"

#include "platform/win32/Error.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Path.h"
#include "platform/win32/Text.h"

#include <fcntl.h>
#include <sys/file.h>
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

private:
    int m_Fd;                                   // the lock file, or -1 for a private mutex
};

// The handle holding the lock of the file, made when missing; null with the last error set
// (ERROR_ALREADY_EXISTS when another process holds it).
HANDLE TakeLock(const std::string& _path)
{
    const int fd = open(_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        platform::SetLastErrorFromErrno(errno);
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

}  // namespace platform
