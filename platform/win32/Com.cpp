// COM initialisation of a thread.
#include "platform/win32/Com.h"

namespace {
thread_local int g_InitCount = 0;               // CoInitialize calls not yet paired on this thread
}

HRESULT CoInitialize(void*)
{
    return g_InitCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (g_InitCount > 0)
        --g_InitCount;
}
