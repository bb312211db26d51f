// The process: its id, the computer's name and the processors it may run on.
#pragma once

#include "platform/win32/Types.h"

DWORD GetCurrentProcessId();
// The host name. *_size holds the buffer's size in characters; on success it becomes the
// length written (without the zero); when the buffer is too small, FALSE with
// ERROR_BUFFER_OVERFLOW and the size needed.
BOOL GetComputerNameW(wchar_t* _buffer, DWORD* _size);

// Processor masks cover the first 64 processors. The process mask is where the calling thread
// may run; the system mask holds every processor present.
BOOL GetProcessAffinityMask(HANDLE _process, DWORD_PTR* _process_mask, DWORD_PTR* _system_mask);
// Binds every thread of the process now running (threads made later inherit the binding of
// the thread that makes them). With OXEL_NO_AFFINITY=1 binding does nothing and reports
// success, so tests and shared machines keep all processors.
BOOL SetProcessAffinityMask(HANDLE _process, DWORD_PTR _mask);
// Binds one thread (GetCurrentThread or a CreateThread handle); the previous mask, 0 on failure.
DWORD_PTR SetThreadAffinityMask(HANDLE _thread, DWORD_PTR _mask);
