// The saves folder's lock.
#include "framework/core/SavesLock.h"

#include "framework/core/LogClient.h"
#include "framework/core/SetAsideNames.h"
#include "framework/misc/SystemUtilities.h"
#include "platform/win32/Error.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Path.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Stdio.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <vector>

namespace oxel::core {

namespace {

constexpr wchar_t SavesLockName[] = L"saves.lock";

// The lock of the one saves folder of the process. Saving happens on the main thread; the lock
// is taken on it too.
struct SavesLock
{
    std::mutex Guard;
    std::wstring LockPath;                      // empty while no folder is locked
    HANDLE Handle = nullptr;                    // null while the lock is not held
    bool SavingOff = false;                     // the lock was not had: nothing is written for good
    std::function<void()> LostHandler;
    // The folder as this copy left it, under the lock, at its last save: a lock found lost is
    // taken again only while no other copy wrote into the folder since.
    std::vector<platform::FolderEntry> Seen;

    static SavesLock& Instance()
    {
        // Never destroyed: a save at exit still finds it; the process's end lets the lock go.
        static SavesLock* const lock = new SavesLock;
        return *lock;
    }

    void Release()
    {
        if (Handle)
            CloseHandle(Handle);
        Handle = nullptr;
    }

    std::wstring Folder() const
    {
        std::wstring folder = LockPath;
        if (!PathRemoveFileSpecW(folder))
            folder.clear();
        return folder;
    }

    bool IsHeld() const { return Handle && platform::IsLockFileAt(Handle, LockPath); }

    void Remember() { Seen = platform::ListFolderEntries(Folder()); }

    // Takes the entries of these names as this copy left them. Under the lock the whole folder
    // is this copy's; without it (the lock file went) only these entries are, as another copy
    // may have saved meanwhile.
    void RememberEntries(const std::vector<std::wstring>& _names)
    {
        if (IsHeld())
        {
            Remember();
            return;
        }
        const std::vector<platform::FolderEntry> now = platform::ListFolderEntries(Folder());
        for (const std::wstring& name : _names)
        {
            Seen.erase(std::remove_if(Seen.begin(), Seen.end(), [&name](const platform::FolderEntry& _seen)
                                      { return _seen.Name == name; }),
                       Seen.end());
            const auto entry = std::find_if(now.begin(), now.end(), [&name](const platform::FolderEntry& _entry)
                                            { return _entry.Name == name; });
            if (entry != now.end())
                Seen.push_back(*entry);
        }
    }

    // Whether a file stands in the folder that this copy did not leave there as it is: another
    // copy held the folder and saved meanwhile. Files removed write over nothing; the lock's
    // own entries do not count.
    bool ChangedSinceSeen() const
    {
        for (const platform::FolderEntry& entry : platform::ListFolderEntries(Folder()))
        {
            if (entry.Name.compare(0, std::wcslen(SavesLockName), SavesLockName) == 0)
                continue;
            const auto seen = std::find_if(Seen.begin(), Seen.end(), [&entry](const platform::FolderEntry& _seen)
                                           { return _seen.Name == entry.Name; });
            if (seen == Seen.end() || *seen != entry)
                return true;
        }
        return false;
    }

