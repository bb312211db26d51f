// The originals of saved files read with bytes that are no text.
#include "framework/core/MendedOriginals.h"

#include "framework/core/LogClient.h"
#include "framework/core/SavesLock.h"
#include "framework/core/SetAsideNames.h"
#include "framework/misc/SystemUtilities.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Stdio.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

namespace oxel::core {

namespace {

// The original bytes of the files read with bytes that are no text, by the path of the saved
// file they were read for.
struct MendedOriginals
{
    struct Original
    {
        std::wstring ReadFrom;                  // the file itself or its backup
        std::vector<char> Bytes;
    };
    // A damaged copy that could not be set aside: it stays where a save would write over it.
    struct StuckCopy
    {
        std::wstring Copy;
        std::wstring Why;
    };
    // Taken with no other lock of ours held, and none is taken under it but the log's: the saves
    // lock (RememberOwnChange) is taken only after it is let go.
    std::mutex Guard;
    std::map<std::wstring, Original> Files;
    std::map<std::wstring, std::vector<StuckCopy>> StuckCopies;

    static MendedOriginals& Instance()
    {
        static MendedOriginals* const originals = new MendedOriginals;
        return *originals;
    }
};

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

// Whether the entry at _path is a regular file that holds exactly these bytes: a link is not
// followed, as what it points at may be the very file to keep.
bool HoldsBytes(const std::wstring& _path, const std::vector<char>& _bytes)
{
    HANDLE file = CreateFileW(_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::vector<char> read(_bytes.size() + 1);
    DWORD got = 0;
    const bool holds = GetFileType(file) == FILE_TYPE_DISK &&
                       ReadFile(file, read.data(), static_cast<DWORD>(read.size()), &got, nullptr) &&
                       got == _bytes.size() && std::equal(_bytes.begin(), _bytes.end(), read.begin());
    CloseHandle(file);
    return holds;
}

// The name of a copy of the file set aside or kept before ("<name>.corrupt-...") that is a
// regular file holding exactly these bytes; empty when none does. Sizes are compared first, so
// that only an entry of the same size is read.
std::wstring KeptAlready(const std::wstring& _path, const std::vector<char>& _bytes)
{
    std::wstring folder = _path;
    if (!PathRemoveFileSpecW(folder))
        folder.clear();
    const std::wstring prefix = std::wstring(PathFindFileNameW(_path.c_str())) + L".corrupt-";
    for (const platform::FolderEntry& entry : platform::ListFolderEntries(folder.empty() ? L"." : folder))
    {
        if (entry.Name.compare(0, prefix.size(), prefix) != 0 || entry.Size != _bytes.size())
            continue;
        const std::wstring copy = misc::AppendPath(folder, entry.Name);
        if (HoldsBytes(copy, _bytes))
            return copy;
    }
    return std::wstring();
}

// KeepMendedOriginal under the guard; the names it gave files go to _made.
bool KeepUnderGuard(const std::wstring& _path, std::vector<std::wstring>& _made)
{
    MendedOriginals& originals = MendedOriginals::Instance();
    std::lock_guard<std::mutex> guard(originals.Guard);
    // The save would replace the file and move it to the backup's name, over the backup.
    const auto stuck = originals.StuckCopies.find(_path);
    if (stuck != originals.StuckCopies.end())
    {
        std::vector<MendedOriginals::StuckCopy>& copies = stuck->second;
        while (!copies.empty())
        {
            const MendedOriginals::StuckCopy& copy = copies.back();
            // One removed meanwhile has nothing left to lose.
            if (GetFileAttributesW(copy.Copy.c_str()) != INVALID_FILE_ATTRIBUTES)
            {
                const std::wstring name = SetAsideSavedFile(copy.Copy, copy.Why);
                if (name.empty())
                {
                    GetLog().LogFormat(CLogClient::Error,
                                       L"Saved file %s is not written: its damaged copy %s cannot be set aside",
                                       _path.c_str(), copy.Copy.c_str());
                    return false;
                }
                _made.push_back(name);
            }
            copies.pop_back();
        }
        originals.StuckCopies.erase(stuck);
    }
    const auto found = originals.Files.find(_path);
    if (found == originals.Files.end())
        return true;
    const MendedOriginals::Original& original = found->second;
    // A save that failed after keeping it, at this start or an earlier one, kept it already.
    const std::wstring earlier = KeptAlready(original.ReadFrom, original.Bytes);
    if (!earlier.empty())
    {
        GetLog().LogFormat(CLogClient::Error,
                           L"Saved file %s held bytes that are no text; its original is kept as %s already",
                           original.ReadFrom.c_str(), earlier.c_str());
        originals.Files.erase(found);
        return true;
    }
    const std::wstring kept = TakeCorruptName(original.ReadFrom, [&original](const std::wstring& _name)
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
    _made.push_back(kept);
    return true;
}

}  // namespace

void NoteMendedOriginal(const std::wstring& _path, const std::wstring& _read_from, std::vector<char> _bytes)
{
    MendedOriginals& originals = MendedOriginals::Instance();
    std::lock_guard<std::mutex> guard(originals.Guard);
    originals.Files[_path] = MendedOriginals::Original{_read_from, std::move(_bytes)};
}

void NoteCopyNotSetAside(const std::wstring& _path, const std::wstring& _copy, const std::wstring& _why)
{
    MendedOriginals& originals = MendedOriginals::Instance();
    std::lock_guard<std::mutex> guard(originals.Guard);
    originals.StuckCopies[_path].push_back(MendedOriginals::StuckCopy{_copy, _why});
}

void ForgetMendedOriginal(const std::wstring& _path)
{
    MendedOriginals& originals = MendedOriginals::Instance();
    std::lock_guard<std::mutex> guard(originals.Guard);
    originals.Files.erase(_path);
    originals.StuckCopies.erase(_path);
}

bool KeepMendedOriginal(const std::wstring& _path)
{
    std::vector<std::wstring> made;
    const bool kept = KeepUnderGuard(_path, made);
    // After the guard is let go: the two locks are never held together.
    for (const std::wstring& name : made)
        RememberOwnChange({name});
    return kept;
}

}  // namespace oxel::core
