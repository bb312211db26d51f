// Named mutexes, as far as a single-instance guard needs them: a lock file in the user's
// runtime folder that one process at a time holds. Also a lock file at a path of the caller's.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>
#include <string>
#include <vector>

struct SECURITY_ATTRIBUTES;

// With a name: the first process to ask gets the lock and last error 0; any other, while the
// first lives, gets a handle that holds nothing and ERROR_ALREADY_EXISTS. The lock goes with the
// handle (CloseHandle) or the process. Without a name: a handle of a private mutex.
// Null when the runtime folder cannot be used.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* _security, BOOL _initial_owner, const wchar_t* _name);

namespace platform {

// Takes the lock of the file at the path (made, 0600, when missing) for this process until the
// handle is closed or the process ends. Null with the last error set when it cannot: with
// ERROR_ALREADY_EXISTS when another process (or another handle) holds the lock, whatever the
// file's mode (a file this process cannot open for writing is tested read-only, or found in the
// kernel's list of locks); with ERROR_FILE_INVALID when what stands at the path is no regular
// file that can be opened for writing and no lock of another (a folder, a link, a pipe, a file
// without write permission). Copies of a program that
// share a data folder but not a runtime folder meet here.
HANDLE TakeLockFile(const std::wstring& _path);

// Whether the lock file that the handle holds is still the entry at the path: false once the
// file, or its folder, was removed or replaced.
bool IsLockFileAt(HANDLE _lock, const std::wstring& _path);

// An entry of a folder as a lock's holder saw it: a file replaced or renamed since differs in
// identity, one written in place in size or time. A change of mode alone does not count.
struct FolderEntry
{
    std::wstring Name;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Size = 0;
    int64_t ModifiedNs = 0;

    bool operator==(const FolderEntry& _other) const;
    bool operator!=(const FolderEntry& _other) const { return !(*this == _other); }
};

// The entries of the folder ("." and ".." left out, links not followed), sorted by name; empty
// when the folder is missing.
std::vector<FolderEntry> ListFolderEntries(const std::wstring& _folder);

}  // namespace platform
