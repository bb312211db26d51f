// Image files written for tests: PNG through libpng, JPEG through libjpeg, GIF by our own
// LZW encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::test {

struct PngFile
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    int ColorType = 0;                          // PNG_COLOR_TYPE_*
    int BitDepth = 8;
    bool Interlaced = false;
    std::vector<uint8_t> Rows;                  // the rows as PNG stores them, packed
    std::vector<uint32_t> Palette;              // 0xRRGGBB
    std::vector<uint8_t> Transparency;          // the tRNS alphas of the palette
};

// The PNG file's bytes.
std::string EncodePng(const PngFile& _png);

// A JPEG of 1 (grey), 3 (RGB) or 4 (CMYK) components per pixel, quality 95.
std::string EncodeJpeg(uint32_t _width, uint32_t _height, int _components, const std::vector<uint8_t>& _samples);

struct GifFile
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint32_t> Palette;              // 0xRRGGBB; padded to a power of two
    std::vector<uint8_t> Indices;               // rows top to bottom
    bool Interlaced = false;
    int Transparent = -1;                       // an index, or -1
    uint32_t MinimumCodeSize = 0;               // 0: from the palette's size
    size_t StopAfter = size_t(-1);              // indices encoded before the stream ends
};

std::string EncodeGif(const GifFile& _gif);

}  // namespace oxel::test
