// What a window handle stands for: the one SDL window of the program. The window layer keeps
// its own records behind this; the drawing devices only need the SDL window.
#pragma once

#include "platform/win32/Types.h"

struct SDL_Window;

struct HWND__
{
    SDL_Window* SdlWindow = nullptr;            // with OpenGL where it can be used; owned by the window layer
};
