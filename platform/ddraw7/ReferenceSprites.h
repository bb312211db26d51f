// SDL's own software renderer drawing sprites: the speed the software device's benchmark
// measures itself against. It draws into its own hidden window.
#pragma once

#include <cstdint>
#include <memory>

namespace platform::ddraw7 {

// Per frame: the target cleared, N alpha-blended copies of a 32 by 32 ARGB sprite at the given
// spots (SDL_RenderCopy with SDL_BLENDMODE_BLEND on an ARGB8888 surface of the screen's size),
// then the surface shown in the window. Main thread only.
class CReferenceSprites
{
public:
    CReferenceSprites();
    ~CReferenceSprites();
    CReferenceSprites(const CReferenceSprites&) = delete;
    CReferenceSprites& operator=(const CReferenceSprites&) = delete;

    // The sprite is 32 × 32 pixels 0xAARRGGBB. False when SDL cannot make the window.
    bool Open(int _width, int _height, const uint32_t* _sprite);
    // Draws one frame with the sprites' top-left corners at (_x[i], _y[i]).
    void Frame(const int* _x, const int* _y, uint32_t _count);
    void Close();

private:
    struct State;
    std::unique_ptr<State> m_State;
};

}  // namespace platform::ddraw7
