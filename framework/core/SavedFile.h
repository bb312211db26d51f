// The player's saved state on disk: files that a crash, a full disk or an edit may have left
// damaged are moved aside instead of being read in part and written back shorter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SYSTEMTIME;

namespace oxel::misc {
class CXmlWriter;
}

namespace oxel::core {

class CSettings;

// A saved file larger than this is taken as damaged rather than read.
constexpr uint32_t MaxSavedFileBytes = 16u << 20;

enum SavedFileStates
{
    SavedFileLoaded,                            // the file itself
    SavedFileLoadedBackup,                      // its "<name>.bak", the file being missing or damaged
    SavedFileMissing,                           // neither: the tree is unchanged
};

// A reader's own test of a loaded file: empty when it is taken, else why it is not.
using SavedFileCheck = std::function<std::wstring(const CSettings&)>;

// A list that a kind's reader reads: the element of that name, where it stands as the root, as
// an entry of another list or directly in the root, and the names of the entries the reader
// takes from it. An element of another name there is the reader's to skip (or to read as an
// entry with nothing in it) only while it holds, at no depth, a name the list's reader reads as
// an entry: its entries', and those of the lists among them. Else the entries it holds would be
// read as missing and saved over, and the file is refused.
struct SavedFileList
{
    std::wstring Name;
    std::vector<std::wstring> Entries;
};

// What a kind of saved file holds when it is one. A well-formed file of another shape (another
// kind's file, one a sync tool or another version wrapped) would be read as empty and saved
// over; it is refused as a damaged one is. A root with nothing in it is an empty file, not a
// wrong one; a list that holds elements but not one of its entries holds them where the reader
// cannot see them, and is refused too.
struct SavedFileShape
{
    std::wstring Root;                          // the document element; empty: any
    // What the root always has, as its reader reads it: a child element, or a value (attribute)
    // when the name starts with '@'.
    std::vector<std::wstring> Holds;
    std::vector<std::wstring> OnlyAtTop;        // names that stand directly under the root only
    SavedFileCheck Check;                       // the kind's own further test, when it has one
    std::vector<SavedFileList> Lists;
};

// Loads a saved XML file into the tree as LoadXml does, but only a whole one. A file that is
// not a regular file, empty, larger than MaxSavedFileBytes, not well-formed
// (misc::IsXmlWellFormed: a zero in it is damage too), without its declaration, or not of the
// shape (its document element not the root, the root inside itself or a name of OnlyAtTop
// deeper down, what it holds missing, a list's entries hidden, the check refusing it) is
// renamed "<name>.corrupt-<UTC time>" (never over an earlier one) with an error in the log, and
// then "<name>.bak" is tried the same way. With a shape the tree is to start empty: a refused
// file's content is removed from it again. Bytes that are no text in a file read as UTF-8 cost
// their characters only (misc::MendXmlUtf8), with an error in the log; the first SaveXmlFile
// over the file keeps the original read as "<its name>.corrupt-<UTC time>" before it writes.
SavedFileStates LoadSavedXml(CSettings& _settings, const std::wstring& _path,
                             const SavedFileShape& _shape = SavedFileShape());
// Tests replace the clock (UTC) whose time names a file set aside; null restores the system's.
using SetAsideClock = void (*)(SYSTEMTIME* _time);
void SetSetAsideClock(SetAsideClock _clock);

// Saves the document over the file, keeping the replaced version as "<name>.bak"
// (CXmlWriter::SaveKeepingBackup); the file's folder is made again (0700) when it has gone. A
// file read with bytes that are no text keeps its original first (LoadSavedXml); the save
// fails when it cannot.
// In the locked saves folder (LockSavesFolder) only while this process holds its lock.
// False, with an error in the log, when it failed.
bool SaveXmlFile(const misc::CXmlWriter& _document, const std::wstring& _path);

enum SavesLockStates
{
    SavesLockHeld,                              // this process holds the folder's lock
    SavesLockInUse,                             // another process (another copy) holds it
    SavesLockUnavailable,                       // no lock can be had
};

// Copies of a program that share a saves folder write into it one at a time. Takes the lock file
// "saves.lock" in the folder for this process, the one saves folder of the process (a lock taken
// before is let go). An entry of that name that is no lockable regular file (a folder, a link, a
// pipe, an unwritable file) is set aside as a damaged saved file is, and a fresh lock is made.
// From then on SaveXmlFile writes a file of the folder only under the lock, held without a
// break: when the folder or the lock file was removed or replaced, the lock is taken again
// first, and only when no file in the folder is new or changed since this process's last save
// there (files removed do not count; another copy that held the folder meanwhile and saved
// leaves new ones). A lock file that another process holds is never set aside, whatever its
// mode. Taken, it sets aside what bears the name of a save's temporary or backup link but is no
// regular file (platform::RemoveStaleTemporariesIn). Once the lock cannot be had (here or at a
// save), saving into the folder is off for the rest of the run: SaveXmlFile gives false there
// and touches nothing.
SavesLockStates LockSavesFolder(const std::wstring& _folder);
// Lets the lock go; the folder is no longer one that needs it.
void UnlockSavesFolder();
// Called once, on the main thread, by the save that finds the lock lost for good (not when
// LockSavesFolder itself fails: its caller hears that from its result).
void SetSavesLockLostHandler(std::function<void()> _handler);

}  // namespace oxel::core
