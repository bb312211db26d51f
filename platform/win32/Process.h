// The process: its id, the computer's name and the processors it may run on.
#pragma once

#include "platform/win32/Types.h"

DWORD GetCurrentProcessId();
// The host name. *_size holds the buffer's size in characters; on success it becomes the
// length written (without the zero); when the buffer is too small, FALSE with
// ERROR_BUFFER_OVERFLOW and the size needed.
BOOL GetComputerNameW(wchar_t* _buffer, DWORD* _size);

// Processor masks cover the first 64 processors. The process mask is the one the process asked
// for, or else where the calling thread may run; the system mask holds every processor present.
BOOL GetProcessAffinityMask(HANDLE _process, DWORD_PTR* _process_mask, DWORD_PTR* _system_mask);
// Binding is recorded and reported back, but no thread is confined: the clock does not drift
// between processors here, and a confined main thread would confine every thread it starts
// later (the OpenGL driver's among them). A mask outside the processors present is refused.
BOOL SetProcessAffinityMask(HANDLE _process, DWORD_PTR _mask);
// Records a thread's mask (GetCurrentThread or a CreateThread handle) the same way; the
// previous mask, 0 on failure.
DWORD_PTR SetThreadAffinityMask(HANDLE _thread, DWORD_PTR _mask);
