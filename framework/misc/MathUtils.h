// Small numeric helpers and the framework's own random generator.
#pragma once

#include <cstdint>

namespace oxel::misc {

// The bounds may come in either order.
template <typename T>
T Clamp(T _value, T _a, T _b)
{
    const T low = _a < _b ? _a : _b;
    const T high = _a < _b ? _b : _a;
    if (_value < low)
        return low;
    if (_value > high)
        return high;
    return _value;
}

// Through the runtime's double functions, rounded back to float.
float Sin(float _x);
float Floor(float _x);

// Fast approximate 1/sqrt(x): one Newton step with 0.4999 in place of 0.5.
float InvSqrt(float _x);

// The framework's generator: one process-wide seed that starts at 7 on every run and is
// multiplied by 16807 per draw. Gives 0..1 inclusive in 32768 steps.
float Random();

// a + Random() * (b - a); the bounds may come in either order.
float RandomRange(float _a, float _b);

}  // namespace oxel::misc
