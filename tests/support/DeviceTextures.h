// Reading the current drawing device's textures and their levels, for the device tests.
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

}  // namespace oxel::test
