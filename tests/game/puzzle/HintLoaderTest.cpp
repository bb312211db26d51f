// Puzzle hint files: the moves they answer for a field's hash, the first record of a hash, a
// second file adding to the first, and the files refused whole.
#include "game/puzzle/HintLoader.h"

#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using brim::puzzle::CHintLoader;
using oxel::misc::Vector;
using Bytes = std::vector<uint8_t>;

// A hash of 16 bytes _first, _first + 1, ... and its text.
Bytes Hash(uint8_t _first)
{
    // Sixteen raw bytes, as a record stores its hash. The sum wraps at 256, and first bytes 16
    // apart give hashes that share no byte.
    Bytes hash;
    for (uint8_t i = 0; i < 16; ++i)
        hash.push_back(static_cast<uint8_t>(_first + i));
    return hash;
}

// The loader is asked by text while the file holds raw bytes, so this must spell the bytes of Hash
// in the same order, high digit first. Hash(16) starts with the byte 0x10 and its text with "10".
std::string HashText(uint8_t _first)
{
    static const char Digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : Hash(_first))
        text += std::string{Digits[byte >> 4], Digits[byte & 15]};
    return text;
}

// Layout of a record: 16 hash bytes, one byte counting the moves, then one byte per move.
// Record(0, {5, 40}) is 19 bytes long.
Bytes Record(uint8_t _hash, const Bytes& _moves)
{
    Bytes record = Hash(_hash);
    record.push_back(static_cast<uint8_t>(_moves.size()));
    record.insert(record.end(), _moves.begin(), _moves.end());
    return record;
}

// The version, the count as written and the records.
Bytes File(const std::vector<Bytes>& _records, int32_t _count, uint8_t _version = 1)
{
    // The header is five bytes: the version, then the count with its low byte first. A count of -1
    // becomes FF FF FF FF. The count is a parameter of its own so that a test can make it disagree
    // with the records that follow.
    Bytes file{_version};
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<uint8_t>(uint32_t(_count) >> (8 * i)));
    for (const Bytes& record : _records)
        file.insert(file.end(), record.begin(), record.end());
    return file;
}

Bytes File(const std::vector<Bytes>& _records)
{
    return File(_records, static_cast<int32_t>(_records.size()));
}

class HintLoader : public testing::Test
{
protected:
    std::wstring Write(const std::string& _name, const Bytes& _bytes)
    {
        // The string is built from a pair of iterators, so zero bytes inside the file are kept.
        return m_Folder.Write(_name, std::string(_bytes.begin(), _bytes.end())).wstring();
    }

    // The move answered for the hash as "(x, y) -> (x, y)", or "none" (outputs checked untouched).
    static std::string Answer(const CHintLoader& _loader, uint8_t _hash)
    {
        // The starting values lie off the field and differ from each other, so a failed lookup
        // that wrote to either output would be noticed.
        Vector<int> source(-7, -7), target(-9, -9);
        if (!_loader.GetHintByHash(HashText(_hash), source, target))
        {
            EXPECT_EQ(Vector<int>(-7, -7), source);
            EXPECT_EQ(Vector<int>(-9, -9), target);
            return "none";
        }
        return "(" + std::to_string(source.X) + ", " + std::to_string(source.Y) + ") -> (" +
               std::to_string(target.X) + ", " + std::to_string(target.Y) + ")";
    }

private:
    oxel::test::CTempDir m_Folder;
};

TEST_F(HintLoader, AnswersTheDecodedMoveOfTheFieldsHash)
{
    struct Case
    {
        const char* Name;
        Bytes Moves;
        std::string Answer;
    };
    // The expected answers follow from byte >> 1 as the cell, counted along rows of eight, and the
    // low bit as the direction. 19 is cell 9, column 1 of row 1, and odd, so it swaps with (2, 1).
    // 125 is cell 62, column 6 of row 7. 112 is cell 56, the start of row 7, with nothing below
    // it.
    const Case cases[] = {
        {"an odd byte swaps with the right neighbour", {19}, "(1, 1) -> (2, 1)"},
        {"an even byte swaps with the one below", {18}, "(1, 1) -> (1, 2)"},
        {"the first cell", {1}, "(0, 0) -> (1, 0)"},
        {"the last row's right swap", {125}, "(6, 7) -> (7, 7)"},
        {"the last column's swap down", {14}, "(7, 0) -> (7, 1)"},
        // Off the field: the last column has no right neighbour, the last row none below.
        {"byte 15: right of the last column", {15}, "none"},
        {"byte 112: below the last row", {112}, "none"},
        {"a byte of 128 or more is no move", {0x90}, "none"},
    };
    uint8_t hash = 0;
    std::vector<Bytes> records;
    for (const Case& c : cases)
        records.push_back(Record(hash += 16, c.Moves));
    CHintLoader loader;
    ASSERT_TRUE(loader.Load(Write("level.hint", File(records))));
    // Records whose only move leaves the field still load and count; the move is turned down when
    // the hash is asked for.
    EXPECT_EQ(std::size(cases), loader.GetRecordsCount());
    // The second loop must step through the hashes just as the first did, 16, 32 and so on, so
    // that each case meets its own record.
    hash = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Answer, Answer(loader, hash += 16));
    }
    EXPECT_EQ("none", Answer(loader, 1)) << "a hash no record holds";
}

