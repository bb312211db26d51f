// Pack files and on-demand surface lists made byte by byte for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::test {

struct PackEntry
{
    std::u16string Name;                        // as stored, UTF-16
    std::string Bytes;                          // the file's contents
};

// A well-formed pack: the table, then the entries' bytes in order.
std::string BuildPack(const std::vector<PackEntry>& _entries);

// Appends the little-endian bytes of a 32-bit number.
void AppendU32(std::string& _bytes, uint32_t _value);

// UTF-16LE bytes of a text, without a byte-order mark.
std::string Utf16Bytes(const std::u16string& _text);

}  // namespace oxel::test
