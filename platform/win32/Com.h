// COM initialisation of a thread. No apartment exists here; the count keeps the pairing that
// callers rely on (S_OK for the first call on a thread, S_FALSE for the ones after it).
#pragma once

#include "platform/win32/Result.h"

HRESULT CoInitialize(void* _reserved);
void CoUninitialize();
