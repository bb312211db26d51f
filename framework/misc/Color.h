// Colours of four 32-bit channels, packed as 0xAARRGGBB.
#pragma once

#include <cstdint>

namespace oxel::graphics {

struct Color
{
    int32_t Red = 255;                          // each channel meant to lie in 0..255
    int32_t Green = 255;
    int32_t Blue = 255;
    int32_t Alpha = 255;

    Color() = default;                          // opaque white
    explicit Color(uint32_t _packed)
        : Red(static_cast<int32_t>((_packed >> 16) & 255)), Green(static_cast<int32_t>((_packed >> 8) & 255)),
          Blue(static_cast<int32_t>(_packed & 255)), Alpha(static_cast<int32_t>((_packed >> 24) & 255))
    {
    }
    // Alpha first; no clamping.
    Color(int32_t _alpha, int32_t _red, int32_t _green, int32_t _blue)
        : Red(_red), Green(_green), Blue(_blue), Alpha(_alpha)
    {
    }
    Color(int32_t _red, int32_t _green, int32_t _blue) : Red(_red), Green(_green), Blue(_blue) {}

    // Not masked: channels are expected in 0..255. An alpha of 128 or more gives a negative value.
    int32_t ToARGB() const
    {
        return static_cast<int32_t>(static_cast<uint32_t>(Alpha) << 24 | static_cast<uint32_t>(Red) << 16 |
                                    static_cast<uint32_t>(Green) << 8 | static_cast<uint32_t>(Blue));
    }

    void Clamp();
    // Channel by channel: c * other / 255, truncated, then clamped.
    Color& operator*=(const Color& _other);
    Color operator*(const Color& _other) const { return Color(*this) *= _other; }

    bool operator==(const Color& _other) const
    {
        return Red == _other.Red && Green == _other.Green && Blue == _other.Blue && Alpha == _other.Alpha;
    }
    bool operator!=(const Color& _other) const { return !(*this == _other); }
};

}  // namespace oxel::graphics
