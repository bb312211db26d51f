// A display mode as the renderer lists them (CRenderer::Resolution), filled by the device.
#pragma once

#include <cstdint>
#include <vector>

namespace oxel::graphics {

struct Resolution
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    bool Bpp32 = false;
};

using ResolutionsT = std::vector<Resolution>;

}  // namespace oxel::graphics
