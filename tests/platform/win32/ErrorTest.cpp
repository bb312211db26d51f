// The last error and its text.
#include "platform/win32/Error.h"

#include <gtest/gtest.h>

#include <thread>

// Checks that the last error is kept per thread and that system messages report their length.
TEST(Error, LastErrorBelongsToEachThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts nonzero, so the zero expected below must come from the new thread.
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(ERROR_SUCCESS, other);
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
}

TEST(Error, FormatsTheSystemText)
{
    wchar_t text[512];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        ERROR_FILE_NOT_FOUND, 0, text, 512, nullptr);
    EXPECT_EQ(std::wstring(L"No such file or directory"), text);
    // The count leaves out the terminator.
    EXPECT_EQ(25u, length);
    wchar_t small[4];
    // Four characters cannot hold the 25 and a terminator.
    EXPECT_EQ(0u, FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small, 4, nullptr));
}
