// The player's saved state on disk: the whole-file read and the save.
#include "framework/core/SavedFile.h"

#include "framework/core/LogClient.h"
#include "framework/core/MendedOriginals.h"
#include "framework/core/Settings.h"
#include "framework/misc/XmlDocumentEnd.h"
#include "framework/misc/XmlWriter.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"

#include <vector>

namespace oxel::core {

namespace {

enum ReadResults
{
    ReadLoaded,
    ReadAbsent,
    ReadDamaged,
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
                NoteMendedOriginal(_path, candidates[i], std::move(original));
            }
            if (i > 0)
                GetLog().LogFormat(CLogClient::Error, L"Saved file %s is read from its backup", _path.c_str());
            return i == 0 ? SavedFileLoaded : SavedFileLoadedBackup;
        case ReadDamaged:
            RememberOwnChange({SetAsideSavedFile(candidates[i], why)});
            break;
        case ReadAbsent:
            break;
        }
    }
    return SavedFileMissing;
}

bool SaveXmlFile(const misc::CXmlWriter& _document, const std::wstring& _path)
{
    bool locked_folder = false;
    if (!MayWriteSavedFile(_path, locked_folder))
        return false;
    if (!KeepMendedOriginal(_path))
        return false;
    const bool saved = _document.SaveKeepingBackup(_path);
    if (locked_folder)
        RememberOwnChange({_path, _path + L".bak"});
    return saved;
}

}  // namespace oxel::core
