// The player's saved state on disk.
#include "framework/core/SavedFile.h"

#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/misc/XmlDocumentEnd.h"
#include "framework/misc/XmlWriter.h"
#include "framework/misc/SystemUtilities.h"
#include "platform/win32/Error.h"
#include "platform/win32/File.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Path.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Stdio.h"
#include "platform/win32/Time.h"

#include <algorithm>
#include <cwchar>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <vector>

namespace oxel::core {

namespace {

enum ReadResults
{
    ReadLoaded,
    ReadAbsent,
    ReadDamaged,
};

constexpr int MaxCorruptNames = 100;            // files of one second told apart by "-2", "-3", ...

SetAsideClock g_SetAsideClock = nullptr;        // null: the system's

// Reads the whole file when it is no larger than the limit; false when it cannot be read.
bool ReadSmallFile(HANDLE _file, std::vector<char>& _bytes, bool& _too_large)
{
    DWORD high = 0;
    const DWORD size = GetFileSize(_file, &high);
    _too_large = size != INVALID_FILE_SIZE && (high != 0 || size > MaxSavedFileBytes);
    if (size == INVALID_FILE_SIZE || _too_large)
        return false;
    _bytes.resize(size);
    DWORD done = 0;
    while (done < size)
    {
        DWORD read = 0;
        if (!ReadFile(_file, _bytes.data() + done, size - done, &read, nullptr) || read == 0)
            return false;
        done += read;
    }
    return true;
}

// Removes what a refused file put into the tree, before the backup is read into it.
void Empty(CSettings& _settings)
{
    while (!_settings.GetChildren().empty())
        _settings.RemoveChild(_settings.GetChildren().back().get());
}

// Whether a group below the root (the root itself at _depth 0) holds the root's name, or a name
// that stands at the top only deeper than there.
bool HoldsMisplaced(const CSettingsGroup& _group, const SavedFileShape& _shape, int _depth, std::wstring& _name)
{
    for (const auto& child : _group.GetChildren())
    {
        const std::wstring& name = child->GetName();
        const bool top_only =
            std::find(_shape.OnlyAtTop.begin(), _shape.OnlyAtTop.end(), name) != _shape.OnlyAtTop.end();
        if (name == _shape.Root || (top_only && _depth > 0))
        {
            _name = name;
            return true;
        }
        if (HoldsMisplaced(*child, _shape, _depth + 1, _name))
            return true;
    }
    return false;
}

const SavedFileList* ListNamed(const SavedFileShape& _shape, const std::wstring& _name)
{
    const auto list = std::find_if(_shape.Lists.begin(), _shape.Lists.end(),
                                   [&_name](const SavedFileList& _list) { return _list.Name == _name; });
    return list == _shape.Lists.end() ? nullptr : &*list;
}

bool IsEntry(const SavedFileList& _list, const std::wstring& _name)
{
    return std::find(_list.Entries.begin(), _list.Entries.end(), _name) != _list.Entries.end();
}

// The names that the list's reader reads as entries, at any depth: its entries, those of the
// lists among them, and so on.
void AddEntryNames(const SavedFileShape& _shape, const SavedFileList& _list, std::vector<std::wstring>& _names)
{
    for (const std::wstring& entry : _list.Entries)
    {
        if (std::find(_names.begin(), _names.end(), entry) != _names.end())
            continue;
        _names.push_back(entry);
        if (const SavedFileList* inner = ListNamed(_shape, entry))
            AddEntryNames(_shape, *inner, _names);
    }
}

// Whether an element holds one of the names anywhere below it; gives the first found.
bool HoldsAnyOf(const CSettingsGroup& _group, const std::vector<std::wstring>& _names, std::wstring& _found)
{
    for (const auto& child : _group.GetChildren())
    {
        if (std::find(_names.begin(), _names.end(), child->GetName()) != _names.end())
        {
            _found = child->GetName();
            return true;
        }
        if (HoldsAnyOf(*child, _names, _found))
            return true;
    }
    return false;
}

// Empty when every entry of the list, and of the lists among its entries, stands where the
// reader reads it, else why not. An element of another name is the reader's to skip (or, in a
// list whose reader takes every element after its first entry, to read as an entry with nothing
// in it) only while it holds no entry at any depth: wrapped, the entries would be read as
// missing and saved over. A list holding elements but no entry at all holds them where the
// reader cannot see them.
std::wstring CheckList(const CSettingsGroup& _group, const SavedFileList& _list, const SavedFileShape& _shape)
{
    const auto& children = _group.GetChildren();
    if (children.empty())
        return std::wstring();
    std::vector<std::wstring> names;
    AddEntryNames(_shape, _list, names);
    bool has_entry = false;
    for (const auto& child : children)
    {
        const std::wstring& name = child->GetName();
        std::wstring found;
        if (IsEntry(_list, name))
        {
            has_entry = true;
            const SavedFileList* inner = ListNamed(_shape, name);
            const std::wstring why = inner ? CheckList(*child, *inner, _shape) : std::wstring();
            if (!why.empty())
                return why;
        }
        else if (HoldsAnyOf(*child, names, found))
            return L"holds \"" + found + L"\" inside \"" + name + L"\" in \"" + _list.Name + L"\"";
    }
    if (!has_entry)
        return L"holds \"" + children.front()->GetName() + L"\" but none of its entries in \"" + _list.Name + L"\"";
    return std::wstring();
}

// Empty when the loaded document has the shape, else why it has not.
std::wstring CheckShape(const CSettings& _settings, const SavedFileShape& _shape)
{
    if (!_shape.Root.empty())
    {
        for (const auto& root : _settings.GetChildren())
            if (root->GetName() != _shape.Root)
                return L"has the root element \"" + root->GetName() + L"\", not \"" + _shape.Root + L"\"";
        const CSettingsGroup& root = _settings.GetChild(_shape.Root);
        std::wstring name;
        if (HoldsMisplaced(root, _shape, 0, name))
            return L"holds \"" + name + L"\" inside its root element";
        for (const std::wstring& held : _shape.Holds)
        {
            const bool value = !held.empty() && held[0] == L'@';
            if (value ? !root.IsValue(held.substr(1)) : !root.GetChildRef(held))
                return L"has no \"" + held + L"\"";
        }
        const SavedFileList* top = ListNamed(_shape, _shape.Root);
        std::wstring why = top ? CheckList(root, *top, _shape) : std::wstring();
        // A list directly in the root that is none of its entries is read all the same.
        for (auto child = root.GetChildren().begin(); why.empty() && child != root.GetChildren().end(); ++child)
        {
            const SavedFileList* list = ListNamed(_shape, (*child)->GetName());
            if (list && !(top && IsEntry(*top, (*child)->GetName())))
                why = CheckList(**child, *list, _shape);
        }
        if (!why.empty())
            return why;
    }
    return _shape.Check ? _shape.Check(_settings) : std::wstring();
}

// Reads the file into the tree when it is whole and of the shape. Bytes that are no text cost
// their characters only (misc::MendXmlUtf8); the file's own bytes then go to _original.
ReadResults ReadSaved(CSettings& _settings, const std::wstring& _path, const SavedFileShape& _shape,
                      std::wstring& _why, std::vector<char>& _original)
{
    HANDLE file = CreateFileW(_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        if (GetFileAttributesW(_path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return ReadAbsent;
        _why = L"cannot be read";
        return ReadDamaged;
    }
    std::vector<char> bytes;
    bool too_large = false;
    // A pipe or device under a save's name would be read for ever, or never end.
    const bool regular = GetFileType(file) == FILE_TYPE_DISK;
    const bool read = regular && ReadSmallFile(file, bytes, too_large);
    CloseHandle(file);
    std::vector<char> mended;
    if (read && misc::MendXmlUtf8(bytes.data(), bytes.size(), mended))
    {
        _original.swap(bytes);
        bytes.swap(mended);
    }
    if (!regular)
        _why = L"is not a regular file";
    else if (too_large)
        _why = L"is too large";
    else if (!read)
        _why = L"cannot be read";
    else if (bytes.empty())
        _why = L"is empty";
    // The scanner reads a damaged document leniently, and the next save would write back less.
    else if (!misc::IsXmlWellFormed(bytes.data(), bytes.size()))
        _why = L"is not well-formed XML";
    // Without its declaration the scan reads nothing and the tree stays unchanged.
    else if (!_settings.LoadXmlBytes(bytes.data(), static_cast<uint32_t>(bytes.size())))
        _why = L"has no XML declaration";
    else if (!(_why = CheckShape(_settings, _shape)).empty())
        Empty(_settings);
    else
        return ReadLoaded;
    return ReadDamaged;
}

// The first of the names "<name>.corrupt-<UTC time>", "...-2", "...-3" that _take takes (it
// fails on a name taken); empty when none.
std::wstring TakeCorruptName(const std::wstring& _path, const std::function<bool(const std::wstring&)>& _take)
{
    SYSTEMTIME now{};
    (g_SetAsideClock ? g_SetAsideClock : GetSystemTime)(&now);
    wchar_t stamp[32];
    std::swprintf(stamp, sizeof(stamp) / sizeof(stamp[0]), L"%04u%02u%02uT%02u%02u%02uZ", unsigned(now.wYear),
                  unsigned(now.wMonth), unsigned(now.wDay), unsigned(now.wHour), unsigned(now.wMinute),
                  unsigned(now.wSecond));
    const std::wstring base = _path + L".corrupt-" + stamp;
    for (int attempt = 1; attempt <= MaxCorruptNames; ++attempt)
    {
        const std::wstring name = attempt == 1 ? base : base + L"-" + std::to_wstring(attempt);
        if (_take(name))
            return name;
    }
    return std::wstring();
}

// Moves a damaged file out of the way of the next save, under a name no earlier one has.
// Returns that name; empty when the file stays.
std::wstring SetAside(const std::wstring& _path, const std::wstring& _why)
{
    const std::wstring name = TakeCorruptName(_path, [&_path](const std::wstring& _name)
                                              { return platform::RenameToFreeName(_path.c_str(), _name.c_str()); });
    if (name.empty())
        GetLog().LogFormat(CLogClient::Error, L"Saved file %s %s and cannot be set aside", _path.c_str(),
                           _why.c_str());
    else
        GetLog().LogFormat(CLogClient::Error, L"Saved file %s %s; it is kept as %s", _path.c_str(), _why.c_str(),
                           name.c_str());
    return name;
}

// Writes the bytes to a file of that name, which must not exist yet.
bool WriteNewFile(const std::wstring& _path, const std::vector<char>& _bytes)
{
    FILE* file = _wfopen(_path.c_str(), L"w+bx");
    if (!file)
        return false;
    bool written = std::fwrite(_bytes.data(), 1, _bytes.size(), file) == _bytes.size();
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (!written)
        DeleteFileW(_path.c_str());
    return written;
}

// The original bytes of the files read with bytes that are no text, by the path of the saved
// file they were read for: they read otherwise than they stand, and the first save over one
// keeps its original beside it first.
struct MendedOriginals
{
    struct Original
    {
        std::wstring ReadFrom;                  // the file itself or its backup
        std::vector<char> Bytes;
    };
    std::mutex Guard;
    std::map<std::wstring, Original> Files;

    static MendedOriginals& Instance()
    {
        static MendedOriginals* const originals = new MendedOriginals;
        return *originals;
    }
};

// Notes files that this copy itself made or changed in its locked saves folder, so that they
// never pass for another copy's saves.
void RememberOwnChange(std::initializer_list<std::wstring> _paths);

}  // namespace

void SetSetAsideClock(SetAsideClock _clock)
{
    g_SetAsideClock = _clock;
}

SavedFileStates LoadSavedXml(CSettings& _settings, const std::wstring& _path, const SavedFileShape& _shape)
{
    MendedOriginals& originals = MendedOriginals::Instance();
    {
        std::lock_guard<std::mutex> guard(originals.Guard);
        originals.Files.erase(_path);
    }
    const std::wstring candidates[] = {_path, _path + L".bak"};
    for (size_t i = 0; i < 2; ++i)
    {
        std::wstring why;
        std::vector<char> original;
        switch (ReadSaved(_settings, candidates[i], _shape, why, original))
        {
        case ReadLoaded:
            if (!original.empty())
            {
                GetLog().LogFormat(CLogClient::Error,
                                   L"Saved file %s holds bytes that are no text; each reads as U+FFFD",
                                   candidates[i].c_str());
                std::lock_guard<std::mutex> guard(originals.Guard);
                originals.Files[_path] = MendedOriginals::Original{candidates[i], std::move(original)};
            }
            if (i > 0)
                GetLog().LogFormat(CLogClient::Error, L"Saved file %s is read from its backup", _path.c_str());
            return i == 0 ? SavedFileLoaded : SavedFileLoadedBackup;
        case ReadDamaged:
            RememberOwnChange({SetAside(candidates[i], why)});
            break;
        case ReadAbsent:
            break;
        }
    }
    return SavedFileMissing;
}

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
            SetAside(LockPath, L"is not a lock file");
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
        // What saves killed midway in an earlier run left; no save of this folder runs now. An
        // entry of their names that no save made is set aside: at the backup link's name it
        // would stop every save of its file.
        for (const std::wstring& other : platform::RemoveStaleTemporariesIn(_folder.c_str()))
            SetAside(other, L"is not a regular file, though named as a save's own");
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

namespace {

// Before the first save over a file read with bytes that are no text, its original is kept as
// "<name>.corrupt-<UTC time>": the save writes what was read. False when it cannot be.
bool KeepMendedOriginal(const std::wstring& _path)
{
    MendedOriginals& originals = MendedOriginals::Instance();
    std::wstring kept;
    {
        std::lock_guard<std::mutex> guard(originals.Guard);
        const auto found = originals.Files.find(_path);
        if (found == originals.Files.end())
            return true;
        const MendedOriginals::Original& original = found->second;
        kept = TakeCorruptName(original.ReadFrom, [&original](const std::wstring& _name)
                               { return WriteNewFile(_name, original.Bytes); });
        if (kept.empty())
        {
            GetLog().LogFormat(CLogClient::Error,
                               L"Saved file %s is not written: the original of %s, which holds bytes that are no "
                               L"text, cannot be kept",
                               _path.c_str(), original.ReadFrom.c_str());
            return false;
        }
        GetLog().LogFormat(CLogClient::Error, L"Saved file %s held bytes that are no text; its original is kept as %s",
                           original.ReadFrom.c_str(), kept.c_str());
        originals.Files.erase(found);
    }
    RememberOwnChange({kept});
    return true;
}

}  // namespace

bool SaveXmlFile(const misc::CXmlWriter& _document, const std::wstring& _path)
{
    SavesLock& lock = SavesLock::Instance();
    std::function<void()> lost;
    bool locked_folder = false;
    {
        std::lock_guard<std::mutex> guard(lock.Guard);
        locked_folder = !lock.LockPath.empty() && LockPathOf(_path) == lock.LockPath;
        if (locked_folder && lock.SavingOff)
        {
            GetLog().LogFormat(CLogClient::Error, L"Saved file %s is not written: the saves folder is not locked",
                               _path.c_str());
            return false;
        }
        // A folder made again, or a lock file removed or replaced: another copy may have taken the
        // folder meanwhile. Its saves are never written over: the lock is taken again only when
        // the folder holds nothing new since this copy's last save.
        bool lock_lost = false;
        if (locked_folder && !lock.IsHeld())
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
        if (locked_folder && !lock_lost && !lock.IsHeld())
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
    if (!KeepMendedOriginal(_path))
        return false;
    const bool saved = _document.SaveKeepingBackup(_path);
    if (locked_folder)
        RememberOwnChange({_path, _path + L".bak"});
    return saved;
}

namespace {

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

}  // namespace

}  // namespace oxel::core
