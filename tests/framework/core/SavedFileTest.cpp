// The saved-state path: damaged files set aside for their backup, and saves that a failure at
// any step leaves without a trace.
#include "framework/core/SavedFile.h"

#include "framework/core/LogClient.h"
#include "framework/core/SavesLock.h"
#include "framework/core/SetAsideNames.h"
#include "framework/core/Settings.h"
#include "framework/misc/XmlDocumentEnd.h"
#include "framework/misc/XmlScanner.h"
#include "framework/misc/XmlWriter.h"
#include "platform/win32/Error.h"
#include "platform/win32/Handle.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Stdio.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace oxel::core {
namespace {

namespace fs = std::filesystem;

const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

std::string Document(const std::string& _from)
{
    return Declaration + "<Saved from=\"" + _from + "\" >\r\n<entry />\r\n</Saved>\r\n";
}

std::optional<std::string> ReadBytes(const fs::path& _path)
{
    std::ifstream file(_path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

unsigned Mode(const fs::path& _path)
{
    struct stat status{};
    return stat(_path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The names in the folder other than the file and its backup.
std::vector<std::string> Others(const fs::path& _folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(_folder))
    {
        const std::string name = entry.path().filename().string();
        if (name != "saved.xml" && name != "saved.xml.bak")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Saves over the file as a save killed just before its rename does; the names of what the save
// left beside the file.
std::vector<std::string> KillSave(const fs::path& _file)
{
    const auto names = [&_file]
    {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(_file.parent_path()))
            all.push_back(entry.path().filename().string());
        return all;
    };
    const std::vector<std::string> before = names();
    misc::CXmlWriter writer;
    {
        misc::CXmlElement root(&writer, "Saved");
        root.Attr("from", "killed");
    }
    platform::SetFileFaultForTesting(platform::FileFaults::FileFaultKilled);
    EXPECT_FALSE(writer.SaveKeepingBackup(_file.wstring()));
    platform::SetFileFaultForTesting(platform::FileFaults::FileFaultNone);
    std::vector<std::string> left;
    for (const std::string& name : names())
        if (std::find(before.begin(), before.end(), name) == before.end())
            left.push_back(name);
    return left;
}

size_t CountCorrupt(const std::vector<std::string>& _names, const std::string& _of)
{
    size_t count = 0;
    for (const std::string& name : _names)
        count += name.rfind(_of + ".corrupt-", 0) == 0;
    return count;
}

TEST(XmlDocumentEnd, OnlyAWellFormedDocumentIsWhole)
{
    const struct
    {
        const char* Text;
        bool Whole;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<a x=\"1\" >\n<b />\n</a>\n", true},
        {"<?xml version=\"1.0\"?>\n<a />", true},
        {"<?xml version=\"1.0\"?>\n<!-- <x> --><a><b></b><c t='&lt;/a&gt;' u=\"&#x0A;\" /></a >", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<a>text &amp; more</a>\r\n<!-- end -->\r\n", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a n=\"caf\xC3\xA9 \xF0\x9F\x98\x80\"/>", true},
        {"<?xml version=\"1.0\"?>\n<a x=\"1\" >\n<b />\n</a", false},    // cut in the end tag
        {"<?xml version=\"1.0\"?>\n<a x=\"1\" >\n<b />\n", false},       // cut between elements
        {"<?xml version=\"1.0\"?>\n<a><a></a>", false},                  // inner namesake closed only
        {"<?xml version=\"1.0\"?>\n<a x=\"/>", false},                    // cut inside a value
        {"<?xml version=\"1.0\"", false},
        {"", false},
        // A tag that lost its "/>": the next tag opens inside it.
        {"<?xml version=\"1.0\"?>\n<a><p n=\"3\" \n<p n=\"4\" />\n<p n=\"5\" /></a>", false},
        {"<?xml version=\"1.0\"?>\n<a><b></c></a>", false},              // end tag of another name
        {"<?xml version=\"1.0\"?>\n<a><b></a>", false},                  // inner element left open
        {"<?xml version=\"1.0\"?>\n<a x=\"1\" x=\"2\" />", false},      // an attribute twice
        {"<?xml version=\"1.0\"?>\n<a y=\"1\" x=\"2\" z=\"3\" x=\"4\" />", false},
        {"<?xml version=\"1.0\"?>\n<a z=\"1\" y=\"2\"><b z=\"1\" y=\"2\" /></a>", true},
        {"<?xml version=\"1.0\"?>\n<a x=\"1 />\n", false},               // a quote never closed
        {"<?xml version=\"1.0\"?>\n<a x=\"<b>\" />", false},              // '<' in a value
        {"<?xml version=\"1.0\"?>\n<a x=1 />", false},                    // a value without quotes
        {"<?xml version=\"1.0\"?>\n<a x />", false},                      // a name without value
        {"<?xml version=\"1.0\"?>\n<a x=\"1\"y=\"2\" />", false},        // attributes run together
        {"<?xml version=\"1.0\"?>\n<a />\n<b />", false},               // a second root
        {"<?xml version=\"1.0\"?>\n<a />garbage", false},               // text after the root
        {"<?xml version=\"1.0\"?>\n< a />", false},                     // a tag without name
        {"<?xml version=\"1.0\"?>\n<a></a><!-- cut", false},            // a comment never closed
        // What the scanner would read otherwise than it stands: "<my>", an element "CDATA", an
        // element "pi", a value cut at the apostrophe, a quote stepped over, the root taken for
        // the declaration.
        {"<?xml version=\"1.0\"?>\n<a><my-tag v=\"1\"/></a>", false},
        {"<?xml version=\"1.0\"?>\n<a><![CDATA[<raw>]]></a>", false},
        {"<?xml version=\"1.0\"?>\n<a><?pi x=\"1\"?></a>", false},
        {"<?xml version=\"1.0\"?>\n<a n=\"Bob's\" m=\"1\"/>", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a n=\"\xC3\" m=\"1\"/>", false},
        // In another encoding each byte is a character, as the scanner reads it: Cyrillic text
        // in windows-1251, and a byte that would open a UTF-8 sequence.
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<a n=\"\xCF\xF0\xE8\xE2\xE5\xF2\" m=\"1\"/>", true},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<a n=\"\xC3\" m=\"1\"/>", true},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a n=\"Jos\xE9\" m=\"&#xE9;\"/>", true},
        // What the reader would not decode whole in the encoding it reads the file in, and so
        // would save back otherwise: a byte that starts no UTF-8 character, also as a reference,
        // and bytes beyond ASCII in a file of an encoding not known, read in this system's code
        // page, UTF-8.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a n=\"caf\x80\"/>", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a n=\"caf&#xE9;\"/>", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a n=\"caf&#xC3;&#xA9;\"/>", true},
        {"<?xml version=\"1.0\"?>\n<a n=\"caf\xE9\"/>", false},
        {"<?xml version=\"1.0\"?>\n<a n=\"caf\xC3\xA9\"/>", true},
        {"<?xml version=\"1.0\" encoding=\"koi8-r\"?>\n<a n=\"\xE9\"/>", false},
        {"<a xml=\"1\"><b/></a>", false},
        // Also read otherwise: an attribute name the scanner cuts, a document type, a reference
        // it decodes as another, a nesting deeper than it reports.
        {"<?xml version=\"1.0\"?>\n<a my-name=\"1\"/>", false},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE a><a/>", false},
        {"<?xml version=\"1.0\"?>\n<a n=\"&#65;\"/>", false},
        {"<?xml version=\"1.0\"?>\n<a n=\"AT&T\"/>", false},
    };
    for (const auto& one : cases)
        EXPECT_EQ(one.Whole, misc::IsXmlWellFormed(one.Text, std::strlen(one.Text))) << one.Text;
    for (const int depth : {misc::XmlStackDepth, misc::XmlStackDepth + 1})
    {
        std::string nested = "<?xml version=\"1.0\"?>\n";
        for (int i = 0; i < depth; ++i)
            nested += "<a>";
        for (int i = 0; i < depth; ++i)
            nested += "</a>";
        EXPECT_EQ(depth <= misc::XmlStackDepth, misc::IsXmlWellFormed(nested.data(), nested.size())) << depth;
    }
}

// No XML holds a zero, and a value holding one would be written back cut at it: a zero byte
// anywhere, or a reference to one, is damage.
TEST(XmlDocumentEnd, AZeroIsNeverWellFormed)
{
    using namespace std::string_literals;
    const struct
    {
        const char* What;
        std::string Text;
    } cases[] = {
        {"a zero byte in a value", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a n=\"Pl\0ayer\"/>"s},
        {"a value of zero bytes", "<?xml version=\"1.0\"?>\n<a n=\"\0\0\0\0\"/>"s},
        {"a hexadecimal reference to zero", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a n=\"Pl&#x00;ayer\"/>"s},
        {"a decimal reference to zero", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a n=\"Pl&#0;ayer\"/>"s},
        {"a zero in windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<a n=\"\xCF\0\"/>"s},
        {"zero bytes between elements", "<?xml version=\"1.0\"?>\n<a>\0\0\0<b/></a>"s},
        {"zero bytes after the root", "<?xml version=\"1.0\"?>\n<a/>\0\0\0\0"s},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        EXPECT_FALSE(misc::IsXmlWellFormed(one.Text.data(), one.Text.size()));
        std::string without = one.Text;
        without.erase(std::remove(without.begin(), without.end(), '\0'), without.end());
        for (const char* reference : {"&#x00;", "&#0;"})
            if (const size_t at = without.find(reference); at != std::string::npos)
                without.erase(at, std::strlen(reference));
        EXPECT_TRUE(misc::IsXmlWellFormed(without.data(), without.size())) << without;
    }
}

// The check counts, in its one pass, what the values take more when the writer writes them
// again: what the game wrote counts nothing. Nothing at all is no document, answered without a
// look at the bytes.
TEST(XmlDocumentEnd, TheCheckCountsWhatTheValuesTakeMoreWhenWrittenAgain)
{
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const struct
    {
        const char* What;
        std::string Text;
        int64_t Growth;
    } cases[] = {
        {"plain text", utf8 + "<a n=\"Player\" m=\"77\"/>", 0},
        {"a raw tab, line feed and carriage return", utf8 + "<a n=\"\t\n\r\"/>", 15},
        {"'>' raw", utf8 + "<a n=\">>\"/>", 6},
        {"as the writer escapes", utf8 + "<a n=\"&#x09;&gt;&amp;&quot;&apos;&lt;\"/>", 0},
        {"whole UTF-8 characters", utf8 + "<a n=\"caf\xC3\xA9 \xF0\x9F\x98\x80\"/>", 0},
        {"in two values and two elements", utf8 + "<a n=\">\"><b m=\"\t\"/></a>", 8},
        {"windows-1251: Cyrillic and the sign of a number",
         "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<a n=\"\xC8\xB9\"/>", 1 + 2},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a n=\"\xE9>\"/>", 1 + 3},
        {"comments are not values", utf8 + "<!-- \t> --><a n=\"x\"/>", 0},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        int64_t growth = -1;
        EXPECT_TRUE(misc::IsXmlWellFormed(one.Text.data(), one.Text.size(), growth));
        EXPECT_EQ(one.Growth, growth);
    }
    int64_t growth = -1;
    EXPECT_FALSE(misc::IsXmlWellFormed(nullptr, 0));
    EXPECT_FALSE(misc::IsXmlWellFormed(nullptr, 0, growth));
    EXPECT_EQ(0, growth);
}

