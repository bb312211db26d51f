// Small numeric helpers and the framework's own random generator.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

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

// Float to integer for every float: truncated toward zero, not-a-number gives 0 and a value
// beyond I's range gives the range's nearer end, so that the cast is never out of range.
template <typename I, typename F>
I TruncateToInteger(F _value)
{
    static_assert(std::is_integral_v<I> && std::is_floating_point_v<F>, "a float to an integer");
    constexpr F high = static_cast<F>(std::numeric_limits<I>::max());   // may round up to 2^n
    constexpr F low = static_cast<F>(std::numeric_limits<I>::min());    // 0 or -2^n, exact
    if (!(_value == _value))
        return 0;
    if (_value >= high)
        return std::numeric_limits<I>::max();
    if (_value <= low)
        return std::numeric_limits<I>::min();
    return static_cast<I>(_value);
}

// Adds one half toward the value's sign in F's own arithmetic, then truncates as above. The sum
// is rounded first, so this is not exact half-away rounding: the float just below one half
// (0.49999997f) gives 1, and an odd float past 2^23 (8388609.0f) gives the even one above it.
template <typename I, typename F>
I RoundAwayToInteger(F _value)
{
    const F half = static_cast<F>(0.5);
    return TruncateToInteger<I>(_value > 0 ? _value + half : _value - half);
}

// _from + (_to − _from) × _part / _whole, the step of a fade between two integer channels. Taken
// in floats: a script may set a channel anywhere in the int range, where the difference as an int
// overflows. Each caller converts the result its own way. A _whole of 1 leaves the product as is.
inline float StepBetween(int32_t _from, int32_t _to, float _part, float _whole = 1.0f)
{
    return static_cast<float>(_from) + (static_cast<float>(_to) - static_cast<float>(_from)) * _part / _whole;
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
