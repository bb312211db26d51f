// Named mutexes as the single-instance guard uses them.
#include "platform/win32/Error.h"
#include "platform/win32/Handle.h"
#include "platform/win32/SingleInstance.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(SingleInstance, TheSecondHolderOfANameIsToldItExists)
{
    HANDLE first = CreateMutexW(nullptr, TRUE, L"Sample/ProductMutexOXEL");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());

    HANDLE second = CreateMutexW(nullptr, TRUE, L"Sample/ProductMutexOXEL");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    CloseHandle(second);                        // holds nothing: the first keeps the name

    // Another process sees the name taken while this one lives.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        HANDLE other = CreateMutexW(nullptr, TRUE, L"Sample/ProductMutexOXEL");
        _exit(other && GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    HANDLE other_name = CreateMutexW(nullptr, TRUE, L"OtherMutexOXEL");
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());
    CloseHandle(other_name);

    CloseHandle(first);
    HANDLE again = CreateMutexW(nullptr, TRUE, L"Sample/ProductMutexOXEL");
    EXPECT_EQ(ERROR_SUCCESS, GetLastError());
    CloseHandle(again);
}

}  // namespace
