// The OXEL_SCREENSHOT switch: each presented frame is also written to that PNG file.
#pragma once

#include <cstdint>

namespace platform {

// True when OXEL_SCREENSHOT names a file.
bool IsScreenshotWanted();
// Writes 32-bit pixels 0xAARRGGBB, rows top to bottom, as an opaque RGB PNG to the file the
// switch names, replacing the previous one. False when the file cannot be written.
bool WriteScreenshot(const void* _pixels, uint32_t _width, uint32_t _height, int32_t _pitch);

}  // namespace platform
