// The pack file reader: its table, keys, views and the files it refuses.
#include "framework/misc/FilePak.h"

#include "framework/misc/Assert.h"
#include "platform/win32/File.h"
#include "platform/win32/Folders.h"
#include "tests/support/PackFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <string>

using namespace oxel::misc;
using oxel::test::AppendU32;
using oxel::test::BuildPack;
using oxel::test::PackEntry;

namespace {

// Opens small pack files with CFilePak and reads their entries back through CFilePakView. OpenPack
// writes the bytes to a temporary folder and opens them; Read looks up an entry by the current
// folder, a backslash and the stored name, so that folder must be current by then. The tables
// built by hand show the layout: the table's size, the number of entries, then offset, size, name
// length in bytes and UTF-16 name for each entry, and the data after the table. Other tests break
// one of these fields and check what stays readable.
class FilePakTest : public testing::Test
{
protected:
    // Writes the pack into the temporary folder (made current) and opens it.
    void OpenPack(const std::string& _bytes)
    {
        m_Folder.Write("out_img_files/images.pak", _bytes);
        m_Pak.Open(L"out_img_files\\images.pak");
    }

    std::wstring Key(const std::wstring& _name) const { return platform::GetCurrentFolder() + L"\\" + _name; }

    // Gives "<missing>" for a key that is not found, so that a lost entry and an empty one can be
    // told apart. The bytes are copied, as the view ends with this call.
    std::string Read(const std::wstring& _name)
    {
        CFilePakView view;
        if (!m_Pak.MapEntry(Key(_name), view))
            return "<missing>";
        // A mapped entry may have no data pointer, which must not reach the string's constructor.
        if (view.GetData() == nullptr)
            return "";
        return std::string(reinterpret_cast<const char*>(view.GetData()), view.GetSize());
    }

    oxel::test::CTempDir m_Folder;
    // Built from m_Folder's path, so it must stay declared after it. m_Pak comes last and is
    // destroyed first, before the folder.
    oxel::test::CCurrentDir m_Current{m_Folder.Path()};
    CFilePak m_Pak;
};

}  // namespace

TEST_F(FilePakTest, OpensAnEmptyPackOfEightBytes)
{
    // The first four bytes give a table of 4 bytes, and these hold the entry count, 0.
    OpenPack(std::string("\x04\0\0\0\0\0\0\0", 8));
    EXPECT_TRUE(m_Pak.IsOpen());
    EXPECT_EQ("<missing>", Read(L"images\\a.png"));
}

TEST_F(FilePakTest, MapsEntriesUnderTheCurrentFolderWhateverTheirAlignment)
{
    // The second entry starts at an odd file offset, so its view begins before it.
    OpenPack(BuildPack({{u"images\\a.png", "first"}, {u"images\\b.png", "second entry"}, {u"", "nameless"}}));
    ASSERT_TRUE(m_Pak.IsOpen());
    EXPECT_EQ("first", Read(L"images\\a.png"));
    EXPECT_EQ("second entry", Read(L"images\\b.png"));
    EXPECT_EQ("nameless", Read(L""));                       // the key is the folder and a backslash
    EXPECT_EQ("<missing>", Read(L"images\\A.png"));         // keys compare case-sensitive

    CFilePakView view;
    ASSERT_TRUE(m_Pak.MapEntry(Key(L"images\\b.png"), view));
    // An unmapped view must show neither its old pointer nor its old size.
    view.Unmap();
    EXPECT_EQ(nullptr, view.GetData());
    EXPECT_EQ(0u, view.GetSize());
}

TEST_F(FilePakTest, FindsAnEntryAcrossAPageBoundary)
{
    // 5000 bytes are more than a page of 4096, so the first entry crosses the boundary and the
    // second starts behind it.
    const std::string big(5000, 'x');
    OpenPack(BuildPack({{u"big", big}, {u"after", "tail bytes"}}));
    EXPECT_EQ(big, Read(L"big"));
    EXPECT_EQ("tail bytes", Read(L"after"));
}

TEST_F(FilePakTest, KeepsTheFirstOfTwoEntriesWithOneName)
{
    OpenPack(BuildPack({{u"same", "one"}, {u"same", "two"}}));
    EXPECT_EQ("one", Read(L"same"));
}

