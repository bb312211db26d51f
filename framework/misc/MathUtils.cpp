// Small numeric helpers and the framework's own random generator.
#include "framework/misc/MathUtils.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace oxel::misc {

namespace {
constexpr uint32_t RandomMultiplier = 16807;
constexpr float RandomStep = 1.0f / 32767.0f;               // the float nearest to 1/32767
constexpr int32_t InvSqrtMagic = 0x5F3759DF;
constexpr float InvSqrtHalf = 0.4999f;

std::atomic<uint32_t> g_RandomSeed{7};                       // any thread may draw
}  // namespace

float Sin(float _x)
{
    return static_cast<float>(std::sin(static_cast<double>(_x)));
}

float Floor(float _x)
{
    return static_cast<float>(std::floor(static_cast<double>(_x)));
}

float InvSqrt(float _x)
{
    int32_t i = 0;
    std::memcpy(&i, &_x, sizeof(i));
    // Halving and negating the bits roughly does the same to the exponent, which gives a first
    // guess for positive x. For 4 it is about 0.483, and the Newton step below brings it to about
    // 0.4992.
    i = InvSqrtMagic - (i >> 1);
    float y = 0.0f;
    std::memcpy(&y, &i, sizeof(y));
    return y * (1.5f - _x * InvSqrtHalf * y * y);
}

float Random()
{
    uint32_t seed = g_RandomSeed.load(std::memory_order_relaxed);
    uint32_t next = seed * RandomMultiplier;
    // A failed exchange reloads seed, so next is computed again and no two threads use up the same
    // step. The product wraps at 32 bits; odd times odd stays odd, so the seed never sticks at 0.
    // The first draw is 117649, whose upper half is 1.
    while (!g_RandomSeed.compare_exchange_weak(seed, next, std::memory_order_relaxed))
        next = seed * RandomMultiplier;
    return static_cast<float>((next >> 16) & 0x7FFF) * RandomStep;
}

float RandomRange(float _a, float _b)
{
    const float r = Random();
    return _a + r * (_b - _a);
}

}  // namespace oxel::misc
