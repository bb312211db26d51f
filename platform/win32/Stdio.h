// The C runtime's file opening with wide names and Windows modes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Opens a Windows-style path with a C mode ("rb", "wb", "ab", "w", "a", ...).
//  - Without 'b' a write mode is text mode: each '\n' written reaches the file as "\r\n".
//    Reads are never translated.
//  - "w" and "wb" replace the file atomically: the bytes go to a temporary file in the same
//    folder, and fclose flushes it to the disk and renames it over the old file. When a write
//    or the close fails, fclose returns EOF and the old file is left as it was. Only a regular
//    file is replaced, also through a link, which stays a link to it: a folder, a device, a pipe
//    or a socket, at the path or where a link there leads, is neither replaced nor written to.
//  - Modes with '+' open the file directly, untranslated; "w+bx" creates it only when nothing
//    (not even a link) has that name yet.
FILE* _wfopen(const wchar_t* _path, const wchar_t* _mode);
// Reopens a stream (standard output or error) onto a Windows-style path, with the C runtime's
// mode. The file is written directly, not replaced atomically. Unlike the C runtime's, a file
// that cannot be opened leaves the stream open as it was: null is returned then.
FILE* _wfreopen(const wchar_t* _path, const wchar_t* _mode, FILE* _stream);

namespace platform {

// Makes the next fclose of a file opened with "w"/"wb" drop what was written and keep the old
// file (for a writer that noticed a failure of its source). Other files are not affected.
void AbandonFile(FILE* _file);
// Reserves room on the disk for a file about to grow to _bytes, without changing its size: it
// spares the file system placing each block as it comes. False where it cannot (nothing changes).
bool ReserveFileSpace(FILE* _file, uint64_t _bytes);

// Makes the close of a file opened with "w"/"wb" keep the version it replaces as "<name>.bak".
// The .bak changes only when the new version has taken the file's place, so a failed save
// leaves both as they were, and the file's name never goes missing.
void KeepBackupOnClose(FILE* _file);
// Removes what a save of the file that was killed midway left in its folder: its temporaries,
// the files only a replacement of that very file makes. Every other file stays. Gives the
// entries at the names of the file's temporaries, backup link and backup ("<name>.bak") that are
// no regular files (folders, links, pipes), which it leaves: no save made them, one at the
// backup link's name stops every save of the file, and one at the backup's name its backup.
std::vector<std::wstring> RemoveStaleTemporaries(const wchar_t* _path);
// Removes the temporaries of every file of the folder, for a start that no save can be running
// beside. Entries of such names that are no regular files stay: a folder's other entries are
// not known to be a save's, whatever their names (RemoveStaleTemporaries gives those of a file).
void RemoveStaleTemporariesIn(const wchar_t* _folder);
// Takes the lock of a file this process made and writes (opened with "w+bx"), held until it is
// closed, so that RemoveUnheldFile leaves it alone. False when another holds the lock or the
// path no longer names the open file (it was removed meanwhile): the caller writes elsewhere.
// Where the file system has no locks, true: nothing can take the file away then either.
bool HoldWrittenFile(FILE* _file, const wchar_t* _path);
// Removes the file at the path when it is a regular file whose lock nobody holds: its writer
// closed it or died. Links, folders, pipes and files still being written stay. True when removed.
bool RemoveUnheldFile(const wchar_t* _path);
// Renames a file to a name that is not taken; false, changing nothing, when it is taken or the
// rename fails.
bool RenameToFreeName(const wchar_t* _from, const wchar_t* _to);

// A test seam: the step at which every replacement of a file opened with "w"/"wb" fails from now
// on (root ignores file modes, so a test cannot make the disk refuse otherwise). FileFaultKilled
// stops it where a save killed just before its rename stops, leaving what it made in the folder.
enum class FileFaults
{
    FileFaultNone,
    FileFaultWrite,
    FileFaultSync,
    FileFaultRename,
    FileFaultKilled,
};
void SetFileFaultForTesting(FileFaults _fault);

}  // namespace platform
