// The localised string table and local strings.
#include "framework/misc/StringTable.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace oxel::misc;

namespace {

// The id "7x" is read as 7 from its leading digits, so that element replaces "Sev". Ids 3 and 30
// stand side by side to show whether a reference takes all its digits.
const char* const StringsXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<strings>\n"
    "  <string id=\"3\">Play</string>\n"
    "  <string id=\"7\">Sev</string>\n"
    "  <string id=\"8\">en</string>\n"
    "  <string id=\"30\">Thirty</string>\n"
    "  <string id=\"12\">  two blanks\n and a line  </string>\n"
    "  <string id=\"13\">\xd0\x96 &amp; &lt;</string>\n"
    "  <string id=\"14\"></string>\n"
    "  <string>no id</string>\n"
    "  <other id=\"15\">not a string</other>\n"
    "  <string id=\"7x\">Seven again</string>\n"
    "</strings>\n";

}  // namespace

TEST(StringTable, ResolvesDollarReferences)
{
    oxel::test::CTempDir folder;
    CStringTable table;
    table.SetFileName(folder.Write("strings.xml", StringsXml).wstring());

    struct Case { const wchar_t* Text; const wchar_t* Expected; };
    // A reference takes every digit that follows, so "$30" is string 30 and not "Play" with a 0
    // behind it. A doubled dollar gives one plain dollar, and the digit after it is then ordinary
    // text.
    const Case cases[] = {
        {L"$3", L"Play"},
        {L"$3!", L"Play!"},
        {L"$$3", L"$3"},
        {L"$30", L"Thirty"},
        {L"$7$8", L"Seven again" L"en"},        // a later element with the same number wins
        {L"[$99]", L"[]"},                      // missing numbers vanish
        {L"$x", L"x"},                          // "$" before a letter reads string 0: none here
        {L"cost: 5$", L"cost: 5"},              // a lone final "$" likewise
        {L"$$", L"$"},
        {L"no references", L"no references"},
    };
    // The form that writes into a string of the caller's gets one that still holds the case before.
    std::wstring reused = L"an earlier, longer text";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "text: " << testing::PrintToString(std::wstring(c.Text)));
        EXPECT_EQ(c.Expected, table.FormatByStringsID(c.Text));
        table.FormatInto(c.Text, reused);
        EXPECT_EQ(c.Expected, reused);
    }
}

TEST(StringTable, KeepsTextAsWrittenAndSkipsIncompleteElements)
{
    oxel::test::CTempDir folder;
    CStringTable table;
    table.SetFileName(folder.Write("strings.xml", StringsXml).wstring());
    // Blanks at both ends and the line feed inside belong to the text, so the loader must not trim
    // or join it.
    EXPECT_EQ(L"  two blanks\n and a line  ", table.GetString(12));
    EXPECT_EQ(L"\u0416 & <", table.GetString(13));
    // GetString answers a missing number with a message that names it, whereas a reference inside
    // a formatted text leaves nothing there.
    EXPECT_EQ(L"String \"$14\" has not found!", table.GetString(14));    // no text
    EXPECT_EQ(L"String \"$15\" has not found!", table.GetString(15));    // not a "string"
    EXPECT_EQ(L"String \"$99\" has not found!", table.GetString(99));
}

TEST(StringTable, StringZeroServesALoneDollar)
{
    oxel::test::CTempDir folder;
    CStringTable table;
    table.SetFileName(folder.Write("strings.xml", "<?xml version=\"1.0\"?><s><string id=\"0\">Z</string></s>").wstring());
    // A dollar with no digit after it counts as number 0. In "a$b" the Z takes the place of the
    // dollar alone, and the b stays.
    EXPECT_EQ(L"aZb", table.FormatByStringsID(L"a$b"));
    EXPECT_EQ(L"endZ", table.FormatByStringsID(L"end$"));
}

TEST(StringTable, AFileThatDoesNotLoadKeepsThePreviousStrings)
{
    oxel::test::CTempDir folder;
    CStringTable table;
    table.SetFileName(folder.Write("strings.xml", StringsXml).wstring());
    // The file breaks off after a new text for string 3. "Play" must survive, so the new strings
    // may replace the old ones only when the whole file has been read.
    table.SetFileName(folder.Write("broken.xml", "<strings><string id=\"3\">Other").wstring());
    EXPECT_EQ(L"Play", table.GetString(3));
    // A file that is not there is treated like a broken one: the strings stay as they were.
    table.SetFileName((folder.Path() / "missing.xml").wstring());
    EXPECT_EQ(L"Play", table.GetString(3));
}

