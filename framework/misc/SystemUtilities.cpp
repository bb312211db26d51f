// System utilities.
#include "framework/misc/SystemUtilities.h"

#include "platform/win32/Error.h"
#include "platform/win32/File.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Path.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Security.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Stdio.h"
#include "platform/win32/Text.h"
#include "platform/win32/Version.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace oxel::misc {

namespace {

// The longest path the utilities pass on: their buffers hold 512 characters with the zero.
constexpr size_t PathBufferLength = 512;
// Compress and Uncompress use this size for their input and output blocks. It has to fit zlib's
// unsigned int lengths, to which the buffer sizes are cast.
constexpr size_t CopyBlockBytes = 32768;
constexpr size_t CrcBlockBytes = 65536;
// "ProxyServer" is read into 1024 bytes of UTF-16: 512 characters with the zero.
constexpr size_t ProxyServerCharacters = 512;

// Works out, at compile time, what eight single-bit steps do to each possible byte, so that
// CalcFileCRC can advance a whole byte with one lookup. For n = 128 the first seven steps only
// shift, leaving 1, and the eighth shifts that out and gives 0xEDB88320, so table[128] is the
// polynomial itself.
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n)
    {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

// The full form of a path: relative ones joined to the current folder. Empty when it does not fit.
std::wstring FullPath(const std::wstring& _path)
{
    std::wstring full = _path;
    if (PathIsRelativeW(_path.c_str()))
    {
        full = platform::GetCurrentFolder();
        if (full.empty() || full.size() >= PathBufferLength)
            return std::wstring();
        PathAppendW(full, _path);
    }
    // At most 511 characters pass, which leaves room for the zero. An overlong path is refused,
    // not cut, since a cut one would name something else.
    return full.size() < PathBufferLength ? full : std::wstring();
}

// Creates the folders above a file; a bare file name needs none. False when the path does not fit.
bool CreateFoldersOf(const std::wstring& _path)
{
    if (_path.find_first_of(L"\\/") == std::wstring::npos)
        return true;
    std::wstring folder = FullPath(_path);
    if (folder.empty())
        return false;
    const size_t last = folder.find_last_of(L"\\/");
    if (last == std::wstring::npos)
        return true;
    // Cuts the file name off: "C:\data\a.txt" becomes "C:\data". When the only separator is the
    // first character it is kept, because erasing from 0 would leave an empty path instead of the
    // root.
    folder.erase(last == 0 ? 1 : last);
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);     // an existing folder is fine
    return true;
}

// Takes over the open file and closes it on both outcomes, so callers must not touch it
// afterwards. The result of fclose counts as well: buffered bytes may reach the disk only then,
// and a full disk can show up that late.
bool CloseAfterWrite(FILE* _file, bool _written)
{
    // This has to come before fclose, after which the pointer is no longer valid.
    if (!_written)
        platform::AbandonFile(_file);
    const bool closed = std::fclose(_file) == 0;
    return _written && closed;
}

}  // namespace

// Packs both numbers into one value. Version 5.1 with "Service Pack 3" gives system 7 and service
// pack 3, so the result is 0x0000000300000007.
uint64_t GetOSVersion()
{
    OSVERSIONINFOW info{};
    // The call reads this field to learn which structure it was given, and fails if it is not set.
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExW(&info))
        return 0;
    uint32_t system = 0;
    switch (info.dwPlatformId)
    {
    case VER_PLATFORM_WIN32s:
        system = 1;
        break;
    case VER_PLATFORM_WIN32_WINDOWS:
        if (info.dwMajorVersion == 4 && info.dwMinorVersion == 0)
            system = 2;
        else if (info.dwMajorVersion == 4 && info.dwMinorVersion == 10)
            system = 3;
        else if (info.dwMajorVersion == 4 && info.dwMinorVersion == 90)
            system = 4;
        break;
    // The tests run from older to newer, and the last branch takes everything above 6.0. Within
    // 5.x, minor 0 gives 6, minor 1 gives 7 and any other gives 8.
    case VER_PLATFORM_WIN32_NT:
        if (info.dwMajorVersion < 5)
            system = 5;
        else if (info.dwMajorVersion == 5)
            system = info.dwMinorVersion == 0 ? 6 : (info.dwMinorVersion == 1 ? 7 : 8);
        else if (info.dwMajorVersion == 6 && info.dwMinorVersion == 0)
            system = 9;
        else
            system = 10;
        break;
    default:
        break;
    }
    uint32_t service_pack = 0;
    const wchar_t prefix[] = L"Service Pack ";
    const size_t prefix_length = std::wcslen(prefix);
    // The text is empty when no service pack is installed, and the number then stays 0. wcstol
    // stops at the first character that is not a digit, so text after the number does no harm.
    if (info.szCSDVersion[0] && std::wcsncmp(info.szCSDVersion, prefix, prefix_length) == 0)
        service_pack = static_cast<uint32_t>(std::wcstol(info.szCSDVersion + prefix_length, nullptr, 10));
    return (uint64_t(service_pack) << 32) | system;
}

