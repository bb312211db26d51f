// Pack files made byte by byte.
#include "tests/support/PackFiles.h"

namespace oxel::test {

// Packs are serialised in memory as a four-byte table size, the table and then the contents, with
// AppendU32 writing each number and Utf16Bytes each name.
void AppendU32(std::string& _bytes, uint32_t _value)
{
    for (int shift = 0; shift < 32; shift += 8)
        _bytes.push_back(char((_value >> shift) & 0xFF));
}

std::string Utf16Bytes(const std::u16string& _text)
{
    std::string bytes;
    for (char16_t c : _text)
    {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return bytes;
}

std::string BuildPack(const std::vector<PackEntry>& _entries)
{
    std::string table;
    AppendU32(table, static_cast<uint32_t>(_entries.size()));
    uint32_t offset = 0;
    std::string data;
    for (const PackEntry& entry : _entries)
    {
        // Offsets count from the start of the contents, not of the pack: entries of 5 and 3 bytes
        // get 0 and 5.
        AppendU32(table, offset);
        AppendU32(table, static_cast<uint32_t>(entry.Bytes.size()));
        const std::string name = Utf16Bytes(entry.Name);
        // This length is in bytes, so a name of three UTF-16 units stores 6.
        AppendU32(table, static_cast<uint32_t>(name.size()));
        table += name;
        data += entry.Bytes;
        offset += static_cast<uint32_t>(entry.Bytes.size());
    }
    std::string pack;
    AppendU32(pack, static_cast<uint32_t>(table.size()));
    return pack + table + data;
}

}  // namespace oxel::test
