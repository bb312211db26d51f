// Files through handles and read-only mappings.
#include "platform/win32/File.h"

#include "platform/win32/Error.h"
#include "platform/win32/Path.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr int64_t SecondsFrom1601To1970 = 11644473600LL;

class CFile : public platform::CKernelObject
{
public:
    explicit CFile(int _descriptor) : m_Descriptor(_descriptor) {}
    ~CFile() override { close(m_Descriptor); }
    int Descriptor() const { return m_Descriptor; }

private:
    int m_Descriptor;
};

class CReadOnlyMapping : public platform::CFileMappingObject
{
public:
    CReadOnlyMapping(int _descriptor, uint64_t _size) : m_Descriptor(_descriptor), m_Size(_size) {}
    ~CReadOnlyMapping() override { close(m_Descriptor); }

    void* MapView(DWORD _access, uint64_t _offset, size_t _size) override
    {
        if (!(_access & FILE_MAP_READ))
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        if (_offset % info.dwAllocationGranularity != 0)
        {
            SetLastError(ERROR_MAPPED_ALIGNMENT);
            return nullptr;
        }
        struct stat status;
        if (fstat(m_Descriptor, &status) != 0)
        {
            platform::SetLastErrorFromErrno(errno);
            return nullptr;
        }
        // The file may have shrunk since the mapping was made; pages past its end fault.
        const uint64_t limit = std::min<uint64_t>(m_Size, static_cast<uint64_t>(status.st_size));
        if (_offset >= limit)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        const uint64_t size = _size ? _size : limit - _offset;
        if (size > limit - _offset)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        void* address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, m_Descriptor, static_cast<off_t>(_offset));
        if (address == MAP_FAILED)
        {
            platform::SetLastErrorFromErrno(errno);
            return nullptr;
        }
        platform::RememberView(address, size);
        return address;
    }

private:
    int m_Descriptor;                           // a duplicate of the file's, owned
    uint64_t m_Size;                            // bytes the mapping covers
};

std::mutex g_ViewsLock;
std::map<const void*, size_t>& Views()
{
    static auto* views = new std::map<const void*, size_t>;    // lives to exit
    return *views;
}

int DescriptorOf(HANDLE _file)
{
    auto* file = platform::FromHandleAs<CFile>(_file);
    if (!file)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    return file->Descriptor();
}

}  // namespace