void SetNamedFullAccess(const std::wstring& _path, bool _inherit)
{
    platform::GrantOwnerFullAccess(_path, _inherit);
}

bool WriteFile(const std::wstring& _path, const std::wstring& _text, bool _append, bool _unicode)
{
    if (!CreateFoldersOf(_path))
        return false;
    // UTF-16 needs binary mode: text mode would put a single 0D byte before each 0A byte and shift
    // all the two-byte units after it.
    const wchar_t* mode = _append ? (_unicode ? L"ab" : L"a") : (_unicode ? L"wb" : L"w");
    FILE* file = _wfopen(_path.c_str(), mode);
    if (!file)
        return false;
    bool written = true;
    if (_unicode)
    {
        // Appending adds no mark, even when the file is new, because a mark in the middle of a
        // file would be read as a character.
        std::string bytes = _append ? std::string() : std::string("\xFF\xFE");
        for (const char16_t unit : platform::ToUtf16(_text))
        {
            // Low byte first, whatever the machine's own order: 'A' (0x0041) is written as 41 00.
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    else
    {
        // Through "%s": the text ends at its first zero character.
        const std::string narrow = platform::ToUtf8(_text.c_str());
        written = std::fwrite(narrow.data(), 1, narrow.size(), file) == narrow.size();
    }
    return CloseAfterWrite(file, written);
}

bool WriteFile(const std::wstring& _path, const void* _bytes, uint32_t _count, bool _append)
{
    if (!CreateFoldersOf(_path))
        return false;
    FILE* file = _wfopen(_path.c_str(), _append ? L"ab" : L"wb");
    if (!file)
        return false;
    // With a count of 0 the bytes are not touched, so the pointer may be null. The file is still
    // opened, and is thus created or, when not appending, emptied.
    const bool written = _count == 0 || std::fwrite(_bytes, 1, _count, file) == _count;
    return CloseAfterWrite(file, written);
}

bool ShDeleteFile(const std::wstring& _path)
{
    // An empty path counts as relative, and joining it to the current folder would name that
    // folder itself.
    if (_path.empty())
        return false;
    const std::wstring full = FullPath(_path);
    if (full.empty() || platform::EqualNoCase(full, platform::GetCurrentFolder()))
        return false;
    // pFrom is a list of zero-terminated names. c_str() supplies one zero and the appended
    // character the other; without it the shell would read on past the text.
    const std::wstring from = full + L'\0';     // the list ends with a second zero
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // FOF_ALLOWUNDO is what sends the item to the trash instead of erasing it, and it needs the
    // full path built above. The other flags keep the shell from showing progress, questions or
    // errors.
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;
    return SHFileOperationW(&operation) == 0;
}

std::wstring AppendPath(const std::wstring& _first, const std::wstring& _second)
{
    if (_first.size() >= PathBufferLength)
        return std::wstring();
    std::wstring joined = _first;
    PathAppendW(joined, _second);
    return joined.size() < PathBufferLength ? joined : std::wstring();
}

bool CheckExistPath(const std::wstring& _path)
{
    // Folders have attributes too, so this is true for them as well as for files.
    return GetFileAttributesW(_path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint32_t CalcFileCRC(const std::wstring& _path)
{
    const HANDLE file = CreateFileW(_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0xFFFFFFFF;
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    uint64_t remaining = (uint64_t(high) << 32) | low;
    std::vector<unsigned char> buffer(CrcBlockBytes);
    // From a zero register, leading zero bytes leave it at 0, and so does an empty file.
    uint32_t crc = 0;
    // 0xFFFFFFFF can also be the low half of a real size, so only the last error tells a failure
    // from such a file.
    bool complete = !(low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS);
    while (complete && remaining > 0)
    {
        const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(remaining, buffer.size()));
        DWORD read = 0;
        // A short read counts as a failure too, for example when the file shrinks after its size
        // was taken.
        if (!ReadFile(file, buffer.data(), wanted, &read, nullptr) || read != wanted)
            complete = false;
        for (DWORD i = 0; i < read; ++i)
            crc = (crc >> 8) ^ CrcTable[(crc ^ buffer[i]) & 0xFF];
        remaining -= read;
    }
    CloseHandle(file);
    if (!complete)
    {
        std::printf("crc: file \"%s\" was not read properly\n", platform::ToUtf8(_path).c_str());
        return 0xFFFFFFFF;
    }
    return crc;
}

bool Compress(const std::wstring& _source, const std::wstring& _destination)
{
    FILE* source = _wfopen(_source.c_str(), L"rb");
    if (!source)
        return false;
    // The archive goes through the replacing writer, so a failure keeps the old one whole.
    FILE* target = _wfopen(_destination.c_str(), L"wb");
    if (!target)
    {
        std::fclose(source);
        return false;
    }
    // A gzip stream at level 6 with no name and no time, as gzopen's "wb6" writes it.
    z_stream stream{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own.
    bool copied = deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    // Kept apart from copied, which later failures clear: deflateEnd is due whenever the
    // initialisation succeeded.
    const bool started = copied;
    std::vector<char> input(CopyBlockBytes);
    std::vector<unsigned char> output(CopyBlockBytes);
    bool finished = !copied;
    while (!finished)
    {
        const size_t read = std::fread(input.data(), 1, input.size(), source);
        if (read < input.size() && std::ferror(source))
        {
            copied = false;
            break;
        }
        // A short block marks the end. A file of exactly 65536 bytes gives two full blocks and
        // then an empty one, which still has to go through deflate with Z_FINISH to write the
        // trailer.
        const bool last = read < input.size();
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(read);
        int status = Z_OK;
        // A full output block may mean that more is waiting, so deflate is called again before new
        // input is read. For the last block it goes on until Z_STREAM_END.
        do
        {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            const size_t produced = output.size() - stream.avail_out;
            // Z_BUF_ERROR is not a failure here: it only says that a repeated call had nothing
            // left to do.
            if (status == Z_STREAM_ERROR ||
                (produced > 0 && std::fwrite(output.data(), 1, produced, target) != produced))
            {
                copied = false;
                break;
            }
        } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
        finished = !copied || last;
    }
    if (started)
        deflateEnd(&stream);
    std::fclose(source);
    return CloseAfterWrite(target, copied);
}

bool Uncompress(const std::wstring& _source, const std::wstring& _destination)
{
    gzFile source = gzopen(platform::ToOsPath(_source).c_str(), "rb");
    if (!source)
        return false;
    FILE* target = _wfopen(_destination.c_str(), L"wb");
    if (!target)
    {
        gzclose(source);
        return false;
    }
    std::vector<char> buffer(CopyBlockBytes);
    bool copied = true;
    for (;;)
    {
        // Gives the number of unpacked bytes, 0 at the end and a negative number on an error. zlib
        // passes a file without a gzip header through unchanged.
        const int read = gzread(source, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read < 0)
        {
            copied = false;
            break;
        }
        if (read == 0)
            break;
        if (std::fwrite(buffer.data(), 1, static_cast<size_t>(read), target) != static_cast<size_t>(read))
        {
            copied = false;
            break;
        }
    }
    // A stream cut short reads as its end; only the close tells.
    if (gzclose(source) != Z_OK)
        copied = false;
    // A damaged archive leaves whatever the destination held before.
    return CloseAfterWrite(target, copied);
}

bool GetProxySettings(ProxySettings& _settings)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD enable = 0, type = 0, size = sizeof(enable);
    if (RegQueryValueExW(key, L"ProxyEnable", nullptr, &type, reinterpret_cast<BYTE*>(&enable), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size == 0)
    {
        RegCloseKey(key);
        return false;
    }
    // Set before the server is read, so Enable may have changed even when the function returns
    // false.
    _settings.Enable = reinterpret_cast<const BYTE*>(&enable)[0] == 1;
    std::vector<wchar_t> server(ProxyServerCharacters + 1, 0);
    // The earlier query overwrote size, so it is set again. The buffer has one element more than
    // is offered here: a value filling all 1024 bytes puts the closing zero at index 512.
    size = static_cast<DWORD>(ProxyServerCharacters * sizeof(wchar_t));
    const LSTATUS status =
        RegQueryValueExW(key, L"ProxyServer", nullptr, &type, reinterpret_cast<BYTE*>(server.data()), &size);
    RegCloseKey(key);
    // A longer value makes the query fail, so it is refused rather than cut.
    if (status != ERROR_SUCCESS || type != REG_SZ || size == 0)
        return false;
    server[size / sizeof(wchar_t)] = 0;         // the value need not end with a zero
    return ParseProxyServer(server.data(), _settings);
}

// Takes "ftp=a:21;http=b:8080" apart entry by entry: the first is passed over for its scheme, the
// second sets Host to "b" and Port to 8080. Host and Port are assigned together just before
// returning true, so a false result leaves both as they were.
bool ParseProxyServer(const std::wstring& _server, ProxySettings& _settings)
{
    size_t position = 0;
    while (position <= _server.size())
    {
        size_t end = _server.find(L';', position);
        if (end == std::wstring::npos)
            end = _server.size();
        const std::wstring entry = _server.substr(position, end - position);
        position = end + 1;
        if (entry.empty())
            continue;
        std::wstring scheme, rest = entry;
        const size_t equals = entry.find(L'=');
        if (equals != std::wstring::npos)
        {
            scheme = entry.substr(0, equals);
            rest = entry.substr(equals + 1);
        }
        const size_t colon = rest.find(L':');
        // Without a colon the count is npos, and the whole rest is the host.
        const std::wstring host = rest.substr(0, colon);
        if (host.empty())
            continue;
        if (!scheme.empty() && scheme != L"http")
            continue;
        int32_t port = _settings.Port;
        if (colon != std::wstring::npos && colon + 1 < rest.size())
        {
            const long value = std::wcstol(rest.c_str() + colon + 1, nullptr, 10);
            // Matters where long is wider than 32 bits: the cast would otherwise drop the high
            // bits.
            port = static_cast<int32_t>(std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, value)));
        }
        _settings.Host = host;
        _settings.Port = port;
        return true;
    }
    return false;
}

}  // namespace oxel::misc
