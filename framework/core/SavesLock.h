// Copies of a program that share a saves folder write into it one at a time: the folder's lock
// file, held by one process, and what a save into the locked folder checks first.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace oxel::core {

enum SavesLockStates
{
    SavesLockHeld,                              // this process holds the folder's lock
    SavesLockInUse,                             // another process (another copy) holds it
    SavesLockUnavailable,                       // no lock can be had
};

// Takes the lock file "saves.lock" in the folder for this process, the one saves folder of the
// process (a lock taken before is let go). An entry of that name that is no lockable regular
// file (a folder, a link, a pipe, an unwritable file) is set aside as a damaged saved file is,
// and a fresh lock is made. From then on SaveXmlFile writes a file of the folder only under the
// lock, held without a break: when the folder or the lock file was removed or replaced, the lock
// is taken again first, and only when no file in the folder is new or changed since this
// process's last save there (files removed do not count; another copy that held the folder
// meanwhile and saved leaves new ones). A lock file that another process holds is never set
// aside, whatever its mode. Taken, it removes what saves killed midway left
// (platform::RemoveStaleTemporariesIn); every other entry stays. Once the lock cannot
// be had (here or at a save), saving into the folder is off for the rest of the run: SaveXmlFile
// gives false there and touches nothing.
SavesLockStates LockSavesFolder(const std::wstring& _folder);
// Lets the lock go; the folder is no longer one that needs it.
void UnlockSavesFolder();
// Called once, on the main thread, by the save that finds the lock lost for good (not when
// LockSavesFolder itself fails: its caller hears that from its result).
void SetSavesLockLostHandler(std::function<void()> _handler);

// For SaveXmlFile, before it writes the file: whether it may. Outside the locked folder it may;
// in it only while the lock is held or can be taken again as above (false, with an error in the
// log, and the lost handler called, when not). The file's folder is made again (0700) when it
// has gone. _locked_folder tells whether the file is in the locked folder.
bool MayWriteSavedFile(const std::wstring& _path, bool& _locked_folder);

// Notes files that this copy itself made or changed in its locked saves folder, so that they
// never pass for another copy's saves. Takes the lock's guard: never called under another lock
// of ours.
void RememberOwnChange(std::initializer_list<std::wstring> _paths);

}  // namespace oxel::core