// In a document read as UTF-8 each maximal part of a sequence that is no character becomes one
// U+FFFD, as the Unicode standard counts them, and the rest stays as it is; a document of another
// encoding, or without such bytes, is left alone.
TEST(XmlDocumentEnd, EachBadSequenceOfAUtf8DocumentBecomesOneReplacementCharacter)
{
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string plain = "<?xml version=\"1.0\"?>\n";
    const std::string r = "\xEF\xBF\xBD";
    const std::optional<std::string> kept;
    const struct
    {
        const char* What;
        std::string Text;
        std::optional<std::string> Mended;      // none: left as it is
    } cases[] = {
        {"a byte of another code page", utf8 + "<a n=\"Pl\xC8yer\"/>", utf8 + "<a n=\"Pl" + r + "yer\"/>"},
        {"a lead byte before the closing quote", utf8 + "<a n=\"Playe\xC8\" m=\"1\"/>",
         utf8 + "<a n=\"Playe" + r + "\" m=\"1\"/>"},
        {"a lead byte before a reference", utf8 + "<a n=\"\xE9&amp;\"/>", utf8 + "<a n=\"" + r + "&amp;\"/>"},
        {"a lone continuation byte", utf8 + "<a n=\"caf\x80\"/>", utf8 + "<a n=\"caf" + r + "\"/>"},
        {"a sequence cut after its second byte", utf8 + "<a n=\"\xE1\x80" "A\"/>", utf8 + "<a n=\"" + r + "A\"/>"},
        {"a four-byte sequence cut", utf8 + "<a n=\"\xF0\x9F\x98\"/>", utf8 + "<a n=\"" + r + "\"/>"},
        {"an overlong form, byte by byte", utf8 + "<a n=\"\xE0\x80\x80\"/>", utf8 + "<a n=\"" + r + r + r + "\"/>"},
        {"a surrogate, byte by byte", utf8 + "<a n=\"\xED\xA0\x80\"/>", utf8 + "<a n=\"" + r + r + r + "\"/>"},
        {"beyond U+10FFFF, byte by byte", utf8 + "<a n=\"\xF4\x90\x80\x80\"/>",
         utf8 + "<a n=\"" + r + r + r + r + "\"/>"},
        {"bytes no sequence starts with", utf8 + "<a n=\"\xC0\xFF\"/>", utf8 + "<a n=\"" + r + r + "\"/>"},
        {"no encoding declared", plain + "<a n=\"caf\xE9\"/>", plain + "<a n=\"caf" + r + "\"/>"},
        {"whole characters", utf8 + "<a n=\"caf\xC3\xA9 \xF0\x9F\x98\x80\"/>", kept},
        {"windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<a n=\"\xC8\"/>", kept},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a n=\"\xE9\"/>", kept},
        {"an encoding not known", "<?xml version=\"1.0\" encoding=\"koi8-r\"?>\n<a n=\"\xE9\"/>", kept},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        std::vector<char> mended = {'x'};
        ASSERT_EQ(one.Mended.has_value(), misc::MendXmlUtf8(one.Text.data(), one.Text.size(), mended));
        if (!one.Mended)
        {
            EXPECT_EQ(std::vector<char>{'x'}, mended);
            continue;
        }
        EXPECT_EQ(*one.Mended, std::string(mended.begin(), mended.end()));
        EXPECT_TRUE(misc::IsXmlWellFormed(mended.data(), mended.size()));
    }
}

// Every text the writer can put into a name reads back: markup characters, quotes, control
// characters and text beyond ASCII.
TEST(XmlDocumentEnd, WhatTheWriterWritesIsWellFormed)
{
    const std::wstring names[] = {L"a & b", L"<tag>", L"\"quoted\" and 'single'", L"line\nbreak\ttab",
                                  L"\u00e9t\u00e9 \u65e5\u672c \U0001F600", L"", L"/>", L"</Profiles>"};
    misc::CXmlWriter writer;
    {
        misc::CXmlElement root(&writer, "Profiles");
        root.Attr("current_profile_name", std::wstring(L"<current & \"one\">"));
        for (const std::wstring& name : names)
        {
            misc::CXmlElement profile(&root, "profile");
            profile.Attr("name", name);
            profile.Attr("guid", std::wstring(L"g"));
        }
    }
    test::CTempDir folder;
    const fs::path path = folder.Path() / "names.xml";
    ASSERT_TRUE(SaveXmlFile(writer, path.wstring()));
    const std::string bytes = ReadBytes(path).value_or("");
    int64_t growth = -1;
    EXPECT_TRUE(misc::IsXmlWellFormed(bytes.data(), bytes.size(), growth));
    EXPECT_EQ(0, growth);                       // written again, it takes the same bytes
    CSettings settings;
    ASSERT_EQ(SavedFileLoaded, LoadSavedXml(settings, path.wstring()));
    const CSettingsGroup& root = settings.GetChild(L"Profiles");
    EXPECT_EQ(L"<current & \"one\">", root.GetValue(L"current_profile_name"));
    ASSERT_EQ(std::size(names), root.GetChildren().size());
    for (size_t i = 0; i < std::size(names); ++i)
    {
        const std::wstring expected = names[i];
        EXPECT_EQ(expected, root.GetChildren()[i]->GetValue(L"name")) << i;
    }
}

// One folder holding "saved.xml" and perhaps its backup.
class SavedFileTest : public testing::Test
{
protected:
    test::CTempDir m_Folder;
    fs::path m_File = m_Folder.Path() / "saved.xml";
    fs::path m_Backup = m_Folder.Path() / "saved.xml.bak";

    void TearDown() override { platform::SetFileFaultForTesting(platform::FileFaults::FileFaultNone); }

    void Put(const fs::path& _path, const std::string& _bytes) const
    {
        std::ofstream(_path, std::ios::binary) << _bytes;
    }

    // The folder emptied, then the file and its backup put there where given.
    void Stage(const std::optional<std::string>& _file, const std::optional<std::string>& _backup) const
    {
        for (const auto& entry : fs::directory_iterator(m_Folder.Path()))
            fs::remove(entry.path());
        if (_file)
            Put(m_File, *_file);
        if (_backup)
            Put(m_Backup, *_backup);
    }

    bool Save(const std::string& _from) const
    {
        misc::CXmlWriter writer;
        misc::CXmlElement root(&writer, "Saved");
        root.Attr("from", _from.c_str());
        {
            misc::CXmlElement entry(&root, "entry");
        }
        root.Flush();
        return SaveXmlFile(writer, m_File.wstring());
    }
};

