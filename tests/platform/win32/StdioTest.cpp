// Opening files with wide names and Windows modes.
#include "platform/win32/Stdio.h"

#include "platform/win32/Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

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
