// The process id, the computer name and processor binding.
#include "platform/win32/Process.h"

#include "platform/win32/Error.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Thread.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

DWORD WaitForEvent(void* _event)
{
    WaitForSingleObject(static_cast<HANDLE>(_event), INFINITE);
    return 0;
}

DWORD_PTR LowestBit(DWORD_PTR _mask)
{
    return _mask & (~_mask + 1);
}

}  // namespace

TEST(Process, IdIsThePid)
{
    EXPECT_EQ(static_cast<DWORD>(getpid()), GetCurrentProcessId());
}

TEST(Process, ComputerNameIsTheHostName)
{
    char host[256] = {};
    gethostname(host, sizeof(host) - 1);
    wchar_t name[1024];
    DWORD size = 1024;
    ASSERT_TRUE(GetComputerNameW(name, &size));
    EXPECT_EQ(std::string(host).size(), size);
    EXPECT_EQ(std::wstring(host, host + size), name);

    DWORD small = 1;
    EXPECT_FALSE(GetComputerNameW(name, &small));
    EXPECT_EQ(ERROR_BUFFER_OVERFLOW, GetLastError());
    EXPECT_EQ(size + 1, small);
}

TEST(Process, SwitchedOffBindingSucceedsAndChangesNothing)
{
    oxel::test::CScopedVariable switched_off("OXEL_NO_AFFINITY", "1");
    DWORD_PTR before = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &before, &system));
    EXPECT_NE(0u, before);
    EXPECT_EQ(before, before & system);
    EXPECT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), LowestBit(before)));
    EXPECT_EQ(before, SetThreadAffinityMask(GetCurrentThread(), LowestBit(before)));
    DWORD_PTR after = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &after, &system);
    EXPECT_EQ(before, after);
}

TEST(Process, BindingCoversTheThreadsAlreadyRunning)
{
    oxel::test::CScopedVariable switched_on("OXEL_NO_AFFINITY", nullptr);
    DWORD_PTR before = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &before, &system));
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE thread = CreateThread(nullptr, 0, WaitForEvent, event, 0, nullptr);
    const DWORD_PTR lowest = LowestBit(before);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), lowest));
    DWORD_PTR now = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &now, &system);
    EXPECT_EQ(lowest, now);
    EXPECT_EQ(lowest, SetThreadAffinityMask(thread, before));    // the other thread was bound too
    EXPECT_EQ(0u, SetThreadAffinityMask(GetCurrentThread(), 0));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    SetProcessAffinityMask(GetCurrentProcess(), before);
    SetEvent(event);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(event);
}
