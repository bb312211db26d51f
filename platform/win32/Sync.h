// Events and critical sections.
#pragma once

#include "platform/win32/Types.h"

#include <mutex>

struct SECURITY_ATTRIBUTES;

// An unnamed event of this process. A manual-reset event stays set until ResetEvent; an
// auto-reset one lets exactly one wait through per SetEvent (setting it twice before a wait
// counts once). Named events are not made here: null with ERROR_NOT_SUPPORTED.
HANDLE CreateEventW(SECURITY_ATTRIBUTES* _security, BOOL _manual_reset, BOOL _initial_state, const wchar_t* _name);
BOOL SetEvent(HANDLE _event);
BOOL ResetEvent(HANDLE _event);

// Re-entrant: the owning thread may enter again, and leaves as often as it entered.
struct CRITICAL_SECTION
{
    std::recursive_mutex Lock;
};

void InitializeCriticalSection(CRITICAL_SECTION* _section);
void EnterCriticalSection(CRITICAL_SECTION* _section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* _section);
void LeaveCriticalSection(CRITICAL_SECTION* _section);
void DeleteCriticalSection(CRITICAL_SECTION* _section);