TEST_F(SavedFileTest, ADamagedFileIsSetAsideAndItsBackupTried)
{
    const std::string whole = Document("file");
    const std::string cut = whole.substr(0, whole.size() - 12);
    const std::string backup = Document("backup");
    const std::string oversized =
        Declaration + "<Saved from=\"big\" >" + std::string(MaxSavedFileBytes, ' ') + "</Saved>";
    // Damage that still closes the root: the scanner would read some of it.
    const std::string lost_end = Declaration + "<Saved from=\"file\" >\r\n<entry \r\n<entry />\r\n</Saved>\r\n";
    const std::string wrong_end = Declaration + "<Saved from=\"file\" >\r\n<entry></entry2>\r\n</Saved>\r\n";
    const std::string twice = Declaration + "<Saved from=\"file\" from=\"again\" >\r\n<entry />\r\n</Saved>\r\n";
    const std::string open_quote = Declaration + "<Saved from=\"file >\r\n<entry />\r\n</Saved>\r\n";
    const std::string cyrillic = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                                 "<Saved from=\"file\" name=\"\xCF\xF0\xE8\xE2\xE5\xF2\" >\r\n<entry />\r\n</Saved>\r\n";
    // Names as a system of that code page wrote them.
    const std::string windows_1251 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                                     "<Saved from=\"\xC8\xE2\xE0\xED\" >\r\n<entry />\r\n</Saved>\r\n";
    const std::string latin_1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                "<Saved from=\"Jos\xE9\" >\r\n<entry />\r\n</Saved>\r\n";
    // A zero would end the value where it stands at the next save; a crash leaves blocks of them.
    const std::string zero_byte = Document(std::string("fi") + '\0' + "le");
    const std::string zero_reference = Document("fi&#x00;le");
    const std::string unknown_encoding = "<?xml version=\"1.0\" encoding=\"koi8-r\"?>\r\n"
                                         "<Saved from=\"\xE6\xE9\" >\r\n<entry />\r\n</Saved>\r\n";
    const std::optional<std::string> none;
    const struct
    {
        const char* What;
        std::optional<std::string> File;
        std::optional<std::string> Backup;
        SavedFileStates State;
        const wchar_t* From;                    // the root's "from" after loading, or null for none
        size_t FileSetAside;
        size_t BackupSetAside;
    } cases[] = {
        {"a whole file", whole, backup, SavedFileLoaded, L"file", 0, 0},
        {"a cut file with a whole backup", cut, backup, SavedFileLoadedBackup, L"backup", 1, 0},
        {"a cut file alone", cut, none, SavedFileMissing, nullptr, 1, 0},
        {"an empty file", std::string(), backup, SavedFileLoadedBackup, L"backup", 1, 0},
        {"a file without declaration", "<Saved from=\"file\" />", none, SavedFileMissing, nullptr, 1, 0},
        {"an oversized file", oversized, backup, SavedFileLoadedBackup, L"backup", 1, 0},
        {"a cut file with a cut backup", cut, cut, SavedFileMissing, nullptr, 1, 1},
        {"a tag that lost its end", lost_end, backup, SavedFileLoadedBackup, L"backup", 1, 0},
        {"an end tag of another name", wrong_end, backup, SavedFileLoadedBackup, L"backup", 1, 0},
        {"an attribute twice", twice, backup, SavedFileLoadedBackup, L"backup", 1, 0},
        {"a quote never closed", open_quote, backup, SavedFileLoadedBackup, L"backup", 1, 0},
        {"a value in windows-1251", cyrillic, backup, SavedFileLoaded, L"file", 0, 0},
        {"a name in windows-1251", windows_1251, backup, SavedFileLoaded, L"\u0418\u0432\u0430\u043D", 0, 0},
        {"a name in ISO-8859-1", latin_1, backup, SavedFileLoaded, L"Jos\u00E9", 0, 0},
        {"a zero byte in a value", zero_byte, backup, SavedFileLoadedBackup, L"backup", 1, 0},
        {"a zero as a reference", zero_reference, backup, SavedFileLoadedBackup, L"backup", 1, 0},
        {"a name in an encoding not known", unknown_encoding, backup, SavedFileLoadedBackup, L"backup", 1, 0},
        {"no file, a whole backup", none, backup, SavedFileLoadedBackup, L"backup", 0, 0},
        {"no file, an empty backup", none, std::string(), SavedFileMissing, nullptr, 0, 1},
        {"neither", none, none, SavedFileMissing, nullptr, 0, 0},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        Stage(one.File, one.Backup);

        CSettings settings;
        EXPECT_EQ(one.State, LoadSavedXml(settings, m_File.wstring()));
        if (one.From)
        {
            EXPECT_EQ(one.From, settings.GetChild(L"Saved").GetValue(L"from"));
            EXPECT_EQ(1u, settings.GetChild(L"Saved").EnumChildren(L"entry"));
        }
        else
        {
            EXPECT_EQ(0u, settings.EnumChildren());
        }
        // What was set aside keeps its bytes; nothing damaged stays under the names the next
        // load or save would use.
        const std::vector<std::string> others = Others(m_Folder.Path());
        EXPECT_EQ(one.FileSetAside, CountCorrupt(others, "saved.xml"));
        EXPECT_EQ(one.BackupSetAside, CountCorrupt(others, "saved.xml.bak"));
        EXPECT_EQ(one.FileSetAside + one.BackupSetAside, others.size());
        EXPECT_EQ(one.FileSetAside == 0 && one.File.has_value(), fs::exists(m_File));
        for (const std::string& name : others)
        {
            if (one.File && name.rfind("saved.xml.corrupt-", 0) == 0)
            {
                EXPECT_EQ(*one.File, ReadBytes(m_Folder.Path() / name).value_or("?"));
            }
        }
        // What was read is saved as it was read, and reads back the same.
        if (one.From)
        {
            misc::CXmlWriter writer;
            {
                misc::CXmlElement root(&writer, "Saved");
                root.Attr("from", settings.GetChild(L"Saved").GetValue(L"from"));
                misc::CXmlElement entry(&root, "entry");
            }
            ASSERT_TRUE(SaveXmlFile(writer, m_File.wstring()));
            CSettings again;
            EXPECT_EQ(SavedFileLoaded, LoadSavedXml(again, m_File.wstring()));
            EXPECT_EQ(one.From, again.GetChild(L"Saved").GetValue(L"from"));
        }
    }
}

// A well-formed file of another shape is refused as a damaged one is; a root with nothing in it
// is an empty file of the kind, and elements beside a list's entries are the reader's to skip.
TEST_F(SavedFileTest, AFileOfAnotherShapeIsSetAsideAndItsBackupTried)
{
    const SavedFileShape shape{L"Saved", {L"@from", L"entry"}, {L"entry"}, {}, {}};
    const SavedFileShape listed{L"Saved", {}, {}, {}, {{L"Saved", {L"entry"}}, {L"group", {L"item", L"other"}}}};
    const SavedFileShape plain{L"Saved", {}, {L"entry"}, {}, {}};
    // Lists inside lists, as a reader walks them down: the groups' items, the items' leaves.
    const SavedFileShape deep{L"Saved", {}, {}, {}, {{L"Saved", {L"entry", L"group"}}, {L"group", {L"item"}},
                                                     {L"item", {L"leaf"}}}};
    const SavedFileShape refusing{L"Saved", {}, {}, [](const CSettings& _settings)
                                  {
                                      return _settings.GetChild(L"Saved").GetValue(L"from") == L"file"
                                                 ? std::wstring(L"is refused")
                                                 : std::wstring();
                                  },
                                  {}};
    const struct
    {
        const char* What;
        std::string File;
        const SavedFileShape& Shape;
        bool Taken;
    } cases[] = {
        {"the kind's file", Document("file"), shape, true},
        {"another root", Declaration + "<Other from=\"file\"><entry/></Other>", shape, false},
        {"the root inside itself", Declaration + "<Saved><Saved from=\"file\"><entry/></Saved></Saved>", shape, false},
        {"the root deep inside itself", Declaration + "<Saved from=\"file\"><entry><x><Saved/></x></entry></Saved>",
         shape, false},
        {"a value it always holds missing", Declaration + "<Saved><entry/></Saved>", shape, false},
        {"a child it always holds missing", Declaration + "<Saved from=\"file\"/>", shape, false},
        {"a top element one level too deep", Declaration + "<Saved from=\"file\"><entry><entry/></entry></Saved>",
         shape, false},
        {"a value it always holds as an element", Declaration + "<Saved><from/><entry/></Saved>", shape, false},
        {"a child it always holds as a value", Declaration + "<Saved from=\"file\" entry=\"1\"/>", shape, false},
        {"refused by the kind's check", Document("file"), refusing, false},
        {"an empty root", Declaration + "<Saved/>", plain, true},
        {"entries wrapped in another element", Declaration + "<Saved from=\"file\"><wrap><entry/></wrap></Saved>",
         listed, false},
        {"elements of other names only", Declaration + "<Saved from=\"file\"><wrap/><more/></Saved>", listed, false},
        {"entries beside other elements", Declaration + "<Saved from=\"file\"><wrap/><entry/><more/></Saved>",
         listed, true},
        {"a list's entries wrapped",
         Declaration + "<Saved from=\"file\"><entry/><group><wrap><item/></wrap></group></Saved>", listed, false},
        {"a list with one kind of its entries",
         Declaration + "<Saved from=\"file\"><entry/><group><wrap/><other/></group></Saved>", listed, true},
        {"an empty list", Declaration + "<Saved from=\"file\"><entry/><group/></Saved>", listed, true},
        {"an empty root with lists", Declaration + "<Saved/>", listed, true},
        {"a root holding only values", Declaration + "<Saved from=\"file\"/>", listed, true},
        // At every depth: an element of another name that holds, however deep, what the list's
        // reader reads as its entries (also the entries of the lists among them) hides them.
        {"lists inside lists",
         Declaration + "<Saved from=\"file\"><entry/><group><item><leaf/><leaf/></item><item/></group></Saved>", deep,
         true},
        {"one leaf wrapped among the others",
         Declaration + "<Saved from=\"file\"><group><item><leaf/><wrap><leaf/></wrap></item></group></Saved>", deep,
         false},
        {"one leaf wrapped before the others",
         Declaration + "<Saved from=\"file\"><group><item><wrap><leaf/></wrap><leaf/></item></group></Saved>", deep,
         false},
        {"all leaves wrapped",
         Declaration + "<Saved from=\"file\"><group><item><wrap><leaf/><leaf/></wrap></item></group></Saved>", deep,
         false},
        {"an item wrapped among the others",
         Declaration + "<Saved from=\"file\"><group><item/><wrap><x><item/></x></wrap></group></Saved>", deep, false},
        {"a leaf wrapped in the group, beside the items",
         Declaration + "<Saved from=\"file\"><group><item/><wrap><leaf/></wrap></group></Saved>", deep, false},
        {"a whole list wrapped",
         Declaration + "<Saved from=\"file\"><entry/><wrap><group><item/></group></wrap></Saved>", deep, false},
        {"a leaf wrapped in the root",
         Declaration + "<Saved from=\"file\"><entry/><wrap><x><leaf/></x></wrap></Saved>", deep, false},
        {"elements of other names holding no entry, at every depth",
         Declaration + "<Saved from=\"file\"><wrap><x/></wrap><group><x><y/></x><item><leaf/><x><y/></x></item>"
                       "</group></Saved>",
         deep, true},
        {"an entry that is no list holds what it holds",
         Declaration + "<Saved from=\"file\"><entry><wrap><leaf/><item/></wrap></entry></Saved>", deep, true},
        {"a list deep down holding elements but no entry",
         Declaration + "<Saved from=\"file\"><group><item><x/></item></group></Saved>", deep, false},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        for (const auto& entry : fs::directory_iterator(m_Folder.Path()))
            fs::remove(entry.path());
        Put(m_File, one.File);
        Put(m_Backup, Document("backup"));
        CSettings settings;
        EXPECT_EQ(one.Taken ? SavedFileLoaded : SavedFileLoadedBackup, LoadSavedXml(settings, m_File.wstring(), one.Shape));
        // Only one file's content is in the tree.
        EXPECT_EQ(1u, settings.EnumChildren());
        EXPECT_EQ(one.Taken ? L"Saved" : L"backup",
                  one.Taken ? settings.GetChildren().front()->GetName() : settings.GetChild(L"Saved").GetValue(L"from"));
        const std::vector<std::string> others = Others(m_Folder.Path());
        ASSERT_EQ(one.Taken ? 0u : 1u, CountCorrupt(others, "saved.xml"));
        if (!one.Taken)
        {
            EXPECT_EQ(one.File, ReadBytes(m_Folder.Path() / others.front()));
        }
    }
}

