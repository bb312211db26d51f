// Stand-in for named events shared between processes: a process-shared mutex, condition variable
// and flag in a block of POSIX shared memory, private to this user.
#pragma once

#include "platform/win32/SharedMemory.h"
#include "platform/win32/Types.h"

#include <string>

namespace platform {

class CNamedEvent
{
public:
    CNamedEvent() = default;
    ~CNamedEvent() = default;                   // unmaps; the name stays until Unlink
    CNamedEvent(const CNamedEvent&) = delete;
    CNamedEvent& operator=(const CNamedEvent&) = delete;

    // Creates a new event under the name (without a leading '/'); fails when the name exists.
    bool Create(const std::string& _name, bool _manual_reset, bool _initially_set);
    // Opens an existing event of this user.
    bool Open(const std::string& _name);
    void Unlink() { m_Block.Unlink(); }

    void Set();
    void Reset();
    // WAIT_OBJECT_0 when the event is (or becomes) set within the time, WAIT_TIMEOUT otherwise,
    // WAIT_FAILED without an event. An auto-reset event is reset by the wait that sees it.
    DWORD Wait(DWORD _timeout_ms);

private:
    struct Shared;
    Shared* State() const;

    CSharedMemory m_Block;
};

}  // namespace platform
