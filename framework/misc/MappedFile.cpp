// A whole file mapped read-only.
#include "framework/misc/MappedFile.h"

#include "framework/core/LogClient.h"
#include "platform/win32/Error.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"

namespace oxel::misc {

namespace {

constexpr DWORD MessageCharacters = 512;

}  // namespace

CMappedFile::~CMappedFile()
{
    Close();
}

bool CMappedFile::Open(const std::wstring& _path)
{
    // The object can be reused: whatever an earlier Open holds is released first.
    Close();
    // The share flags let others write, rename or delete the file while it is mapped.
    HANDLE file = CreateFileW(_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool opened = false;
    if (file != INVALID_HANDLE_VALUE)
    {
        m_File = file;
        // Zero sizes map the file at its present length. Windows refuses to map an empty file, so
        // Open fails for one.
        m_Mapping = CreateFileMappingW(m_File, nullptr, PAGE_READONLY, 0, 0, nullptr);
        const DWORD size = GetFileSize(m_File, nullptr);
        if (m_Mapping != nullptr && size != INVALID_FILE_SIZE)
        {
            m_View = MapViewOfFile(m_Mapping, FILE_MAP_READ, 0, 0, 0);
            m_Size = size;
            opened = m_View != nullptr;
        }
    }
    if (opened)
        return true;

    // Taken before the formatting, logging and closing below, whose own system calls may replace
    // the code.
    const DWORD error = GetLastError();
    wchar_t message[MessageCharacters] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, message,
                   MessageCharacters, nullptr);
    GetLog().LogFormat(core::CLogClient::Error, L"Cannot open file '%s', error: %s", _path.c_str(), message);
    // Releases whichever handles were obtained before the failure, leaving null data and size 0.
    Close();
    return false;
}

// Pointers from GetData die here. Clearing the members makes a second call, such as the
// destructor's, do nothing.
void CMappedFile::Close()
{
    if (m_View != nullptr)
        UnmapViewOfFile(m_View);
    if (m_Mapping != nullptr)
        CloseHandle(m_Mapping);
    if (m_File != nullptr && m_File != INVALID_HANDLE_VALUE)
        CloseHandle(m_File);
    m_File = nullptr;
    m_Mapping = nullptr;
    m_View = nullptr;
    m_Size = 0;
}

}  // namespace oxel::misc
