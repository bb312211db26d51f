// Files through handles and read-only mappings.
#include "platform/win32/File.h"

#include "platform/win32/Error.h"
#include "platform/win32/Path.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Serves Windows-style file calls with POSIX descriptors, stat and mmap. CreateFileW wraps a
// descriptor in a CFile handle; the read, size, time and type calls turn the handle back into its
// descriptor, and a mapping takes a share of it. MapViewOfFile passes the request to the mapping
// object, which maps pages or fills a heap copy and records the address in a table shared by the
// threads under one lock. UnmapViewOfFile needs that record to know how to release the view.
// Failures leave their code in the calling thread's last error.
constexpr int64_t SecondsFrom1601To1970 = 11644473600LL;

// An open descriptor, closed when the file and every mapping made from it are gone: sharing it
// spares a mapping a descriptor of its own.
class CDescriptor
{
public:
    explicit CDescriptor(int _descriptor) : m_Descriptor(_descriptor) {}
    ~CDescriptor() { close(m_Descriptor); }
    // A copy would close the same number twice, and the second close could hit a file opened in
    // between.
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    int Get() const { return m_Descriptor; }

private:
    int m_Descriptor;
};

using SharedDescriptor = std::shared_ptr<const CDescriptor>;

class CFile : public platform::CKernelObject
{
public:
    // Takes over the descriptor: the caller must not close it afterwards.
    explicit CFile(int _descriptor) : m_Descriptor(std::make_shared<const CDescriptor>(_descriptor)) {}
    int Descriptor() const { return m_Descriptor->Get(); }
    const SharedDescriptor& Shared() const { return m_Descriptor; }

private:
    SharedDescriptor m_Descriptor;
};

// The page size never changes while the program runs: asked once.
uint64_t AllocationGranularity()
{
    static const uint64_t granularity = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return granularity;
}

// Gives views of the first m_Size bytes of a file, a length fixed when the mapping is made. That
// length, not the view's, decides between copy and mapped pages, so a short view of a large file
// is still mapped.
class CReadOnlyMapping : public platform::CFileMappingObject
{
public:
    CReadOnlyMapping(SharedDescriptor _descriptor, uint64_t _size) : m_File(std::move(_descriptor)), m_Size(_size) {}

    void* MapView(DWORD _access, uint64_t _offset, size_t _size) override
    {
        if (!(_access & FILE_MAP_READ))
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // mmap accepts only page-aligned offsets. Copied views are held to the same rule, so a
        // caller sees no difference between small and large files. With 4096-byte pages, offset
        // 8192 passes and 6144 is refused.
        if (_offset % AllocationGranularity() != 0)
        {
            SetLastError(ERROR_MAPPED_ALIGNMENT);
            return nullptr;
        }
        struct stat status;
        if (fstat(m_File->Get(), &status) != 0)
        {
            platform::SetLastErrorFromErrno(errno);
            return nullptr;
        }
        // The file may have shrunk since the mapping was made; pages past its end fault.
        const uint64_t limit = std::min<uint64_t>(m_Size, static_cast<uint64_t>(status.st_size));
        // Also catches a file that is now empty (limit 0), and keeps limit - _offset below from
        // wrapping around.
        if (_offset >= limit)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // With m_Size 10000, a file now 9000 bytes long and offset 8192, limit is 9000: a _size of
        // 0 gives the remaining 808 bytes, and a _size of 900 is refused.
        const uint64_t size = _size ? _size : limit - _offset;
        // Compared with what remains rather than by adding _offset and _size, a sum that could
        // overflow.
        if (size > limit - _offset)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // The threshold is read at each call, so SetSmallFileBytes also affects new views of
        // mappings that already exist.
        if (m_Size < platform::GetSmallFileBytes())
            return ReadView(_offset, size);
        void* address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, m_File->Get(), static_cast<off_t>(_offset));
        if (address == MAP_FAILED)
        {
            platform::SetLastErrorFromErrno(errno);
            return nullptr;
        }
        // munmap needs the length, which UnmapViewOfFile is not given, so it has to be recorded
        // here.
        platform::RememberView(address, size);
        return address;
    }

