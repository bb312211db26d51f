// The good moves of a puzzle level's field layouts, read from its hint file and looked up by
// the field's hash.
#pragma once

#include "framework/misc/Vector.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace brim::puzzle {

// A hint file: version byte 1, a signed 32-bit record count, then per record the 16 bytes of a
// layout's MD5, a signed move count and one byte per move (little-endian, unaligned).
class CHintLoader
{
public:
    static constexpr uint8_t Version = 1;

    // Adds the file's records; a hash already known keeps its first record. False, with the
    // records as they were, for a file that is missing, empty, of another version, or whose
    // records are malformed or run past its end.
    bool Load(const std::wstring& _path);
    // A move recorded for the hash, picked at random, as the cell indices of its source and
    // target. False, with the outputs untouched, for an unknown hash, a record without moves,
    // or a move that gives no swap within the field.
    bool GetHintByHash(const std::string& _hash, oxel::misc::Vector<int>& _source, oxel::misc::Vector<int>& _target) const;

    size_t GetRecordsCount() const { return m_Hints.size(); }

private:
    bool Parse(const uint8_t* _data, size_t _size);

    std::map<std::string, std::vector<int>> m_Hints;    // hash text to its moves
};

}  // namespace brim::puzzle
