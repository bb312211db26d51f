// The current folder, folder creation and the known folders.
#include "platform/win32/Folders.h"

#include "platform/win32/Error.h"
#include "platform/win32/Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

using oxel::test::CCurrentDir;
using oxel::test::CTempDir;
namespace fs = std::filesystem;

namespace {

using oxel::test::CScopedVariable;

// Checks the current folder, folder creation, the known folders and the runtime folder against
// real folders and changed environment variables. Results in Windows style are compared with
// FromOsPath of the real path, while the runtime folder is plain operating system text.
// PermissionsOf reduces a path's status to its permission bits, and these tell whether a created
// folder is private to its owner. It follows symbolic links, so it describes the target and not
// the link.
fs::perms PermissionsOf(const fs::path& _path)
{
    return fs::status(_path).permissions() & fs::perms::all;
}

}  // namespace

TEST(Folders, CurrentFolderIsWindowsStyleText)
{
    CTempDir temp;
    CCurrentDir current(temp.Path());
    // Taken from the system after the change, since the temporary folder's path may run through a
    // symbolic link.
    const std::wstring expected = platform::FromOsPath(fs::current_path().string());
    EXPECT_EQ(expected, platform::GetCurrentFolder());
    wchar_t buffer[4096];
    // On success the result is the length without the terminator.
    EXPECT_EQ(expected.size(), GetCurrentDirectoryW(4096, buffer));
    EXPECT_EQ(expected, buffer);
    wchar_t small[4] = L"abc";
    // When the buffer is too small the result counts the terminator as well, so a result of the
    // buffer's size or more means failure. The text in the buffer stays as it was.
    EXPECT_EQ(expected.size() + 1, GetCurrentDirectoryW(4, small));   // the size it needs
    EXPECT_EQ(std::wstring(L"abc"), small);
}

TEST(Folders, SetCurrentFolderFindsNamesThatDifferInCase)
{
    CTempDir temp;
    fs::create_directory(temp.Path() / "Game");
    CCurrentDir current(temp.Path());
    EXPECT_TRUE(SetCurrentDirectoryW(L"game"));
    // Both sides have to be free of symbolic links before they can be compared.
    EXPECT_EQ(fs::canonical(temp.Path() / "Game"), fs::current_path());
}

TEST(Folders, CreatesEveryMissingLevelPrivately)
{
    CTempDir temp;
    const std::wstring root = platform::FromOsPath(temp.Path().string());
    const std::wstring folder = root + L"\\Company\\Product\\saves";
    // None of the three levels exists yet, and one call makes them all.
    EXPECT_EQ(ERROR_SUCCESS, SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr));
    EXPECT_TRUE(fs::is_directory(temp.Path() / "Company/Product/saves"));
    // The upper level is checked too, because a folder made on the way must be as private as the
    // last one.
    EXPECT_EQ(fs::perms::owner_all, PermissionsOf(temp.Path() / "Company"));
    EXPECT_EQ(fs::perms::owner_all, PermissionsOf(temp.Path() / "Company/Product/saves"));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr));
    EXPECT_EQ(ERROR_BAD_PATHNAME, SHCreateDirectoryExW(nullptr, L"relative\\folder", nullptr));

    temp.Write("file", "x");
    // A plain file stands where a folder is needed, so no level can be made below it.
    EXPECT_NE(ERROR_SUCCESS, SHCreateDirectoryExW(nullptr, (root + L"\\file\\below").c_str(), nullptr));

    EXPECT_TRUE(CreateDirectoryW((root + L"\\one").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW((root + L"\\one").c_str(), nullptr));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    // Unlike the call above, this one makes only the last level and fails when the parent is
    // missing.
    EXPECT_FALSE(CreateDirectoryW((root + L"\\two\\three").c_str(), nullptr));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
}

