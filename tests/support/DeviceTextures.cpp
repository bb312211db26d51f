// Reading device textures, their levels and the back buffer.
#include "tests/support/DeviceTextures.h"

#include "framework/graphics/dx/DX.h"

#include <gtest/gtest.h>

namespace oxel::test {

// Copies the pixels of textures and the back buffer out of the global g_DX, and checks the
// surfaces below a texture's top level. The three functions work alike: lock, use the returned
// address, size and pitch, then unlock. Rows are reached by stepping the pitch in bytes, because a
// locked row may be longer than its pixels. The callers get copies, so nothing they hold depends
// on the lock.
std::vector<uint32_t> ReadTexture(graphics::DXTexture* _texture)
{
    void* bits = nullptr;
    uint32_t width = 0, height = 0;
    int32_t pitch = 0;
    graphics::g_DX->LockTexture(_texture, &bits, &width, &height, &pitch);
    std::vector<uint32_t> pixels;
    if (!bits)
        return pixels;
    for (uint32_t y = 0; y < height; ++y)
    {
        // The cast to ptrdiff_t makes the product signed, so a negative pitch steps backwards
        // instead of wrapping round as unsigned.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bits) + ptrdiff_t(y) * pitch);
        pixels.insert(pixels.end(), row, row + width);
    }
    graphics::g_DX->UnlockTexture(_texture);
    return pixels;
}

void ExpectSurfaceLevels(graphics::DXTexture* _texture, const std::vector<uint32_t>& _sizes)
{
    graphics::DXSurface* levels[16] = {};
    uint32_t count = 0;
    graphics::g_DX->GetSurfaceLevels(_texture, levels, &count);
    // A wrong count leaves the function here, so the loop cannot index _sizes past its end.
    ASSERT_EQ(_sizes.size(), size_t(count));
    for (uint32_t index = 0; index < count; ++index)
    {
        void* bits = nullptr;
        uint32_t width = 0, height = 0;
        int32_t pitch = 0;
        graphics::g_DX->LockSurface(levels[index], &bits, &width, &height, &pitch);
        // EXPECT rather than ASSERT, so that a failed check still reaches the unlock and the
        // release. The list starts below the top level, so index 0 is reported as level 1.
        EXPECT_NE(nullptr, bits) << "level " << index + 1;
        EXPECT_EQ(_sizes[index], width) << "level " << index + 1;
        EXPECT_EQ(_sizes[index], height) << "level " << index + 1;
        EXPECT_EQ(int32_t(_sizes[index] * 4), pitch) << "level " << index + 1;
        graphics::g_DX->UnlockSurface(levels[index]);
        graphics::g_DX->ReleaseSurface(levels[index]);
    }
}

std::vector<uint32_t> ReadBackBuffer(uint32_t& _width, uint32_t& _height)
{
    std::vector<uint32_t> pixels;
    graphics::DXSurface* back_buffer = graphics::g_DX->GetBackBuffer();
    if (!back_buffer)
        return pixels;
    void* bits = nullptr;
    int32_t pitch = 0;
    graphics::g_DX->LockSurface(back_buffer, &bits, &_width, &_height, &pitch);
    if (bits)
    {
        pixels.resize(size_t(_width) * _height);
        // The mask drops the top byte: 0xFF112233 is stored as 0x112233.
        for (uint32_t y = 0; y < _height; ++y)
            for (uint32_t x = 0; x < _width; ++x)
                pixels[size_t(y) * _width + x] =
                    reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bits) + ptrdiff_t(y) * pitch)[x] &
                    0xFFFFFF;
    }
    graphics::g_DX->UnlockSurface(back_buffer);
    graphics::g_DX->ReleaseSurface(back_buffer);
    return pixels;
}

}  // namespace oxel::test
