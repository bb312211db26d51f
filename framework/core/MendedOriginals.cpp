// The originals of saved files read with bytes that are no text.
#include "framework/core/MendedOriginals.h"

#include "framework/core/LogClient.h"
#include "framework/core/SavesLock.h"
#include "framework/core/SetAsideNames.h"
#include "platform/win32/File.h"
#include "platform/win32/Stdio.h"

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
    std::mutex Guard;
    std::map<std::wstring, Original> Files;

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

}  // namespace

void NoteMendedOriginal(const std::wstring& _path, const std::wstring& _read_from, std::vector<char> _bytes)
{
    MendedOriginals& originals = MendedOriginals::Instance();
    std::lock_guard<std::mutex> guard(originals.Guard);
    originals.Files[_path] = MendedOriginals::Original{_read_from, std::move(_bytes)};
}

void ForgetMendedOriginal(const std::wstring& _path)
{
    MendedOriginals& originals = MendedOriginals::Instance();
    std::lock_guard<std::mutex> guard(originals.Guard);
    originals.Files.erase(_path);
}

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

}  // namespace oxel::core
