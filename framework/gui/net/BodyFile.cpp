// The response body's part file and the Content-Length reading.
#include "framework/gui/net/BodyFile.h"

#include "platform/win32/File.h"
#include "platform/win32/Path.h"
#include "platform/win32/Stdio.h"

#include <filesystem>
#include <system_error>

namespace oxel::gui::detail {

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

CBodyFile::CBodyFile(const std::wstring& _file_name, uint64_t _limit)
    : m_FileName(_file_name), m_TempName(_file_name + L".part"), m_Limit(_limit)
{
    m_File = _wfopen(m_TempName.c_str(), L"w+b");
    // Blocks go out whole: the stream's own buffer would split each into two writes.
    if (m_File)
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
    if (!m_Kept)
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
    const bool flushed = Flush();
    FILE* file = m_File;
    m_File = nullptr;
    if (fclose(file) != 0 || !flushed)
        return false;
    std::error_code error;
    std::filesystem::rename(platform::ToOsPath(m_TempName), platform::ToOsPath(m_FileName), error);
    m_Kept = !error;
    return m_Kept;
}

}  // namespace oxel::gui::detail
