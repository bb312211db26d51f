// The C runtime's random generator, with the Windows runtime's formula, for the code that
// calls "the runtime's generator".
#pragma once

#include <cstdint>

namespace oxel::misc {

// Each thread has its own state, starting at 1, as in the Windows runtime: seeding on one
// thread does not change the sequence of another.
void RuntimeSrand(uint32_t _seed);

// The next value, 0..32767: state = state * 214013 + 2531011, result bits 16 to 30.
int RuntimeRand();

constexpr int RuntimeRandMax = 32767;

}  // namespace oxel::misc
