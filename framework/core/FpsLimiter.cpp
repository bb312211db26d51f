// The frame pacer.
#include "framework/core/FpsLimiter.h"

#include "platform/win32/Handle.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Thread.h"

namespace oxel::core {

CFpsLimiter g_FpsLimiter;

namespace {

constexpr uint32_t MaxWaitPeriods = 4;

}  // namespace

CFpsLimiter::~CFpsLimiter()
{
    SetFps(0);
}

void CFpsLimiter::SetFps(uint32_t _fps)
{
    const uint32_t period = _fps == 0 ? 0 : 1000 / _fps;
    m_Period = period;
    if (period != 0)
    {
        if (m_Event == INVALID_HANDLE_VALUE)
        {
            HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
            m_Event = event ? event : INVALID_HANDLE_VALUE;
        }
        if (m_Thread == INVALID_HANDLE_VALUE)
        {
            HANDLE thread = CreateThread(nullptr, 0, &CFpsLimiter::ThreadProc, this, 0, nullptr);
            if (thread)
            {
                SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
                m_Thread = thread;
            }
        }
        return;
    }
    // The thread leaves after its current sleep and one last signal.
    if (m_Thread != INVALID_HANDLE_VALUE)
    {
        WaitForSingleObject(m_Thread, INFINITE);
        CloseHandle(m_Thread);
        m_Thread = INVALID_HANDLE_VALUE;
    }
    if (m_Event != INVALID_HANDLE_VALUE)
    {
        CloseHandle(m_Event);
        m_Event = INVALID_HANDLE_VALUE;
    }
}

void CFpsLimiter::Wait()
{
    // Bounded: a pacer thread that never ticks (it could not be started, or the system stalls
    // it) slows the frame loop to this pace instead of stopping it.
    const uint32_t period = m_Period.load();
    if (m_Event != INVALID_HANDLE_VALUE && period != 0)
        WaitForSingleObject(m_Event, period * MaxWaitPeriods);
}

// Works on the limiter it was started for (the process has one, g_FpsLimiter).
DWORD CFpsLimiter::ThreadProc(void* _limiter)
{
    auto* limiter = static_cast<CFpsLimiter*>(_limiter);
    for (;;)
    {
        const uint32_t period = limiter->m_Period.load();
        if (period == 0)
            break;
        Sleep(period);
        SetEvent(limiter->m_Event);
    }
    return 0;
}

}  // namespace oxel::core
