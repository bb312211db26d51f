// The virtual screen fitted into the window.
#include "platform/screen/ScreenFit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform {

namespace {

constexpr float SameAspect = 0.001f;

// Toward zero; past the int range its nearer end, nan 0.
int32_t Truncated(double _value)
{
    if (!(_value == _value))
        return 0;
    if (_value >= 2147483648.0)
        return std::numeric_limits<int32_t>::max();
    if (_value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(_value);
}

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

int32_t VirtualPixelOf(int32_t _window_pixel, float _offset, float _scale)
{
    const int32_t origin = Truncated(_offset);
    const auto moved = static_cast<int32_t>(static_cast<uint32_t>(_window_pixel) - static_cast<uint32_t>(origin));
    return Truncated(static_cast<float>(moved) / _scale);
}

int32_t WindowPixelFor(int32_t _virtual_pixel, float _offset, float _scale, int32_t _window_size)
{
    const double drawn = static_cast<double>(_offset) + static_cast<double>(_virtual_pixel) * _scale;
    // Float steps are whole pixels up to 2^24; beyond, and for a scale nothing maps back with,
    // the point stays where it is drawn.
    constexpr double ExactPixels = 16777216.0;
    if (!(_scale > 0.0f) || !(std::abs(drawn) < ExactPixels))
        return Truncated(drawn);
    // Mapping back rises with the pixel, and rounding the quotient moves its steps by at most
    // one pixel from where the exact arithmetic puts them: the pixels around that place hold
    // the nearest there is.
    const double start = static_cast<double>(Truncated(_offset)) + static_cast<double>(_virtual_pixel) * _scale;
    const auto first = static_cast<int32_t>(std::floor(start)) - 2;
    const bool inside = drawn >= 0.0 && drawn < _window_size;
    int32_t best = first;
    int64_t best_miss = std::numeric_limits<int64_t>::max();
    double best_distance = 0.0;
    for (int32_t pixel = first; pixel <= first + 4; ++pixel)
    {
        if (inside && (pixel < 0 || pixel >= _window_size))
            continue;
        const int64_t miss = std::llabs(int64_t{VirtualPixelOf(pixel, _offset, _scale)} - _virtual_pixel);
        const double distance = std::abs(pixel - drawn);
        if (miss < best_miss || (miss == best_miss && distance < best_distance))
        {
            best = pixel;
            best_miss = miss;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace platform
