// Text forms of floats, vectors, booleans, ints and colours.
#include "framework/misc/ValueFormatters.h"

#include <cmath>
#include <cstdio>

namespace oxel::misc {

namespace {

constexpr int FloatDecimals = 3;

int DecimalsOf(float _value)
{
    float whole = 0.0f;
    const float fraction = std::modf(_value, &whole);
    return static_cast<float>(fraction * 1000.0f) != 0.0f ? FloatDecimals : 0;
}

}  // namespace

const char* FormatFloat(float _value)
{
    thread_local char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*f", DecimalsOf(_value), static_cast<double>(_value));
    return buffer;
}

const char* FormatFloatPair(const Vector<float>& _value)
{
    thread_local char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "%.*f %.*f", DecimalsOf(_value.X), static_cast<double>(_value.X),
                  DecimalsOf(_value.Y), static_cast<double>(_value.Y));
    return buffer;
}

const char* FormatBool(bool _value)
{
    return _value ? "true" : "false";
}

const char* FormatColor(const graphics::Color& _value)
{
    return anim::IntToText(_value.ToARGB());
}

namespace anim {

const char* IntToText(int32_t _value)
{
    thread_local char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%d", static_cast<int>(_value));
    return buffer;
}

}  // namespace anim

}  // namespace oxel::misc
