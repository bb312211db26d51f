// The OXEL_DEMO switch.
#include "platform/win32/Demo.h"

#include <cstdlib>
#include <cstring>

namespace platform {

bool IsDemoRequested()
{
    const char* value = std::getenv("OXEL_DEMO");
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace platform
