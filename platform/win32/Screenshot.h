// The OXEL_SCREENSHOT switch: each presented frame is also written to that PNG file; and single
// frames asked for by an input script.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// True when OXEL_SCREENSHOT names a file or a single frame is asked for.
bool IsScreenshotWanted();
// Writes 32-bit pixels 0xAARRGGBB, rows top to bottom, as an opaque RGB PNG to the file the
// switch names, replacing the previous one, and to the file of a frame asked for. False when a
// file cannot be written.
bool WriteScreenshot(const void* _pixels, uint32_t _width, uint32_t _height, int32_t _pitch);
// The next frame written goes also to this file.
void RequestScreenshot(const std::string& _file);

}  // namespace platform
