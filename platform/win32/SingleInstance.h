// Named mutexes, as far as a single-instance guard needs them: a lock file in the user's
// runtime folder that one process at a time holds.
#pragma once

#include "platform/win32/Types.h"

struct SECURITY_ATTRIBUTES;

// With a name: the first process to ask gets the lock and last error 0; any other, while the
// first lives, gets a handle that holds nothing and ERROR_ALREADY_EXISTS. The lock goes with the
// handle (CloseHandle) or the process. Without a name: a handle of a private mutex.
// Null when the runtime folder cannot be used.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* _security, BOOL _initial_owner, const wchar_t* _name);