TEST_F(FilePakTest, RefusesEntriesPastTheEndOfTheFile)
{
    // The second entry claims 100 bytes where the file holds 3.
    std::string table;
    AppendU32(table, 2);
    // Offsets count from the first byte after the table. The data below is "abcdef", so the first
    // entry takes "abc", while the second would end at 3 + 100 = 103.
    for (const auto& [offset, size, name] : {std::tuple{0u, 3u, u"ok"}, std::tuple{3u, 100u, u"far"}})
    {
        AppendU32(table, offset);
        AppendU32(table, size);
        AppendU32(table, 4);
        table += oxel::test::Utf16Bytes(name);
    }
    std::string pack;
    AppendU32(pack, static_cast<uint32_t>(table.size()));
    // Both checks must report exactly once, one for the entry's end and one for the sum of sizes.
    // They are declared before the pack is opened, since an undeclared report fails the test.
    oxel::test::CExpectAssertReports reports_1{"entry_end <= file_size", 1};
    oxel::test::CExpectAssertReports reports_2{"m_DataOffset + data_size == file_size", 1};
    const auto reports = [&] { return reports_1.Count() + reports_2.Count(); };
    OpenPack(pack + table + "abcdef");
    ASSERT_TRUE(m_Pak.IsOpen());
    EXPECT_EQ("abc", Read(L"ok"));
    EXPECT_EQ("<missing>", Read(L"far"));
    EXPECT_LT(0u, reports());
}

TEST_F(FilePakTest, StopsTheTableAtTheFirstFieldPastItsEnd)
{
    // The count promises two entries, but the table ends inside the second one's name.
    std::string table;
    AppendU32(table, 2);
    AppendU32(table, 0);
    AppendU32(table, 1);
    AppendU32(table, 2);
    table += oxel::test::Utf16Bytes(u"a");
    AppendU32(table, 1);
    AppendU32(table, 1);
    // The table ends right after this field, at 4 + 14 + 12 = 30 bytes, so a name of 200 bytes
    // would run to 230. Reading stops there, and the entry already read stays usable.
    AppendU32(table, 200);
    std::string pack;
    AppendU32(pack, static_cast<uint32_t>(table.size()));
    oxel::test::CExpectAssertReports reports_1{"curpos <= header_end", 1};
    oxel::test::CExpectAssertReports reports_2{"m_DataOffset + data_size == file_size", 1};
    const auto reports = [&] { return reports_1.Count() + reports_2.Count(); };
    OpenPack(pack + table + "xy");
    ASSERT_TRUE(m_Pak.IsOpen());
    EXPECT_EQ("x", Read(L"a"));
    EXPECT_LT(0u, reports());
}

TEST_F(FilePakTest, DoesNotOpenFilesTooShortForTheirTable)
{
    struct Case { const char* Label; std::string Bytes; };
    std::string past_end;
    // A table of 400 bytes is claimed in a file of 8.
    AppendU32(past_end, 400);
    AppendU32(past_end, 0);
    const Case cases[] = {
        {"empty file", ""},
        {"seven bytes", std::string("\x04\0\0\0\0\0\0", 7)},
        {"table past the end", past_end},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        // The same m_Pak is opened again in each round, so each refused file must leave it closed.
        OpenPack(c.Bytes);
        EXPECT_FALSE(m_Pak.IsOpen());
    }
    m_Pak.Open(L"no such.pak");
    EXPECT_FALSE(m_Pak.IsOpen());
}

TEST_F(FilePakTest, ReadsAnOddNameLengthAsWholeCodeUnits)
{
    std::string table;
    AppendU32(table, 1);
    AppendU32(table, 0);
    AppendU32(table, 2);
    // The name has 3 bytes: one whole code unit, "a", and half of "b". The half is dropped from
    // the key, but the data still starts after all 3 bytes, or the entry would not read "ok".
    AppendU32(table, 3);
    table += oxel::test::Utf16Bytes(u"ab").substr(0, 3);
    std::string pack;
    AppendU32(pack, static_cast<uint32_t>(table.size()));
    OpenPack(pack + table + "ok");
    EXPECT_EQ("ok", Read(L"a"));
}

TEST_F(FilePakTest, ReportsSizesThatDoNotAddUpToTheFile)
{
    oxel::test::CExpectAssertReports reports{"m_DataOffset + data_size == file_size", 1};
    // The entry accounts for 3 data bytes and the file holds 5 more. That is reported but does not
    // keep the pack from opening.
    OpenPack(BuildPack({{u"a", "abc"}}) + "extra");
    EXPECT_TRUE(m_Pak.IsOpen());
    EXPECT_EQ("abc", Read(L"a"));
    EXPECT_EQ(1u, reports.Count());
}
