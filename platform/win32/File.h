// Files through handles: opening, reading, sizes and times, attributes, deletion, and read-only
// mappings of whole files or of views aligned to the allocation granularity.
#pragma once

#include "platform/win32/Handle.h"
#include "platform/win32/Types.h"

#include <cstddef>

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_READ_EA = 0x00000008;
constexpr DWORD FILE_READ_ATTRIBUTES = 0x00000080;

// Sharing is accepted and not enforced: POSIX files have no sharing modes.
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;   // lets a folder be opened
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000; // a link at the name is not followed
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

constexpr DWORD FILE_TYPE_UNKNOWN = 0x0000;
constexpr DWORD FILE_TYPE_DISK = 0x0001;
constexpr DWORD FILE_TYPE_CHAR = 0x0002;
constexpr DWORD FILE_TYPE_PIPE = 0x0003;

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD FILE_MAP_READ = 0x0004;

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

// 100-nanosecond intervals since 1601-01-01 (UTC), in two halves.
struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct SYSTEM_INFO
{
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    void* lpMinimumApplicationAddress;
    void* lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;              // the page size: mapped views start on it
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};

// INVALID_HANDLE_VALUE and the last error on failure. A folder opens only with
// FILE_FLAG_BACKUP_SEMANTICS. Files made here are private to the user (0600). An existing file
// opens without waiting: a pipe or device opens at once and reads what it has, so a caller
// that wants a file's bytes checks GetFileType for FILE_TYPE_DISK. With
// FILE_FLAG_OPEN_REPARSE_POINT a symbolic link at the name is not followed: here it does not
// open at all, so what opens is the entry of that name itself.
HANDLE CreateFileW(const wchar_t* _name, DWORD _access, DWORD _share, SECURITY_ATTRIBUTES* _security,
                   DWORD _disposition, DWORD _flags, HANDLE _template);
// Reads up to _count bytes; TRUE with *_read = 0 at the end of the file.
BOOL ReadFile(HANDLE _file, void* _buffer, DWORD _count, DWORD* _read, OVERLAPPED* _overlapped);
// The low 32 bits of the size (the high ones into *_high when given); INVALID_FILE_SIZE with the
// last error set on failure.
DWORD GetFileSize(HANDLE _file, DWORD* _high);
// Creation (the status change time here), last access and last write; each may be null.
BOOL GetFileTime(HANDLE _file, FILETIME* _creation, FILETIME* _access, FILETIME* _write);
LONG CompareFileTime(const FILETIME* _a, const FILETIME* _b);
DWORD GetFileAttributesW(const wchar_t* _name);
// FILE_TYPE_DISK for a regular file, FILE_TYPE_PIPE for a pipe or socket, FILE_TYPE_CHAR for a
// device; FILE_TYPE_UNKNOWN, with the last error set, for anything else.
DWORD GetFileType(HANDLE _file);
BOOL DeleteFileW(const wchar_t* _name);

// A read-only mapping of an open file (PAGE_READONLY, no name). An empty file cannot be mapped
// (null, ERROR_FILE_INVALID), nor can a size beyond the file's end. The mapping keeps the file
// open on its own, so the file handle may be closed first.
HANDLE CreateFileMappingW(HANDLE _file, SECURITY_ATTRIBUTES* _security, DWORD _protect,
                          DWORD _maximum_size_high, DWORD _maximum_size_low, const wchar_t* _name);
// Maps _size bytes (0: to the end) from an offset that is a multiple of the allocation
// granularity. Views that would pass the end of the mapping or of the file as it is now are
// refused (null), since touching them would fault.
void* MapViewOfFile(HANDLE _mapping, DWORD _access, DWORD _offset_high, DWORD _offset_low, size_t _size);
BOOL UnmapViewOfFile(const void* _address);
void GetSystemInfo(SYSTEM_INFO* _info);

namespace platform {

// A mapping object; other kinds of mapping derive from it so that MapViewOfFile serves them all.
class CFileMappingObject : public CKernelObject
{
public:
    // Null with the last error set on failure; a view made here is released by UnmapViewOfFile.
    virtual void* MapView(DWORD _access, uint64_t _offset, size_t _size) = 0;
};

// Records a view made with mmap, so that UnmapViewOfFile can release it.
void RememberView(void* _address, size_t _length);
// Records a view that is a copy in a buffer from malloc, which UnmapViewOfFile frees.
void RememberCopiedView(void* _address, size_t _length);
// True for a live view that is a copy.
bool IsCopiedView(const void* _address);

// Mappings of files smaller than this give views that are copies read from the file; larger
// ones (pack files) are mapped. The callers see the same bytes either way, and a copy stays as
// it was read when the file changes afterwards. Settable for tests and benchmarks.
constexpr uint64_t SmallFileBytes = 4 * 1024 * 1024;
uint64_t GetSmallFileBytes();
void SetSmallFileBytes(uint64_t _bytes);

// The FILETIME of a file-system time.
FILETIME FileTimeFromUnix(int64_t _seconds, int64_t _nanoseconds);

}  // namespace platform
