// Colours of four 32-bit channels, packed as 0xAARRGGBB.
#include "framework/misc/Color.h"

namespace oxel::graphics {

namespace {

int32_t ClampChannel(int32_t _value)
{
    return _value < 0 ? 0 : (_value > 255 ? 255 : _value);
}

// The product wraps at 32 bits, as the channels' own type does.
int32_t Modulate(int32_t _channel, int32_t _other)
{
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(_channel) * static_cast<uint32_t>(_other));
    return static_cast<int32_t>(product / 255.0);
}

}  // namespace

void Color::Clamp()
{
    Red = ClampChannel(Red);
    Green = ClampChannel(Green);
    Blue = ClampChannel(Blue);
    Alpha = ClampChannel(Alpha);
}

Color& Color::operator*=(const Color& _other)
{
    Alpha = Modulate(Alpha, _other.Alpha);
    Red = Modulate(Red, _other.Red);
    Green = Modulate(Green, _other.Green);
    Blue = Modulate(Blue, _other.Blue);
    Clamp();
    return *this;
}

}  // namespace oxel::graphics