TEST_F(SavedFileTest, WhatIsNotARegularFileIsSetAside)
{
    const struct
    {
        const char* What;
        bool (*Make)(const fs::path&);
    } cases[] = {
        {"a FIFO", [](const fs::path& _path) { return mkfifo(_path.c_str(), 0600) == 0; }},
        {"a folder", [](const fs::path& _path) { return fs::create_directory(_path); }},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        for (const auto& entry : fs::directory_iterator(m_Folder.Path()))
            fs::remove_all(entry.path());
        ASSERT_TRUE(one.Make(m_File));
        Put(m_Backup, Document("backup"));
        CSettings settings;
        EXPECT_EQ(SavedFileLoadedBackup, LoadSavedXml(settings, m_File.wstring()));
        EXPECT_EQ(L"backup", settings.GetChild(L"Saved").GetValue(L"from"));
        EXPECT_FALSE(fs::exists(m_File));
        EXPECT_EQ(1u, CountCorrupt(Others(m_Folder.Path()), "saved.xml"));
        // The next save takes the name again.
        ASSERT_TRUE(Save("after"));
        EXPECT_EQ(Document("after"), ReadBytes(m_File).value_or(""));
    }
}

// A byte that is no text, as an editor in another code page leaves it, gives way to a copy that
// reads whole: the file is set aside byte for byte and its backup read, which holds every value
// (a bad byte in a number or an id would cost the value). The saves after keep no more copies.
TEST_F(SavedFileTest, ABadByteGivesWayToABackupThatReadsWhole)
{
    const std::string middle = Document("Pl\xC8yer");
    const std::string undeclared =
        "<?xml version=\"1.0\"?>\r\n<Saved from=\"Pl\xE4yer\" >\r\n<entry />\r\n</Saved>\r\n";
    for (const std::string& file : {middle, Document("Playe\xC8"), undeclared})
    {
        Stage(file, Document("backup"));
        CSettings settings;
        EXPECT_EQ(SavedFileLoadedBackup, LoadSavedXml(settings, m_File.wstring()));
        EXPECT_EQ(L"backup", settings.GetChild(L"Saved").GetValue(L"from"));
        EXPECT_EQ(1u, settings.GetChild(L"Saved").EnumChildren(L"entry"));
        const std::vector<std::string> before = Others(m_Folder.Path());
        ASSERT_EQ(1u, before.size());
        EXPECT_EQ(1u, CountCorrupt(before, "saved.xml"));
        EXPECT_EQ(file, ReadBytes(m_Folder.Path() / before.front()).value_or(""));
        for (const char* from : {"first", "second", "third"})
            ASSERT_TRUE(Save(from));
        EXPECT_EQ(before, Others(m_Folder.Path()));
        EXPECT_EQ(Document("second"), ReadBytes(m_Backup).value_or(""));
    }
}

// Only when no copy reads whole (no backup, a damaged one, or one with the same fault) does a
// bad byte cost its character, not the file: the copy reads with one U+FFFD there and is not
// set aside. The first save over it keeps the copy read byte for byte beside it first, so that
// the next saves, which rotate the backup, lose nothing; they keep no more copies.
TEST_F(SavedFileTest, ABadByteInEveryCopyCostsItsCharacterAndTheOriginalIsKeptBeforeTheFirstSave)
{
    const std::string middle = Document("Pl\xC8yer");
    const std::string last = Document("Playe\xC8");
    const std::string undeclared =
        "<?xml version=\"1.0\"?>\r\n<Saved from=\"Pl\xE4yer\" >\r\n<entry />\r\n</Saved>\r\n";
    const std::optional<std::string> none;
    const struct
    {
        const char* What;
        std::optional<std::string> File;
        std::optional<std::string> Backup;
        const wchar_t* From;
        std::string Read;                       // the file read, whose original is kept
        std::string Original;
        size_t SetAside;                        // copies set aside at the read
    } cases[] = {
        {"a byte of another code page, no backup", middle, none, L"Pl\uFFFDyer", "saved.xml", middle, 0},
        {"in a file declaring no encoding", undeclared, none, L"Pl\uFFFDyer", "saved.xml", undeclared, 0},
        {"the same fault in the backup", last, middle, L"Playe\uFFFD", "saved.xml", last, 0},
        {"a damaged backup", middle, std::string("damaged"), L"Pl\uFFFDyer", "saved.xml", middle, 1},
        {"in the backup of a damaged file", std::string("damaged"), middle, L"Pl\uFFFDyer", "saved.xml.bak", middle, 1},
        {"in the backup of no file", none, last, L"Playe\uFFFD", "saved.xml.bak", last, 0},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        Stage(one.File, one.Backup);
        CSettings settings;
        EXPECT_EQ(one.Read == "saved.xml" ? SavedFileLoaded : SavedFileLoadedBackup,
                  LoadSavedXml(settings, m_File.wstring()));
        EXPECT_EQ(one.From, settings.GetChild(L"Saved").GetValue(L"from"));
        EXPECT_EQ(1u, settings.GetChild(L"Saved").EnumChildren(L"entry"));
        const std::vector<std::string> before = Others(m_Folder.Path());
        EXPECT_EQ(one.SetAside, before.size());
        EXPECT_EQ(0u, CountCorrupt(before, one.Read));
        EXPECT_EQ(one.Original, ReadBytes(m_Folder.Path() / one.Read).value_or(""));

        for (const char* from : {"first", "second", "third"})
            ASSERT_TRUE(Save(from));
        std::vector<std::string> kept;
        for (const std::string& name : Others(m_Folder.Path()))
            if (std::find(before.begin(), before.end(), name) == before.end())
                kept.push_back(name);
        ASSERT_EQ(1u, kept.size());
        EXPECT_EQ(1u, CountCorrupt(kept, one.Read)) << kept.front();
        EXPECT_EQ(one.Original, ReadBytes(m_Folder.Path() / kept.front()).value_or(""));
        EXPECT_EQ(Document("second"), ReadBytes(m_Backup).value_or(""));
    }
}

