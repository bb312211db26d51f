// The XML writer: its exact text, chunking, escaping and safe saving.
#include "framework/misc/XmlWriter.h"

#include "framework/core/Settings.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace oxel::misc {
namespace {

namespace fs = std::filesystem;

// GetText gives line ends as a plain "\n"; a saved file has "\r\n" instead, so comparisons with a
// file spell the declaration out.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string ReadFile(const fs::path& _path)
{
    // Binary mode keeps the carriage returns visible to the tests. A file that cannot be opened
    // reads as an empty string.
    std::ifstream in(_path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(XmlWriter, WritesTheDocumentLineByLine)
{
    CXmlWriter writer(true);
    {
        // An element finishes its text when it is destroyed, so the block must end before GetText
        // is called. Locals go in reverse order, which closes entry before root. An element with a
        // child gets its own end tag line, and one without ends in "/>".
        CXmlElement root(&writer, "settings");
        root.WriteIntAttribute("version", 2);
        CXmlElement entry(&root, "entry");
        entry.WriteIntAttribute("id", 5);
    }
    EXPECT_EQ(Declaration +
                  "<settings version=\"2\" >\n"
                  "<entry id=\"5\" />\n"
                  "</settings>\n",
              writer.GetText());
}

TEST(XmlWriter, WritesEveryAttributeFormAndEscapesText)
{
    // Without the declaration the expected text starts at the root element.
    CXmlWriter writer(false);
    {
        CXmlElement root(&writer, "a");
        root.Attr("f", 0.5f);
        root.Attr("v", Vector<float>(1.0f, 2.25f));
        root.Attr("b", true);
        // The first component lands in the top byte, giving 0xFF000000, which is written as the
        // signed number -16777216.
        root.Attr("c", graphics::Color(255, 0, 0, 0));
        root.Attr("w", std::wstring(L"a&b\n\u0416"));
        root.Attr("n", "say \"hi\" & <go>");
        root.Attr("s", std::string("it's"));
        CXmlElement empty(&root, "e");
    }
    // A float gets three decimals, but a whole vector part is written without any: 1.0 gives "1"
    // and 2.25 gives "2.250". The line break becomes a reference, and U+0416 becomes the two bytes
    // D0 96.
    EXPECT_EQ("<a f=\"0.500\" v=\"1 2.250\" b=\"true\" c=\"-16777216\" w=\"a&amp;b&#x0A;\xD0\x96\" "
              "n=\"say &quot;hi&quot; &amp; &lt;go&gt;\" s=\"it&apos;s\" >\n"
              "<e />\n"
              "</a>\n",
              writer.GetText());
}

// Names come from what players type; whatever bytes they hold, a save loads back as written.
TEST(XmlWriter, NeverWritesBrokenUtf8AndASaveLoadsBack)
{
    struct Case { const char* Label; std::string Name; const wchar_t* Loaded; };
    // Broken bytes turn into U+FFFD, one for each sequence that cannot be completed. E2 82 is a
    // valid start that was cut, so both bytes share one replacement. C0 can start no valid
    // character, so C0 AF gives two, and the surrogate ED A0 80 gives three.
    const Case cases[] = {
        {"lead byte before the quote", "Jos\xC3", L"Jos\uFFFD"},
        {"cut three-byte sequence", "a\xE2\x82", L"a\uFFFD"},
        {"stray continuation", "\x80x", L"\uFFFDx"},
        {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"well-formed", "Jos\xC3\xA9 \xF0\x9F\x98\x80", L"Jos\u00E9 \U0001F600"},
    };
    test::CTempDir folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        CXmlWriter writer(true);
        {
            CXmlElement root(&writer, "profile");
            // The same bytes go through the pointer form and the string form of Attr, and both
            // must load back alike.
            root.Attr("name", c.Name.c_str());
            root.Attr("alias", c.Name);
            root.Attr("guid", "{0F3A}");
            root.WriteIntAttribute("seconds", 754);
        }
        const fs::path file = folder.Path() / "profile.xml";
        // The inner block has already closed the root, so the file holds a complete document. Each
        // case saves over the file of the case before.
        ASSERT_TRUE(writer.SaveToFile(file.wstring()));
        core::CSettings settings;
        ASSERT_TRUE(settings.LoadXml(file.wstring()));
        const core::CSettingsGroup& profile = settings.GetChild(L"profile");
        EXPECT_EQ(c.Loaded, profile.GetValue(L"name"));
        EXPECT_EQ(c.Loaded, profile.GetValue(L"alias"));
        EXPECT_EQ(L"{0F3A}", profile.GetValue(L"guid"));
        EXPECT_EQ(L"754", profile.GetValue(L"seconds"));
    }
}

// A wide literal is the wide-string form, never the bool form it would otherwise convert to.
TEST(XmlWriter, WritesWideLiteralsAsText)
{
    CXmlWriter writer(false);
    {
        CXmlElement root(&writer, "a");
        root.Attr("w", L"x&y");
        // A null wide pointer is written as an empty value. The cast picks the wide-string form of
        // Attr.
        root.Attr("e", static_cast<const wchar_t*>(nullptr));
    }
    EXPECT_EQ("<a w=\"x&amp;y\" e=\"\" />\n", writer.GetText());
}

TEST(XmlWriter, FlushesEachElementOnce)
{
    CXmlWriter writer(false);
    {
        CXmlElement root(&writer, "r");
        {
            CXmlElement child(&root, "c");
            // Flush finishes the element early. A second call, and the destructor after it, must
            // add nothing, or the end tag would appear twice.
            child.Flush();
            child.Flush();
        }
        root.Flush();
    }
    EXPECT_EQ("<r >\n<c />\n</r>\n", writer.GetText());
}

TEST(XmlWriter, GrowsByWholeChunksAndSavesThemInOrder)
{
    // Exactly one full chunk: the text must come back whole, with nothing lost or added at the
    // boundary.
    const std::string first(CXmlWriter::ChunkBytes, 'a');
    CXmlWriter exact(false);
    exact.Write(first.data(), static_cast<int32_t>(first.size()));
    EXPECT_EQ(first, exact.GetText());

    // A write that crosses the end of the first chunk continues in the second.
    CXmlWriter writer(false);
    // Leaves two bytes free, so "xy" ends the first chunk and "z\n" begins the second.
    const std::string start(CXmlWriter::ChunkBytes - 2, 'a');
    writer.Write(start.data(), static_cast<int32_t>(start.size()));
    writer.Write("xyz\n");
    writer.Write(L"\u0416");
    const std::string expected = start + "xyz\n\xD0\x96";
    EXPECT_EQ(expected, writer.GetText());

    test::CTempDir folder;
    ASSERT_TRUE(writer.SaveToFile((folder.Path() / "big.xml").wstring()));
    // Carriage returns are added on saving only; GetText above still gave a bare "\n".
    EXPECT_EQ(start + "xyz\r\n\xD0\x96", ReadFile(folder.Path() / "big.xml"));
}

TEST(XmlWriter, SavesLinesWithCarriageReturnsOverTheOldFile)
{
    test::CTempDir folder;
    const fs::path file = folder.Write("saves/options.xml", "old");
    CXmlWriter writer(true);
    {
        CXmlElement root(&writer, "options");
        root.Attr("music", 0.5f);
    }
    ASSERT_TRUE(writer.SaveToFile(file.wstring()));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<options music=\"0.500\" />\r\n", ReadFile(file));
}

// A counting writer takes the bytes a save would write, line ends and chunks included, without
// keeping them, and saves nothing over a file.
TEST(XmlWriter, ACountingWriterTakesTheBytesASaveWrites)
{
    // Longer than a chunk and made of line breaks only, each of which takes two bytes in the saved
    // file. A count of the unsaved text would come out too small by at least this many bytes.
    const std::string long_value(CXmlWriter::ChunkBytes + 5, '\n');
    const auto write = [&](CXmlWriter& _writer)
    {
        CXmlElement root(&_writer, "options");
        root.Attr("music", 0.5f);
        // This line break is escaped as a reference, so it gains no carriage return on saving,
        // unlike those written directly below.
        root.Attr("name", std::wstring(L"a\nb"));
        _writer.Write(long_value.data(), static_cast<int32_t>(long_value.size()));
        // Both elements are destroyed as the lambda returns, child first, so the writer holds the
        // finished document by then.
        CXmlElement child(&root, "child");
    };
    test::CTempDir folder;
    const fs::path file = folder.Write("saves/options.xml", "old");
    for (const bool declaration : {true, false})
    {
        SCOPED_TRACE(declaration);
        CXmlWriter writer(declaration);
        write(writer);
        CXmlWriter counted(CXmlWriter::CountOnly(), declaration);
        write(counted);
        // The real save comes first, so the file is there to be measured and the refused save
        // below has something it could damage.
        ASSERT_TRUE(writer.SaveToFile(file.wstring()));
        EXPECT_EQ(fs::file_size(file), counted.GetSavedSize());
        EXPECT_EQ(writer.GetSavedSize(), counted.GetSavedSize());
        EXPECT_EQ("", counted.GetText());
        // A counting writer has no text to save, so it must refuse without touching the file or
        // making a backup.
        EXPECT_FALSE(counted.SaveKeepingBackup(file.wstring()));
        EXPECT_EQ(fs::file_size(file), writer.GetSavedSize());
        EXPECT_FALSE(fs::exists(file.string() + ".bak"));
    }
}

// Whatever stops a save, the old file stays as it was and the failure is logged on "misc".
TEST(XmlWriter, ReportsAFailedSaveAndKeepsTheOldFile)
{
    test::CTempDir folder;
    // Created before the saves so that it records their failures.
    test::CLogRecorder log;
    // A name that fits while the temporary name beside it does not: the old file is there,
    // and only the temporary file cannot be made.
    const fs::path old_file = folder.Write("keep/" + std::string(250, 'o') + ".xml", "old");
    folder.Write("plain", "a file, not a folder");
    fs::create_directory(folder.Path() / "taken.xml");

    CXmlWriter writer(true);
    {
        CXmlElement root(&writer, "options");
    }
    struct Case { const char* Label; fs::path Path; };
    // Each path fails for a different reason. In the last one the name is 254 bytes long, just
    // under the 255 that common file systems allow, so a longer name beside it is refused.
    const Case cases[] = {
        {"the folder is missing", folder.Path() / "missing" / "options.xml"},
        {"a regular file stands where the folder should be", folder.Path() / "plain" / "options.xml"},
        {"a folder stands where the file should be", folder.Path() / "taken.xml"},
        {"the temporary file's name is too long", old_file},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        EXPECT_FALSE(writer.SaveToFile(c.Path.wstring()));
    }
    EXPECT_EQ("old", ReadFile(old_file));
    EXPECT_TRUE(fs::is_directory(folder.Path() / "taken.xml"));
    // A failed save must not create the missing folder either.
    EXPECT_FALSE(fs::exists(folder.Path() / "missing"));

    // The recorder must be synchronized before its records are read.
    ASSERT_TRUE(log.Sync());
    const std::vector<test::CLogRecorder::Record> records = log.Records();
    // One record for each failed save, in the order of the cases, which is why records[0] belongs
    // to the first path.
    ASSERT_EQ(4u, records.size());
    EXPECT_EQ(L"misc", records[0].Channel);
    EXPECT_EQ(20u, records[0].Level);
    EXPECT_EQ(L"Cannot open file to save (\"" + cases[0].Path.wstring() + L"\")", records[0].Text);
}

}  // namespace
}  // namespace oxel::misc
