// The pack file reader.
#include "framework/misc/FilePak.h"

#include "framework/misc/Assert.h"
#include "platform/win32/File.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Text.h"

#include <algorithm>

namespace oxel::misc {

namespace {

constexpr size_t InitialBucketCount = 100;
constexpr uint32_t SmallestPackSize = 8;        // the table size and the count

// Put together byte by byte, lowest first, because a name of odd length leaves the fields after it
// unaligned.
uint32_t ReadU32(const uint8_t* _bytes)
{
    return uint32_t(_bytes[0]) | (uint32_t(_bytes[1]) << 8) | (uint32_t(_bytes[2]) << 16) |
           (uint32_t(_bytes[3]) << 24);
}

}  // namespace

CFilePakView::~CFilePakView()
{
    Unmap();
}

const uint8_t* CFilePakView::GetData() const
{
    return m_Base != nullptr ? m_Base + m_Delta : nullptr;
}

// Clearing the base makes a second call harmless, so a view can be reused by MapEntry and still be
// destroyed normally.
void CFilePakView::Unmap()
{
    if (m_Base != nullptr)
        UnmapViewOfFile(m_Base);
    m_Base = nullptr;
    m_Delta = 0;
    m_Size = 0;
}

CFilePak::CFilePak() : m_File(INVALID_HANDLE_VALUE)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // The fallback of 1 keeps the remainder in MapEntry from dividing by zero.
    m_Granularity = info.dwAllocationGranularity != 0 ? info.dwAllocationGranularity : 1;
    m_Entries.rehash(InitialBucketCount);
    m_Entries.max_load_factor(1.0f);
}

CFilePak::~CFilePak()
{
    Close();
}

CFilePak& CFilePak::Instance()
{
    static CFilePak pak;
    return pak;
}

void CFilePak::Open(const std::wstring& _name)
{
    Close();
    m_File = CreateFileW(_name.c_str(), GENERIC_READ | FILE_READ_ATTRIBUTES | FILE_READ_EA, FILE_SHARE_READ,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_File == INVALID_HANDLE_VALUE)
        return;
    const DWORD file_size = GetFileSize(m_File, nullptr);
    // Views past the end of the file fault on their first read: a file too short for its own
    // table is not opened.
    if (file_size == INVALID_FILE_SIZE || file_size < SmallestPackSize)
    {
        Close();
        return;
    }
    m_Mapping = CreateFileMappingW(m_File, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (m_Mapping == nullptr)
    {
        Close();
        return;
    }

    // Only the size field is mapped at first; it tells how much to map for the whole table.
    const uint8_t* head = static_cast<const uint8_t*>(MapViewOfFile(m_Mapping, FILE_MAP_READ, 0, 0, 4));
    if (head == nullptr)
    {
        Close();
        return;
    }
    // Summed in 64 bits: a stored size of 0xFFFFFFFF would otherwise wrap to 3 instead of failing
    // the comparison with the file size.
    const uint64_t header_end = uint64_t(ReadU32(head)) + 4;
    UnmapViewOfFile(head);
    if (header_end < SmallestPackSize || header_end > file_size)
    {
        Close();
        return;
    }
    m_DataOffset = static_cast<uint32_t>(header_end);

    const uint8_t* table =
        static_cast<const uint8_t*>(MapViewOfFile(m_Mapping, FILE_MAP_READ, 0, 0, size_t(header_end)));
    if (table == nullptr)
    {
        Close();
        return;
    }

    // The folder is taken once, when the pack is opened; a later change of the current folder does
    // not alter the keys, so lookups must still use the old one.
    const std::wstring prefix = platform::GetCurrentFolder() + L"\\";
    uint64_t pos = 4;
    // Stop at the first field that would pass the table's end; the entries read so far stay usable.
    auto fits = [&](uint64_t _field_size) {
        const uint64_t curpos = pos + _field_size;
        return OXEL_ASSERT(curpos <= header_end);
    };

    uint64_t data_size = 0;
    if (fits(4))
    {
        const uint32_t count = ReadU32(table + pos);
        pos += 4;
        // An entry takes at least 12 bytes, so the table's length bounds the reservation whatever
        // count is stored: with 100 bytes left, at most 100 / 12 + 1 = 9.
        m_Entries.reserve(std::min<uint64_t>(count, (header_end - pos) / 12 + 1));
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!fits(12))
                break;
            const Entry entry{ReadU32(table + pos), ReadU32(table + pos + 4)};
            const uint32_t name_length = ReadU32(table + pos + 8);
            pos += 12;
            if (!fits(name_length))
                break;
            // An odd length leaves its last byte unread: names are whole UTF-16 code units.
            std::u16string name;
            name.reserve(name_length / 2);
            for (uint32_t c = 0; c + 1 < name_length; c += 2)
                name.push_back(char16_t(table[pos + c] | (table[pos + c + 1] << 8)));
            pos += name_length;
            // Added before the entry is checked, so the sum covers rejected entries too and can be
            // compared with the file size below.
            data_size += entry.Size;

            // Reject entries that run past the end of the file: mapping them faults on the first read.
            const uint64_t entry_end = header_end + entry.Offset + entry.Size;
            // Reading goes on with the next entry, since pos has already moved past this one.
            if (!OXEL_ASSERT(entry_end <= file_size))
                continue;
            std::wstring key = prefix;
            key += platform::FromUtf16(name);
            // When a name occurs twice, the first entry stays.
            m_Entries.emplace(std::move(key), entry);
        }
    }
    UnmapViewOfFile(table);
    // A mismatch is only reported; the pack opens all the same.
    OXEL_ASSERT(m_DataOffset + data_size == file_size);
    m_IsOpen = true;
}

bool CFilePak::MapEntry(const std::wstring& _path, CFilePakView& _view) const
{
    _view.Unmap();
    const auto found = m_Entries.find(_path);
    if (found == m_Entries.end())
        return false;
    const uint64_t absolute = uint64_t(m_DataOffset) + found->second.Offset;
    // A view must start at a multiple of the granularity. With 65536, an entry at 70000 is mapped
    // from 65536 with a delta of 4464.
    const uint64_t aligned = absolute - absolute % m_Granularity;
    const uint32_t delta = static_cast<uint32_t>(absolute - aligned);
    // An empty entry is found but maps nothing: the result is true, the data null and the size 0.
    if (found->second.Size != 0)
    {
        const void* base = MapViewOfFile(m_Mapping, FILE_MAP_READ, DWORD(aligned >> 32), DWORD(aligned),
                                         size_t(delta) + found->second.Size);
        const bool map = base != nullptr;
        // True still means that the pack holds the entry; the view stays empty, so callers must
        // test GetData before reading.
        if (!OXEL_ASSERT(map))
            return true;
        _view.m_Base = static_cast<const uint8_t*>(base);
        _view.m_Delta = delta;
    }
    _view.m_Size = found->second.Size;
    return true;
}

// Copes with a half-opened pack, as each failure in Open ends here, and with repeated calls. Views
// already handed out stay mapped until they are unmapped themselves.
void CFilePak::Close()
{
    if (m_Mapping != nullptr)
        CloseHandle(m_Mapping);
    m_Mapping = nullptr;
    if (m_File != INVALID_HANDLE_VALUE)
        CloseHandle(m_File);
    m_File = INVALID_HANDLE_VALUE;
    m_Entries.clear();
    m_DataOffset = 0;
    m_IsOpen = false;
}

}  // namespace oxel::misc
