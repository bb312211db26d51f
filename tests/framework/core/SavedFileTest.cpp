// The saved-state path: damaged files set aside for their backup, and saves that a failure at
// any step leaves without a trace.
#include "framework/core/SavedFile.h"

#include "framework/core/LogClient.h"
#include "framework/core/Settings.h"
#include "framework/misc/XmlDocumentEnd.h"
#include "framework/misc/XmlWriter.h"
#include "platform/win32/Error.h"
#include "platform/win32/Handle.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Stdio.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
        {"<?xml version=\"1.0\"?>\n<!-- <x> --><a><b></b><c t='&lt;/a&gt;' u=\"'\" /></a >", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<a>text &amp; <![CDATA[<raw>]]></a>\r\n<!-- end -->\r\n", true},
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
    };
    for (const auto& one : cases)
        EXPECT_EQ(one.Whole, misc::IsXmlWellFormed(one.Text, std::strlen(one.Text))) << one.Text;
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
    EXPECT_TRUE(misc::IsXmlWellFormed(bytes.data(), bytes.size()));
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
        {"no file, a whole backup", none, backup, SavedFileLoadedBackup, L"backup", 0, 0},
        {"no file, an empty backup", none, std::string(), SavedFileMissing, nullptr, 0, 1},
        {"neither", none, none, SavedFileMissing, nullptr, 0, 0},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        for (const auto& entry : fs::directory_iterator(m_Folder.Path()))
            fs::remove(entry.path());
        if (one.File)
            Put(m_File, *one.File);
        if (one.Backup)
            Put(m_Backup, *one.Backup);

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
    }
}

TEST_F(SavedFileTest, AFileTheReaderRefusesIsSetAsideAndItsBackupTried)
{
    Put(m_File, Document("file"));
    Put(m_Backup, Document("backup"));
    const SavedFileCheck refuse_file = [](const CSettings& _settings)
    { return _settings.GetChild(L"Saved").GetValue(L"from") == L"file" ? std::wstring(L"is refused") : std::wstring(); };
    CSettings settings;
    EXPECT_EQ(SavedFileLoadedBackup, LoadSavedXml(settings, m_File.wstring(), refuse_file));
    // Only the backup's content is in the tree.
    EXPECT_EQ(1u, settings.EnumChildren());
    EXPECT_EQ(L"backup", settings.GetChild(L"Saved").GetValue(L"from"));
    EXPECT_EQ(1u, CountCorrupt(Others(m_Folder.Path()), "saved.xml"));
}

// A pipe under the file's name would block the open, or the read, for ever; a folder is no
// file either. A hang here fails by the suite's time-out.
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
    // Names for this second and the next few are taken already.
    const std::time_t now = std::time(nullptr);
    for (int second = 0; second < 4; ++second)
    {
        const std::time_t at = now + second;
        char stamp[32];
        std::strftime(stamp, sizeof(stamp), "%Y%m%dT%H%M%SZ", std::gmtime(&at));
        Put(m_Folder.Path() / (std::string("saved.xml.corrupt-") + stamp), "earlier");
    }
    test::CLogRecorder log;
    Put(m_File, "damaged");
    CSettings settings;
    EXPECT_EQ(SavedFileMissing, LoadSavedXml(settings, m_File.wstring()));
    const std::vector<std::string> others = Others(m_Folder.Path());
    ASSERT_EQ(5u, others.size());
    size_t earlier = 0;
    std::string set_aside;
    for (const std::string& name : others)
    {
        const std::string bytes = ReadBytes(m_Folder.Path() / name).value_or("");
        earlier += bytes == "earlier";
        if (bytes == "damaged")
            set_aside = name;
    }
    EXPECT_EQ(4u, earlier);
    ASSERT_FALSE(set_aside.empty());
    ASSERT_TRUE(log.Sync());
    bool logged = false;
    for (const auto& record : log.Records())
        logged = logged || (record.Level == CLogClient::Error &&
                            record.Text.find(fs::path(set_aside).wstring()) != std::wstring::npos);
    EXPECT_TRUE(logged);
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
    // names stay.
    const std::vector<std::string> stale = {".saved.xml.Ab3dE9", ".saved.xml.bak~"};
    const std::vector<std::string> kept = {".saved.xml.long-name", ".other.xml.Ab3dE9", "saved.xml.corrupt-1"};
    for (const std::string& name : stale)
        Put(m_Folder.Path() / name, "partial");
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
// copy" is a second lock of the file held by the test, which the folder's lock cannot share.
TEST(SavesLock, TheSavesFolderIsWrittenOnlyUnderItsLock)
{
    using Step = std::function<void(const fs::path& _folder, HANDLE& _other)>;
    const auto take_other = [](const fs::path& _folder, HANDLE& _other)
    { _other = platform::TakeLockFile((_folder / "saves.lock").wstring()); };
    const Step nothing = [](const fs::path&, HANDLE&) {};
    const bool root = geteuid() == 0;           // opens a file without write permission
    const struct
    {
        const char* What;
        Step Before;                            // in the folder before the lock is taken
        SavesLockStates State;
        Step Between;                           // between the lock and the save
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
        {"the folder removed", nothing, SavesLockHeld,
         [](const fs::path& _folder, HANDLE&) { fs::remove_all(_folder); }, true, 0, 0},
        {"the lock file removed", nothing, SavesLockHeld,
         [](const fs::path& _folder, HANDLE&) { fs::remove(_folder / "saves.lock"); }, true, 0, 0},
        {"the folder removed and taken by another copy", nothing, SavesLockHeld,
         [&](const fs::path& _folder, HANDLE& _other)
         {
             fs::remove_all(_folder);
             fs::create_directory(_folder);
             take_other(_folder, _other);
         }, false, 0, 1},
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
        one.Between(folder, other);
        misc::CXmlWriter writer;
        {
            misc::CXmlElement root_element(&writer, "Saved");
        }
        EXPECT_EQ(one.Saved, SaveXmlFile(writer, (folder / "saved.xml").wstring()));
        EXPECT_EQ(one.Saved, SaveXmlFile(writer, (folder / "saved.xml").wstring()));
        EXPECT_EQ(one.Saved, fs::exists(folder / "saved.xml"));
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

}  // namespace
}  // namespace oxel::core
