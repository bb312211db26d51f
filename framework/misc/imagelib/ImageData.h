// A decoded image: 32-bit pixels 0xAARRGGBB (bytes B, G, R, A in memory), rows top to bottom.
#pragma once

#include <cstdint>
#include <memory>

namespace oxel::misc::imagelib {

constexpr int32_t ImageFormatA8R8G8B8 = 3;      // the surfaces' PF_A8R8G8B8
// Images wider or taller are refused: no device makes such a texture, and their pixels would
// not fit in memory.
constexpr uint32_t MaxImageSide = 16384;
// The most pixels one image may hold (64 MiB of them), whatever its sides.
constexpr uint64_t MaxImagePixels = 16ull * 1024 * 1024;

struct CImageData
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::unique_ptr<uint32_t[]> Pixels;         // Width × Height
    int32_t Format = ImageFormatA8R8G8B8;
};

}  // namespace oxel::misc::imagelib