TEST(Folders, KnownFoldersFollowTheXdgVariables)
{
    CTempDir temp;
    const fs::path data = temp.Path() / "data", cache = temp.Path() / "cache";
    CScopedVariable data_home("XDG_DATA_HOME", data.c_str());
    CScopedVariable cache_home("XDG_CACHE_HOME", cache.c_str());
    wchar_t path[MAX_PATH];
    EXPECT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path));
    EXPECT_EQ(platform::FromOsPath(data.string()), path);
    // The cache folder does not exist before this call; the create flag is what makes it appear.
    EXPECT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path));
    EXPECT_EQ(platform::FromOsPath(cache.string()), path);
    EXPECT_TRUE(fs::is_directory(cache));
}

TEST(Folders, KnownFoldersFallBackToTheHomeFolder)
{
    CScopedVariable home("HOME", "/home/someone");
    CScopedVariable data_home("XDG_DATA_HOME", nullptr);
    // A base folder variable counts only when it holds an absolute path, so this value gives the
    // same result as an unset one.
    CScopedVariable cache_home("XDG_CACHE_HOME", "relative/is/ignored");
    EXPECT_EQ(L"\\home\\someone\\.local\\share", platform::GetDataHome());
    EXPECT_EQ(L"\\home\\someone\\.cache", platform::GetCacheHome());
}

TEST(Folders, RefusesAKnownFolderThatDoesNotFit)
{
    // 301 characters, more than the MAX_PATH of 260. The call has to fail instead of returning a
    // path cut short.
    const std::string long_path = "/" + std::string(300, 'x');
    CScopedVariable data_home("XDG_DATA_HOME", long_path.c_str());
    wchar_t path[MAX_PATH];
    EXPECT_EQ(E_FAIL, SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path));
}

TEST(Folders, ProgramFolderHoldsTheTestProgram)
{
    const std::wstring folder = platform::GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_FALSE(PathIsRelativeW(folder.c_str()));
    // Depends on the test program being called platform_tests.
    EXPECT_TRUE(PathFileExistsW((folder + L"\\platform_tests").c_str()));
}

TEST(Folders, RuntimeFolderIsTheXdgOneWhenSet)
{
    CScopedVariable runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ("/run/user/1000", platform::GetRuntimeOsFolder());
}

TEST(Folders, RuntimeFolderFallsBackToAPrivateTemporaryFolder)
{
    CTempDir temp;
    CScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    CScopedVariable temporary("TMPDIR", temp.Path().c_str());
    // The user's number is part of the name, so users who share one temporary folder do not meet
    // in the same place.
    const fs::path expected = temp.Path() / ("oxel-" + std::to_string(getuid()));
    EXPECT_EQ(expected.string(), platform::GetRuntimeOsFolder());
    EXPECT_EQ(fs::perms::owner_all, PermissionsOf(expected));
    // The second call finds the folder already there and accepts it, since it is private and
    // belongs to this user.
    EXPECT_EQ(expected.string(), platform::GetRuntimeOsFolder());   // found again
}

TEST(Folders, RuntimeFolderRefusesOneThatIsNotPrivate)
{
    CTempDir temp;
    CScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    CScopedVariable temporary("TMPDIR", temp.Path().c_str());
    const fs::path folder = temp.Path() / ("oxel-" + std::to_string(getuid()));

    fs::create_directory(folder);
    // Set explicitly, because the mode a new folder gets depends on the process's umask, which
    // could already have made it private.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ("", platform::GetRuntimeOsFolder());
    // Frees the name for the next case.
    fs::remove(folder);

    fs::create_directory(temp.Path() / "elsewhere");
    fs::permissions(temp.Path() / "elsewhere", fs::perms::owner_all);
    // The target is private and has the right owner, so the link itself is the only ground for
    // refusal.
    fs::create_directory_symlink(temp.Path() / "elsewhere", folder);
    EXPECT_EQ("", platform::GetRuntimeOsFolder());
    // Removes the link and leaves its target.
    fs::remove(folder);

    if (getuid() == 0)                          // only root can hand a folder to another user
    {
        fs::create_directory(folder);
        // The permissions are right, so the refusal below can only come from the owner.
        fs::permissions(folder, fs::perms::owner_all);
        ASSERT_EQ(0, chown(folder.c_str(), 4321, 4321));
        EXPECT_EQ("", platform::GetRuntimeOsFolder());
    }
}
