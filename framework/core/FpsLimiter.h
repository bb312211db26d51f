// The frame pacer: a thread that sets an auto-reset event once per period, for the frame loop
// to wait on.
#pragma once

#include "platform/win32/Types.h"

#include <atomic>
#include <cstdint>

namespace oxel::core {

class CFpsLimiter
{
public:
    CFpsLimiter() = default;
    ~CFpsLimiter();
    CFpsLimiter(const CFpsLimiter&) = delete;
    CFpsLimiter& operator=(const CFpsLimiter&) = delete;

    // Period = 1000 / fps whole milliseconds (60 gives 16). A period of 0 (fps 0, or above 1000)
    // stops the thread and waits for it; a changed rate reuses the running thread.
    void SetFps(uint32_t _fps);
    // Waits for the next tick, at most four periods; returns at once when the pacer is off.
    void Wait();

    uint32_t GetPeriod() const { return m_Period.load(); }

private:
    static DWORD ThreadProc(void* _limiter);

    std::atomic<uint32_t> m_Period{0};          // written by the main thread, read by the pacer
    HANDLE m_Event = INVALID_HANDLE_VALUE;      // auto-reset, unnamed
    HANDLE m_Thread = INVALID_HANDLE_VALUE;
};

extern CFpsLimiter g_FpsLimiter;

}  // namespace oxel::core
