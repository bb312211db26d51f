// A hidden OpenGL-capable window wrapped in a window handle.
#include "platform/d3d9/OffscreenWindow.h"

#include "platform/win32/WindowHandle.h"

#include <SDL2/SDL.h>

namespace platform::d3d9 {

// Makes, resizes and frees hidden SDL windows behind a window handle. A handle holds one reference
// on SDL's video subsystem from its creation to its destruction, so each must be destroyed once;
// when the window cannot be made, the reference is given back before null is returned.
HWND CreateOffscreenWindow(int _width, int _height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    SDL_Window* window = SDL_CreateWindow("offscreen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          _width, _height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    HWND handle = new HWND__;                   // deleted by DestroyOffscreenWindow
    handle->SdlWindow = window;
    return handle;
}

void DestroyOffscreenWindow(HWND _window)
{
    if (!_window)
        return;
    // The window goes first, while the video subsystem it needs is still held.
    SDL_DestroyWindow(_window->SdlWindow);
    delete _window;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void ResizeOffscreenWindow(HWND _window, int _width, int _height)
{
    if (_window)
        SDL_SetWindowSize(_window->SdlWindow, _width, _height);
}

}  // namespace platform::d3d9
