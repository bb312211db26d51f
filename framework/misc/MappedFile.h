// A whole file mapped read-only.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>
#include <string>

namespace oxel::misc {

class CMappedFile
{
public:
    CMappedFile() = default;
    ~CMappedFile();
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    // Maps the whole file; on failure logs "Cannot open file" on the "misc" channel and
    // returns false.
    bool Open(const std::wstring& _path);
    void Close();
    const uint8_t* GetData() const { return static_cast<const uint8_t*>(m_View); }
    uint32_t GetSize() const { return m_Size; }

private:
    HANDLE m_File = nullptr;                    // null when closed
    HANDLE m_Mapping = nullptr;
    const void* m_View = nullptr;
    uint32_t m_Size = 0;
};

}  // namespace oxel::misc