// A read drops what an earlier read of the same file kept to be saved: a file read whole after
// one read with bad bytes keeps nothing at its save. A save that fails after keeping the
// original (at one start or the next) finds it kept: four starts keep one copy. Other bytes
// are another copy.
TEST_F(SavedFileTest, AnOriginalIsKeptOnceAndOnlyForTheLastRead)
{
    const std::string bad = Document("Pl\xC8yer");
    Stage(bad, std::nullopt);
    {
        CSettings settings;
        ASSERT_EQ(SavedFileLoaded, LoadSavedXml(settings, m_File.wstring()));
    }
    Put(m_File, Document("whole"));
    {
        CSettings settings;
        ASSERT_EQ(SavedFileLoaded, LoadSavedXml(settings, m_File.wstring()));
    }
    ASSERT_TRUE(Save("saved"));
    EXPECT_TRUE(Others(m_Folder.Path()).empty());

    Stage(bad, std::nullopt);
    for (int start = 0; start < 4; ++start)
    {
        SCOPED_TRACE(start);
        CSettings settings;
        ASSERT_EQ(SavedFileLoaded, LoadSavedXml(settings, m_File.wstring()));
        platform::SetFileFaultForTesting(platform::FileFaults::FileFaultRename);
        EXPECT_FALSE(Save("lost"));
        platform::SetFileFaultForTesting(platform::FileFaults::FileFaultNone);
        const std::vector<std::string> kept = Others(m_Folder.Path());
        ASSERT_EQ(1u, kept.size());
        EXPECT_EQ(bad, ReadBytes(m_Folder.Path() / kept.front()).value_or(""));
        EXPECT_EQ(bad, ReadBytes(m_File).value_or(""));
    }
    // The same size, other bytes.
    const std::string other = Document("Pl\xC9yer");
    Put(m_File, other);
    CSettings settings;
    ASSERT_EQ(SavedFileLoaded, LoadSavedXml(settings, m_File.wstring()));
    ASSERT_TRUE(Save("saved"));
    const std::vector<std::string> kept = Others(m_Folder.Path());
    ASSERT_EQ(2u, kept.size());
    std::vector<std::string> bytes;
    for (const std::string& name : kept)
        bytes.push_back(ReadBytes(m_Folder.Path() / name).value_or(""));
    std::sort(bytes.begin(), bytes.end());
    EXPECT_EQ((std::vector<std::string>{bad, other}), bytes);
}

// A copy is taken as kept only when it is a regular file of its own: a link of a kept copy's name
// that points back at the file, its own size that of the original, is none. The original is kept
// beside it before the saves write over the file, and the link stays.
TEST_F(SavedFileTest, ALinkNamedAsAKeptCopyIsNoCopy)
{
    const std::string bad = Document("Pl\xC8yer");
    Stage(bad, std::nullopt);
    const fs::path link = m_Folder.Path() / "saved.xml.corrupt-20000101T000000Z";
    // "." and as many slashes as make the path to the file as long as the original.
    const std::string target = "." + std::string(bad.size() - 1 - std::strlen("saved.xml"), '/') + "saved.xml";
    fs::create_symlink(target, link);
    ASSERT_EQ(bad.size(), target.size());
    CSettings settings;
    ASSERT_EQ(SavedFileLoaded, LoadSavedXml(settings, m_File.wstring()));
    for (const char* from : {"first", "second"})
        ASSERT_TRUE(Save(from));
    size_t kept = 0;
    for (const std::string& name : Others(m_Folder.Path()))
        kept += !fs::is_symlink(m_Folder.Path() / name) && ReadBytes(m_Folder.Path() / name) == bad;
    EXPECT_EQ(1u, kept);
    EXPECT_TRUE(fs::is_symlink(link));
}

// What is read is saved again, each value escaped: a file whose values would be written larger
// than a saved file is read (a raw tab takes six bytes, '>' four, a mended byte three) is set
// aside for its backup, so that no start writes what the next refuses. One that reaches the
// limit exactly is read. A save that would still pass it is refused, told in the log, and
// leaves the file and its backup as they were.
TEST_F(SavedFileTest, NothingIsReadThatWouldBeSavedLargerThanAFileIsRead)
{
    const size_t limit = MaxSavedFileBytes;
    const std::string head = Declaration + "<Saved from=\"";
    const std::string tail = "\" >\r\n<entry />\r\n</Saved>\r\n";
    const auto with = [&](const std::string& _value) { return head + _value + tail; };
    // A million times the text, padded with 'a' so that the file as written takes _written bytes.
    const auto written_as = [&](const std::string& _text, size_t _weight, size_t _written)
    {
        std::string value;
        for (int i = 0; i < 1000000; ++i)
            value += _text;
        return with(value + std::string(_written - head.size() - tail.size() - 1000000 * _weight, 'a'));
    };
    const std::optional<std::string> backup = Document("backup");
    const std::optional<std::string> none;
    const struct
    {
        const char* What;
        std::string File;
        std::optional<std::string> Backup;
        bool Read;
    } cases[] = {
        {"raw tabs written one byte past the limit", written_as("\t", 6, limit + 1), backup, false},
        {"raw tabs written at the limit", written_as("\t", 6, limit), backup, true},
        {"bad bytes written at the limit, no backup", written_as("\xFF", 3, limit), none, true},
        {"escaped as the writer does, at the limit", written_as("&#x09;&gt;", 10, limit), backup, true},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        ASSERT_LE(one.File.size(), limit);
        Stage(one.File, one.Backup);
        CSettings settings;
        const SavedFileStates state = LoadSavedXml(settings, m_File.wstring());
        const std::vector<std::string> others = Others(m_Folder.Path());
        if (!one.Read)
        {
            EXPECT_EQ(one.Backup ? SavedFileLoadedBackup : SavedFileMissing, state);
            ASSERT_EQ(1u, others.size());
            EXPECT_EQ(1u, CountCorrupt(others, "saved.xml"));
            EXPECT_EQ(one.File, ReadBytes(m_Folder.Path() / others.front()).value_or(""));
            continue;
        }
        ASSERT_EQ(SavedFileLoaded, state);
        EXPECT_TRUE(others.empty());
        // Written again by the writer, it takes the bytes counted and reads whole once more.
        const std::wstring from = settings.GetChild(L"Saved").GetValue(L"from");
        misc::CXmlWriter writer;
        {
            misc::CXmlElement root(&writer, "Saved");
            root.Attr("from", from);
            misc::CXmlElement entry(&root, "entry");
        }
        EXPECT_EQ(limit, writer.GetSavedSize());
        ASSERT_TRUE(SaveXmlFile(writer, m_File.wstring()));
        EXPECT_EQ(limit, fs::file_size(m_File));
        CSettings again;
        EXPECT_EQ(SavedFileLoaded, LoadSavedXml(again, m_File.wstring()));
        EXPECT_EQ(from, again.GetChild(L"Saved").GetValue(L"from"));
    }

    // A save one byte past the limit.
    Stage(Document("file"), Document("backup"));
    misc::CXmlWriter writer;
    {
        misc::CXmlElement root(&writer, "Saved");
        root.Attr("from", std::string(limit - 100, '>'));
    }
    test::CLogRecorder log;
    EXPECT_FALSE(SaveXmlFile(writer, m_File.wstring()));
    EXPECT_TRUE(log.WaitFor(L"Saved file " + m_File.wstring() + L" is not written: it would take " +
                            std::to_wstring(writer.GetSavedSize()) + L" bytes, more than the " +
                            std::to_wstring(limit) + L" a saved file is read with; the file is kept as it was"));
    EXPECT_EQ(Document("file"), ReadBytes(m_File).value_or(""));
    EXPECT_EQ(Document("backup"), ReadBytes(m_Backup).value_or(""));
    EXPECT_TRUE(Others(m_Folder.Path()).empty());
}

TEST_F(SavedFileTest, AFolderRemovedBetweenTwoSavesIsMadeAgain)
{
    const fs::path folder = m_Folder.Path() / "saves";
    const fs::path file = folder / "saved.xml";
    const mode_t old_mask = umask(0);
    fs::create_directory(folder);
    misc::CXmlWriter writer;
    {
        misc::CXmlElement root(&writer, "Saved");
        root.Attr("from", "run");
    }
    ASSERT_TRUE(SaveXmlFile(writer, file.wstring()));
    fs::remove_all(folder);
    EXPECT_TRUE(SaveXmlFile(writer, file.wstring()));
    umask(old_mask);
    EXPECT_EQ(0700u, Mode(folder));
    CSettings settings;
    EXPECT_EQ(SavedFileLoaded, LoadSavedXml(settings, file.wstring()));
    EXPECT_EQ(L"run", settings.GetChild(L"Saved").GetValue(L"from"));
}

TEST_F(SavedFileTest, ASecondDamagedFileNeverTakesTheNameOfAnEarlierOne)
{
    // Every file is set aside in one second, whose name and the next two are taken already.
    struct CFixedClock
    {
        CFixedClock()
        {
            SetSetAsideClock([](SYSTEMTIME* _time) { *_time = SYSTEMTIME{2026, 12, 3, 16, 22, 5, 9, 250}; });
        }
        ~CFixedClock() { SetSetAsideClock(nullptr); }
    } clock;
    const std::string base = "saved.xml.corrupt-20261216T220509Z";
    std::vector<std::string> expected = {base, base + "-2", base + "-3"};
    for (const std::string& name : expected)
        Put(m_Folder.Path() / name, "earlier");
    test::CLogRecorder log;
    for (const std::string damaged : {"first damaged", "second damaged"})
    {
        SCOPED_TRACE(damaged);
        Put(m_File, damaged);
        CSettings settings;
        EXPECT_EQ(SavedFileMissing, LoadSavedXml(settings, m_File.wstring()));
        expected.push_back(base + "-" + std::to_string(expected.size() + 1));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, Others(m_Folder.Path()));
        const std::string set_aside = base + "-" + std::to_string(expected.size());
        EXPECT_EQ(damaged, ReadBytes(m_Folder.Path() / set_aside).value_or(""));
        ASSERT_TRUE(log.Sync());
        bool logged = false;
        for (const auto& record : log.Records())
            logged = logged || (record.Level == CLogClient::Error &&
                                record.Text.find(fs::path(set_aside).wstring()) != std::wstring::npos);
        EXPECT_TRUE(logged) << set_aside;
    }
    for (const std::string& name : {base, base + "-2", base + "-3"})
        EXPECT_EQ("earlier", ReadBytes(m_Folder.Path() / name).value_or("")) << name;
}