HANDLE CreateFileW(const wchar_t* _name, DWORD _access, DWORD _share, SECURITY_ATTRIBUTES*,
                   DWORD _disposition, DWORD _flags, HANDLE)
{
    (void)_share;
    if (!_name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC;
    const bool read = _access & GENERIC_READ, write = _access & GENERIC_WRITE;
    flags |= write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (_disposition)
    {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = platform::ToOsPath(std::wstring(_name));
    struct stat before;
    const bool existed = stat(path.c_str(), &before) == 0;
    if (existed && S_ISDIR(before.st_mode) && (write || !(_flags & FILE_FLAG_BACKUP_SEMANTICS)))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const int descriptor = open(path.c_str(), flags, 0600);
    if (descriptor < 0)
    {
        platform::SetLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    const bool reports_existing = _disposition == CREATE_ALWAYS || _disposition == OPEN_ALWAYS;
    SetLastError(reports_existing && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return platform::MakeHandle(new CFile(descriptor));
}

BOOL ReadFile(HANDLE _file, void* _buffer, DWORD _count, DWORD* _read, OVERLAPPED*)
{
    if (_read)
        *_read = 0;
    const int descriptor = DescriptorOf(_file);
    if (descriptor < 0)
        return FALSE;
    DWORD total = 0;
    while (total < _count)
    {
        const ssize_t got = read(descriptor, static_cast<char*>(_buffer) + total, _count - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            platform::SetLastErrorFromErrno(errno);
            if (_read)
                *_read = total;
            return FALSE;
        }
        if (got == 0)
            break;
        total += static_cast<DWORD>(got);
    }
    if (_read)
        *_read = total;
    return TRUE;
}

DWORD GetFileSize(HANDLE _file, DWORD* _high)
{
    const int descriptor = DescriptorOf(_file);
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0)
    {
        if (descriptor >= 0)
            platform::SetLastErrorFromErrno(errno);
        return INVALID_FILE_SIZE;
    }
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    if (_high)
        *_high = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);                // INVALID_FILE_SIZE may also be a true low half
    return static_cast<DWORD>(size);
}

BOOL GetFileTime(HANDLE _file, FILETIME* _creation, FILETIME* _access, FILETIME* _write)
{
    const int descriptor = DescriptorOf(_file);
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0)
    {
        if (descriptor >= 0)
            platform::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (_creation)
        *_creation = platform::FileTimeFromUnix(status.st_ctim.tv_sec, status.st_ctim.tv_nsec);
    if (_access)
        *_access = platform::FileTimeFromUnix(status.st_atim.tv_sec, status.st_atim.tv_nsec);
    if (_write)
        *_write = platform::FileTimeFromUnix(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* _a, const FILETIME* _b)
{
    const uint64_t a = (uint64_t(_a->dwHighDateTime) << 32) | _a->dwLowDateTime;
    const uint64_t b = (uint64_t(_b->dwHighDateTime) << 32) | _b->dwLowDateTime;
    return a < b ? -1 : (a > b ? 1 : 0);
}

DWORD GetFileAttributesW(const wchar_t* _name)
{
    if (!_name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat status;
    if (stat(platform::ToOsPath(std::wstring(_name)).c_str(), &status) != 0)
    {
        platform::SetLastErrorFromErrno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(status.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(status.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL DeleteFileW(const wchar_t* _name)
{
    if (!_name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string path = platform::ToOsPath(std::wstring(_name));
    struct stat status;
    if (lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(path.c_str()) != 0)
    {
        platform::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateFileMappingW(HANDLE _file, SECURITY_ATTRIBUTES*, DWORD _protect, DWORD _maximum_size_high,
                          DWORD _maximum_size_low, const wchar_t* _name)
{
    if (_name || (_protect & 0xFF) != PAGE_READONLY)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    const int descriptor = DescriptorOf(_file);
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0)
    {
        if (descriptor >= 0)
            platform::SetLastErrorFromErrno(errno);
        return nullptr;
    }
    const uint64_t file_size = static_cast<uint64_t>(status.st_size);
    const uint64_t asked = (uint64_t(_maximum_size_high) << 32) | _maximum_size_low;
    if (file_size == 0 && asked == 0)
    {
        SetLastError(ERROR_FILE_INVALID);
        return nullptr;
    }
    if (asked > file_size)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // a read-only mapping cannot grow the file
        return nullptr;
    }
    const int duplicate = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
    {
        platform::SetLastErrorFromErrno(errno);
        return nullptr;
    }
    return platform::MakeHandle(new CReadOnlyMapping(duplicate, asked ? asked : file_size));
}

void* MapViewOfFile(HANDLE _mapping, DWORD _access, DWORD _offset_high, DWORD _offset_low, size_t _size)
{
    auto* mapping = platform::FromHandleAs<platform::CFileMappingObject>(_mapping);
    if (!mapping)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return mapping->MapView(_access, (uint64_t(_offset_high) << 32) | _offset_low, _size);
}

BOOL UnmapViewOfFile(const void* _address)
{
    size_t length = 0;
    {
        std::lock_guard<std::mutex> guard(g_ViewsLock);
        const auto found = Views().find(_address);
        if (found == Views().end())
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        length = found->second;
        Views().erase(found);
    }
    munmap(const_cast<void*>(_address), length);
    return TRUE;
}

void GetSystemInfo(SYSTEM_INFO* _info)
{
    *_info = SYSTEM_INFO{};
    const long page = sysconf(_SC_PAGESIZE);
    _info->dwPageSize = static_cast<DWORD>(page);
    _info->dwAllocationGranularity = static_cast<DWORD>(page);
    const unsigned processors = std::thread::hardware_concurrency();
    _info->dwNumberOfProcessors = processors ? processors : 1;
    _info->dwActiveProcessorMask =
        _info->dwNumberOfProcessors >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << _info->dwNumberOfProcessors) - 1;
}

namespace platform {

void RememberView(void* _address, size_t _length)
{
    std::lock_guard<std::mutex> guard(g_ViewsLock);
    Views()[_address] = _length;
}

FILETIME FileTimeFromUnix(int64_t _seconds, int64_t _nanoseconds)
{
    const uint64_t ticks = static_cast<uint64_t>(_seconds + SecondsFrom1601To1970) * 10000000ULL +
                           static_cast<uint64_t>(_nanoseconds / 100);
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace platform