    // Takes the lock file; an entry of its name that is no lockable file is set aside first.
    SavesLockStates Take()
    {
        Release();
        Handle = platform::TakeLockFile(LockPath);
        if (!Handle && GetLastError() == ERROR_FILE_INVALID)
        {
            SetAsideSavedFile(LockPath, L"is not a lock file");
            Handle = platform::TakeLockFile(LockPath);
        }
        if (Handle)
            return SavesLockHeld;
        const bool in_use = GetLastError() == ERROR_ALREADY_EXISTS;
        GetLog().LogFormat(CLogClient::Error, in_use ? L"The saves folder's lock %s is held by another copy"
                                                     : L"The saves folder's lock %s cannot be taken",
                           LockPath.c_str());
        return in_use ? SavesLockInUse : SavesLockUnavailable;
    }
};

// The lock file of the folder the file is in, as LockSavesFolder names it.
std::wstring LockPathOf(const std::wstring& _file)
{
    std::wstring folder = _file;
    if (!PathRemoveFileSpecW(folder))
        folder.clear();
    return misc::AppendPath(folder, SavesLockName);
}

}  // namespace

SavesLockStates LockSavesFolder(const std::wstring& _folder)
{
    SavesLock& lock = SavesLock::Instance();
    std::lock_guard<std::mutex> guard(lock.Guard);
    const std::wstring path = misc::AppendPath(_folder, SavesLockName);
    if (path == lock.LockPath && lock.Handle && platform::IsLockFileAt(lock.Handle, path))
        return SavesLockHeld;
    lock.LockPath = path;
    const SavesLockStates state = lock.Take();
    lock.SavingOff = state != SavesLockHeld;
    if (state == SavesLockHeld)
    {
        // What saves killed midway in an earlier run left; no save of this folder runs now.
        // Other entries of such names are the game's only beside its own files: the first read or
        // save of each sets those aside (SetAsideAtSaveNames).
        platform::RemoveStaleTemporariesIn(_folder.c_str());
        lock.Remember();
    }
    return state;
}

void UnlockSavesFolder()
{
    SavesLock& lock = SavesLock::Instance();
    std::lock_guard<std::mutex> guard(lock.Guard);
    lock.Release();
    lock.LockPath.clear();
    lock.SavingOff = false;
    lock.Seen.clear();
}

void SetSavesLockLostHandler(std::function<void()> _handler)
{
    SavesLock& lock = SavesLock::Instance();
    std::lock_guard<std::mutex> guard(lock.Guard);
    lock.LostHandler = std::move(_handler);
}

bool MayWriteSavedFile(const std::wstring& _path, bool& _locked_folder)
{
    SavesLock& lock = SavesLock::Instance();
    std::function<void()> lost;
    {
        std::lock_guard<std::mutex> guard(lock.Guard);
        _locked_folder = !lock.LockPath.empty() && LockPathOf(_path) == lock.LockPath;
        if (_locked_folder && lock.SavingOff)
        {
            GetLog().LogFormat(CLogClient::Error, L"Saved file %s is not written: the saves folder is not locked",
                               _path.c_str());
            return false;
        }
        // A folder made again, or a lock file removed or replaced: another copy may have taken the
        // folder meanwhile. Its saves are never written over: the lock is taken again only when
        // the folder holds nothing new since this copy's last save.
        bool lock_lost = false;
        if (_locked_folder && !lock.IsHeld())
        {
            if (lock.ChangedSinceSeen())
            {
                GetLog().LogFormat(CLogClient::Error,
                                   L"Saved file %s is not written: another copy saved into the folder meanwhile",
                                   _path.c_str());
                lock.Release();
                lock_lost = true;
            }
        }
        // The folder may have been removed while the game ran; the progress still has a place.
        std::wstring folder = _path;
        if (!lock_lost && PathRemoveFileSpecW(folder) && !folder.empty() && !misc::CheckExistPath(folder))
            SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        if (_locked_folder && !lock_lost && !lock.IsHeld())
            lock_lost = lock.Take() != SavesLockHeld;
        if (lock_lost)
        {
            lock.SavingOff = true;
            lost = lock.LostHandler;
            if (!lost)
                return false;
        }
    }
    if (lost)
    {
        lost();
        return false;
    }
    return true;
}

void RememberOwnChange(std::initializer_list<std::wstring> _paths)
{
    SavesLock& lock = SavesLock::Instance();
    std::lock_guard<std::mutex> guard(lock.Guard);
    if (lock.LockPath.empty() || lock.SavingOff)
        return;
    std::vector<std::wstring> names;
    for (const std::wstring& path : _paths)
        if (!path.empty() && LockPathOf(path) == lock.LockPath)
            names.push_back(PathFindFileNameW(path.c_str()));
    if (!names.empty())
        lock.RememberEntries(names);
}

}  // namespace oxel::core
