// Clearing and presenting the window through a plain OpenGL context.
#include "platform/win32/BlankPresenter.h"

#include "platform/win32/WindowState.h"

#include <SDL.h>
#include <SDL_opengl.h>

namespace {

// One OpenGL context is kept, for one window at a time, to clear it to black and swap.
// PresentBlankFrame makes it when needed and drops it when the SDL window changes;
// ReleaseBlankPresenter also forgets a refusal, so the next call tries again.
SDL_GLContext g_Context = nullptr;
SDL_Window* g_ContextWindow = nullptr;
bool g_Failed = false;                          // tried and refused: do not ask every frame

}  // namespace

namespace platform {

bool PresentBlankFrame(HWND _window)
{
    detail::CWindowRecord* window = detail::Record(_window);
    if (!window)
        return false;
    if (g_ContextWindow != window->SdlWindow)
        ReleaseBlankPresenter();
    if (!g_Context && !g_Failed)
    {
        g_Context = SDL_GL_CreateContext(window->SdlWindow);
        if (!g_Context)
        {
            SDL_Log("no OpenGL context for the window: %s", SDL_GetError());
            g_Failed = true;
        }
        // Recorded even after a refusal: otherwise the next call would see a different window,
        // reset g_Failed and ask again every frame.
        g_ContextWindow = window->SdlWindow;
    }
    if (!g_Context)
        return false;
    SDL_GL_MakeCurrent(window->SdlWindow, g_Context);
    int width = 0, height = 0;
    // Drawable pixels, which can outnumber window units on high-density displays.
    SDL_GL_GetDrawableSize(window->SdlWindow, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window->SdlWindow);
    return true;
}

void ReleaseBlankPresenter()
{
    if (g_Context)
        SDL_GL_DeleteContext(g_Context);
    g_Context = nullptr;
    g_ContextWindow = nullptr;
    g_Failed = false;
}

}  // namespace platform
