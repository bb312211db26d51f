// Puzzle hint files.
#include "game/puzzle/HintLoader.h"

#include "framework/misc/Assert.h"
#include "game/misc/GameMath.h"
#include "game/misc/MD5.h"
#include "platform/win32/File.h"

#include <utility>

namespace brim::puzzle {

namespace {

// The layout Parse walks: one version byte and a four-byte record count, then the records back to
// back, each a 16-byte hash, a byte with its number of moves and one byte per move. A record with
// 3 moves takes 17 + 3 = 20 bytes.
constexpr size_t HeaderSize = 5;
constexpr size_t HashSize = 16;
constexpr size_t RecordHeadSize = HashSize + 1;
constexpr int FieldSize = 8;

// Lowest byte first, put together byte by byte because the count stands at the unaligned offset 1:
// 2C 01 00 00 reads as 300.
int32_t ReadInt32(const uint8_t* _data)
{
    return static_cast<int32_t>(uint32_t(_data[0]) | (uint32_t(_data[1]) << 8) | (uint32_t(_data[2]) << 16) |
                                (uint32_t(_data[3]) << 24));
}

}  // namespace

bool CHintLoader::Load(const std::wstring& _path)
{
    HANDLE file = CreateFileW(_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    // An empty file cannot be mapped; neither is a hint file ever 4 GB.
    HANDLE mapping = size != INVALID_FILE_SIZE && size != 0 && high == 0
                         ? CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)
                         : nullptr;
    const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    bool result = false;
    if (view)
    {
        result = Parse(static_cast<const uint8_t*>(view), size);
        // Parse copies the hashes and moves it keeps, so nothing points into the view once it is
        // gone.
        UnmapViewOfFile(view);
    }
    if (mapping)
        CloseHandle(mapping);
    CloseHandle(file);
    return result;
}

bool CHintLoader::Parse(const uint8_t* _data, size_t _size)
{
    if (_size < 1)
        return false;
    if (_data[0] != Version)
    {
        OXEL_ASSERT(!"Unknow version of puzzle hint");
        return false;
    }
    // Every record is checked against the file's end before any is kept: a damaged file is
    // refused whole rather than read past its mapping.
    if (_size < HeaderSize)
        return false;
    const int32_t count = ReadInt32(_data + 1);
    if (count < 0)
        return false;
    std::vector<std::pair<std::string, std::vector<int>>> records;
    size_t position = HeaderSize;
    for (int32_t i = 0; i < count; ++i)
    {
        // The position never passes the size, so this unsigned subtraction cannot wrap; the check
        // of the moves below keeps that true for the next record.
        if (_size - position < RecordHeadSize)
            return false;
        const uint8_t* record = _data + position;
        // The byte is signed: a record holds at most 127 moves, and a byte of 128 or more reads as
        // negative and refuses the file.
        const int moves_count = static_cast<int8_t>(record[HashSize]);
        if (moves_count < 0 || _size - position - RecordHeadSize < size_t(moves_count))
            return false;
        std::vector<int> moves;
        moves.reserve(moves_count);
        for (int m = 0; m < moves_count; ++m)
            moves.push_back(static_cast<int8_t>(record[RecordHeadSize + m]));
        records.emplace_back(misc::CMD5::ToHexString(record), std::move(moves));
        position += RecordHeadSize + moves_count;
    }
    // Reached only when every record fitted. The records join those of earlier loads, and bytes
    // after the last one are ignored.
    for (auto& [hash, moves] : records)
        m_Hints.emplace(std::move(hash), std::move(moves));     // a known hash keeps its first record
    return true;
}

// The hash must be spelled as ToHexString writes it, since the lookup compares text. Both outputs
// stay untouched unless the result is true.
bool CHintLoader::GetHintByHash(const std::string& _hash, oxel::misc::Vector<int>& _source,
                                oxel::misc::Vector<int>& _target) const
{
    const auto found = m_Hints.find(_hash);
    if (found == m_Hints.end())
        return false;
    const std::vector<int>& moves = found->second;
    const int moves_count = static_cast<int>(moves.size());
    // Parse accepts a record without moves; it has nothing to pick from.
    if (!OXEL_ASSERT(moves_count))
        return false;
    const int move = moves[misc::Random(moves_count)];
    // Parse keeps negative moves too. Without this check -1 would divide to cell 0 and pass as a
    // real hint.
    if (move < 0)
        return false;
    // A move is twice the cell, counted row by row, plus 1 when the target is to the right instead
    // of below. Move 21 is cell 10, so (2, 1) to (3, 1); move 20 goes from there to (2, 2).
    const int cell = move / 2;
    const oxel::misc::Vector<int> source(cell % FieldSize, cell / FieldSize);
    const bool right = move % 2 == 1;
    const oxel::misc::Vector<int> target(source.X + (right ? 1 : 0), source.Y + (right ? 0 : 1));
    // The last column has no right neighbour, the last row none below.
    if (target.X >= FieldSize || target.Y >= FieldSize)
        return false;
    _source = source;
    _target = target;
    return true;
}

}  // namespace brim::puzzle
