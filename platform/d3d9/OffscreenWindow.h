// A window for the drawing device where no window layer has made one: a hidden window that
// OpenGL can draw on, for tests and tools that run headless.
#pragma once

#include "platform/win32/Types.h"

namespace platform::d3d9 {

// Null when no such window can be made here. The window is made as the window layer makes the
// program's window (OpenGL-capable), so the device treats both alike.
HWND CreateOffscreenWindow(int _width, int _height);
void DestroyOffscreenWindow(HWND _window);
// Gives the window another size, as a user's resizing would.
void ResizeOffscreenWindow(HWND _window, int _width, int _height);

}  // namespace platform::d3d9
