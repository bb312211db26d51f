// The virtual screen fitted into the window.
#include "platform/win32/ScreenFit.h"

#include <algorithm>

namespace platform {

namespace {

constexpr float SameAspect = 0.001f;

}  // namespace

ScreenFit FitScreen(int32_t _source_width, int32_t _source_height, int32_t _target_width, int32_t _target_height)
{
    ScreenFit fit;
    if (_source_width == _target_width && _source_height == _target_height)
        return fit;
    // No aspect exists for an empty side; the screen stays unscaled rather than divide by 0.
    if (_source_width <= 0 || _source_height <= 0 || _target_width <= 0 || _target_height <= 0)
        return fit;

    // The aspects are floats, the products taken from them doubles: the fitted sizes and bars
    // come out to the pixel as the game has always drawn them.
    const float source_aspect = static_cast<float>(static_cast<double>(_source_width) / _source_height);
    const float target_aspect = static_cast<float>(static_cast<double>(_target_width) / _target_height);
    if (target_aspect - source_aspect > SameAspect)
    {
        // At least one pixel: a zero scale would leave nothing to divide the pointer or the bars by.
        const int32_t used_width =
            std::max<int32_t>(1, static_cast<int32_t>(static_cast<double>(_target_height) * source_aspect));
        fit.OffsetX = static_cast<float>((_target_width - used_width) / 2.0);
        _target_width = used_width;
    }
    else if (source_aspect - target_aspect > SameAspect)
    {
        const int32_t used_height =
            std::max<int32_t>(1, static_cast<int32_t>(static_cast<double>(_target_width) / source_aspect));
        fit.OffsetY = static_cast<float>((_target_height - used_height) / 2.0);
        _target_height = used_height;
    }
    fit.ScaleX = static_cast<float>(_target_width) / static_cast<float>(_source_width);
    fit.ScaleY = static_cast<float>(_target_height) / static_cast<float>(_source_height);
    return fit;
}

}  // namespace platform