// A damaged copy that cannot be set aside (every name of that second taken) would be saved over:
// the file moved to the backup's name by one save and dropped by the next. It is never lost: each
// save of the file sets it aside first and is refused, with an error, while it cannot; once a
// name is free the save keeps it byte for byte and goes on.
TEST_F(SavedFileTest, ADamagedCopyThatCannotBeSetAsideIsNeverSavedOver)
{
    static SYSTEMTIME now{2026, 12, 3, 16, 22, 5, 9, 250};
    struct CFixedClock
    {
        CFixedClock()
        {
            SetSetAsideClock([](SYSTEMTIME* _time) { *_time = now; });
        }
        ~CFixedClock() { SetSetAsideClock(nullptr); }
    } clock;
    const std::string damaged = Document("damaged").substr(0, 60);
    const std::string no_text = Document("Pl\xC8yer");
    const struct
    {
        const char* What;
        std::string File;
        std::optional<std::string> Backup;
        SavedFileStates Read;
        const wchar_t* From;                    // read; null for nothing
    } cases[] = {
        {"a damaged file, its backup whole", damaged, Document("backup"), SavedFileLoadedBackup, L"backup"},
        {"bytes that are no text, the backup whole", no_text, Document("backup"), SavedFileLoadedBackup, L"backup"},
        {"a damaged file and backup", damaged, damaged + "<", SavedFileMissing, nullptr},
        {"a damaged file, no backup", damaged, std::nullopt, SavedFileMissing, nullptr},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        now.wSecond = 5;
        for (const auto& entry : fs::directory_iterator(m_Folder.Path()))
            fs::remove(entry.path());
        Put(m_File, one.File);
        if (one.Backup)
            Put(m_Backup, *one.Backup);
        // Every name of the second taken, for the file and for its backup.
        for (const char* of : {"saved.xml", "saved.xml.bak"})
            for (int attempt = 1; attempt <= 100; ++attempt)
                Put(m_Folder.Path() / (std::string(of) + ".corrupt-20261216T220505Z" +
                                       (attempt == 1 ? std::string() : "-" + std::to_string(attempt))),
                    "earlier");
        const std::vector<std::string> taken = Others(m_Folder.Path());

        // Two starts, each reading the file and saving it.
        for (int start = 0; start < 2; ++start)
        {
            CSettings settings;
            EXPECT_EQ(one.Read, LoadSavedXml(settings, m_File.wstring()));
            if (one.From)
            {
                EXPECT_EQ(one.From, settings.GetChild(L"Saved").GetValue(L"from"));
            }
            test::CLogRecorder log;
            EXPECT_FALSE(Save("saved over"));
            ASSERT_TRUE(log.Sync());
            bool told = false;
            for (const auto& record : log.Records())
                told = told || (record.Level == CLogClient::Error &&
                                record.Text.find(L"is not written") != std::wstring::npos);
            EXPECT_TRUE(told);
            EXPECT_EQ(one.File, ReadBytes(m_File).value_or("(none)"));
            EXPECT_EQ(one.Backup.value_or("(none)"), ReadBytes(m_Backup).value_or("(none)"));
            EXPECT_EQ(taken, Others(m_Folder.Path()));
        }

        // A second later the save keeps the damaged copies first, then writes.
        now.wSecond = 6;
        ASSERT_TRUE(Save("after"));
        EXPECT_EQ(Document("after"), ReadBytes(m_File).value_or(""));
        EXPECT_EQ(one.File, ReadBytes(m_Folder.Path() / "saved.xml.corrupt-20261216T220506Z").value_or("(none)"));
        if (one.Read == SavedFileLoadedBackup)
        {
            EXPECT_EQ(one.Backup.value_or("(none)"), ReadBytes(m_Backup).value_or("(none)"));
        }
        else if (one.Backup)
        {
            EXPECT_EQ(*one.Backup,
                      ReadBytes(m_Folder.Path() / "saved.xml.bak.corrupt-20261216T220506Z").value_or("(none)"));
        }
        ASSERT_TRUE(Save("again"));
        EXPECT_EQ(Document("after"), ReadBytes(m_Backup).value_or(""));
    }
}

TEST_F(SavedFileTest, ASaveKeepsTheReplacedVersionAsBackupAndClearsWhatAKilledSaveLeft)
{
    const mode_t old_mask = umask(022);
    ASSERT_TRUE(Save("first"));
    EXPECT_EQ(0600u, Mode(m_File));
    EXPECT_FALSE(fs::exists(m_Backup));
    const std::string first = ReadBytes(m_File).value_or("");
    EXPECT_EQ(Document("first"), first);

    // What a save killed midway leaves: its temporary and the backup link. Files of other
    // names stay, the player's own hidden ones beside the file too.
    EXPECT_EQ(2u, KillSave(m_File).size());
    EXPECT_EQ(first, ReadBytes(m_File).value_or(""));
    const std::vector<std::string> kept = {".saved.xml.long-name", ".other.xml.Ab3dE9", "saved.xml.corrupt-1",
                                           ".saved.xml.backup",    ".saved.xml.Ab3dE9", ".saved.xml.bak~",
                                           ".saved.xml123"};
    for (const std::string& name : kept)
        Put(m_Folder.Path() / name, "keep");

    ASSERT_TRUE(Save("second"));
    EXPECT_EQ(Document("second"), ReadBytes(m_File).value_or(""));
    EXPECT_EQ(first, ReadBytes(m_Backup).value_or(""));
    EXPECT_EQ(0600u, Mode(m_Backup));
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Others(m_Folder.Path()));

    // A mode that the player narrowed or widened himself is kept, never widened.
    fs::permissions(m_File, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(Save("third"));
    EXPECT_EQ(0640u, Mode(m_File));
    EXPECT_EQ(Document("second"), ReadBytes(m_Backup).value_or(""));
    umask(old_mask);
}

TEST_F(SavedFileTest, ASaveThatFailsAtAnyStepLeavesTheFileAndItsBackupAsTheyWere)
{
    ASSERT_TRUE(Save("old backup"));
    ASSERT_TRUE(Save("old file"));
    const std::string file = ReadBytes(m_File).value_or("");
    const std::string backup = ReadBytes(m_Backup).value_or("");
    ASSERT_EQ(Document("old file"), file);
    ASSERT_EQ(Document("old backup"), backup);
    for (const auto fault : {platform::FileFaults::FileFaultWrite, platform::FileFaults::FileFaultSync,
                             platform::FileFaults::FileFaultRename})
    {
        SCOPED_TRACE(static_cast<int>(fault));
        test::CLogRecorder log;
        platform::SetFileFaultForTesting(fault);
        EXPECT_FALSE(Save("new"));
        platform::SetFileFaultForTesting(platform::FileFaults::FileFaultNone);
        EXPECT_EQ(file, ReadBytes(m_File).value_or(""));
        EXPECT_EQ(backup, ReadBytes(m_Backup).value_or(""));
        EXPECT_TRUE(Others(m_Folder.Path()).empty());
        ASSERT_TRUE(log.Sync());
        size_t errors = 0;
        for (const auto& record : log.Records())
            errors += record.Level == CLogClient::Error;
        EXPECT_EQ(1u, errors);
    }
    // A new file that fails is not made at all.
    fs::remove(m_File);
    fs::remove(m_Backup);
    platform::SetFileFaultForTesting(platform::FileFaults::FileFaultRename);
    EXPECT_FALSE(Save("new"));
    EXPECT_TRUE(fs::is_empty(m_Folder.Path()));
}

