// How the game's virtual screen is fitted into a window of another size: scaled with its aspect
// kept, bars on the longer side. The renderer draws through it, the GUI root maps window pixels
// back with it and the input script aims with it.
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

// The virtual-screen coordinate a window pixel maps back to, along one axis: the pixel less the
// bar (truncated toward zero first), divided by the scale in floats and truncated toward zero. A
// difference past the int range wraps; a quotient past it stays at its nearer end, nan gives 0.
int32_t VirtualPixelOf(int32_t _window_pixel, float _offset, float _scale);

// A window pixel that VirtualPixelOf maps back to _virtual_pixel, the one nearest to where the
// point is drawn when several do; when none does, the one mapping back nearest to it. A point
// drawn inside the window (_window_size pixels) gets a pixel inside it. A point too far off the
// window for float steps keeps where it is drawn, at the ends of the int range.
int32_t WindowPixelFor(int32_t _virtual_pixel, float _offset, float _scale, int32_t _window_size);

}  // namespace platform
