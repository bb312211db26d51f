// Opening files with wide names and Windows modes.
#include "platform/win32/Stdio.h"

#include "platform/win32/Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using oxel::test::CTempDir;

namespace {

std::string Read(const std::filesystem::path& _path)
{
    std::ifstream file(_path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::wstring Wide(const std::filesystem::path& _path)
{
    return platform::FromOsPath(_path.string());
}

// The folder's entries, sorted: each name with its kind and, for a link, what it names.
std::vector<std::string> Listing(const std::filesystem::path& _folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(_folder))
    {
        std::string line = entry.path().filename().string() + " " +
                           std::to_string(static_cast<int>(entry.symlink_status().type()));
        if (entry.is_symlink())
            line += " -> " + std::filesystem::read_symlink(entry.path()).string();
        entries.push_back(line);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<std::string> Names(const std::filesystem::path& _folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(_folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Things that are no regular file, made at a path.
struct NotAFile
{
    const char* What;
    std::function<void(const std::filesystem::path& _path)> Make;
};

const NotAFile NotFiles[] = {
    {"a link to a device", [](const std::filesystem::path& _path)
     { std::filesystem::create_symlink("/dev/null", _path); }},
    {"a link to a pipe", [](const std::filesystem::path& _path)
     {
         ASSERT_EQ(0, mkfifo((_path.parent_path() / "pipe").c_str(), 0600));
         std::filesystem::create_symlink(_path.parent_path() / "pipe", _path);
     }},
    {"a link to a folder", [](const std::filesystem::path& _path)
     {
         std::filesystem::create_directory(_path.parent_path() / "folder");
         std::filesystem::create_symlink(_path.parent_path() / "folder", _path);
     }},
    {"a pipe", [](const std::filesystem::path& _path) { ASSERT_EQ(0, mkfifo(_path.c_str(), 0600)); }},
    {"a folder", [](const std::filesystem::path& _path) { std::filesystem::create_directory(_path); }},
};

}  // namespace

TEST(Stdio, TextModeWritesLineFeedsAsCarriageReturnLineFeed)
{
    CTempDir temp;
    const auto path = temp.Path() / "log.txt";
    struct Case { const wchar_t* Mode; const char* Expected; };
    const Case cases[] = {
        {L"w", "a\r\nb\r\n"},
        {L"a", "a\r\nb\r\na\r\nb\r\n"},
        {L"wb", "a\nb\n"},
        {L"ab", "a\nb\na\nb\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode);
        FILE* file = _wfopen(Wide(path).c_str(), c.Mode);
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(4, std::fprintf(file, "%s", "a\nb\n"));
        EXPECT_EQ(0, std::fclose(file));
        EXPECT_EQ(c.Expected, Read(path));
    }
}

TEST(Stdio, ReplacingWriteLeavesTheOldFileUntilClosed)
{
    CTempDir temp;
    const auto path = temp.Write("save.xml", "old");
    FILE* file = _wfopen(Wide(path).c_str(), L"wb");
    ASSERT_NE(nullptr, file);
    std::fputs("new", file);
    std::fflush(file);
    EXPECT_EQ("old", Read(path));
    EXPECT_EQ(0, std::fclose(file));
    EXPECT_EQ("new", Read(path));
    // Nothing but the file is left in the folder.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(temp.Path()), {}));
}

TEST(Stdio, AbandonedWriteKeepsTheOldFile)
{
    CTempDir temp;
    const auto path = temp.Write("save.xml", "old");
    FILE* file = _wfopen(Wide(path).c_str(), L"w");
    ASSERT_NE(nullptr, file);
    std::fputs("half", file);
    platform::AbandonFile(file);
    EXPECT_EQ(EOF, std::fclose(file));
    EXPECT_EQ("old", Read(path));
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(temp.Path()), {}));
}

TEST(Stdio, ReportsAFailedWriteAtClose)
{
    FILE* file = _wfopen(L"\\dev\\full", L"ab");
    ASSERT_NE(nullptr, file);
    std::fputs("bytes", file);
    EXPECT_EQ(EOF, std::fclose(file));
}

TEST(Stdio, WritesThroughALinkToItsTarget)
{
    CTempDir temp;
    const auto target = temp.Write("real.txt", "old");
    std::filesystem::create_symlink(target, temp.Path() / "link.txt");
    FILE* file = _wfopen(Wide(temp.Path() / "link.txt").c_str(), L"wb");
    ASSERT_NE(nullptr, file);
    std::fputs("new", file);
    EXPECT_EQ(0, std::fclose(file));
    EXPECT_TRUE(std::filesystem::is_symlink(temp.Path() / "link.txt"));
    EXPECT_EQ("new", Read(target));
}

// A replacing write takes the place of a regular file only: what else stands at the path, or
// where a link there leads, is neither replaced nor written to, and nothing is left beside it.
TEST(Stdio, OnlyARegularFileIsReplaced)
{
    for (const NotAFile& one : NotFiles)
    {
        for (const wchar_t* mode : {L"wb", L"w"})
        {
            SCOPED_TRACE(testing::Message() << one.What << ", mode " << mode);
            CTempDir temp;
            const auto path = temp.Path() / "saved.xml";
            one.Make(path);
            const std::vector<std::string> before = Listing(temp.Path());
            EXPECT_EQ(nullptr, _wfopen(Wide(path).c_str(), mode));
            EXPECT_EQ(before, Listing(temp.Path()));
        }
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// What takes the file's place while it is written is not replaced when the write ends.
TEST(Stdio, WhatTookTheFilesPlaceMeanwhileIsNotReplaced)
{
    for (const NotAFile& one : NotFiles)
    {
        SCOPED_TRACE(one.What);
        CTempDir temp;
        const auto path = temp.Write("saved.xml", "old");
        FILE* file = _wfopen(Wide(path).c_str(), L"wb");
        ASSERT_NE(nullptr, file);
        platform::KeepBackupOnClose(file);
        std::fputs("new", file);
        std::filesystem::remove(path);
        one.Make(path);
        // All but the temporary, the one hidden entry, which goes with the failed close.
        std::vector<std::string> before = Listing(temp.Path());
        const auto hidden = [](const std::string& _entry) { return _entry[0] == '.'; };
        EXPECT_EQ(1, std::count_if(before.begin(), before.end(), hidden));
        before.erase(std::remove_if(before.begin(), before.end(), hidden), before.end());
        EXPECT_EQ(EOF, std::fclose(file));
        EXPECT_EQ(before, Listing(temp.Path()));
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// What a replacement killed before its rename leaves is removed as its leftovers; every other
// file stays, however like them its name is: the player's hidden files, names of the same form.
TEST(Stdio, OnlyWhatAReplacementMadeIsRemovedAsItsLeftovers)
{
    CTempDir temp;
    const std::vector<std::string> players = {
        ".saves_new.xml.backup", ".records.xml.backup", ".mynotes.txt123", ".saved.xml.Ab3dE9",
        ".saved.xml.bak~",       ".saved.xml.bak",      ".saved.xml",      "saved.xml~",
    };
    for (const std::string& name : players)
        temp.Write(name, "mine " + name);
    temp.Write("saved.xml", "old");

    // Replacements stopped where a kill stops them: of "saved.xml", which keeps the version it
    // replaces, and of "other.xml", new. Returns what each left.
    const auto killed = [&temp](const char* _name, bool _keep)
    {
        const std::vector<std::string> before = Names(temp.Path());
        FILE* file = _wfopen(Wide(temp.Path() / _name).c_str(), L"wb");
        EXPECT_NE(nullptr, file);
        if (!file)
            return std::vector<std::string>();
        std::fputs("half", file);
        if (_keep)
            platform::KeepBackupOnClose(file);
        platform::SetFileFaultForTesting(platform::FileFaults::FileFaultKilled);
        EXPECT_EQ(EOF, std::fclose(file));
        platform::SetFileFaultForTesting(platform::FileFaults::FileFaultNone);
        std::vector<std::string> left;
        for (const std::string& name : Names(temp.Path()))
            if (std::find(before.begin(), before.end(), name) == before.end())
                left.push_back(name);
        return left;
    };
    const std::vector<std::string> saved_left = killed("saved.xml", true);
    EXPECT_EQ(2u, saved_left.size());                                   // the temporary and the link
    const std::vector<std::string> other_left = killed("other.xml", false);
    EXPECT_EQ(1u, other_left.size());
    EXPECT_EQ("old", Read(temp.Path() / "saved.xml"));

    std::vector<std::string> expected = players;
    expected.push_back("saved.xml");
    std::vector<std::string> with_other = expected;
    with_other.insert(with_other.end(), other_left.begin(), other_left.end());
    std::sort(with_other.begin(), with_other.end());
    std::sort(expected.begin(), expected.end());

    // Those of one file only, then those of every file of the folder.
    platform::RemoveStaleTemporaries(Wide(temp.Path() / "saved.xml").c_str());
    EXPECT_EQ(with_other, Names(temp.Path()));
    platform::RemoveStaleTemporariesIn(Wide(temp.Path()).c_str());
    EXPECT_EQ(expected, Names(temp.Path()));
    for (const std::string& name : players)
        EXPECT_EQ("mine " + name, Read(temp.Path() / name)) << name;

    // A replacement makes regular files only: a folder or a link of a leftover's name is not one.
    ASSERT_EQ(2u, saved_left.size());
    std::filesystem::create_directory(temp.Path() / saved_left[0]);
    std::filesystem::create_symlink(temp.Path() / "saved.xml", temp.Path() / saved_left[1]);
    const std::vector<std::string> not_leftovers = Names(temp.Path());
    platform::RemoveStaleTemporariesIn(Wide(temp.Path()).c_str());
    EXPECT_EQ(not_leftovers, Names(temp.Path()));
    // Those at one file's names, its backup's too, are named for its saver to set aside and
    // left; those of other names are not named.
    std::filesystem::create_directory(temp.Path() / "saved.xml.bak");
    std::filesystem::create_directory(temp.Path() / "player.bak");
    std::vector<std::wstring> named = platform::RemoveStaleTemporaries(Wide(temp.Path() / "saved.xml").c_str());
    std::sort(named.begin(), named.end());
    std::vector<std::wstring> expected_named = {Wide(temp.Path() / saved_left[0]), Wide(temp.Path() / saved_left[1]),
                                                Wide(temp.Path() / "saved.xml.bak")};
    std::sort(expected_named.begin(), expected_named.end());
    EXPECT_EQ(expected_named, named);
    EXPECT_TRUE(platform::RemoveStaleTemporaries(Wide(temp.Path() / "other.xml").c_str()).empty());
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() / "player.bak"));
}

TEST(Stdio, FailsInAMissingFolder)
{
    CTempDir temp;
    for (const wchar_t* mode : {L"w", L"ab", L"rb"})
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        EXPECT_EQ(nullptr, _wfopen((Wide(temp.Path()) + L"\\missing\\f.txt").c_str(), mode));
    }
}

TEST(Stdio, ReadsUntranslated)
{
    CTempDir temp;
    const auto path = temp.Write("t.txt", "a\r\nb");
    FILE* file = _wfopen(Wide(path).c_str(), L"r");
    ASSERT_NE(nullptr, file);
    char buffer[8] = {};
    EXPECT_EQ(4u, std::fread(buffer, 1, sizeof(buffer), file));
    EXPECT_STREQ("a\r\nb", buffer);
    std::fclose(file);
}

TEST(Stdio, ReservedSpaceLeavesTheSizeAsItWas)
{
    CTempDir temp;
    const auto path = temp.Path() / "body.part";
    FILE* file = _wfopen(Wide(path).c_str(), L"w+b");
    ASSERT_NE(nullptr, file);
    std::fputs("abc", file);
    std::fflush(file);
    platform::ReserveFileSpace(file, 1 << 20);   // where the file system cannot, nothing changes
    EXPECT_FALSE(platform::ReserveFileSpace(file, 0));
    EXPECT_FALSE(platform::ReserveFileSpace(nullptr, 10));
    std::fputs("de", file);
    EXPECT_EQ(0, std::fclose(file));
    EXPECT_EQ("abcde", Read(path));
}
