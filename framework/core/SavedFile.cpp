// The player's saved state on disk: the whole-file read and the save.
#include "framework/core/SavedFile.h"

#include "framework/core/LogClient.h"
#include "framework/core/MendedOriginals.h"
#include "framework/core/SavesLock.h"
#include "framework/core/SetAsideNames.h"
#include "framework/core/Settings.h"
#include "framework/misc/XmlDocumentEnd.h"
#include "framework/misc/XmlWriter.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::core {

namespace {

enum ReadResults
{
    ReadLoaded,
    ReadAbsent,
    ReadDamaged,
    ReadNoText,                                 // bytes that are no text, and mending not asked for
};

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

// Reads the file into the tree when it is whole and of the shape. Bytes that are no text give
// ReadNoText, or with _mend cost their characters only (misc::MendXmlUtf8); the file's own bytes
// then go to _original.
ReadResults ReadSaved(CSettings& _settings, const std::wstring& _path, const SavedFileShape& _shape, bool _mend,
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
        if (!_mend)
        {
            _why = L"holds bytes that are no text";
            return ReadNoText;
        }
        _original.swap(bytes);
        bytes.swap(mended);
    }
    int64_t growth = 0;
    if (!regular)
        _why = L"is not a regular file";
    else if (too_large)
        _why = L"is too large";
    else if (!read)
        _why = L"cannot be read";
    else if (bytes.empty())
        _why = L"is empty";
    // The scanner reads a damaged document leniently, and the next save would write back less.
    else if (!misc::IsXmlWellFormed(bytes.data(), bytes.size(), growth))
        _why = L"is not well-formed XML";
    // What is read is saved again: the values escaped (a raw tab takes six bytes, '>' four, a
    // mended byte three) must not make a file that the next start refuses as too large.
    else if (static_cast<int64_t>(bytes.size()) + growth > static_cast<int64_t>(MaxSavedFileBytes))
        _why = L"would be saved larger than a saved file is read (" +
               std::to_wstring(static_cast<int64_t>(bytes.size()) + growth) + L" bytes)";
    // Without its declaration the scan reads nothing and the tree stays unchanged.
    else if (!_settings.LoadXmlBytes(bytes.data(), static_cast<uint32_t>(bytes.size())))
        _why = L"has no XML declaration";
    else if (!(_why = CheckSavedFileShape(_settings, _shape)).empty())
        Empty(_settings);
    else
        return ReadLoaded;
    return ReadDamaged;
}

}  // namespace

SavedFileStates LoadSavedXml(CSettings& _settings, const std::wstring& _path, const SavedFileShape& _shape)
{
    ForgetMendedOriginal(_path);
    SetAsideAtSaveNames(_path);
    const std::wstring candidates[] = {_path, _path + L".bak"};
    // A copy that stays where it is would be saved over: the saves set it aside first.
    const auto set_aside = [&_path](const std::wstring& _copy, const std::wstring& _why)
    {
        const std::wstring name = SetAsideSavedFile(_copy, _why);
        if (name.empty())
            NoteCopyNotSetAside(_path, _copy, _why);
        RememberOwnChange({name});
    };
    bool no_text[] = {false, false};
    // First the copies that read whole: a byte that is no text in a number or an id would cost the
    // value, where the backup holds it. Only when none is left is such a copy mended, the newer
    // first.
    for (const bool mend : {false, true})
    {
        for (size_t i = 0; i < 2; ++i)
        {
            if (mend && !no_text[i])
                continue;
            std::wstring why;
            std::vector<char> original;
            switch (ReadSaved(_settings, candidates[i], _shape, mend, why, original))
            {
            case ReadLoaded:
                // A copy before this one that holds bytes that are no text gives way to it.
                for (size_t earlier = 0; earlier < i; ++earlier)
                    if (no_text[earlier] && !mend)
                        set_aside(candidates[earlier], L"holds bytes that are no text");
                if (!original.empty())
                {
                    GetLog().LogFormat(CLogClient::Error,
                                       L"Saved file %s holds bytes that are no text and no copy of it reads whole; "
                                       L"each reads as U+FFFD",
                                       candidates[i].c_str());
                    NoteMendedOriginal(_path, candidates[i], std::move(original));
                }
                if (i > 0)
                    GetLog().LogFormat(CLogClient::Error, L"Saved file %s is read from its backup", _path.c_str());
                return i == 0 ? SavedFileLoaded : SavedFileLoadedBackup;
            case ReadDamaged:
                set_aside(candidates[i], why);
                break;
            case ReadNoText:
                no_text[i] = true;
                break;
            case ReadAbsent:
                break;
            }
        }
    }
    return SavedFileMissing;
}

bool SaveXmlFile(const misc::CXmlWriter& _document, const std::wstring& _path)
{
    // What the next start would refuse is not written: the file and its backup stay as they are.
    const uint64_t size = _document.GetSavedSize();
    if (size > MaxSavedFileBytes)
    {
        GetLog().LogFormat(CLogClient::Error,
                           L"Saved file %s is not written: it would take %llu bytes, more than the %u a saved file "
                           L"is read with; the file is kept as it was",
                           _path.c_str(), static_cast<unsigned long long>(size), MaxSavedFileBytes);
        return false;
    }
    bool locked_folder = false;
    if (!MayWriteSavedFile(_path, locked_folder))
        return false;
    SetAsideAtSaveNames(_path);
    if (!KeepMendedOriginal(_path))
        return false;
    const bool saved = _document.SaveKeepingBackup(_path);
    if (locked_folder)
        RememberOwnChange({_path, _path + L".bak"});
    return saved;
}

}  // namespace oxel::core