TEST(StringTable, ReadsNoFurtherThanTheFileWhereverItEnds)
{
    // A file cut inside a UTF-8 sequence (the sanitizer build checks every read), and line ends.
    struct Case { const char* Label; std::string Bytes; bool Loads; const wchar_t* Seven; };
    const std::string cut = "<?xml version=\"1.0\"?>\n<strings><string id=\"1\">A";
    // The bytes DE, F0 and E2 start UTF-8 sequences of two, four and three bytes, and the file
    // ends right after each. The last case does load, and shows CR LF and a lone CR both turned
    // into a line feed.
    const Case cases[] = {
        {"cut in a text", cut + "\xDE", false, L"Seven again"},
        {"cut in a name", "<strings><string id=\"7\">x</string><str\xF0", false, L"Seven again"},
        {"cut in a value", "<strings><string id=\"\xE2", false, L"Seven again"},
        {"CR LF and CR", "<strings><string id=\"7\">a\r\nb\rc</string></strings>", true, L"a\nb\nc"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        oxel::test::CTempDir folder;
        CStringTable table;
        // A good file goes in first, so that a failed load can be told by the strings it leaves in
        // place.
        table.SetFileName(folder.Write("strings.xml", StringsXml).wstring());
        table.SetFileName(folder.Write("next.xml", c.Bytes).wstring());
        // When the next file loads, string 3 is gone, because a load replaces the whole table and
        // does not merge into it.
        EXPECT_EQ(c.Loads ? L"String \"$3\" has not found!" : L"Play", table.GetString(3));
        EXPECT_EQ(c.Seven, table.GetString(7));
    }
}

TEST(StringTable, LocalStringsResolveAgainWhenTheFileIsSet)
{
    oxel::test::CTempDir folder;
    // Local strings resolve against this one shared table, so the test has to use it and not a
    // table of its own.
    CStringTable& table = CStringTable::Instance();
    table.SetFileName(folder.Write("none.xml", "<?xml version=\"1.0\"?><strings/>").wstring());  // other tests' strings go
    CLocalString early(L"[$3]");
    EXPECT_STREQ(L"[]", early.c_str());
    EXPECT_FALSE(early.IsChanged());
    {
        // If this string stayed registered after its death, the next SetFileName would write into
        // a destroyed object.
        const CLocalString gone(L"$3");         // unregisters itself when it dies
    }
    table.SetFileName(folder.Write("strings.xml", StringsXml).wstring());
    EXPECT_STREQ(L"[Play]", early.c_str());
    // The flag was false after the first resolution and is set once a reload has given the string
    // another text.
    EXPECT_TRUE(early.IsChanged());

    const CLocalString copy(early);
    EXPECT_TRUE(copy == early);
    // With the literal on the right the source text matches; in the next line, with the literal on
    // the left, it is the resolved text that matches.
    EXPECT_TRUE(copy == L"[$3]");
    EXPECT_TRUE(L"[Play]" == copy);
    // Assigning a literal sets a new source and resolves it at once, with no reload needed.
    early = L"$30";
    EXPECT_STREQ(L"Thirty", early.c_str());
    EXPECT_EQ(L"$30", early.GetSource());
}

TEST(StringTable, LooksAtItsFileAtMostEveryTenSeconds)
{
    oxel::test::CTempDir folder;
    CStringTable& table = CStringTable::Instance();
    const std::filesystem::path file = folder.Write("strings.xml", StringsXml);
    table.SetFileName(file.wstring());
    // The label is registered with the table, so a reload would turn it from "Play" into "Start".
    const CLocalString label(L"$3");
    EXPECT_FALSE(table.CheckChanges());

    folder.Write("strings.xml", "<?xml version=\"1.0\"?><s><string id=\"3\">Start</string></s>");
    // The new time differs from the one seen, but the table's watcher polls a file at most
    // every 10 seconds, so nothing is reloaded yet.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::hours(1));
    EXPECT_FALSE(table.CheckChanges());
    EXPECT_STREQ(L"Play", label.c_str());
}
