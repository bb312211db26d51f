// The process: id, computer name and processor binding.
#include "platform/win32/Process.h"

#include "platform/win32/Error.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Text.h"
#include "platform/win32/Thread.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr int MaskBits = 64;

// Binding requests are recorded, not applied. The binding exists for timers that drift between
// processors elsewhere; CLOCK_MONOTONIC does not drift, and binding here would confine every
// thread started later (the OpenGL driver's, the loader's, the audio thread) to the main
// thread's processor, since a new thread inherits its maker's binding.
std::mutex g_BindingLock;
DWORD_PTR g_ProcessMask = 0;                    // 0 until the process asks for one
std::map<int, DWORD_PTR> g_ThreadMasks;         // by kernel thread id

DWORD_PTR SystemMask()
{
    const long present = sysconf(_SC_NPROCESSORS_CONF);
    return present >= MaskBits ? ~DWORD_PTR(0) : (DWORD_PTR(1) << (present > 0 ? present : 1)) - 1;
}

DWORD_PTR MaskOf(const cpu_set_t& _set)
{
    DWORD_PTR mask = 0;
    for (int cpu = 0; cpu < MaskBits && cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &_set))
            mask |= DWORD_PTR(1) << cpu;
    return mask;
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
    const DWORD_PTR system_mask = SystemMask() | process_mask;
    {
        std::lock_guard<std::mutex> guard(g_BindingLock);
        if (g_ProcessMask != 0)
            process_mask = g_ProcessMask;
    }
    *_process_mask = process_mask;
    *_system_mask = system_mask;
    return TRUE;
}

BOOL SetProcessAffinityMask(HANDLE _process, DWORD_PTR _mask)
{
    DWORD_PTR process_mask = 0;
    if (_process != GetCurrentProcess() || _mask == 0 || !QueryMask(0, process_mask) ||
        (_mask & ~(SystemMask() | process_mask)) != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_BindingLock);
    g_ProcessMask = _mask;
    g_ThreadMasks.clear();                      // every thread now has the process's mask
    return TRUE;
}

DWORD_PTR SetThreadAffinityMask(HANDLE _thread, DWORD_PTR _mask)
{
    const int thread = platform::ThreadKernelId(_thread);
    if (_mask == 0 || thread == 0)
    {
        SetLastError(_mask == 0 ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    DWORD_PTR previous = 0;
    if (!QueryMask(_thread == GetCurrentThread() ? 0 : thread, previous))
        return 0;
    std::lock_guard<std::mutex> guard(g_BindingLock);
    const DWORD_PTR allowed = g_ProcessMask != 0 ? g_ProcessMask : SystemMask() | previous;
    if (g_ProcessMask != 0)
        previous = g_ProcessMask;
    if (const auto found = g_ThreadMasks.find(thread); found != g_ThreadMasks.end())
        previous = found->second;
    if ((_mask & ~allowed) != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);  // outside the process's processors
        return 0;
    }
    g_ThreadMasks[thread] = _mask;
    return previous;
}
