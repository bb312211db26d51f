// Events and critical sections.
#include "platform/win32/Sync.h"

#include "platform/win32/Error.h"
#include "platform/win32/Handle.h"

#include <chrono>
#include <condition_variable>

namespace {

// Implements the Windows event and critical-section calls with standard mutexes. A CEvent pairs a
// flag with a condition variable, both under one lock, and callers see it only as the handle that
// CreateEventW makes from it. SetEvent and ResetEvent turn that handle back into the object and
// change the flag, while Wait blocks until the flag is set. Critical sections need no handle: they
// lock the recursive mutex in the caller's own record.
class CEvent : public platform::CKernelObject
{
public:
    CEvent(bool _manual_reset, bool _set) : m_ManualReset(_manual_reset), m_Set(_set) {}

    void Set()
    {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Set = true;
        }
        // An auto-reset signal can release just one wait, so waking one thread is enough; a
        // manual-reset one must wake every waiter.
        if (m_ManualReset)
            m_Changed.notify_all();
        else
            m_Changed.notify_one();
    }

    void Reset()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Set = false;
    }

    DWORD Wait(DWORD _milliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        // The flag is tested before sleeping, so an earlier Set is not lost and a timeout of 0
        // only polls it.
        const auto is_set = [this] { return m_Set; };
        if (_milliseconds == INFINITE)
            m_Changed.wait(lock, is_set);
        else if (!m_Changed.wait_for(lock, std::chrono::milliseconds(_milliseconds), is_set))
            return WAIT_TIMEOUT;
        if (!m_ManualReset)
            m_Set = false;                      // this wait takes the signal
        return WAIT_OBJECT_0;
    }

private:
    const bool m_ManualReset;
    bool m_Set;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
};

}  // namespace

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL _manual_reset, BOOL _initial_state, const wchar_t* _name)
{
    if (_name)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return platform::MakeHandle(new CEvent(_manual_reset != FALSE, _initial_state != FALSE));
}

BOOL SetEvent(HANDLE _event)
{
    auto* event = platform::FromHandleAs<CEvent>(_event);
    if (!event)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE _event)
{
    auto* event = platform::FromHandleAs<CEvent>(_event);
    if (!event)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->Reset();
    return TRUE;
}

// The lock lives in the record itself, so there is nothing to make or free.
void InitializeCriticalSection(CRITICAL_SECTION*)
{
}

void EnterCriticalSection(CRITICAL_SECTION* _section)
{
    _section->Lock.lock();
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* _section)
{
    return _section->Lock.try_lock() ? TRUE : FALSE;
}

// The calling thread must own the lock; others can enter only after as many leaves as enters.
void LeaveCriticalSection(CRITICAL_SECTION* _section)
{
    _section->Lock.unlock();
}

void DeleteCriticalSection(CRITICAL_SECTION*)
{
}
