// Folder search by mask.
#include "platform/win32/Find.h"

#include "platform/win32/Error.h"
#include "platform/win32/Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using oxel::test::CTempDir;

namespace {

// Searches real folders by mask and checks names, order, attributes and errors. List gathers a
// whole search: FindFirstFileW already fills in the first entry, so the loop stores a name before
// asking for the next. It also checks that the search ended with ERROR_NO_MORE_FILES, and reads
// that error before FindClose could change it. A search that finds nothing gives an empty list.
std::vector<std::wstring> List(const std::wstring& _mask)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(_mask.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(data.cFileName);
    while (FindNextFileW(find, &data));
    EXPECT_EQ(ERROR_NO_MORE_FILES, GetLastError());
    EXPECT_TRUE(FindClose(find));
    return names;
}

}  // namespace

TEST(Find, ListsMatchingNamesSortedWithoutRegardToCase)
{
    CTempDir temp;
    // Written out of order and in mixed case. The mask must match the whole name, so e.xml.bak is
    // left out although it contains .xml.
    for (const char* name : {"c.Xml", "b.xml", "A.XML", "d.txt", "e.xml.bak"})
        temp.Write(std::string("Properties/Particles/") + name, "<x/>");
    const std::wstring root = platform::FromOsPath(temp.Path().string());
    const std::vector<std::wstring> expected = {L"A.XML", L"b.xml", L"c.Xml"};
    // The folders are spelled in another case than on disk, so they too must be found without
    // regard to it.
    EXPECT_EQ(expected, List(root + L"\\properties\\particles\\*.xml"));
}

TEST(Find, ReportsSizesTimesAndFolders)
{
    CTempDir temp;
    temp.Write("dir/file.bin", "12345");
    // Creates the folder sub on the way to the file.
    temp.Write("dir/sub/x", "");
    const std::wstring root = platform::FromOsPath(temp.Path().string());
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((root + L"\\dir\\file.bin").c_str(), &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    EXPECT_EQ(5u, data.nFileSizeLow);
    EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, data.dwFileAttributes);
    // The high half passes zero about seven minutes after the start of 1601, so a file written now
    // must have a nonzero one.
    EXPECT_NE(0u, data.ftLastWriteTime.dwHighDateTime);
    FindClose(find);
    // A mask without wildcards can name a folder. The name returned is the one on disk, not the
    // spelling asked for.
    find = FindFirstFileW((root + L"\\dir\\SUB").c_str(), &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    EXPECT_EQ(std::wstring(L"sub"), data.cFileName);
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, data.dwFileAttributes);
    FindClose(find);
}

TEST(Find, ListsDotEntriesForAStarLikeWindows)
{
    CTempDir temp;
    temp.Write("f/one", "");
    const std::vector<std::wstring> expected = {L".", L"..", L"one"};
    EXPECT_EQ(expected, List(platform::FromOsPath(temp.Path().string()) + L"\\f\\*"));
}

TEST(Find, TellsAnEmptyResultFromAMissingFolder)
{
    CTempDir temp;
    temp.Write("f/one.txt", "");
    const std::wstring root = platform::FromOsPath(temp.Path().string());
    WIN32_FIND_DATAW data;
    // The folder exists but nothing in it matches, which is a different error from a folder that
    // is not there.
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileW((root + L"\\f\\*.xml").c_str(), &data));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileW((root + L"\\missing\\*.xml").c_str(), &data));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
}
