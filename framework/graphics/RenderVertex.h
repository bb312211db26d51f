// The one vertex layout every draw sends: pre-transformed position, two colours, one texture
// coordinate pair (vertex format 0x1C4, 32 bytes).
#pragma once

#include <cstdint>

namespace oxel::graphics {

struct RenderVertex
{
    float X;                                    // window pixels
    float Y;
    float Z;                                    // always 0
    float RHW;                                  // always 1
    uint32_t Diffuse;                           // 0xAARRGGBB
    uint32_t Specular;                          // always 0
    float U;
    float V;
};

static_assert(sizeof(RenderVertex) == 32, "the device reads 32-byte vertices");

}  // namespace oxel::graphics
