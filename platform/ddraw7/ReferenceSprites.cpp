// SDL's software renderer as the sprite benchmark's baseline.
#include "platform/ddraw7/ReferenceSprites.h"

#include <SDL2/SDL.h>

namespace platform::ddraw7 {

// Draws alpha-blended sprites with SDL's software renderer into a memory surface, then copies each
// finished frame into a hidden window's surface. Open builds the window, the target surface, a
// renderer on that surface and the sprite texture; Frame draws with them and Close takes them
// down. The state lives from Open to Close, so Frame does nothing without it.
struct CReferenceSprites::State
{
    SDL_Window* Window = nullptr;
    SDL_Surface* Target = nullptr;
    SDL_Renderer* Renderer = nullptr;
    SDL_Texture* Sprite = nullptr;
};

CReferenceSprites::CReferenceSprites() = default;

CReferenceSprites::~CReferenceSprites()
{
    Close();
}

bool CReferenceSprites::Open(int _width, int _height, const uint32_t* _sprite)
{
    // A second Open first gives up the earlier objects, which keeps SDL_InitSubSystem and
    // SDL_QuitSubSystem paired.
    Close();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    m_State = std::make_unique<State>();
    m_State->Window = SDL_CreateWindow("sprites", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, _width, _height,
                                       SDL_WINDOW_HIDDEN);
    m_State->Target = SDL_CreateRGBSurfaceWithFormat(0, _width, _height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (m_State->Target)
        m_State->Renderer = SDL_CreateSoftwareRenderer(m_State->Target);
    if (m_State->Renderer)
        m_State->Sprite = SDL_CreateTexture(m_State->Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 32, 32);
    // The sprite needs the renderer and the renderer needs the target, so a null Sprite covers a
    // failure of any of the three.
    if (!m_State->Window || !m_State->Sprite)
    {
        Close();
        return false;
    }
    SDL_UpdateTexture(m_State->Sprite, nullptr, _sprite, 32 * 4);
    SDL_SetTextureBlendMode(m_State->Sprite, SDL_BLENDMODE_BLEND);
    return true;
}

void CReferenceSprites::Frame(const int* _x, const int* _y, uint32_t _count)
{
    if (!m_State)
        return;
    SDL_SetRenderDrawColor(m_State->Renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_State->Renderer);
    for (uint32_t i = 0; i < _count; ++i)
    {
        const SDL_Rect dest{_x[i], _y[i], 32, 32};
        SDL_RenderCopy(m_State->Renderer, m_State->Sprite, nullptr, &dest);
    }
    // SDL may queue render commands; presenting carries them out, so Target is complete before the
    // blit reads it.
    SDL_RenderPresent(m_State->Renderer);
    // Shown as the software device shows its frames: into the window's surface.
    if (SDL_Surface* screen = SDL_GetWindowSurface(m_State->Window))
    {
        SDL_BlitSurface(m_State->Target, nullptr, screen, nullptr);
        SDL_UpdateWindowSurface(m_State->Window);
    }
}

void CReferenceSprites::Close()
{
    if (!m_State)
        return;
    // Users go before what they use: the texture belongs to the renderer, and the renderer draws
    // into Target.
    if (m_State->Sprite)
        SDL_DestroyTexture(m_State->Sprite);
    if (m_State->Renderer)
        SDL_DestroyRenderer(m_State->Renderer);
    if (m_State->Target)
        SDL_FreeSurface(m_State->Target);
    if (m_State->Window)
        SDL_DestroyWindow(m_State->Window);
    m_State.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace platform::ddraw7
