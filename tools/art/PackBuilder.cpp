// The pack builder: puts image files into a pack file and lists on-demand images with their
// sizes in "surfaces.dat".
//
//   oxel_pack_builder <folder> <pack> <file>... [--list <file>...]
//
// <folder> is the game's folder; <pack> and every <file> are relative to it and written as the
// image descriptions spell them ("images\bg.png"). The files before --list go into the pack,
// in the order given; the files after it are listed in <folder>/surfaces.dat.
#include "framework/misc/imagelib/ImageDecoder.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Path.h"
#include "platform/win32/Stdio.h"
#include "platform/win32/Text.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Appends to _bytes rather than replacing it, so the caller passes an empty string. An empty file
// succeeds and adds nothing.
bool ReadWhole(const std::wstring& _path, std::string& _bytes)
{
    FILE* file = _wfopen(_path.c_str(), L"rb");
    if (file == nullptr)
        return false;
    char buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        _bytes.append(buffer, count);
    // fread returns 0 both at the end of the file and on an error; only ferror tells a complete
    // read from one cut short.
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

bool WriteWhole(const std::wstring& _path, const std::string& _bytes)
{
    FILE* file = _wfopen(_path.c_str(), L"wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(_bytes.data(), 1, _bytes.size(), file) == _bytes.size();
    if (!written)
        platform::AbandonFile(file);
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, since buffered bytes may reach the disk only here.
    return std::fclose(file) == 0 && written;
}

// Lowest byte first, whatever the machine's own order: 0x00010203 becomes 03 02 01 00.
void AppendU32(std::string& _bytes, uint32_t _value)
{
    for (int shift = 0; shift < 32; shift += 8)
        _bytes.push_back(char((_value >> shift) & 0xFF));
}

// Two bytes per UTF-16 unit, low byte first, with no length and no terminator: "a" becomes 61 00.
// The caller must record where the text ends.
void AppendUtf16(std::string& _bytes, const std::wstring& _text)
{
    for (char16_t unit : platform::ToUtf16(_text))
    {
        _bytes.push_back(char(unit & 0xFF));
        _bytes.push_back(char(unit >> 8));
    }
}

}  // namespace

int main(int _argc, char** _argv)
{
    if (_argc < 3)
    {
        std::fprintf(stderr, "usage: oxel_pack_builder <folder> <pack> <file>... [--list <file>...]\n");
        return 2;
    }
    const std::wstring folder = platform::FromOsPath(_argv[1]);
    const std::wstring pack_name = platform::FromUtf8(_argv[2]);
    std::vector<std::wstring> packed;
    std::vector<std::wstring> listed;
    bool listing = false;
    for (int i = 3; i < _argc; ++i)
    {
        const std::string argument = _argv[i];
        if (argument == "--list")
            listing = true;
        else
            (listing ? listed : packed).push_back(platform::FromUtf8(argument));
    }

    // The table holds the file count, then offset, size, name length and name for each file.
    // Nothing is written until every packed file has been read, so an unreadable one leaves an
    // existing pack as it was.
    std::string table;
    std::string data;
    AppendU32(table, static_cast<uint32_t>(packed.size()));
    for (const std::wstring& name : packed)
    {
        std::string bytes;
        if (!ReadWhole(folder + L"\\" + name, bytes))
        {
            std::fprintf(stderr, "cannot read %s\n", platform::ToUtf8(name).c_str());
            return 1;
        }
        std::string encoded_name;
        AppendUtf16(encoded_name, name);
        // Taken before the bytes are appended, and counted from the start of the data: files of 10
        // and 5 bytes get offsets 0 and 10.
        AppendU32(table, static_cast<uint32_t>(data.size()));
        AppendU32(table, static_cast<uint32_t>(bytes.size()));
        // The length is in bytes, not characters: "a.b" gives 6.
        AppendU32(table, static_cast<uint32_t>(encoded_name.size()));
        table += encoded_name;
        data += bytes;
    }
    std::string pack;
    // The table's size leads, so the data begins at 4 plus that size. One file named "a.b" makes a
    // table of 4 + 12 + 6 = 22 bytes, and its data starts at byte 26.
    AppendU32(pack, static_cast<uint32_t>(table.size()));
    pack += table;
    pack += data;

    std::wstring pack_path = folder + L"\\" + pack_name;
    std::wstring pack_folder = pack_path;
    PathRemoveFileSpecW(pack_folder);
    // The pack's name may include folders, which opening a file for writing doesn't create.
    platform::CreateOsFolders(platform::ToOsPath(pack_folder));
    if (!WriteWhole(pack_path, pack))
    {
        std::fprintf(stderr, "cannot write %s\n", platform::ToUtf8(pack_path).c_str());
        return 1;
    }

    std::string list;
    for (const std::wstring& name : listed)
    {
        uint32_t width = 0;
        uint32_t height = 0;
        if (!oxel::misc::imagelib::ReadImageSize(folder + L"\\" + name, width, height))
        {
            std::fprintf(stderr, "cannot read the size of %s\n", platform::ToUtf8(name).c_str());
            return 1;
        }
        // Three lines per image, such as "images\bg.png", "800", "600", each ended by a line feed.
        AppendUtf16(list, name + L"\n" + std::to_wstring(width) + L"\n" + std::to_wstring(height) + L"\n");
    }
    // With nothing listed, an existing surfaces.dat stays untouched.
    if (!listed.empty() && !WriteWhole(folder + L"\\surfaces.dat", list))
    {
        std::fprintf(stderr, "cannot write surfaces.dat\n");
        return 1;
    }
    return 0;
}
