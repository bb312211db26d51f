// Calls into the sound module, looked up by name at each call, and the value helpers that the
// manager and its sound objects share.
#pragma once

#include "framework/misc/MathUtils.h"
#include "platform/win32/Library.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

struct HINSTANCE__;

namespace oxel::sound {

extern HINSTANCE__* g_BassDLL;

namespace detail {

constexpr float KeepValue = -2.0f;              // -2 keeps a value unchanged
constexpr int32_t KeepInt = -2;

// Calls the module's function of that name, looked up now; 0 (or the type's zero) when the
// module or the function is missing.
template <typename Function, typename... Arguments>
auto CallBass(const char* _name, Arguments... _arguments) -> decltype(std::declval<Function>()(_arguments...))
{
    using Result = decltype(std::declval<Function>()(_arguments...));
    if (!g_BassDLL)
        return Result();
    void* address = GetProcAddress(g_BassDLL, _name);
    if (!address)
        return Result();
    return reinterpret_cast<Function>(address)(_arguments...);
}

// Clamps into the range of two bounds given in either order; not a number (a script's 0 / 0)
// counts as 0.
inline float ClampFloat(float _value, float _a, float _b)
{
    const float low = std::min(_a, _b);
    const float high = std::max(_a, _b);
    return std::min(std::max(std::isnan(_value) ? 0.0f : _value, low), high);
}

// Truncates toward zero into an int, as the channel attributes take them; not a number is 0.
inline int32_t Truncate(float _value)
{
    return misc::TruncateToInteger<int32_t>(_value);
}

}  // namespace detail

}  // namespace oxel::sound
