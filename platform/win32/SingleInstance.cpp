// Named mutexes as lock files with flock: the kernel drops the lock when the holder dies.
#include "platform/win32/SingleInstance.h"

#include "platform/win32/Error.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Path.h"
#include "platform/win32/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Whether the kernel lists an flock on the file (device and inode), for a file this process
// cannot open at all.
bool IsListedAsLocked(const struct stat& _entry)
{
    FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks)
        return false;
    bool listed = false;
    char line[256];
    while (!listed && std::fgets(line, sizeof(line), locks))
    {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" first.
        char kind[16] = {};
        unsigned major_number = 0;
        unsigned minor_number = 0;
        unsigned long long inode = 0;
        listed = std::sscanf(line, "%*d: %15s %*s %*s %*d %x:%x:%llu", kind, &major_number, &minor_number,
                             &inode) == 4 &&
                 std::strcmp(kind, "FLOCK") == 0 && major_number == major(_entry.st_dev) &&
                 minor_number == minor(_entry.st_dev) && inode == _entry.st_ino;
    }
    std::fclose(locks);
    return listed;
}

// Whether another process holds the lock of the regular file at the path, which this process
// cannot open for writing (its mode, a read-only file system).
bool IsHeldByOther(const std::string& _path, const struct stat& _entry)
{
    if (!S_ISREG(_entry.st_mode))
        return false;
    const int fd = open(_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return IsListedAsLocked(_entry);
    struct stat opened{};
    bool held = false;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_SH | LOCK_NB) != 0)
        held = errno == EWOULDBLOCK;
    close(fd);                                  // lets a shared lock taken here go
    return held;
}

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
            // A holder may have made its file read-only: a held lock is never taken for junk.
            SetLastError(IsHeldByOther(_path, entry) ? ERROR_ALREADY_EXISTS : ERROR_FILE_INVALID);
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

bool FolderEntry::operator==(const FolderEntry& _other) const
{
    return Name == _other.Name && Device == _other.Device && Inode == _other.Inode && Size == _other.Size &&
           ModifiedNs == _other.ModifiedNs;
}

std::vector<FolderEntry> ListFolderEntries(const std::wstring& _folder)
{
    std::vector<FolderEntry> entries;
    const std::string folder = ToOsPath(_folder);
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return entries;
    constexpr int64_t NsPerSecond = 1000000000;
    while (const dirent* found = readdir(listing))
    {
        const std::string name = found->d_name;
        struct stat entry{};
        if (name == "." || name == ".." || fstatat(dirfd(listing), found->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        FolderEntry one;
        one.Name = FromUtf8(name);
        one.Device = entry.st_dev;
        one.Inode = entry.st_ino;
        one.Size = static_cast<uint64_t>(entry.st_size);
        one.ModifiedNs = int64_t(entry.st_mtim.tv_sec) * NsPerSecond + entry.st_mtim.tv_nsec;
        entries.push_back(std::move(one));
    }
    closedir(listing);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& _a, const FolderEntry& _b) { return _a.Name < _b.Name; });
    return entries;
}

}  // namespace platform
