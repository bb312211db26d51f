// How the process's allocator treats large blocks.
#include "platform/memory/LargeBlocks.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void ReturnLargeFreedBlocks()
{
#if defined(__GLIBC__)
    // A fixed threshold: set once, the allocator no longer moves it.
    constexpr int LargeBlockBytes = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
#endif
}

}  // namespace platform
