// The software rasteriser called directly: a scene of every kind of primitive, filter, blend and
// addressing.
#include "platform/ddraw7/Rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace platform::ddraw7;

constexpr int Width = 160;
constexpr int Height = 120;

// Textures of every size class from 1 × 1 up, with clear, opaque and in-between texels, some with
// rows longer than their width.
struct Scene
{
    std::vector<std::vector<uint32_t>> Texels;
    std::vector<Image> Textures;
};

// Draws a fixed scene of 600 primitives on _target. The scene is made by its own generator, so it
// is the same on every machine.
void DrawScene(const Image& _target)
{
    std::mt19937 random(20261215u);
    auto below = [&](uint32_t _n) { return random() % _n; };
    auto between = [&](double _low, double _high) { return _low + (_high - _low) * (random() / 4294967296.0); };
    Scene scene;
    for (int i = 0; i < 12; ++i)
    {
        const int width = i < 3 ? 1 + i : 2 + int(below(48)), height = i < 3 ? 1 + int(below(3)) : 2 + int(below(48));
        const int pitch = width + int(below(3));
        std::vector<uint32_t> texels(size_t(pitch) * size_t(height));
        const uint32_t alphas[] = {0x00, 0xFF, 0xFF, 0x80, 0x3C};
        for (uint32_t& texel : texels)
            texel = (i % 3 == 0 ? 0xFFu : alphas[below(5)]) << 24 | (random() & 0x00FFFFFF);
        scene.Texels.push_back(std::move(texels));
        scene.Textures.push_back(Image{scene.Texels.back().data(), width, height, pitch});
    }
    for (int i = 0; i < 600; ++i)
    {
        RasterState state;
        state.Texture = below(8) != 0 ? &scene.Textures[below(12)] : nullptr;
        state.MagLinear = below(4) != 0;
        state.MinLinear = below(4) != 0;
        state.ClampU = below(2) != 0;
        state.ClampV = below(2) != 0;
        const StageSources sources[] = {SourceModulate, SourceModulate, SourceModulate, SourceTexture, SourceDiffuse};
        state.ColorSource = sources[below(5)];
        state.AlphaSource = sources[below(5)];
        state.Blend = below(6) != 0;
        const uint32_t blends[][2] = {{BlendSrcAlpha, BlendInvSrcAlpha}, {BlendSrcAlpha, BlendInvSrcAlpha},
                                      {BlendSrcAlpha, BlendOne}, {BlendOne, BlendZero}, {BlendDestColor, BlendSrcColor}};
        const uint32_t* blend = blends[below(5)];
        state.SrcBlend = blend[0];
        state.DestBlend = blend[1];
        const uint32_t diffuse = below(3) == 0 ? 0xFFFFFFFF : random();
        const int tw = state.Texture ? state.Texture->Width : 1, th = state.Texture ? state.Texture->Height : 1;
        // Sprites as the renderer sends them (half-pixel corners, one texel a pixel), sprites a
        // hair off (the float rounding of a centred quad), scaled ones and any triangle at all.
        const int kind = int(below(5));
        double x0 = between(-20, Width), y0 = between(-20, Height), w = between(1, 90), h = between(1, 70);
        double u0 = between(-2, 2), v0 = between(-2, 2);
        double su = 1.0, sv = 1.0;
        if (kind <= 1)
        {
            x0 = int(x0) - 0.5;
            y0 = int(y0) - 0.5;
            w = int(w);
            h = int(h);
            u0 = (int(below(8)) + (kind == 1 ? between(-1e-4, 1e-4) : 0.0)) / tw;
            v0 = (int(below(8)) + (kind == 1 ? between(-1e-4, 1e-4) : 0.0)) / th;
        }
        else if (kind == 2)
        {
            su = between(0.1, 4);
            sv = between(0.1, 4);
        }
        const double u1 = u0 + w * su / tw, v1 = v0 + h * sv / th;
        auto corner = [&](double _x, double _y, double _u, double _v) {
            return Vertex{float(_x), float(_y), 0, 1, diffuse, 0, float(_u), float(_v)};
        };
        const Vertex a = corner(x0, y0, u0, v0), b = corner(x0 + w, y0 + h, u1, v1);
        if (kind <= 2 && below(2) == 0)
            DrawRectangle(_target, state, a, b);
        else if (kind <= 2)
            DrawTriangle(_target, state, a, corner(x0 + w, y0, u1, v0), corner(x0, y0 + h, u0, v1));
        else
        {
            Vertex v[3];
            for (Vertex& vertex : v)
            {
                vertex = corner(between(-30, Width + 30), between(-30, Height + 30), between(-2, 3), between(-2, 3));
                if (kind == 4)
                    vertex.Diffuse = random();
            }
            if (below(8) == 0)
                DrawLine(_target, state, v[0], v[1]);
            else if (below(8) == 0)
                DrawPoint(_target, state, v[0]);
            else
                DrawTriangle(_target, state, v[0], v[1], v[2]);
        }
    }
}

