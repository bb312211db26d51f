// The colour chooser. No such dialog exists here: it always ends as if cancelled.
#pragma once

#include "platform/win32/Types.h"

using COLORREF = DWORD;                         // 0x00BBGGRR

constexpr DWORD CC_ANYCOLOR = 0x00000100;

struct CHOOSECOLORW
{
    DWORD lStructSize;
    HWND hwndOwner;
    void* hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;                     // 16 colours
    DWORD Flags;
};

// FALSE: the person did not confirm a colour, so rgbResult is not to be used.
BOOL ChooseColorW(CHOOSECOLORW* _choice);
