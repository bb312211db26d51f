// Access rights on files and folders.
#include "platform/win32/Security.h"

#include "platform/win32/Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using oxel::test::CTempDir;
namespace fs = std::filesystem;

TEST(Security, GrantsTheOwnerAndNobodyElse)
{
    CTempDir temp;
    const auto file = temp.Write("company/product/saves/p.xml", "x");
    fs::permissions(file, fs::perms::none, fs::perm_options::replace);
    fs::permissions(temp.Path() / "company/product", fs::perms::owner_read, fs::perm_options::replace);
    const std::wstring folder = platform::FromOsPath((temp.Path() / "company").string());

    // Without inheritance only the named folder changes.
    EXPECT_TRUE(platform::GrantOwnerFullAccess(folder, false));
    EXPECT_EQ(fs::perms::owner_read, fs::status(temp.Path() / "company/product").permissions() & fs::perms::all);

    EXPECT_TRUE(platform::GrantOwnerFullAccess(folder, true));
    EXPECT_EQ(fs::perms::owner_all, fs::status(temp.Path() / "company/product").permissions() & fs::perms::all);
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(file).permissions() & fs::perms::all);
    EXPECT_FALSE(platform::GrantOwnerFullAccess(folder + L"\\missing", true));
}
