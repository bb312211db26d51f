// How the game's virtual screen is fitted into a window of another size: scaled with its aspect
// kept, bars on the longer side. The renderer draws through it and the input script aims with it.
#pragma once

#include <cstdint>

namespace platform {

struct ScreenFit
{
    float ScaleX = 1.0f;                        // window pixels per virtual-screen pixel
    float ScaleY = 1.0f;
    float OffsetX = 0.0f;                       // the bar left of the picture, in window pixels; may end in .5
    float OffsetY = 0.0f;                       // the bar above it
};

// A virtual point x lands at OffsetX + x × ScaleX in the window. Aspects closer than 0.001 count
// as the same: the screen is then stretched over the whole window. A side of 0 or less on either
// size, or two equal sizes, leave the screen unscaled.
ScreenFit FitScreen(int32_t _source_width, int32_t _source_height, int32_t _target_width, int32_t _target_height);

}  // namespace platform
