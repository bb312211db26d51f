// The process: id, computer name and processor binding.
#include "platform/win32/Process.h"

#include "platform/win32/Error.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Text.h"
#include "platform/win32/Thread.h"

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

constexpr int MaskBits = 64;

bool AffinityDisabled()
{
    const char* value = std::getenv("OXEL_NO_AFFINITY");
    return value && std::strcmp(value, "1") == 0;
}

DWORD_PTR MaskOf(const cpu_set_t& _set)
{
    DWORD_PTR mask = 0;
    for (int cpu = 0; cpu < MaskBits && cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &_set))
            mask |= DWORD_PTR(1) << cpu;
    return mask;
}

cpu_set_t SetOf(DWORD_PTR _mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < MaskBits; ++cpu)
        if (_mask & (DWORD_PTR(1) << cpu))
            CPU_SET(cpu, &set);
    return set;
}

bool QueryMask(pid_t _thread, DWORD_PTR& _mask)
{
    cpu_set_t set;
    if (sched_getaffinity(_thread, sizeof(set), &set) != 0)
    {
        platform::SetLastErrorFromErrno(errno);
        return false;
    }
    _mask = MaskOf(set);
    return true;
}

}  // namespace

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

BOOL GetComputerNameW(wchar_t* _buffer, DWORD* _size)
{
    if (!_size)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char host[1025] = {};
    if (gethostname(host, sizeof(host) - 1) != 0)
    {
        platform::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    const std::wstring name = platform::FromUtf8(host);
    if (!_buffer || name.size() + 1 > *_size)
    {
        *_size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::wmemcpy(_buffer, name.c_str(), name.size() + 1);
    *_size = static_cast<DWORD>(name.size());
    return TRUE;
}

BOOL GetProcessAffinityMask(HANDLE _process, DWORD_PTR* _process_mask, DWORD_PTR* _system_mask)
{
    if (_process != GetCurrentProcess() || !_process_mask || !_system_mask)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD_PTR process_mask = 0;
    if (!QueryMask(0, process_mask))
        return FALSE;
    const long present = sysconf(_SC_NPROCESSORS_CONF);
    DWORD_PTR system_mask = present >= MaskBits ? ~DWORD_PTR(0) : (DWORD_PTR(1) << (present > 0 ? present : 1)) - 1;
    *_process_mask = process_mask;
    *_system_mask = system_mask | process_mask;
    return TRUE;
}

BOOL SetProcessAffinityMask(HANDLE _process, DWORD_PTR _mask)
{
    if (_process != GetCurrentProcess() || _mask == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (AffinityDisabled())
        return TRUE;
    const cpu_set_t set = SetOf(_mask);
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
    {
        if (sched_setaffinity(0, sizeof(set), &set) != 0)
        {
            platform::SetLastErrorFromErrno(errno);
            return FALSE;
        }
        return TRUE;
    }
    bool bound = true;
    int error = 0;
    while (const dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        const pid_t thread = static_cast<pid_t>(std::atoi(entry->d_name));
        // A thread may end while we walk the list; that is not a failure.
        if (sched_setaffinity(thread, sizeof(set), &set) != 0 && errno != ESRCH)
        {
            bound = false;
            error = errno;
        }
    }
    closedir(tasks);
    if (!bound)
    {
        platform::SetLastErrorFromErrno(error);
        return FALSE;
    }
    return TRUE;
}

DWORD_PTR SetThreadAffinityMask(HANDLE _thread, DWORD_PTR _mask)
{
    const int thread = _thread == GetCurrentThread() ? 0 : platform::ThreadKernelId(_thread);
    if (_mask == 0 || (_thread != GetCurrentThread() && thread == 0))
    {
        SetLastError(_mask == 0 ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    DWORD_PTR previous = 0;
    if (!QueryMask(thread, previous))
        return 0;
    if (AffinityDisabled())
        return previous;
    const cpu_set_t set = SetOf(_mask);
    if (sched_setaffinity(thread, sizeof(set), &set) != 0)
    {
        platform::SetLastErrorFromErrno(errno);
        return 0;
    }
    return previous;
}
