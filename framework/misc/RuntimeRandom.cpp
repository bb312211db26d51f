// The C runtime's random generator, with the Windows runtime's formula.
#include "framework/misc/RuntimeRandom.h"

namespace oxel::misc {

namespace {
thread_local uint32_t t_State = 1;          // per thread, as the Windows runtime keeps it
}

void RuntimeSrand(uint32_t _seed)
{
    t_State = _seed;
}

int RuntimeRand()
{
    t_State = t_State * 214013u + 2531011u;
    return static_cast<int>((t_State >> 16) & 0x7FFF);
}

}  // namespace oxel::misc
