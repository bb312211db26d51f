// The processor's time-stamp counter, for the clock that is chosen when the multimedia timer
// cannot be (which never happens here).
#pragma once

#include <cstdint>

namespace platform {

// The counter's ticks; where the processor has none, nanoseconds of the monotonic clock.
uint64_t ReadTimeStampCounter();

}  // namespace platform
