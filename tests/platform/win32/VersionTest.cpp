// The version of the operating system.
#include "platform/win32/Version.h"

#include "platform/win32/Error.h"

#include <gtest/gtest.h>

// Asks for the system's version, which is fixed at 10.0 without a service pack, and checks that
// the record's size field is verified.
TEST(Version, ReportsWindowsTenWithoutServicePack)
{
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(VER_PLATFORM_WIN32_NT, info.dwPlatformId);
    EXPECT_EQ(10u, info.dwMajorVersion);
    EXPECT_EQ(0u, info.dwMinorVersion);
    EXPECT_EQ(std::wstring(), info.szCSDVersion);
}

TEST(Version, RefusesARecordOfTheWrongSize)
{
    OSVERSIONINFOW info{};
    // Twelve bytes would cover just the first three DWORD fields, so the call has to refuse the
    // record before filling it.
    info.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExW(&info));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}
