// The game's numbers: random draws over the runtime's generator, angles, and ints taken back
// into range.
#pragma once

#include "framework/misc/Vector.h"

#include <cstdint>

namespace brim::misc {

// rand() / 32767: 0 to 1, both included. All of these draw from the runtime's generator
// (oxel::misc::RuntimeRand), whose state is per thread.
float Random();
// floor(rand() / 32767.001 * n): 0 to n - 1; 0 for n of 1 or less.
int Random(int _n);
// _lo + Random(_hi - _lo + 1): _lo to _hi.
int RandomRange(int _lo, int _hi);
// Two draws of Random(), X first.
oxel::misc::Vector<float> RandomVector();
// The distance between two angles in radians, folded into 0..pi for angles within one turn.
float AngleDistance(float _a, float _b);

float Tan(float _angle);

// The value within the int range: sums and products of ints (scores, counts that scripts
// set) are taken wide, then brought back saturated rather than wrapped.
int ClampToInt(int64_t _value);

}  // namespace brim::misc
