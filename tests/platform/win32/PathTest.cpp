// Paths between Windows-style text and the file system, and the shell's path functions.
#include "platform/win32/Path.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using oxel::test::CTempDir;

// The first and last paths are relative names not expected to exist, so they keep their spelling
// and only the separators and the encoding change. Both kinds of slash may be mixed in one path.
TEST(Path, ToOsPathTurnsBackslashesIntoSlashes)
{
    EXPECT_EQ("out_img_files/images.pak", platform::ToOsPath(std::wstring(L"out_img_files\\images.pak")));
    EXPECT_EQ("/a/b/c.txt", platform::ToOsPath(std::wstring(L"\\a\\b/c.txt")));
    EXPECT_EQ("caf\xc3\xa9/x", platform::ToOsPath(std::wstring(L"caf\u00e9\\x")));
}

TEST(Path, ToOsPathFindsNamesThatDifferInCase)
{
    CTempDir temp;
    // The stored spelling mixes upper and lower case while the lookup is all lower case, so each
    // component has to be matched on its own.
    temp.Write("Data/Images/Logo.PNG", "x");
    const std::wstring root = platform::FromOsPath(temp.Path().string());
    EXPECT_EQ(temp.Path().string() + "/Data/Images/Logo.PNG",
              platform::ToOsPath(root + L"\\data\\images\\logo.png"));
    // Below the first component that exists under no spelling, the rest stays as given.
    EXPECT_EQ(temp.Path().string() + "/Data/new/Sub/file.txt",
              platform::ToOsPath(root + L"\\DATA\\new\\Sub\\file.txt"));
}

TEST(Path, ToOsPathPrefersTheExactName)
{
    // Needs a case-sensitive file system, where both names can exist side by side. Either file
    // would match a lookup that ignores case, so the exact spelling has to be tried first.
    CTempDir temp;
    temp.Write("a.txt", "lower");
    temp.Write("A.txt", "upper");
    const std::wstring root = platform::FromOsPath(temp.Path().string());
    EXPECT_EQ(temp.Path().string() + "/A.txt", platform::ToOsPath(root + L"\\A.txt"));
    EXPECT_EQ(temp.Path().string() + "/a.txt", platform::ToOsPath(root + L"\\a.txt"));
}

TEST(Path, ToExactOsPathConvertsWithoutLookingUpNames)
{
    EXPECT_EQ("/a/b/c.txt", platform::ToExactOsPath(L"\\a\\b/c.txt"));
    // The accented letter takes two bytes in UTF-8 and the euro sign three, so text may grow as it
    // is converted.
    EXPECT_EQ("caf\xc3\xa9/x/\xe2\x82\xac", platform::ToExactOsPath(L"caf\u00e9\\x\\\u20ac"));
    CTempDir temp;
    temp.Write("Data/Logo.PNG", "x");
    const std::wstring root = platform::FromOsPath(temp.Path().string());
    // Data/Logo.PNG exists, but the lower-case spelling comes back as given: this variant never
    // consults the folder.
    EXPECT_EQ(temp.Path().string() + "/data/logo.png", platform::ToExactOsPath((root + L"\\data\\logo.png").c_str()));
}

TEST(Path, FromOsPathGivesWindowsStyleText)
{
    EXPECT_EQ(L"\\home\\user\\brim", platform::FromOsPath("/home/user/brim"));
}

TEST(Path, MatchMaskIgnoresCase)
{
    struct Case { const wchar_t* Mask; const wchar_t* Name; bool Matches; };
    // A star may match nothing or many characters, a question mark exactly one, which is why
    // "a?c.*" refuses "ac.txt". In "*a*b" against "xxaxxbxb" the matcher must not settle for the
    // first b: the name goes on after it, so the star has to stretch to the last one.
    const Case cases[] = {
        {L"*.xml", L"particle.xml", true},
        {L"*.xml", L"PARTICLE.XML", true},
        {L"*.XML", L"a.Xml", true},
        {L"*.xml", L"a.xml.bak", false},
        {L"*.xml", L"axml", false},
        {L"a?c.*", L"abc.txt", true},
        {L"a?c.*", L"ac.txt", false},
        {L"*", L"anything", true},
        {L"*.*", L"no_dot", true},              // Windows reads "*.*" as every name
        {L"*a*b", L"xxaxxbxb", true},
        {L"*a*b", L"xxaxxbxc", false},
        {L"strings.xml", L"Strings.XML", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask \"" << c.Mask << "\", name \"" << c.Name << "\"");
        EXPECT_EQ(c.Matches, platform::MatchMask(c.Mask, c.Name));
    }
}

TEST(Path, PathIsRelativeKnowsRootsAndDrives)
{
    struct Case { const wchar_t* Path; BOOL Relative; };
    // A leading separator of either kind or a drive makes a path absolute. The empty path counts
    // as relative.
    const Case cases[] = {
        {L"saves\\options.xml", TRUE},
        {L"options.xml", TRUE},
        {L".\\a", TRUE},
        {L"", TRUE},
        {L"\\home\\user", FALSE},
        {L"/home/user", FALSE},
        {L"C:\\data", FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "path \"" << c.Path << "\"");
        EXPECT_EQ(c.Relative, PathIsRelativeW(c.Path));
    }
}

