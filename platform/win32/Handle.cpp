// The objects behind HANDLE values.
#include "platform/win32/Handle.h"

#include "platform/win32/Error.h"

#include <mutex>
#include <unordered_set>

namespace {

// Every live object, so that a stale or foreign handle fails instead of being dereferenced.
std::mutex g_HandlesLock;
// Call it only with g_HandlesLock held. The set is never destroyed, so handles can still be closed
// from destructors of statics at exit.
std::unordered_set<platform::CKernelObject*>& Handles()
{
    static auto* handles = new std::unordered_set<platform::CKernelObject*>;   // lives to exit
    return *handles;
}

// All bits set but the lowest, one below the process pseudo handle.
HANDLE const CurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(~uintptr_t(1));

}  // namespace

BOOL CloseHandle(HANDLE _handle)
{
    if (_handle == GetCurrentProcess() || _handle == CurrentThreadPseudoHandle)
        return TRUE;
    auto* object = static_cast<platform::CKernelObject*>(_handle);
    {
        std::lock_guard<std::mutex> guard(g_HandlesLock);
        // Erasing under the lock settles who deletes: when two threads close the same handle, one
        // removes it and the other gets ERROR_INVALID_HANDLE.
        if (Handles().erase(object) == 0)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    // Outside the lock, because the mutex is not recursive and a destructor may close handles of
    // its own.
    delete object;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE _handle, DWORD _milliseconds)
{
    platform::CKernelObject* object = platform::FromHandle(_handle);
    if (!object)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // The lock is no longer held while waiting, so the handle must stay open until Wait returns.
    return object->Wait(_milliseconds);
}

HANDLE GetCurrentProcess()
{
    return INVALID_HANDLE_VALUE;                // the same all-bits-set value Windows uses
}

HANDLE GetCurrentThread()
{
    return CurrentThreadPseudoHandle;
}

namespace platform {

DWORD CKernelObject::Wait(DWORD)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

HANDLE MakeHandle(CKernelObject* _object)
{
    std::lock_guard<std::mutex> guard(g_HandlesLock);
    Handles().insert(_object);
    return _object;
}

CKernelObject* FromHandle(HANDLE _handle)
{
    auto* object = static_cast<CKernelObject*>(_handle);
    std::lock_guard<std::mutex> guard(g_HandlesLock);
    // The address is only looked up, not dereferenced.
    return Handles().count(object) ? object : nullptr;
}

}  // namespace platform
