// Reading the current drawing device's textures, their levels and its back buffer, for the device
// tests.
#pragma once

#include <cstdint>
#include <vector>

namespace oxel::graphics { struct DXTexture; }

namespace oxel::test {

// The top level's pixels through a lock of g_DX, rows top to bottom; empty when it cannot be
// locked.
std::vector<uint32_t> ReadTexture(graphics::DXTexture* _texture);

// Checks the levels below the top one: one square surface of each size, in order, locked with
// four bytes a pixel. Releases them.
void ExpectSurfaceLevels(graphics::DXTexture* _texture, const std::vector<uint32_t>& _sizes);

// The back buffer's pixels as 0xRRGGBB, rows top to bottom, its size in _width and _height (as
// the lock gives it); empty when there is no back buffer or it cannot be locked.
std::vector<uint32_t> ReadBackBuffer(uint32_t& _width, uint32_t& _height);

}  // namespace oxel::test
