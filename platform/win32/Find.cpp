// Folder search by mask, sorted by name.
#include "platform/win32/Find.h"

#include "platform/win32/Error.h"
#include "platform/win32/Path.h"
#include "platform/win32/Text.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// Runs a folder search in full at the start and then hands out the stored results. FindFirstFileW
// collects the matching entries with their attributes, sorts them and returns the first with a
// handle; FindNextFileW steps through the rest by index, and FindClose ends the search. Later
// changes in the folder therefore do not affect a running search. The index has no lock, so
// threads sharing a handle must take turns.
class CFind : public platform::CKernelObject
{
public:
    std::vector<WIN32_FIND_DATAW> Entries;
    size_t Next = 0;
};

bool IsSeparator(wchar_t _c)
{
    return _c == L'\\' || _c == L'/';
}

// NTFS orders names by their upper-case form; equal forms fall back to the exact text.
bool NameBefore(const WIN32_FIND_DATAW& _a, const WIN32_FIND_DATAW& _b)
{
    // Upper-casing matters for characters between the two cases: "_" (95) sorts after "b",
    // compared as "B" (66), though it precedes a plain "b" (98).
    for (size_t i = 0;; ++i)
    {
        const wint_t a = std::towupper(static_cast<wint_t>(_a.cFileName[i]));
        const wint_t b = std::towupper(static_cast<wint_t>(_b.cFileName[i]));
        if (a != b)
            return a < b;
        // Both names ended together. The exact comparison gives "A.txt" before "a.txt", whatever
        // order readdir returned them in.
        if (a == 0)
            return std::wcscmp(_a.cFileName, _b.cFileName) < 0;
    }
}

}  // namespace

HANDLE FindFirstFileW(const wchar_t* _mask, WIN32_FIND_DATAW* _data)
{
    if (!_mask || !_data)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::wstring mask_text(_mask);
    size_t split = mask_text.size();
    while (split > 0 && !IsSeparator(mask_text[split - 1]))
        --split;
    const std::wstring pattern = mask_text.substr(split);
    std::wstring folder = mask_text.substr(0, split);
    const std::string os_folder = folder.empty() ? std::string(".") : platform::ToOsPath(folder);
    if (pattern.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    DIR* listing = opendir(os_folder.c_str());
    if (!listing)
    {
        // A missing folder gets its own code, distinct from the ERROR_FILE_NOT_FOUND of a folder
        // without matches.
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : platform::ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto* find = new CFind;
    while (const dirent* entry = readdir(listing))
    {
        const std::wstring name = platform::FromUtf8(entry->d_name);
        // The copy below writes the name and its terminating zero, so names of MAX_PATH characters
        // or more are left out.
        if (name.size() >= MAX_PATH || !platform::MatchMask(pattern, name))
            continue;
        WIN32_FIND_DATAW data{};
        std::wmemcpy(data.cFileName, name.c_str(), name.size() + 1);
        struct stat status;
        // Uses the entry's own bytes, not the converted name, so stat is asked for exactly what
        // readdir found.
        const std::string path = os_folder + "/" + entry->d_name;
        // A link shows its target's data; a dangling one falls back to lstat and its own. If both
        // fail, the entry is still listed, with zero times and size.
        if (stat(path.c_str(), &status) == 0 || lstat(path.c_str(), &status) == 0)
        {
            if (S_ISDIR(status.st_mode))
                data.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
            if (!(status.st_mode & S_IWUSR))
                data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
            data.ftCreationTime = platform::FileTimeFromUnix(status.st_ctim.tv_sec, status.st_ctim.tv_nsec);
            data.ftLastAccessTime = platform::FileTimeFromUnix(status.st_atim.tv_sec, status.st_atim.tv_nsec);
            data.ftLastWriteTime = platform::FileTimeFromUnix(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
            if (!S_ISDIR(status.st_mode))
            {
                data.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(status.st_size) >> 32);
                data.nFileSizeLow = static_cast<DWORD>(status.st_size);
            }
        }
        // Leading dots mark hidden names, except for the folder entries "." and "..".
        if (name.size() > 1 && name[0] == L'.' && name != L"..")
            data.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
        if (data.dwFileAttributes == 0)
            data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
        find->Entries.push_back(data);
    }
    closedir(listing);
    if (find->Entries.empty())
    {
        // No handle exists yet, so the object is deleted directly.
        delete find;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::sort(find->Entries.begin(), find->Entries.end(), NameBefore);
    *_data = find->Entries[find->Next++];
    SetLastError(ERROR_SUCCESS);
    return platform::MakeHandle(find);
}

BOOL FindNextFileW(HANDLE _find, WIN32_FIND_DATAW* _data)
{
    auto* find = platform::FromHandleAs<CFind>(_find);
    if (!find || !_data)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Next stays at the end, so further calls keep giving ERROR_NO_MORE_FILES.
    if (find->Next >= find->Entries.size())
    {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *_data = find->Entries[find->Next++];
    return TRUE;
}

BOOL FindClose(HANDLE _find)
{
    // Checks the kind of handle first, so that a file handle passed by mistake is refused rather
    // than closed.
    if (!platform::FromHandleAs<CFind>(_find))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(_find);
}
