// The pack file: image files stored back to back behind a table of UTF-16LE names, read in place
// through views of a read-only mapping.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace oxel::misc {

// A mapped view of one pack entry; unmapped by its destructor.
class CFilePakView
{
public:
    CFilePakView() = default;
    ~CFilePakView();
    CFilePakView(const CFilePakView&) = delete;
    CFilePakView& operator=(const CFilePakView&) = delete;

    // The entry's first byte, or null when nothing is mapped.
    const uint8_t* GetData() const;
    uint32_t GetSize() const { return m_Size; }
    void Unmap();

private:
    friend class CFilePak;

    const uint8_t* m_Base = nullptr;            // start of the mapped view
    uint32_t m_Delta = 0;                       // bytes between the view's start and the entry
    uint32_t m_Size = 0;                        // the entry's size
};

class CFilePak
{
public:
    CFilePak();
    ~CFilePak();
    CFilePak(const CFilePak&) = delete;
    CFilePak& operator=(const CFilePak&) = delete;

    // The process-wide pack, made on first use.
    static CFilePak& Instance();

    // Closes what was open, then reads the table of the file; IsOpen tells whether it could.
    void Open(const std::wstring& _name);
    bool IsOpen() const { return m_IsOpen; }
    // Maps the entry stored under the full path (current folder, '\', name); false when the
    // pack holds no such entry. Any thread may map views at once.
    bool MapEntry(const std::wstring& _path, CFilePakView& _view) const;
    void Close();

private:
    struct Entry
    {
        uint32_t Offset;                        // from the start of the data area
        uint32_t Size;
    };

    uint32_t m_Granularity;                     // alignment of mapped views
    bool m_IsOpen = false;
    HANDLE m_File;                              // INVALID_HANDLE_VALUE when none
    HANDLE m_Mapping = nullptr;                 // the whole file, read-only
    std::unordered_map<std::wstring, Entry> m_Entries;  // not changed after Open
    uint32_t m_DataOffset = 0;                  // table size + 4
};

}  // namespace oxel::misc
