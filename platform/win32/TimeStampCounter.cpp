// The processor's time-stamp counter.
#include "platform/win32/TimeStampCounter.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include <time.h>

namespace platform {

// The unit depends on the processor the code is built for, so a caller has to measure the rate
// instead of assuming one.
uint64_t ReadTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
#endif
}

}  // namespace platform