// A saves folder whose files go to disk only under its lock: what stands in the lock's place
// before it is taken, and what happens to the folder between the lock and a save. "Another
// copy" is a second lock of the file held by the test, which the folder's lock cannot share;
// "another copy saved" takes a fresh lock once this copy lost its own, saves and lets it go.
TEST(SavesLock, TheSavesFolderIsWrittenOnlyUnderItsLock)
{
    using Step = std::function<void(const fs::path& _folder, HANDLE& _other)>;
    const auto take_other = [](const fs::path& _folder, HANDLE& _other)
    { _other = platform::TakeLockFile((_folder / "saves.lock").wstring()); };
    const Step nothing = [](const fs::path&, HANDLE&) {};
    const bool root = geteuid() == 0;           // opens a file without write permission
    // Ways for this copy to lose its lock while it runs.
    const Step removed = [](const fs::path& _folder, HANDLE&) { fs::remove(_folder / "saves.lock"); };
    const Step by_folder = [](const fs::path& _folder, HANDLE&)
    {
        fs::remove(_folder / "saves.lock");
        fs::create_directory(_folder / "saves.lock");
    };
    const Step by_link = [](const fs::path& _folder, HANDLE&)
    {
        fs::remove(_folder / "saves.lock");
        fs::create_symlink(_folder / "nowhere", _folder / "saves.lock");
    };
    const Step by_pipe = [](const fs::path& _folder, HANDLE&)
    {
        fs::remove(_folder / "saves.lock");
        mkfifo((_folder / "saves.lock").c_str(), 0600);
    };
    const Step by_unwritable = [](const fs::path& _folder, HANDLE&)
    {
        fs::remove(_folder / "saves.lock");
        std::ofstream(_folder / "saves.lock") << "";
        fs::permissions(_folder / "saves.lock", fs::perms::owner_read);
    };
    const Step folder_remade = [](const fs::path& _folder, HANDLE&)
    {
        fs::remove_all(_folder);
        fs::create_directory(_folder);
    };
    // Another copy finds the folder free, takes a fresh lock, saves its own state and quits.
    const auto then_other_saves = [](const Step& _lose) -> Step
    {
        return [_lose](const fs::path& _folder, HANDLE& _other)
        {
            _lose(_folder, _other);
            fs::remove_all(_folder / "saves.lock");
            HANDLE lock = platform::TakeLockFile((_folder / "saves.lock").wstring());
            ASSERT_NE(nullptr, lock);
            misc::CXmlWriter writer;
            {
                misc::CXmlElement root_element(&writer, "Saved");
                root_element.Attr("from", "other");
            }
            EXPECT_TRUE(writer.SaveKeepingBackup((_folder / "saved.xml").wstring()));
            CloseHandle(lock);
        };
    };
    const struct
    {
        const char* What;
        Step Before;                            // in the folder before the lock is taken
        SavesLockStates State;
        Step Between;                           // between the lock (and a first save) and two saves
        bool Saved;
        size_t SetAside;                        // "saves.lock.corrupt-..."
        int Told;                               // calls of the lost handler over two saves
    } cases[] = {
        {"a fresh folder", nothing, SavesLockHeld, nothing, true, 0, 0},
        {"a folder named like the lock", [](const fs::path& _folder, HANDLE&)
         { fs::create_directory(_folder / "saves.lock"); }, SavesLockHeld, nothing, true, 1, 0},
        {"a dangling link", [](const fs::path& _folder, HANDLE&)
         { fs::create_symlink(_folder / "nowhere", _folder / "saves.lock"); }, SavesLockHeld, nothing, true, 1, 0},
        {"a link to a file", [](const fs::path& _folder, HANDLE&)
         {
             std::ofstream(_folder / "elsewhere") << "x";
             fs::create_symlink(_folder / "elsewhere", _folder / "saves.lock");
         }, SavesLockHeld, nothing, true, 1, 0},
        {"a pipe", [](const fs::path& _folder, HANDLE&) { mkfifo((_folder / "saves.lock").c_str(), 0600); },
         SavesLockHeld, nothing, true, 1, 0},
        {"an unwritable file", [](const fs::path& _folder, HANDLE&)
         {
             std::ofstream(_folder / "saves.lock") << "";
             fs::permissions(_folder / "saves.lock", fs::perms::owner_read);
         }, SavesLockHeld, nothing, true, root ? 0u : 1u, 0},
        {"another copy", take_other, SavesLockInUse, nothing, false, 0, 0},
        {"the folder removed and taken by another copy", nothing, SavesLockHeld,
         [&](const fs::path& _folder, HANDLE& _other)
         {
             folder_remade(_folder, _other);
             take_other(_folder, _other);
         }, false, 0, 1},
        // Lost while no other copy came: taken again, and the progress saved.
        {"the lock file removed", nothing, SavesLockHeld, removed, true, 0, 0},
        {"the lock replaced by a folder", nothing, SavesLockHeld, by_folder, true, 1, 0},
        {"the lock replaced by a link", nothing, SavesLockHeld, by_link, true, 1, 0},
        {"the lock replaced by a pipe", nothing, SavesLockHeld, by_pipe, true, 1, 0},
        {"the lock replaced by an unwritable file", nothing, SavesLockHeld, by_unwritable, true, root ? 0u : 1u, 0},
        {"the folder removed", nothing, SavesLockHeld,
         [](const fs::path& _folder, HANDLE&) { fs::remove_all(_folder); }, true, 0, 0},
        {"the folder removed and made again", nothing, SavesLockHeld, folder_remade, true, 0, 0},
        // What this copy set aside itself is its own change, with or without the lock.
        {"a damaged file set aside after the lock file was removed", [](const fs::path& _folder, HANDLE&)
         { std::ofstream(_folder / "own.xml") << "<?xml version=\"1.0\"?>\n<Saved>"; }, SavesLockHeld,
         [](const fs::path& _folder, HANDLE&)
         {
             fs::remove(_folder / "saves.lock");
             CSettings settings;
             EXPECT_EQ(SavedFileMissing, LoadSavedXml(settings, (_folder / "own.xml").wstring()));
             EXPECT_EQ(1u, CountCorrupt(Others(_folder), "own.xml"));
         }, true, 0, 0},
        // Saves killed midway in an earlier run, of files this run may never save again: gone
        // once the lock is taken. Other hidden files stay, whatever their names.
        {"temporaries of killed saves", [](const fs::path& _folder, HANDLE&)
         {
             for (const char* name : {"saved.xml", "gone_classic.sav"})
             {
                 misc::CXmlWriter writer;
                 {
                     misc::CXmlElement root_element(&writer, "Saved");
                 }
                 EXPECT_TRUE(writer.SaveKeepingBackup((_folder / name).wstring()));
                 EXPECT_EQ(2u, KillSave(_folder / name).size()) << name;
             }
             for (const char* name : {".keep", ".saves_new.xml.backup", ".mynotes.txt123", ".gone_classic.sav.x9Y8z7"})
                 std::ofstream(_folder / name) << "left";
         }, SavesLockHeld,
         [](const fs::path& _folder, HANDLE&)
         {
             EXPECT_EQ((std::vector<std::string>{".gone_classic.sav.x9Y8z7", ".keep", ".mynotes.txt123",
                                                 ".saves_new.xml.backup", "gone_classic.sav", "saves.lock"}),
                       Others(_folder));
         }, true, 0, 0},
        // Lost while another copy held the folder and saved: its saves are never written over.
        {"the lock file removed, another copy saved", nothing, SavesLockHeld, then_other_saves(removed), false, 0, 1},
        {"the lock replaced by a folder, another copy saved", nothing, SavesLockHeld, then_other_saves(by_folder),
         false, 0, 1},
        {"the lock replaced by a link, another copy saved", nothing, SavesLockHeld, then_other_saves(by_link), false,
         0, 1},
        {"the lock replaced by a pipe, another copy saved", nothing, SavesLockHeld, then_other_saves(by_pipe), false,
         0, 1},
        {"the lock replaced by an unwritable file, another copy saved", nothing, SavesLockHeld,
         then_other_saves(by_unwritable), false, 0, 1},
        {"the folder removed and made again, another copy saved", nothing, SavesLockHeld,
         then_other_saves(folder_remade), false, 0, 1},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        test::CTempDir temp;
        const fs::path folder = temp.Path() / "saves";
        fs::create_directory(folder);
        HANDLE other = nullptr;
        int told = 0;
        SetSavesLockLostHandler([&told] { ++told; });
        one.Before(folder, other);
        EXPECT_EQ(one.State, LockSavesFolder(folder.wstring()));
        misc::CXmlWriter writer;
        {
            misc::CXmlElement root_element(&writer, "Saved");
        }
        if (one.State == SavesLockHeld)
        {
            EXPECT_TRUE(SaveXmlFile(writer, (folder / "saved.xml").wstring()));
        }
        one.Between(folder, other);
        EXPECT_EQ(one.Saved, SaveXmlFile(writer, (folder / "saved.xml").wstring()));
        EXPECT_EQ(one.Saved, SaveXmlFile(writer, (folder / "saved.xml").wstring()));
        // Another copy's save is left as it wrote it.
        const std::optional<std::string> left = ReadBytes(folder / "saved.xml");
        EXPECT_EQ(one.Saved, left && left->find("other") == std::string::npos) << left.value_or("(none)");
        EXPECT_EQ(one.Told, told);
        EXPECT_EQ(one.SetAside, CountCorrupt(Others(folder), "saves.lock"));
        // While the folder's files are written, the lock is this process's.
        if (one.Saved)
        {
            EXPECT_TRUE(fs::is_regular_file(folder / "saves.lock"));
            HANDLE again = platform::TakeLockFile((folder / "saves.lock").wstring());
            EXPECT_EQ(nullptr, again);
            EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
            if (again)
                CloseHandle(again);
        }
        // Files of other folders are written as before.
        EXPECT_TRUE(SaveXmlFile(writer, (temp.Path() / "elsewhere.xml").wstring()));
        SetSavesLockLostHandler(nullptr);
        UnlockSavesFolder();
        if (other)
            CloseHandle(other);
    }
}

