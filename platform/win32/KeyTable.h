// Inside the window layer: SDL keys to virtual-key codes and PC scan codes.
#pragma once

#include <cstdint>

namespace platform::detail {

struct KeyEntry
{
    int32_t Sdl;                                // SDL key code
    int Virtual;                                // virtual-key code
    uint8_t Scan;                               // PC scan code
    bool Extended;                              // one of the keys behind the E0 prefix
};

// The entry for an SDL key, or null for a key the program does not know.
const KeyEntry* FindBySdl(int32_t _sdl_key);
const KeyEntry* FindByVirtual(int _virtual_key);

}  // namespace platform::detail
