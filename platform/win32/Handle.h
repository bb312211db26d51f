// The objects behind HANDLE values. Each kind of object derives from CKernelObject; a handle
// is the object's address, and CloseHandle destroys it.
#pragma once

#include "platform/win32/Types.h"

BOOL CloseHandle(HANDLE _handle);
// Waits until the object is signalled: WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED (with the
// last error set) for a handle that cannot be waited on.
DWORD WaitForSingleObject(HANDLE _handle, DWORD _milliseconds);

// Pseudo handles of the caller's process and thread; closing them does nothing.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();

namespace platform {

class CKernelObject
{
public:
    CKernelObject() = default;
    virtual ~CKernelObject() = default;
    CKernelObject(const CKernelObject&) = delete;
    CKernelObject& operator=(const CKernelObject&) = delete;

    // Objects that cannot be waited on fail with ERROR_INVALID_HANDLE.
    virtual DWORD Wait(DWORD _milliseconds);
};

// Takes ownership of the object and gives its handle; CloseHandle deletes it.
HANDLE MakeHandle(CKernelObject* _object);
// The live object behind a handle, or null for null, invalid, pseudo and closed handles.
CKernelObject* FromHandle(HANDLE _handle);

template <class T>
T* FromHandleAs(HANDLE _handle)
{
    return dynamic_cast<T*>(FromHandle(_handle));
}

}  // namespace platform