// An entry with the name of a saved file's backup, backup link or temporary that is no regular
// file, which no save makes: one at the backup link's name stops every save of its file, one at
// the backup's name its backup. The start's first read of the file sets it aside as it does a
// damaged file, as does a save when one comes later, and the saves of the file work on.
TEST(SavesLock, WhatBearsASavedFilesOwnNameButIsNoFileIsSetAsideAtItsReadOrSave)
{
    using Make = std::function<void(const fs::path& _entry)>;
    const Make folder = [](const fs::path& _entry) { fs::create_directory(_entry); };
    const Make full_folder = [](const fs::path& _entry)
    {
        fs::create_directory(_entry);
        std::ofstream(_entry / "inside") << "kept";
    };
    const Make link_to_folder = [](const fs::path& _entry)
    {
        fs::create_directory(_entry.parent_path().parent_path() / "elsewhere");
        fs::create_directory_symlink(_entry.parent_path().parent_path() / "elsewhere", _entry);
    };
    const Make pipe = [](const fs::path& _entry) { ASSERT_EQ(0, mkfifo(_entry.c_str(), 0600)); };
    const Make dangling_link = [](const fs::path& _entry) { fs::create_symlink(_entry.parent_path() / "gone", _entry); };
    const struct
    {
        const char* What;
        const char* Name;
        Make Put;
    } cases[] = {
        {"a folder at the backup link's name", ".saved.xml.~oxel-save.bak", folder},
        {"a folder with a file in it there", ".saved.xml.~oxel-save.bak", full_folder},
        {"a link to a folder there", ".saved.xml.~oxel-save.bak", link_to_folder},
        {"a pipe there", ".saved.xml.~oxel-save.bak", pipe},
        {"a folder at a temporary's name", ".saved.xml.~oxel-save.Ab3dE9", folder},
        // A save cannot put its backup over a folder: the backup would be off without a word.
        {"a folder at the backup's name", "saved.xml.bak", folder},
        {"a folder with a file in it at the backup's name", "saved.xml.bak", full_folder},
        {"a link to nothing at the backup's name", "saved.xml.bak", dangling_link},
        {"a pipe at the backup's name", "saved.xml.bak", pipe},
    };
    const auto write = [](const fs::path& _file, const char* _from)
    {
        misc::CXmlWriter writer;
        {
            misc::CXmlElement root(&writer, "Saved");
            root.Attr("from", _from);
        }
        return SaveXmlFile(writer, _file.wstring());
    };
    for (const auto& one : cases)
    {
        for (const bool read_first : {true, false})
        {
            SCOPED_TRACE(std::string(one.What) + (read_first ? ", the file read" : ", the file saved"));
            test::CTempDir temp;
            const fs::path saves = temp.Path() / "saves";
            fs::create_directory(saves);
            const fs::path file = saves / "saved.xml";
            ASSERT_TRUE(write(file, "first"));
            one.Put(saves / one.Name);

            ASSERT_EQ(SavesLockHeld, LockSavesFolder(saves.wstring()));
            if (read_first)
            {
                CSettings settings;
                EXPECT_EQ(SavedFileLoaded, LoadSavedXml(settings, file.wstring()));
                EXPECT_FALSE(fs::exists(fs::symlink_status(saves / one.Name)));
            }
            EXPECT_TRUE(write(file, "second"));
            // At the backup's name the save left the backup.
            const fs::file_type left = fs::symlink_status(saves / one.Name).type();
            EXPECT_TRUE(left == fs::file_type::not_found || left == fs::file_type::regular);
            const std::vector<std::string> others = Others(saves);
            EXPECT_EQ(1u, CountCorrupt(others, one.Name));
            EXPECT_EQ(others.size(), CountCorrupt(others, one.Name) + 1) << "saves.lock besides";
            EXPECT_TRUE(write(file, "third"));
            EXPECT_TRUE(write(file, "fourth"));
            CSettings settings;
            EXPECT_EQ(SavedFileLoaded, LoadSavedXml(settings, file.wstring()));
            EXPECT_EQ(L"fourth", settings.GetChild(L"Saved").GetValue(L"from"));
            EXPECT_NE(std::string::npos, ReadBytes(file.string() + ".bak").value_or("").find("third"));
            UnlockSavesFolder();
        }
    }
}

// The player's own folders, links and pipes in the saves folder stay where they are over two
// starts with saves, whatever their names end with: only the names of the files the game saves
// are its own.
TEST(SavesLock, ThePlayersOwnEntriesNamedLikeBackupsOrTemporariesStay)
{
    test::CTempDir temp;
    const fs::path saves = temp.Path() / "saves";
    fs::create_directory(saves);
    fs::create_directory(temp.Path() / "elsewhere");
    std::ofstream(temp.Path() / "elsewhere" / "notes") << "the player's notes";
    const fs::path file = saves / "saved.xml";
    const struct
    {
        const char* Name;
        fs::file_type Type;
    } entries[] = {
        {"old saves.bak", fs::file_type::directory},
        {"player.bak", fs::file_type::symlink},
        {"player.sav.bak", fs::file_type::fifo},
        {"saved.xml.bak.bak", fs::file_type::directory},
        {".player.~oxel-save.bak", fs::file_type::directory},
        {".player.~oxel-save.Ab3dE9", fs::file_type::symlink},
        {".notes.~oxel-save.bak", fs::file_type::fifo},
    };
    for (const auto& entry : entries)
    {
        const fs::path path = saves / entry.Name;
        if (entry.Type == fs::file_type::directory)
        {
            fs::create_directory(path);
            std::ofstream(path / "inside") << "kept";
        }
        else if (entry.Type == fs::file_type::symlink)
            fs::create_symlink(temp.Path() / "elsewhere" / "notes", path);
        else
            ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
    }
    const std::vector<std::string> before = Others(saves);

    for (const char* start : {"first", "second"})
    {
        SCOPED_TRACE(start);
        ASSERT_EQ(SavesLockHeld, LockSavesFolder(saves.wstring()));
        CSettings settings;
        LoadSavedXml(settings, file.wstring());
        misc::CXmlWriter writer;
        {
            misc::CXmlElement root(&writer, "Saved");
            root.Attr("from", start);
        }
        EXPECT_TRUE(SaveXmlFile(writer, file.wstring()));
        EXPECT_TRUE(SaveXmlFile(writer, file.wstring()));
        UnlockSavesFolder();
    }
    std::vector<std::string> after = Others(saves);
    after.erase(std::remove(after.begin(), after.end(), "saves.lock"), after.end());
    EXPECT_EQ(before, after);
    for (const auto& entry : entries)
    {
        const fs::path path = saves / entry.Name;
        EXPECT_EQ(entry.Type, fs::symlink_status(path).type()) << entry.Name;
        if (entry.Type == fs::file_type::directory)
        {
            EXPECT_EQ("kept", ReadBytes(path / "inside").value_or("")) << entry.Name;
        }
        else if (entry.Type == fs::file_type::symlink)
        {
            EXPECT_EQ(temp.Path() / "elsewhere" / "notes", fs::read_symlink(path)) << entry.Name;
        }
    }
    EXPECT_EQ("the player's notes", ReadBytes(temp.Path() / "elsewhere" / "notes").value_or(""));
}

// Root reads and writes any file whatever its mode; for the length of a test it takes the file
// modes as an owner without those rights does (this thread's effective capabilities only).
class CFileModesBite
{
public:
    CFileModesBite()
    {
        if (geteuid() != 0 || syscall(SYS_capget, &m_Header, m_Saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_Saved[0], m_Saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_Lowered = syscall(SYS_capset, &m_Header, lowered) == 0;
    }
    ~CFileModesBite()
    {
        if (m_Lowered)
            syscall(SYS_capset, &m_Header, m_Saved);
    }
    CFileModesBite(const CFileModesBite&) = delete;
    CFileModesBite& operator=(const CFileModesBite&) = delete;

    // Whether the modes now bite: not root, or root without its override.
    bool Biting() const { return geteuid() != 0 || m_Lowered; }

private:
    __user_cap_header_struct m_Header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_Saved[2]{};
    bool m_Lowered = false;
};

// A copy that holds the lock and made its file read-only, or unreadable, still holds it: a
// second copy that cannot open the file for writing ends as beside any running copy, and sets
// nothing aside. The holder is another process (this test run again).
TEST(SavesLock, AHeldLockIsNeverSetAsideWhateverItsMode)
{
    if (test::IsChildRun())
    {
        const fs::path folder = std::getenv("OXEL_TEST_LOCKED_FOLDER");
        HANDLE held = platform::TakeLockFile((folder / "saves.lock").wstring());
        ASSERT_NE(nullptr, held);
        std::ofstream(folder.parent_path() / "held") << "held";
        const std::string go = test::WaitForText(folder.parent_path() / "release", "go", test::ChildTimeoutMs);
        EXPECT_NE(std::string::npos, go.find("go"));
        CloseHandle(held);
        return;
    }
    for (const fs::perms mode : {fs::perms::owner_read, fs::perms::none})
    {
        SCOPED_TRACE(static_cast<unsigned>(mode));
        test::CTempDir temp;
        const fs::path folder = temp.Path() / "saves";
        fs::create_directory(folder);
        test::CChildRun holder(temp.Path() / "child.txt", {"OXEL_TEST_LOCKED_FOLDER=" + folder.string()});
        ASSERT_NE(std::string::npos, test::WaitForText(temp.Path() / "held", "held", test::ChildTimeoutMs).find("held"))
            << holder.Output();
        fs::permissions(folder / "saves.lock", mode);
        {
            CFileModesBite modes;
            ASSERT_TRUE(modes.Biting());
            EXPECT_EQ(-1, open((folder / "saves.lock").c_str(), O_RDWR));
            EXPECT_EQ(SavesLockInUse, LockSavesFolder(folder.wstring()));
        }
        EXPECT_EQ(0u, CountCorrupt(Others(folder), "saves.lock"));
        EXPECT_TRUE(fs::is_regular_file(folder / "saves.lock"));
        std::ofstream(temp.Path() / "release") << "go";
        holder.ExpectPassed("the copy that holds the lock");
        UnlockSavesFolder();
    }
}

}  // namespace
}  // namespace oxel::core
