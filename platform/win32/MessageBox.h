// Message boxes that never block a run without a person.
#pragma once

#include "platform/win32/Types.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr int IDOK = 1;

// Shows the box and waits for the person; when CI is set, when no display exists or when
// OXEL_NO_MESSAGE_BOX=1, prints caption and text to standard error and returns IDOK at once.
int MessageBoxW(HWND _window, const wchar_t* _text, const wchar_t* _caption, UINT _type);

namespace platform {

// Whether MessageBoxW shows a box and waits (not under CI, without a display or with
// OXEL_NO_MESSAGE_BOX=1).
bool CanShowMessageBox();

}  // namespace platform
