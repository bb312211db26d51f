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

#include <sched.h>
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

// The processors a thread may really run on.
DWORD_PTR RealMask(HANDLE _thread)
{
    cpu_set_t set;
    const int thread = _thread == GetCurrentThread() ? 0 : platform::ThreadKernelId(_thread);
    if (sched_getaffinity(thread, sizeof(set), &set) != 0)
        return 0;
    DWORD_PTR mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set))
            mask |= DWORD_PTR(1) << cpu;
    return mask;
}

TEST(Process, BindingIsRecordedAndConfinesNoThread)
{
    DWORD_PTR before = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &before, &system));
    EXPECT_NE(0u, before);
    EXPECT_EQ(before, before & system);
    const DWORD_PTR real = RealMask(GetCurrentThread());
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE running = CreateThread(nullptr, 0, WaitForEvent, event, 0, nullptr);
    const DWORD_PTR lowest = LowestBit(before);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), lowest));
    EXPECT_EQ(lowest, SetThreadAffinityMask(GetCurrentThread(), lowest));
    const HANDLE later = CreateThread(nullptr, 0, WaitForEvent, event, 0, nullptr);

    // Reported as asked...
    DWORD_PTR now = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &now, &system);
    EXPECT_EQ(lowest, now);
    EXPECT_EQ(lowest, SetThreadAffinityMask(running, lowest));
    EXPECT_EQ(lowest, SetThreadAffinityMask(GetCurrentThread(), lowest));
    // ...but every thread, also one started afterwards, still runs where it ran before.
    EXPECT_EQ(real, RealMask(GetCurrentThread()));
    EXPECT_EQ(real, RealMask(running));
    EXPECT_EQ(real, RealMask(later));

    struct Case { const char* Label; DWORD_PTR Mask; };
    const Case refused[] = {{"no processor", 0}, {"outside the process's", lowest << 1}};
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.Label);
        if (c.Mask != 0 && (c.Mask & system) == 0)
            continue;                           // a machine of one processor
        EXPECT_EQ(0u, SetThreadAffinityMask(GetCurrentThread(), c.Mask));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    }
    EXPECT_FALSE(SetProcessAffinityMask(GetCurrentProcess(), 0));
    if (~system != 0)
    {
        EXPECT_FALSE(SetProcessAffinityMask(GetCurrentProcess(), ~system));
    }

    SetProcessAffinityMask(GetCurrentProcess(), before);
    SetEvent(event);
    for (HANDLE thread : {running, later})
    {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    CloseHandle(event);
}
