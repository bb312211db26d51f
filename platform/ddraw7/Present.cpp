// Showing software frames through SDL's window surface, which needs no OpenGL, and the display
// modes and full screen of the software DirectDraw.
#include "platform/ddraw7/Objects7.h"

#include "platform/win32/WindowHandle.h"

#include <SDL2/SDL.h>

namespace platform::ddraw7 {

bool PresentPixels(HWND _window, const Image& _pixels, const RECT& _client_rect)
{
    if (!_window || !_window->SdlWindow || !_pixels.Pixels)
        return false;
    // The window's own memory, not a texture of an accelerated renderer: a window made for
    // OpenGL then shows the frame as well.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* screen = SDL_GetWindowSurface(_window->SdlWindow);
    if (!screen)
        return false;
    // A window of 32-bit pixels without alpha takes the frame's bytes as they are: its blit is a
    // copy of rows instead of a conversion of pixels, and the alpha byte is not shown anyway.
    const Uint32 format =
        screen->format->format == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
    SDL_Surface* frame =
        SDL_CreateRGBSurfaceWithFormatFrom(_pixels.Pixels, _pixels.Width, _pixels.Height, 32, _pixels.Pitch * 4, format);
    if (!frame)
        return false;
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
    SDL_Rect dest{_client_rect.left, _client_rect.top, _client_rect.right - _client_rect.left,
                  _client_rect.bottom - _client_rect.top};
    const bool same_size = dest.w == _pixels.Width && dest.h == _pixels.Height;
    const int blitted = same_size ? SDL_BlitSurface(frame, nullptr, screen, &dest)
                                  : SDL_BlitScaled(frame, nullptr, screen, &dest);
    SDL_FreeSurface(frame);
    return blitted == 0 && SDL_UpdateWindowSurface(_window->SdlWindow) == 0;
}

bool ReadWindowPixels(HWND _window, std::vector<uint32_t>& _pixels, int& _width, int& _height)
{
    if (!_window || !_window->SdlWindow)
        return false;
    SDL_Surface* screen = SDL_GetWindowSurface(_window->SdlWindow);
    if (!screen)
        return false;
    _width = screen->w;
    _height = screen->h;
    _pixels.assign(size_t(_width) * size_t(_height), 0);
    return SDL_ConvertPixels(_width, _height, screen->format->format, screen->pixels, screen->pitch,
                             SDL_PIXELFORMAT_ARGB8888, _pixels.data(), _width * 4) == 0;
}

bool EnterFullScreen(HWND _window, uint32_t _width, uint32_t _height)
{
    if (!_window || !_window->SdlWindow)
        return false;
    SDL_DisplayMode mode{};
    mode.format = SDL_PIXELFORMAT_RGB888;
    mode.w = int(_width);
    mode.h = int(_height);
    return SDL_SetWindowDisplayMode(_window->SdlWindow, &mode) == 0 &&
           SDL_SetWindowFullscreen(_window->SdlWindow, SDL_WINDOW_FULLSCREEN) == 0;
}

void LeaveFullScreen(HWND _window)
{
    if (_window && _window->SdlWindow && (SDL_GetWindowFlags(_window->SdlWindow) & SDL_WINDOW_FULLSCREEN))
        SDL_SetWindowFullscreen(_window->SdlWindow, 0);
}

bool ClientSize(HWND _window, uint32_t& _width, uint32_t& _height)
{
    if (!_window || !_window->SdlWindow)
        return false;
    int width = 0, height = 0;
    SDL_GetWindowSize(_window->SdlWindow, &width, &height);
    _width = uint32_t(width > 0 ? width : 1);
    _height = uint32_t(height > 0 ? height : 1);
    return true;
}

void ForEachDisplayMode(void (*_mode)(int _width, int _height, void* _context), void* _context)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    const int count = SDL_GetNumDisplayModes(0);
    for (int index = 0; index < count; ++index)
    {
        SDL_DisplayMode mode{};
        // Every mode counts as 32 bits; modes without a size say nothing.
        if (SDL_GetDisplayMode(0, index, &mode) == 0 && mode.w > 0 && mode.h > 0)
            _mode(mode.w, mode.h, _context);
    }
}

}  // namespace platform::ddraw7