TEST(Path, PathAppendJoinsWithOneSeparatorAndResolvesDots)
{
    struct Case { const wchar_t* First; const wchar_t* Second; const wchar_t* Joined; };
    // A separator at the start of the second part does not send it back to the root; it is merged
    // with the join. Dots are resolved on the joined text: "a\b" with "..\..\..\c" uses two climbs
    // to remove b and a, and the third stays, giving "..\c". A second part with a drive replaces
    // the first altogether.
    const Case cases[] = {
        {L"saves", L"options.xml", L"saves\\options.xml"},
        {L"saves\\", L"options.xml", L"saves\\options.xml"},
        {L"saves", L"\\options.xml", L"saves\\options.xml"},
        {L"\\game\\data", L"..\\images\\a.png", L"\\game\\images\\a.png"},
        {L"\\game", L".\\a\\.\\b", L"\\game\\a\\b"},
        {L"\\game", L"..\\..\\..\\x", L"\\x"},             // ".." stops at the root
        {L"a\\b", L"..\\..\\..\\c", L"..\\c"},             // a relative path keeps what it cannot climb
        {L"", L"file.txt", L"file.txt"},
        {L"C:\\a", L"D:\\b", L"D:\\b"},
        {L"\\game\\", L"", L"\\game\\"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "\"" << c.First << "\" + \"" << c.Second << "\"");
        std::wstring path = c.First;
        EXPECT_TRUE(PathAppendW(path, c.Second));
        EXPECT_EQ(std::wstring(c.Joined), path);
    }
}

TEST(Path, PathAppendKeepsARelativePathRelativeAndIsStable)
{
    struct Case { const wchar_t* First; const wchar_t* Second; const wchar_t* Joined; };
    // Resolving dots can bring a folder named like a drive to the front. "saves\..\C:\Windows"
    // would shrink to "C:\Windows" and turn absolute, so ".\" is kept before it. Where a ".." or
    // the root already stands in front, no such prefix is needed.
    const Case cases[] = {
        {L"saves", L"..\\C:\\Windows", L".\\C:\\Windows"},
        {L"", L".\\C:.", L".\\C:."},
        {L".", L"C:", L"C:"},                               // a drive given as the second part replaces
        {L"a", L"..\\d:x\\..\\..\\e", L"..\\e"},
        {L"\\game", L"..\\C:\\x", L"\\C:\\x"},          // rooted: "C:" is only a folder name
        {L"x", L"..\\..\\C:", L"..\\C:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "\"" << c.First << "\" + \"" << c.Second << "\"");
        std::wstring path = c.First;
        EXPECT_TRUE(PathAppendW(path, c.Second));
        EXPECT_EQ(std::wstring(c.Joined), path);
        // The result may be relative only if both parts were. This is worked out from the inputs,
        // not listed in the table, so it holds for new rows too.
        const bool relative = PathIsRelativeW(c.First) && PathIsRelativeW(c.Second);
        EXPECT_EQ(relative ? TRUE : FALSE, PathIsRelativeW(path.c_str()));
        // Appending nothing runs the cleaning once more. The text must not change, or a path would
        // drift each time it is processed.
        std::wstring again = path;
        EXPECT_TRUE(PathAppendW(again, L""));
        EXPECT_EQ(path, again);
    }
}

TEST(Path, PathRemoveFileSpecDropsTheLastComponent)
{
    struct Case { const wchar_t* Path; const wchar_t* Result; BOOL Removed; };
    // A root is never removed: "\a" shrinks to "\", and "\" or "C:\" stay whole and report FALSE.
    // A trailing separator counts as an empty last component, so "a\b\" loses just that.
    const Case cases[] = {
        {L"properties\\particles\\*.xml", L"properties\\particles", TRUE},
        {L"\\a", L"\\", TRUE},
        {L"name.txt", L"", TRUE},
        {L"\\", L"\\", FALSE},
        {L"C:\\", L"C:\\", FALSE},
        {L"a\\b\\", L"a\\b", TRUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "path \"" << c.Path << "\"");
        // The function edits the string in place, so each case works on its own copy.
        std::wstring path = c.Path;
        EXPECT_EQ(c.Removed, PathRemoveFileSpecW(path));
        EXPECT_EQ(std::wstring(c.Result), path);
    }
}

TEST(Path, FindExtensionAndFileName)
{
    struct Case { const wchar_t* Path; const wchar_t* Extension; const wchar_t* Name; };
    // Only the last dot counts, and only if it stands after the last separator: in "a.b\file" the
    // dot belongs to the folder. Without an extension the result is an empty string. A forward
    // slash separates as well.
    const Case cases[] = {
        {L"images\\logo.png", L".png", L"logo.png"},
        {L"a.b\\file", L"", L"file"},
        {L"archive.tar.gz", L".gz", L"archive.tar.gz"},
        {L"dir/x.XML", L".XML", L"x.XML"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "path \"" << c.Path << "\"");
        EXPECT_EQ(std::wstring(c.Extension), PathFindExtensionW(c.Path));
        EXPECT_EQ(std::wstring(c.Name), PathFindFileNameW(c.Path));
    }
}