private:
    // A small file's view is a copy: mapping and unmapping it costs far more than reading it,
    // since an unmap must flush the mapping from every processor the program's threads run on.
    void* ReadView(uint64_t _offset, uint64_t _size)
    {
        void* buffer = std::malloc(_size);
        if (!buffer)
        {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        uint64_t done = 0;
        while (done < _size)
        {
            // pread leaves the descriptor's own position alone, so a ReadFile on the handle
            // sharing it carries on where it was. It may return fewer bytes than asked, hence the
            // loop.
            const ssize_t got = pread(m_File->Get(), static_cast<char*>(buffer) + done, _size - done,
                                      static_cast<off_t>(_offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                // Cut short since the size was read: the view is refused, as one past the end is.
                if (got < 0)
                    platform::SetLastErrorFromErrno(errno);
                else
                    SetLastError(ERROR_INVALID_PARAMETER);
                // The buffer is not in the view table yet, so nobody else could free it.
                std::free(buffer);
                return nullptr;
            }
            done += static_cast<uint64_t>(got);
        }
        platform::RememberCopiedView(buffer, _size);
        return buffer;
    }

    SharedDescriptor m_File;                    // keeps the file open after its handle is closed
    uint64_t m_Size;                            // bytes the mapping covers
};

// What UnmapViewOfFile must know about an address. Length matters only to munmap; free does
// without it.
struct View
{
    size_t Length;
    bool Copied;                                // a buffer of our own, not a mapping
};

// Guards the view table. It is held for lookups and changes, not while memory is released.
std::mutex g_ViewsLock;
// Hands out a bare reference, so callers take g_ViewsLock first and keep it while they use the map
// or an iterator into it.
std::map<const void*, View>& Views()
{
    static auto* views = new std::map<const void*, View>;      // lives to exit
    return *views;
}

std::atomic<uint64_t> g_SmallFileBytes{platform::SmallFileBytes};

CFile* FileOf(HANDLE _file)
{
    auto* file = platform::FromHandleAs<CFile>(_file);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// Returns -1, which is never a valid descriptor, with the last error already set by FileOf.
// Callers must not replace it from errno, which says nothing about a bad handle.
int DescriptorOf(HANDLE _file)
{
    const CFile* file = FileOf(_file);
    return file ? file->Descriptor() : -1;
}

// A folder opens only for reading, and only when the caller asked for folders.
bool RefusesFolder(bool _write, DWORD _flags)
{
    return _write || !(_flags & FILE_FLAG_BACKUP_SEMANTICS);
}

// Opens a file that must exist (nothing is created): the exact name first, so that a present
// file costs one open; the lookup without regard to case runs only when that fails.
HANDLE OpenWithoutCreating(const wchar_t* _name, int _flags, bool _write, DWORD _win_flags)
{
    // A FIFO opened the blocking way waits for a writer for ever; regular files get their
    // blocking reads back below.
    _flags |= O_NONBLOCK;
    int descriptor = open(platform::ToExactOsPath(_name).c_str(), _flags);
    // When both attempts fail, the errno of this second one is reported.
    if (descriptor < 0)
        descriptor = open(platform::ToOsPath(std::wstring(_name)).c_str(), _flags);
    if (descriptor < 0)
    {
        // A folder opened for writing or truncation.
        if (errno == EISDIR && RefusesFolder(_write, _win_flags))
            SetLastError(ERROR_ACCESS_DENIED);
        else
            platform::SetLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    struct stat status;
    // status is filled only when fstat succeeds, so its mode may be looked at only when this is
    // true.
    const bool known = fstat(descriptor, &status) == 0;
    if (!known || (S_ISDIR(status.st_mode) && RefusesFolder(_write, _win_flags)))
    {
        if (known)
            SetLastError(ERROR_ACCESS_DENIED);
        else
            platform::SetLastErrorFromErrno(errno);
        // The error is stored before this close, which may itself change errno.
        close(descriptor);
        return INVALID_HANDLE_VALUE;
    }
    if (S_ISREG(status.st_mode))
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    SetLastError(ERROR_SUCCESS);
    // From here the CFile owns the descriptor.
    return platform::MakeHandle(new CFile(descriptor));
}

}  // namespace

// Turns access and disposition into open flags, then takes one of two paths: dispositions that
// create nothing go to OpenWithoutCreating, the others are opened here. Sharing, security
// attributes and the template are ignored.
HANDLE CreateFileW(const wchar_t* _name, DWORD _access, DWORD _share, SECURITY_ATTRIBUTES*,
                   DWORD _disposition, DWORD _flags, HANDLE)
{
    (void)_share;
    if (!_name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Keeps the descriptor from leaking into programs started with exec.
    int flags = O_CLOEXEC;
    const bool read = _access & GENERIC_READ, write = _access & GENERIC_WRITE;
    // Without either generic right, as with FILE_READ_ATTRIBUTES alone, the file is opened for
    // reading, since a descriptor is needed for fstat.
    flags |= write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (_flags & FILE_FLAG_OPEN_REPARSE_POINT)
        flags |= O_NOFOLLOW;
    switch (_disposition)
    {
    // O_EXCL makes open fail when the name already exists.
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!(flags & O_CREAT))
        return OpenWithoutCreating(_name, flags, write, _flags);
    const std::string path = platform::ToOsPath(std::wstring(_name));
    struct stat before;
    // open with O_CREAT does not tell whether it made the file, so this is asked beforehand for
    // the last error set at the end.
    const bool existed = stat(path.c_str(), &before) == 0;
    if (existed && S_ISDIR(before.st_mode) && (write || !(_flags & FILE_FLAG_BACKUP_SEMANTICS)))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The mode applies only to a file created here; an existing one keeps its permissions.
    const int descriptor = open(path.c_str(), flags, 0600);
    if (descriptor < 0)
    {
        platform::SetLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    const bool reports_existing = _disposition == CREATE_ALWAYS || _disposition == OPEN_ALWAYS;
    // The last error carries news on success too: OPEN_ALWAYS on a present file returns a handle
    // with ERROR_ALREADY_EXISTS. Otherwise it is cleared, so that an old code is not taken for
    // this answer.
    SetLastError(reports_existing && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return platform::MakeHandle(new CFile(descriptor));
}

// Reads from the descriptor's current position and advances it, repeating until _count bytes are
// in, the end is reached or an error occurs. With 60 bytes left and a _count of 100, the first
// read gives 60, the second 0, and the result is TRUE with *_read = 60.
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
        // A signal arrived before any byte was read: nothing is lost by trying again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            platform::SetLastErrorFromErrno(errno);
            // Bytes read before the error are already in the buffer and the position has moved
            // past them, so the count is still reported.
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

DWORD GetFileType(HANDLE _file)
{
    const int descriptor = DescriptorOf(_file);
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0)
    {
        // fstat is not run for a bad handle, so errno would be stale; EBADF becomes
        // ERROR_INVALID_HANDLE.
        platform::SetLastErrorFromErrno(descriptor < 0 ? EBADF : errno);
        return FILE_TYPE_UNKNOWN;
    }
    if (S_ISREG(status.st_mode))
        return FILE_TYPE_DISK;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))
        return FILE_TYPE_PIPE;
    if (S_ISCHR(status.st_mode))
        return FILE_TYPE_CHAR;
    // A folder, for example, ends here. The cleared error tells this answer apart from a failed
    // call.
    SetLastError(ERROR_SUCCESS);
    return FILE_TYPE_UNKNOWN;
}

DWORD GetFileSize(HANDLE _file, DWORD* _high)
{
    const int descriptor = DescriptorOf(_file);
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0)
    {
        // For a bad handle FileOf has already set the error, and errno is unrelated.
        if (descriptor >= 0)
            platform::SetLastErrorFromErrno(errno);
        return INVALID_FILE_SIZE;
    }
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    // A file of 5368709120 bytes gives a high half of 1 and a low half of 1073741824.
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

// Joins the halves so that the high one weighs most. It compares rather than subtracts, because a
// 64-bit difference would not fit the LONG result.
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
    // stat follows links, so a link reports its target's attributes, and a dangling one fails as
    // not found.
    if (stat(platform::ToOsPath(std::wstring(_name)).c_str(), &status) != 0)
    {
        platform::SetLastErrorFromErrno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(status.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Looks at the owner's write bit only, not at whether this process may write.
    if (!(status.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL stands alone: it is returned only when no other attribute applies.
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
    // lstat does not follow links, so a link to a folder passes this test and unlink removes the
    // link itself. If lstat fails, unlink below reports the reason.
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

// Failure is null here, not INVALID_HANDLE_VALUE as in CreateFileW, so callers need a different
// test.
HANDLE CreateFileMappingW(HANDLE _file, SECURITY_ATTRIBUTES*, DWORD _protect, DWORD _maximum_size_high,
                          DWORD _maximum_size_low, const wchar_t* _name)
{
    // The low byte holds the page protection; higher bits are ignored.
    if (_name || (_protect & 0xFF) != PAGE_READONLY)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    const CFile* file = FileOf(_file);
    struct stat status;
    if (!file || fstat(file->Descriptor(), &status) != 0)
    {
        if (file)
            platform::SetLastErrorFromErrno(errno);
        return nullptr;
    }
    const uint64_t file_size = static_cast<uint64_t>(status.st_size);
    const uint64_t asked = (uint64_t(_maximum_size_high) << 32) | _maximum_size_low;
    // An asked size of 0 means the whole file, which here would leave nothing to map.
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
    return platform::MakeHandle(new CReadOnlyMapping(file->Shared(), asked ? asked : file_size));
}

// Only joins the offset halves and checks the handle; the object's own MapView does the work and
// sets the error on failure.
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

// Takes the exact start address of a view. A second call for the same view finds no record and
// returns FALSE instead of releasing it twice.
BOOL UnmapViewOfFile(const void* _address)
{
    View view{};
    {
        std::lock_guard<std::mutex> guard(g_ViewsLock);
        const auto found = Views().find(_address);
        if (found == Views().end())
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        view = found->second;
        // The record goes before the memory does: once released, the address may be handed to a
        // new view on another thread, and erasing later would drop that view's record.
        Views().erase(found);
    }
    if (view.Copied)
        std::free(const_cast<void*>(_address));
    else
        munmap(const_cast<void*>(_address), view.Length);
    return TRUE;
}

void GetSystemInfo(SYSTEM_INFO* _info)
{
    *_info = SYSTEM_INFO{};
    const long page = sysconf(_SC_PAGESIZE);
    _info->dwPageSize = static_cast<DWORD>(page);
    _info->dwAllocationGranularity = static_cast<DWORD>(page);
    // hardware_concurrency may return 0 when the count is unknown.
    const unsigned processors = std::thread::hardware_concurrency();
    _info->dwNumberOfProcessors = processors ? processors : 1;
    // One bit per processor: 8 processors give 255. Shifting a 64-bit value by 64 is undefined, so
    // from 64 up all bits are set directly.
    _info->dwActiveProcessorMask =
        _info->dwNumberOfProcessors >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << _info->dwNumberOfProcessors) - 1;
}

namespace platform {

void RememberView(void* _address, size_t _length)
{
    std::lock_guard<std::mutex> guard(g_ViewsLock);
    Views()[_address] = View{_length, false};
}

void RememberCopiedView(void* _address, size_t _length)
{
    std::lock_guard<std::mutex> guard(g_ViewsLock);
    Views()[_address] = View{_length, true};
}

// An address without a record gives false, just as a mapped view does.
bool IsCopiedView(const void* _address)
{
    std::lock_guard<std::mutex> guard(g_ViewsLock);
    const auto found = Views().find(_address);
    return found != Views().end() && found->second.Copied;
}

uint64_t GetSmallFileBytes()
{
    // Relaxed order is enough, since no other data is published through this value.
    return g_SmallFileBytes.load(std::memory_order_relaxed);
}

void SetSmallFileBytes(uint64_t _bytes)
{
    g_SmallFileBytes.store(_bytes, std::memory_order_relaxed);
}

// Shifts the seconds to the 1601 epoch, then counts in units of 100 ns, dropping any remainder.
// Second 0 with 250 ns gives 116444736000000002. The casts split the count into its low and high
// 32 bits.
FILETIME FileTimeFromUnix(int64_t _seconds, int64_t _nanoseconds)
{
    const uint64_t ticks = static_cast<uint64_t>(_seconds + SecondsFrom1601To1970) * 10000000ULL +
                           static_cast<uint64_t>(_nanoseconds / 100);
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace platform