TEST_F(HintLoader, PicksEachMoveOfARecordAtRandom)
{
    CHintLoader loader;
    ASSERT_TRUE(loader.Load(Write("level.hint", File({Record(0, {5, 40})}))));
    // A fixed seed makes the run repeatable, and 200 draws leave practically no chance that one of
    // the two moves is never picked.
    oxel::misc::RuntimeSrand(7);
    std::set<std::string> answers;
    for (int i = 0; i < 200; ++i)
        answers.insert(Answer(loader, 0));
    // 5 is cell 2 with the low bit set, a swap to the right; 40 is cell 20, column 4 of row 2, a
    // swap down.
    EXPECT_EQ((std::set<std::string>{"(2, 0) -> (3, 0)", "(4, 2) -> (4, 3)"}), answers);
}

TEST_F(HintLoader, KeepsTheFirstRecordOfAHashAcrossRecordsAndFiles)
{
    CHintLoader loader;
    ASSERT_TRUE(loader.Load(Write("first.hint", File({Record(0, {19}), Record(0, {18}), Record(32, {1})}))));
    EXPECT_EQ("(1, 1) -> (2, 1)", Answer(loader, 0));
    ASSERT_TRUE(loader.Load(Write("second.hint", File({Record(0, {14}), Record(64, {18})}))));
    // Five records were read but only the hashes 0, 32 and 64 are distinct. A repeated hash
    // neither adds to the count nor replaces the earlier moves, whether it comes in the same file
    // or a later one.
    EXPECT_EQ(3u, loader.GetRecordsCount());
    EXPECT_EQ("(1, 1) -> (2, 1)", Answer(loader, 0));
    EXPECT_EQ("(0, 0) -> (1, 0)", Answer(loader, 32));
    EXPECT_EQ("(1, 1) -> (1, 2)", Answer(loader, 64));
}

// A damaged file is refused whole: false, and the records loaded before stay as they were.
TEST_F(HintLoader, RefusesAMalformedFileWholeAndKeepsWhatItHad)
{
    const Bytes good = Record(48, {19});
    // The last record announces three moves and holds two. The intact record before it matters: a
    // loader that stored records as it read them would leave hash 48 behind.
    Bytes truncated = File({good, Record(80, {1, 2, 3})});
    truncated.pop_back();
    const struct
    {
        const char* Name;
        Bytes File;
        uint32_t Reports;                       // invariant reports
    } cases[] = {
        {"a record cut short", truncated, 0},
        {"a record head cut short", Bytes(File({good, Hash(80)})), 0},
        {"a move count byte of 0x80", File({good, Bytes(Record(80, {}))}), 0},
        {"a count of -1", File({good}, -1), 0},
        {"more records counted than written", File({good}, 2), 0},
        {"version 2", File({good}, 1, 2), 1},
        {"version 0", File({good}, 1, 0), 1},
        {"an empty file", Bytes(), 0},
        {"the version alone", Bytes{1}, 0},
    };
    CHintLoader loader;
    ASSERT_TRUE(loader.Load(Write("before.hint", File({Record(0, {18})}))));
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Bytes bytes = c.File;
        if (std::string(c.Name) == "a move count byte of 0x80")
            bytes[5 + good.size() + 16] = 0x80;
        // Only the unsupported versions raise a report, so any number is accepted here and the
        // exact one is compared after the load.
        oxel::test::CExpectAssertReports reports{"!\"Unknow version of puzzle hint\"", oxel::test::CExpectAssertReports::AnyCount};
        EXPECT_FALSE(loader.Load(Write("bad" + std::to_string(index++) + ".hint", bytes)));
        EXPECT_EQ(c.Reports, reports.Count());
        EXPECT_EQ(1u, loader.GetRecordsCount());
        EXPECT_EQ("none", Answer(loader, 48));
        EXPECT_EQ("(1, 1) -> (1, 2)", Answer(loader, 0));
    }
    EXPECT_FALSE(loader.Load(L"no such file.hint"));
}

TEST_F(HintLoader, ARecordWithoutMovesAnswersNothing)
{
    CHintLoader loader;
    ASSERT_TRUE(loader.Load(Write("level.hint", File({Record(0, {})}))));
    // An empty record is accepted by the load; the lookup is what reports it, once, and then
    // answers false with the outputs untouched.
    oxel::test::CExpectAssertReports reports{"moves_count", 1};
    EXPECT_EQ("none", Answer(loader, 0));
    EXPECT_EQ(1u, reports.Count());
}

}  // namespace