std::vector<uint32_t> Background()
{
    std::vector<uint32_t> pixels(size_t(Width) * Height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(i * 2654435761u) | (i % 7 == 0 ? 0u : 0xFF000000u);
    return pixels;
}

uint64_t Hash(const std::vector<uint32_t>& _pixels)
{
    uint64_t hash = 14695981039346656037ull;    // FNV-1a over the pixels' bytes
    for (const uint32_t pixel : _pixels)
        for (int shift = 0; shift < 32; shift += 8)
            hash = (hash ^ ((pixel >> shift) & 0xFF)) * 1099511628211ull;
    return hash;
}

}  // namespace

// The scene's pixels as the rasteriser drew them with its spans written pixel by pixel, before
// they were filtered and blended several pixels at a time: faster spans must come out the same.
TEST(Rasterizer, DrawsTheSceneAsThePixelByPixelSpansDrewIt)
{
    std::vector<uint32_t> pixels = Background();
    const Image target{pixels.data(), Width, Height, Width};
    DrawScene(target);
    EXPECT_EQ(0xf4897bc26256a563ull, Hash(pixels)) << std::hex << "0x" << Hash(pixels);
}

// Slivers whose corners differ in colour: across them a colour's step from one pixel to the next
// is as large as 32 bits of fixed point hold, and adding it to the colour overflowed (triangles
// found by a random search under the undefined-behaviour sanitizer). Each pixel drawn is a mix
// of the corners' colours, channel by channel.
TEST(Rasterizer, ASliverStepsItsColoursWithoutOverflow)
{
    auto corner = [](float _x, float _y, uint32_t _diffuse) { return Vertex{_x, _y, 0, 1, _diffuse, 0, 0, 0}; };
    const Vertex cases[][3] = {
        {corner(43.0961761f, 2.08053231f, 0x00A9311E), corner(11.7120752f, 36.6287651f, 0xC3450E76),
         corner(19.2903347f, 28.2868099f, 0x0FC2C233)},
        {corner(53.5135002f, 52.0504761f, 0x329C5279), corner(0.557879448f, 7.07842112f, 0x3816758B),
         corner(7.04043627f, 12.5764017f, 0xEC682C04)},
    };
    constexpr int Side = 64;
    for (const auto& corners : cases)
    {
        SCOPED_TRACE(testing::Message() << corners[0].X << ", " << corners[0].Y);
        // Drawn over black and over white: a pixel drawn is the same on both.
        std::vector<uint32_t> black(Side * Side, 0u), white(Side * Side, 0xFFFFFFFFu);
        for (std::vector<uint32_t>* pixels : {&black, &white})
            DrawTriangle(Image{pixels->data(), Side, Side, Side}, RasterState(), corners[0], corners[1], corners[2]);
        int drawn = 0;
        for (size_t i = 0; i < black.size(); ++i)
        {
            if (black[i] != white[i])
                continue;
            ++drawn;
            for (int shift = 0; shift < 32; shift += 8)
            {
                uint32_t low = 255, high = 0;
                for (const Vertex& vertex : corners)
                {
                    low = std::min(low, (vertex.Diffuse >> shift) & 0xFF);
                    high = std::max(high, (vertex.Diffuse >> shift) & 0xFF);
                }
                const uint32_t channel = (black[i] >> shift) & 0xFF;
                EXPECT_LE(low, channel + 1) << "pixel " << i << ", bits " << shift;
                EXPECT_LE(channel, high + 1) << "pixel " << i << ", bits " << shift;
            }
        }
        EXPECT_GT(drawn, 0);
    }
}
