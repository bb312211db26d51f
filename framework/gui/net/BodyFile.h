// What both HTTP clients share of a response: the strict reading of Content-Length, and the
// file the body streams into.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace oxel::gui::detail {

// Digits only, at most 2^31 - 1; every value the same. _length is -1 when there is none.
bool ParseContentLength(const std::vector<std::string>& _values, int64_t& _length);

// Writes the body into "<file>.part" under a size limit; only Commit puts it in the file's
// place, otherwise it goes with the object. Small writes are gathered into blocks; a block
// goes to the file in one write.
class CBodyFile
{
public:
    CBodyFile(const std::wstring& _file_name, uint64_t _limit);
    ~CBodyFile();
    CBodyFile(const CBodyFile&) = delete;
    CBodyFile& operator=(const CBodyFile&) = delete;

    bool IsOpen() const { return m_File != nullptr; }
    // Room for a body of that many bytes, asked of the disk before it arrives.
    void Reserve(uint64_t _bytes);
    bool Write(const void* _data, size_t _count);
    bool IsOverLimit() const { return m_Over; }
    // Closes the part file and puts it in the file's place.
    bool Commit();

private:
    static constexpr size_t BlockBytes = 64 * 1024;

    bool Flush();

    std::wstring m_FileName;
    std::wstring m_TempName;
    uint64_t m_Limit;
    uint64_t m_Written = 0;
    FILE* m_File = nullptr;
    std::vector<unsigned char> m_Block;         // gathered writes not yet in the file
    bool m_Over = false;
    bool m_Kept = false;
};

}  // namespace oxel::gui::detail
