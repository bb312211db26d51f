// Named mutexes as the single-instance guard uses them.
#include "platform/win32/Error.h"
#include "platform/win32/Handle.h"
#include "platform/win32/SingleInstance.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(SingleInstance, TheSecondHolderOfANameIsToldItExists)
{
    if (oxel::test::IsChildRun())
    {
        // Another process sees the name taken while the first lives.
        HANDLE other = CreateMutexW(nullptr, TRUE, L"Sample/ProductMutexOXEL");
        ASSERT_NE(nullptr, other);
        EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
        CloseHandle(other);
        return;
    }
    HANDLE first = CreateMutexW(nullptr, TRUE, L"Sample/ProductMutexOXEL");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());

    HANDLE second = CreateMutexW(nullptr, TRUE, L"Sample/ProductMutexOXEL");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    CloseHandle(second);                        // holds nothing: the first keeps the name

    oxel::test::CTempDir folder;
    oxel::test::CChildRun child(folder.Path() / "child.txt");
    child.ExpectPassed("the second process that asks for the name");

    HANDLE other_name = CreateMutexW(nullptr, TRUE, L"OtherMutexOXEL");
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());
    CloseHandle(other_name);

    CloseHandle(first);
    HANDLE again = CreateMutexW(nullptr, TRUE, L"Sample/ProductMutexOXEL");
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());
    CloseHandle(again);
}

}  // namespace
