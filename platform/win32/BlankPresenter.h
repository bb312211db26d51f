// The least a window needs to show frames before a drawing device exists: an OpenGL context
// on the window that clears it to black and presents.
#pragma once

#include "platform/win32/Types.h"

namespace platform {

// Clears the window's client area to opaque black and presents it; the context is made on the
// first call. False when the window has no OpenGL context to give (nothing is shown then).
bool PresentBlankFrame(HWND _window);
// Drops the context, for example before the window goes.
void ReleaseBlankPresenter();

}  // namespace platform
