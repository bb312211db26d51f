// The software device's rasteriser: pre-transformed triangles, lines and points into 32-bit ARGB
// memory, with texture × diffuse, clamp or wrap addressing, point or bilinear filtering and the
// blend factors of the drawing devices.
#pragma once

#include <cstdint>

namespace platform::ddraw7 {

// 32-bit pixels 0xAARRGGBB, rows top to bottom.
struct Image
{
    uint32_t* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    int Pitch = 0;                              // pixels from one row to the next
};

// One vertex of the format 0x1C4: pixels with centres on whole coordinates.
struct Vertex
{
    float X, Y, Z, Rhw;
    uint32_t Diffuse;                           // 0xAARRGGBB
    uint32_t Specular;                          // not used
    float U, V;
};
static_assert(sizeof(Vertex) == 32, "the stride of the format");

// Blend factors, numbered as the devices number them.
enum BlendFactors : uint32_t
{
    BlendZero = 1,
    BlendOne = 2,
    BlendSrcColor = 3,
    BlendInvSrcColor = 4,
    BlendSrcAlpha = 5,
    BlendInvSrcAlpha = 6,
    BlendDestAlpha = 7,
    BlendInvDestAlpha = 8,
    BlendDestColor = 9,
    BlendInvDestColor = 10,
};

// Where a stage's colour or alpha comes from.
enum StageSources : uint32_t
{
    SourceDiffuse = 1,
    SourceTexture = 2,
    SourceModulate = 3,                         // texture × diffuse
};

struct RasterState
{
    const Image* Texture = nullptr;             // the sampled level; null: the texture term is white
    bool MagLinear = false;                     // bilinear when the texture is magnified
    bool MinLinear = false;                     // bilinear when it is minified
    bool ClampU = true;                         // else wrap
    bool ClampV = true;
    StageSources ColorSource = SourceModulate;
    StageSources AlphaSource = SourceModulate;
    bool Blend = false;                         // off: the source replaces the target
    uint32_t SrcBlend = BlendSrcAlpha;
    uint32_t DestBlend = BlendInvSrcAlpha;
};

// Fills the rectangle [left, right) × [top, bottom), clipped to the image.
void FillRect(const Image& _target, int _left, int _top, int _right, int _bottom, uint32_t _color);

// Positions are snapped to 1/256 pixel. A pixel is drawn when its centre lies inside; centres
// exactly on an edge belong to the triangle only on its top and left edges, so triangles that
// share an edge never draw a pixel twice. Everything is clipped to the target.
void DrawTriangle(const Image& _target, const RasterState& _state, const Vertex& _a, const Vertex& _b,
                  const Vertex& _c);

// An axis-aligned rectangle from the corner (_a.X, _a.Y) to the corner (_b.X, _b.Y), u varying
// with x and v with y, one diffuse colour (_a's): exactly the pixels and values of the two
// triangles that split it, drawn without their set-up. Only scaled bilinear texels may differ, by
// a step of their weights: the triangles start their steps again at the diagonal.
void DrawRectangle(const Image& _target, const RasterState& _state, const Vertex& _a, const Vertex& _b);

// Diamond-exit lines: a pixel is drawn when the line leaves the diamond around its centre, so
// the last pixel of a line is left for the next one.
void DrawLine(const Image& _target, const RasterState& _state, const Vertex& _a, const Vertex& _b);

// The pixel whose square holds the point.
void DrawPoint(const Image& _target, const RasterState& _state, const Vertex& _a);

}  // namespace platform::ddraw7
