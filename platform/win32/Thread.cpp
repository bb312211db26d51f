// Threads with timed joins.
#include "platform/win32/Thread.h"

#include "platform/win32/Error.h"
#include "platform/win32/Handle.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Shared by the handle and the running thread, so either may go first.
struct ThreadState
{
    std::mutex Lock;
    std::condition_variable Finished;
    // Done, ExitCode, KernelId and Started are read and written under Lock. Finished announces
    // both the start and the end, so each waiter tests its own flag.
    bool Done = false;
    // A routine that itself returns 259 looks as if it were still running; only a wait on the
    // handle tells the two apart.
    DWORD ExitCode = STILL_ACTIVE;
    int KernelId = 0;
    bool Started = false;
};

// Runs the routine on a std::thread and publishes its progress in the shared state. The
// constructor returns only after the new thread has stored its kernel id; Wait, ExitCode and
// KernelId then read that state under its lock, without touching the std::thread.
class CThread : public platform::CKernelObject
{
public:
    CThread(LPTHREAD_START_ROUTINE _routine, void* _parameter)
        : m_State(std::make_shared<ThreadState>())
    {
        // The lambda holds its own reference rather than this, because the object may be destroyed
        // while the routine still runs.
        std::shared_ptr<ThreadState> state = m_State;
        m_Thread = std::thread([state, _routine, _parameter] {
            {
                std::lock_guard<std::mutex> guard(state->Lock);
                state->KernelId = static_cast<int>(syscall(SYS_gettid));
                state->Started = true;
            }
            state->Finished.notify_all();
            const DWORD result = _routine(_parameter);
            {
                std::lock_guard<std::mutex> guard(state->Lock);
                state->ExitCode = result;
                state->Done = true;
            }
            state->Finished.notify_all();
        });
        std::unique_lock<std::mutex> lock(m_State->Lock);
        m_State->Finished.wait(lock, [this] { return m_State->Started; });
    }

    // A std::thread that is neither joined nor detached ends the program when destroyed. Joining
    // only after Done keeps this from waiting for the routine, and a thread that destroys its own
    // object is detached instead of joining itself.
    ~CThread() override
    {
        bool done;
        {
            std::lock_guard<std::mutex> guard(m_State->Lock);
            done = m_State->Done;
        }
        if (done)
            m_Thread.join();
        else
            m_Thread.detach();
    }

    DWORD Wait(DWORD _milliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_State->Lock);
        const auto done = [this] { return m_State->Done; };
        if (_milliseconds == INFINITE)
            m_State->Finished.wait(lock, done);
        else if (!m_State->Finished.wait_for(lock, std::chrono::milliseconds(_milliseconds), done))
            return WAIT_TIMEOUT;
        return WAIT_OBJECT_0;
    }

    DWORD ExitCode()
    {
        std::lock_guard<std::mutex> guard(m_State->Lock);
        return m_State->ExitCode;
    }

    // Gives 0 once the routine has returned, since the kernel may hand the id of an ended thread
    // to a new one.
    int KernelId()
    {
        std::lock_guard<std::mutex> guard(m_State->Lock);
        return m_State->Done ? 0 : m_State->KernelId;
    }

    pthread_t NativeHandle() { return m_Thread.native_handle(); }

private:
    std::shared_ptr<ThreadState> m_State;
    std::thread m_Thread;
};

}  // namespace

HANDLE CreateThread(SECURITY_ATTRIBUTES*, size_t, LPTHREAD_START_ROUTINE _routine, void* _parameter,
                    DWORD, DWORD* _thread_id)
{
    if (!_routine)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CThread* thread = nullptr;
    try
    {
        thread = new CThread(_routine, _parameter);
    }
    catch (const std::system_error&)            // no resources for another thread
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (_thread_id)
        *_thread_id = static_cast<DWORD>(thread->KernelId());
    return platform::MakeHandle(thread);
}

BOOL SetThreadPriority(HANDLE _thread, int _priority)
{
    pthread_t native;
    if (_thread == GetCurrentThread())
        native = pthread_self();
    else if (auto* thread = platform::FromHandleAs<CThread>(_thread))
        native = thread->NativeHandle();
    else
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    sched_param parameter{};
    // Every priority other than time-critical maps to the ordinary policy, whose static priority
    // must be 0. ABOVE_NORMAL and HIGHEST therefore act like NORMAL, and any of them takes a
    // thread back out of real-time scheduling.
    int policy = SCHED_OTHER;
    if (_priority == THREAD_PRIORITY_TIME_CRITICAL)
    {
        policy = SCHED_FIFO;
        parameter.sched_priority = sched_get_priority_max(SCHED_FIFO);
    }
    // The pthread call returns its error code instead of setting errno, so the code is passed on
    // explicitly.
    const int error = pthread_setschedparam(native, policy, &parameter);
    if (error != 0)
    {
        platform::SetLastErrorFromErrno(error);
        return FALSE;
    }
    return TRUE;
}

BOOL GetExitCodeThread(HANDLE _thread, DWORD* _exit_code)
{
    auto* thread = platform::FromHandleAs<CThread>(_thread);
    if (!thread || !_exit_code)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *_exit_code = thread->ExitCode();
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(syscall(SYS_gettid));
}

void Sleep(DWORD _milliseconds)
{
    if (_milliseconds == 0)
    {
        sched_yield();                          // gives the rest of the time slice away
        return;
    }
    // 1500 ms becomes 1 s and 500000000 ns; the nanosecond part must stay below one second.
    timespec remaining{static_cast<time_t>(_milliseconds / 1000), static_cast<long>(_milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep stores the time still left in the same variable, so a signal does
    // not cut the sleep short or start it over.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}

namespace platform {

// Also gives 0 for a handle that is not a thread's and for a thread whose routine has returned.
int ThreadKernelId(HANDLE _thread)
{
    if (_thread == GetCurrentThread())
        return static_cast<int>(syscall(SYS_gettid));
    auto* thread = FromHandleAs<CThread>(_thread);
    return thread ? thread->KernelId() : 0;
}

}  // namespace platform
