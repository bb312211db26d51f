// The game's numbers: random draws over the runtime's generator, angles, and ints taken back
// into range.
#include "game/misc/GameMath.h"

#include "framework/misc/RuntimeRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brim::misc {

namespace {

// Slightly above the generator's maximum, so that the largest draw still maps below n. It must
// stay a double: as a float it rounds to 32767 and the largest draw would give n itself.
constexpr double RandomIndexDivisor = 32767.001;

constexpr float FullTurn = 2.0f * 3.1415927f;

}  // namespace

float Random()
{
    return static_cast<float>(oxel::misc::RuntimeRand()) / static_cast<float>(oxel::misc::RuntimeRandMax);
}

int Random(int _n)
{
    const int drawn = oxel::misc::RuntimeRand();
    // A negative count would give negative indices; no caller can use those.
    if (_n <= 0)
        return 0;
    return static_cast<int>(std::floor(drawn / RandomIndexDivisor * _n));
}

int RandomRange(int _lo, int _hi)
{
    return _lo + Random(_hi - _lo + 1);
}

oxel::misc::Vector<float> RandomVector()
{
    const float x = Random();
    const float y = Random();
    return oxel::misc::Vector<float>(x, y);
}

float AngleDistance(float _a, float _b)
{
    const float d = std::fabs(_a - _b);
    return d > FullTurn / 2.0f ? FullTurn - d : d;
}

float Tan(float _angle)
{
    return std::tan(_angle);
}

int ClampToInt(int64_t _value)
{
    return static_cast<int>(
        std::clamp<int64_t>(_value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace brim::misc
