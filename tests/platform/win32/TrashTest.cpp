// The freedesktop.org trash.
#include "platform/win32/Trash.h"

#include "platform/win32/Shell.h"
#include "platform/win32/Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include <sys/stat.h>
#include <unistd.h>

using oxel::test::CCurrentDir;
using oxel::test::CTempDir;
namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& _path)
{
    std::ifstream file(_path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// XDG_DATA_HOME has to be set and its folder has to exist: a null from getenv cannot become a
// path, and OtherFileSystem finds no second file system when stat fails on it.
fs::path HomeTrash()
{
    return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
}

// A folder on another file system than the user's trash, or empty when there is none to use.
fs::path OtherFileSystem()
{
    // Equal device numbers mean that both folders lie on one file system, where a move would not
    // cross anything.
    struct stat shm, data;
    if (stat("/dev/shm", &shm) != 0 || stat(std::getenv("XDG_DATA_HOME"), &data) != 0 ||
        shm.st_dev == data.st_dev || access("/dev/shm", W_OK) != 0)
        return fs::path();
    return "/dev/shm";
}

}  // namespace

TEST(Trash, MovesAFileIntoTheUserTrashWithItsRecord)
{
    CTempDir temp;
    const auto path = temp.Write("my save.xml", "<save/>");
    ASSERT_TRUE(platform::MoveToTrash(path.string()));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ("<save/>", Read(HomeTrash() / "files/my save.xml"));
    const std::string info = Read(HomeTrash() / "info/my save.xml.trashinfo");
    // The record holds the path percent-encoded, my%20save.xml, while the names of the item and of
    // its record keep the plain space.
    const std::string escaped = std::regex_replace(path.string(), std::regex(" "), "%20");
    const std::regex form("\\[Trash Info\\]\nPath=" + escaped +
                          "\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    EXPECT_TRUE(std::regex_match(info, form)) << info;
}

TEST(Trash, KeepsBothOfTwoItemsWithOneName)
{
    CTempDir temp;
    ASSERT_TRUE(platform::MoveToTrash(temp.Write("a/x.txt", "first").string()));
    ASSERT_TRUE(platform::MoveToTrash(temp.Write("b/x.txt", "second").string()));
    EXPECT_EQ("first", Read(HomeTrash() / "files/x.txt"));
    // The first item keeps its name and the second gets .2 at the end, after the extension; its
    // record is then x.txt.2.trashinfo.
    EXPECT_EQ("second", Read(HomeTrash() / "files/x.txt.2"));
    EXPECT_TRUE(fs::exists(HomeTrash() / "info/x.txt.2.trashinfo"));
}

TEST(Trash, MovesFoldersAndRelativePaths)
{
    CTempDir temp;
    temp.Write("saves/profile/p.xml", "p");
    // The relative path below is resolved against this folder, so it has to be current before the
    // call.
    CCurrentDir current(temp.Path());
    ASSERT_TRUE(platform::MoveToTrash("saves/profile"));
    EXPECT_FALSE(fs::exists(temp.Path() / "saves/profile"));
    EXPECT_EQ("p", Read(HomeTrash() / "files/profile/p.xml"));
}

TEST(Trash, FailsForAMissingFile)
{
    CTempDir temp;
    EXPECT_FALSE(platform::MoveToTrash((temp.Path() / "missing").string()));
    // A failed move must not leave a record behind that describes an item the trash does not hold.
    EXPECT_FALSE(fs::exists(HomeTrash() / "info/missing.trashinfo"));
}

TEST(Trash, UsesTheTrashOfAnotherFileSystem)
{
    const fs::path other = OtherFileSystem();
    if (other.empty())
        GTEST_SKIP() << "no second writable file system";
    // The folder is shared with other processes, so the process id keeps the names of simultaneous
    // runs apart.
    const std::string name = "oxel-trash-test-" + std::to_string(getpid());
    const fs::path path = other / name;
    std::ofstream(path) << "data";
    ASSERT_TRUE(platform::MoveToTrash(path.string()));
    EXPECT_FALSE(fs::exists(path));
    // The trash at the top of another file system carries the user's id, such as .Trash-1000 for
    // user 1000.
    const fs::path trash = other / (".Trash-" + std::to_string(getuid()));
    EXPECT_EQ("data", Read(trash / "files" / name));
    // Inside a file system's own trash the path is recorded from its top folder.
    EXPECT_NE(std::string::npos, Read(trash / "info" / (name + ".trashinfo")).find("\nPath=" + name + "\n"));
    // This trash lies outside the test's own folders, so the item and its record are removed by
    // hand.
    fs::remove(trash / "files" / name);
    fs::remove(trash / "info" / (name + ".trashinfo"));
}

TEST(Trash, CopiesAcrossFileSystemsWhenNoOtherTrashWill)
{
    const fs::path other = OtherFileSystem();
    if (other.empty())
        GTEST_SKIP() << "no second writable file system";
    const fs::path folder = other / ("oxel-trash-test-" + std::to_string(getpid()));
    fs::create_directories(folder / "inner");
    std::ofstream(folder / "inner/f.txt") << "kept";
    // Names the user's trash directly, since MoveToTrash would pick the one on the other file
    // system, as the test above shows. A rename cannot cross file systems, so the whole tree has
    // to be copied and its source removed.
    ASSERT_TRUE(platform::PutInTrash(platform::HomeTrashFolder(), folder.string(), std::string(), true));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ("kept", Read(HomeTrash() / "files" / folder.filename() / "inner/f.txt"));
}

TEST(Shell, DeleteOperationTrashesOrRemoves)
{
    CTempDir temp;
    const auto kept = temp.Write("undo/a.txt", "a");
    const auto gone = temp.Write("gone/b.txt", "b");
    // pFrom is a list ended by an empty string: the added zero and the one from c_str() make up
    // the two it needs. The folder was made as undo and is asked for as UNDO, so the lookup has to
    // ignore case; the trash gets the spelling on disk.
    const std::wstring undo = platform::FromOsPath((temp.Path() / "UNDO").string()) + L'\0';
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = undo.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;
    // 0x4 + 0x10 + 0x400 + 0x40 = 0x454, the flags' values in the Windows headers.
    EXPECT_EQ(0x454, operation.fFlags);
    EXPECT_EQ(0, SHFileOperationW(&operation));
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ("a", Read(HomeTrash() / "files/undo/a.txt"));

    const std::wstring remove = platform::FromOsPath((temp.Path() / "gone").string()) + L'\0';
    operation.pFrom = remove.c_str();
    // Without FOF_ALLOWUNDO the folder is removed for good and must not turn up in the trash.
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
    EXPECT_EQ(0, SHFileOperationW(&operation));
    EXPECT_FALSE(fs::exists(gone.parent_path()));
    EXPECT_FALSE(fs::exists(HomeTrash() / "files/gone"));

    EXPECT_NE(0, SHFileOperationW(&operation));                // nothing left to delete
}
