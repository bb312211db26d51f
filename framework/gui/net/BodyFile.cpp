// The response body's partial file, its decoder, and the Content-Length and Content-Encoding
// readings.
#include "framework/gui/net/BodyFile.h"

#include "platform/win32/File.h"
#include "platform/win32/Find.h"
#include "platform/win32/Path.h"
#include "platform/win32/Stdio.h"

#include <atomic>
#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <random>
#include <system_error>

namespace oxel::gui::detail {

namespace {

// Tries before a partial file is given up: a name is taken only when another writer made it.
constexpr int NameTries = 16;

// A name no other transfer of this or another process is likely to pick.
std::wstring RandomSuffix()
{
    static std::atomic<uint64_t> counter{std::random_device{}()};
    static const uint64_t seed = (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    uint64_t value = seed ^ (counter.fetch_add(0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull);
    value ^= value >> 31;
    wchar_t text[17];
    swprintf(text, 17, L"%016llx", static_cast<unsigned long long>(value));
    return text;
}

constexpr size_t SuffixDigits = 16;
const wchar_t PartEnding[] = L".part";

// Whether a name is "<file name>.<16 hex digits>.part", the name of one of the file's parts.
bool IsPartName(const std::wstring& _name, const std::wstring& _file_name)
{
    const size_t ending = sizeof(PartEnding) / sizeof(wchar_t) - 1;
    if (_name.size() != _file_name.size() + 1 + SuffixDigits + ending ||
        _name.compare(0, _file_name.size(), _file_name) != 0 || _name[_file_name.size()] != L'.' ||
        _name.compare(_name.size() - ending, ending, PartEnding) != 0)
        return false;
    for (size_t i = _file_name.size() + 1; i < _file_name.size() + 1 + SuffixDigits; ++i)
        if (!((_name[i] >= L'0' && _name[i] <= L'9') || (_name[i] >= L'a' && _name[i] <= L'f')))
            return false;
    return true;
}

// Removes the parts of the file that no writer holds: those a transfer killed midway left.
void RemoveAbandonedParts(const std::wstring& _file)
{
    size_t split = _file.size();
    while (split > 0 && _file[split - 1] != L'\\' && _file[split - 1] != L'/')
        --split;
    const std::wstring folder = _file.substr(0, split);
    const std::wstring file_name = _file.substr(split);
    if (file_name.empty())
        return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((_file + L".*" + PartEnding).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
    {
        if (IsPartName(found.cFileName, file_name))
            platform::RemoveUnheldFile((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

std::string Lower(std::string _text)
{
    for (char& c : _text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return _text;
}

bool ParseContentLength(const std::vector<std::string>& _values, int64_t& _length)
{
    _length = -1;
    for (const std::string& value : _values)
    {
        if (value.empty())
            return false;
        int64_t number = 0;
        for (char c : value)
        {
            if (c < '0' || c > '9')
                return false;
            number = number * 10 + (c - '0');
            if (number > 0x7FFFFFFF)
                return false;
        }
        if (_length >= 0 && number != _length)
            return false;
        _length = number;
    }
    return true;
}

CBodyFile::CBodyFile(const std::wstring& _file_name, uint64_t _limit) : m_FileName(_file_name), m_Limit(_limit)
{
    Create();
}

void CBodyFile::Create()
{
    RemoveAbandonedParts(m_FileName);
    // Another transfer into the same file has a partial file of its own, and whatever lies at a
    // taken name (a file, a link) is never opened, followed or removed. The part is held while it
    // is written, so that only the parts of transfers that ended without cleaning up are removed.
    for (int i = 0; i < NameTries && !m_File; ++i)
    {
        m_TempName = m_FileName + L"." + RandomSuffix() + PartEnding;
        m_File = _wfopen(m_TempName.c_str(), L"w+bx");
        if (!m_File && errno != EEXIST)
            break;
        if (m_File && !platform::HoldWrittenFile(m_File, m_TempName.c_str()))
        {
            // A remover took it between its making and the lock: it goes with the remover.
            fclose(m_File);
            m_File = nullptr;
        }
    }
    if (!m_File)
    {
        m_TempName.clear();
        return;
    }
    // Blocks go out whole: the stream's own buffer would split each into two writes.
    setvbuf(m_File, nullptr, _IONBF, 0);
}

void CBodyFile::Reserve(uint64_t _bytes)
{
    if (m_File && _bytes <= m_Limit)
        platform::ReserveFileSpace(m_File, _bytes);
}

CBodyFile::~CBodyFile()
{
    if (m_File)
        fclose(m_File);
    if (!m_Kept && !m_TempName.empty())
        DeleteFileW(m_TempName.c_str());
}

bool CBodyFile::Write(const void* _data, size_t _count)
{
    m_Written += _count;
    if (m_Written > m_Limit)
    {
        m_Over = true;
        return false;
    }
    if (m_Block.size() + _count > BlockBytes && !Flush())
        return false;
    if (_count >= BlockBytes)
        return fwrite(_data, 1, _count, m_File) == _count;
    const auto* bytes = static_cast<const unsigned char*>(_data);
    m_Block.insert(m_Block.end(), bytes, bytes + _count);
    return true;
}

bool CBodyFile::Flush()
{
    const size_t count = m_Block.size();
    const bool written = count == 0 || fwrite(m_Block.data(), 1, count, m_File) == count;
    m_Block.clear();
    return written;
}

bool CBodyFile::Commit()
{
    if (!Flush() || fflush(m_File) != 0)
        return false;
    // Renamed while still open, so the part stays held (and no other download removes it) until
    // it has the file's name; the stream writes unbuffered, so closing it writes nothing more.
    std::error_code error;
    std::filesystem::rename(platform::ToOsPath(m_TempName), platform::ToOsPath(m_FileName), error);
    m_Kept = !error;
    FILE* file = m_File;
    m_File = nullptr;
    const bool closed = fclose(file) == 0;
    return m_Kept && closed;
}

bool ParseContentCoding(const std::vector<std::string>& _values, Codings& _coding)
{
    _coding = CodingIdentity;
    if (_values.empty())
        return true;
    if (_values.size() > 1)
        return false;
    const std::string coding = Lower(_values.front());
    if (coding == "gzip" || coding == "x-gzip")
        _coding = CodingGzip;
    else if (coding == "deflate")
        _coding = CodingDeflate;
    else if (coding != "identity")
        return false;
    return true;
}

CDecoder::~CDecoder()
{
    if (m_Started)
        inflateEnd(&m_Stream);
}

bool CDecoder::Put(const unsigned char* _data, size_t _count)
{
    if (m_Coding == CodingIdentity)
        return m_Out.Write(_data, _count);
    // Bytes after the stream's end are not body.
    if (m_Ended || _count == 0)
        return true;
    if (!m_Started)
    {
        // Deflate's wrapping shows in its first two bytes: a first one alone waits for the next.
        if (m_Coding == CodingDeflate && !m_HeldFirst && _count == 1)
        {
            m_First = _data[0];
            m_HeldFirst = true;
            return true;
        }
        const unsigned char first = m_HeldFirst ? m_First : _data[0];
        const unsigned char second = m_HeldFirst ? _data[0] : (_count > 1 ? _data[1] : 0);
        if (!Begin(first, second))
            return false;
        if (m_HeldFirst)
        {
            m_HeldFirst = false;
            if (!Inflate(&first, 1))
                return false;
        }
    }
    return Inflate(_data, _count);
}

bool CDecoder::Inflate(const unsigned char* _data, size_t _count)
{
    if (m_Ended)
        return true;
    m_Stream.next_in = const_cast<unsigned char*>(_data);
    m_Stream.avail_in = static_cast<uInt>(_count);
    unsigned char out[64 * 1024];
    for (;;)
    {
        m_Stream.next_out = out;
        m_Stream.avail_out = sizeof(out);
        const int status = inflate(&m_Stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return false;
        // The limit stops a small body that inflates without end.
        if (!m_Out.Write(out, sizeof(out) - m_Stream.avail_out))
            return false;
        if (status == Z_STREAM_END)
        {
            m_Ended = true;
            return true;
        }
        // Room left over means the input is used up; a full buffer may have more to come.
        if (m_Stream.avail_out != 0 || status == Z_BUF_ERROR)
            return true;
    }
}

bool CDecoder::Begin(unsigned char _first, unsigned char _second)
{
    // Deflate comes zlib-wrapped, or raw as some servers send it.
    int window = 15 + 16;
    if (m_Coding == CodingDeflate)
    {
        const bool wrapped = (_first & 0x0F) == 8 && ((_first << 8) | _second) % 31 == 0;
        window = wrapped ? 15 : -15;
    }
    m_Stream = z_stream{};
    if (inflateInit2(&m_Stream, window) != Z_OK)
        return false;
    m_Started = true;
    return true;
}

}  // namespace oxel::gui::detail
