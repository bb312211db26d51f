// The OpenGL device against the software DirectDraw device: one scene drawn by the renderer into
// a 1280 by 1024 window on each, read back and compared pixel by pixel (RGB: the back buffer has
// no alpha).
#include "framework/core/StandaloneApplication.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/dx/DX.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/RendererApplication.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace oxel::graphics {
namespace {

using misc::Rect;
using misc::Vector;

// The comparisons use a strict greater-than, so a channel that is off by exactly 4 still counts as
// equal. The same limit decides what an edge is in the OpenGL image.
constexpr int ChannelTolerance = 4;             // rounding of filtering and blending
// With 20000 edge pixels, 200 may differ beyond the tolerance and the test still passes; 201 fail
// it. Pixels away from edges get no such allowance.
constexpr double EdgeShare = 0.01;              // of the edge pixels, this share may differ more

struct Frame
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint32_t> Pixels;               // 0x00RRGGBB, rows top to bottom
    // The index is not checked, so callers keep to the frame's own width and height. Widening to
    // size_t comes before the multiplication, so the product is not computed in 32 bits.
    uint32_t At(uint32_t _x, uint32_t _y) const { return Pixels[size_t(_y) * Width + _x]; }
};

// Creates the surface on the device, then asks the callback for each pixel's 0xAARRGGBB value and
// commits the result. The buffer is indexed as tightly packed rows of GetWidth() pixels. It
// returns void because gtest's ASSERT macros leave a function with a plain return.
template <typename F>
void Fill(CRenderer* _renderer, CSurface& _surface, F _pixel)
{
    ASSERT_TRUE(_renderer->CreateSurface(&_surface, false));
    _surface.CreateBuffer();
    for (uint32_t y = 0; y < _surface.GetHeight(); ++y)
        for (uint32_t x = 0; x < _surface.GetWidth(); ++x)
            _surface.GetBuffer()[y * _surface.GetWidth() + x] = _pixel(x, y);
    _surface.CommitBits();
}

// Draws the scene on the device the renderer's construction chose and reads the window back.
void DrawScene(Frame& _frame, int& _version)
{
    // The shell is declared before the application that keeps its address, and both before the
    // surfaces and textures, so destruction runs in the reverse order: textures, surfaces,
    // application, shell.
    core::CStandaloneApplication shell(false, false);
    ASSERT_TRUE(shell.Init());
    ASSERT_TRUE(shell.CreateOrResizeWindow(false, true, 1280, 1024));
    auto application = std::make_unique<test::CRendererApplication>(&shell);
    CRenderer* renderer = application->GetRenderer();
    ASSERT_NE(nullptr, g_DX);
    // The version goes out through a reference because the ASSERT macros need a void function. The
    // test uses it to tell which device was really chosen.
    _version = g_DX->GetVersion();
    // The window is 1.25 times as wide as this resolution. At that scale 768 rows become 960,
    // which leaves 64 of the window's 1024 rows for the bars, 32 above the picture and 32 below.
    renderer->SetSourceResolution(1024, 768);
    ASSERT_TRUE(renderer->InitWindow(false, true, 1280, 1024));

    // Red rises with x and green with y in steps of 8, reaching 248 at index 31, so neither spills
    // into the next channel. Pixel (1, 2) is 0xFF081040.
    CSurface gradient(32, 32, PF_A8R8G8B8, 0);
    Fill(renderer, gradient, [](uint32_t _x, uint32_t _y) { return 0xFF000000u | (_x * 8) << 16 | (_y * 8) << 8 | 0x40; });
    // The lowest bit of x ^ y is set when one coordinate is odd and the other even, so (0, 0) is
    // blue and (1, 0) is white.
    CSurface checker(8, 8, PF_A8R8G8B8, 0);
    Fill(renderer, checker, [](uint32_t _x, uint32_t _y) { return ((_x ^ _y) & 1) ? 0xFFFFFFFFu : 0xFF0000FFu; });
    // Only alpha changes across the columns, from 0 to 240, so differences in this quad come from
    // blending rather than from the texture's colour.
    CSurface glass(16, 16, PF_A8R8G8B8, 0);
    Fill(renderer, glass, [](uint32_t _x, uint32_t) { return ((_x * 16) << 24) | 0x00FFCC00u; });
    // Columns and rows 10 to 19 form a yellow centre tile; the tiles around it are blue with green
    // rising by column. A tile that is misplaced or cut at the wrong column therefore shows up in
    // the colours.
    CSurface frame(30, 30, PF_A8R8G8B8, 0);
    Fill(renderer, frame, [](uint32_t _x, uint32_t _y) {
        return _x >= 10 && _x < 20 && _y >= 10 && _y < 20 ? 0xFFFFFF00u : 0xFF0000FFu | (_x * 8) << 8;
    });
    // Invented glyph shapes in rows 4 to 21, with the first three columns of each group of 12 left
    // blank. Pixel (4, 4) is set, since (28 + 12) % 5 is 0. Unset pixels are transparent white, so
    // filtering at a glyph's border changes alpha but not colour.
    CSurface glyphs(512, 32, PF_A8R8G8B8, 0);
    Fill(renderer, glyphs, [](uint32_t _x, uint32_t _y) {
        return ((_x * 7 + _y * 3) % 5 < 2 && _y > 3 && _y < 22 && _x % 12 > 2) ? 0xFFFFFFFFu : 0x00FFFFFFu;
    });
    const CFont font = test::MakeTestFont(&glyphs);
    // Not filled from the CPU: its content is what the scene draws into it first.
    CSurface target(64, 64, PF_A8R8G8B8, CSurface::FlagRenderTarget);
    ASSERT_TRUE(renderer->CreateSurface(&target, false));

    const CTexture gradient_texture(&gradient);
    const CTexture checker_texture(&checker);
    const CTexture glass_texture(&glass);
    const CTexture frame_texture(&frame);
    const CTexture target_texture(&target);

    ASSERT_TRUE(renderer->BeginScene());
    // The target must be drawn before the window part of the scene samples it. The 32 pixel
    // gradient at (16, 16) leaves a border of 16 on each side of the 64 pixel target. Passing
    // nullptr afterwards sends the drawing back to the window.
    renderer->SetRenderTarget(&target);
    renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(0, 0, 64, 64)), Color(0xFF202080u));
    renderer->RenderTexture(&gradient_texture, 16.0f, 16.0f, Color(0xFFFFFFFFu));
    renderer->SetRenderTarget(nullptr);

    // Covers the whole source resolution with an opaque colour that is not black. The test's row
    // checks rely on this to tell the picture from the black bars.
    renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(0, 0, 1024, 768)), Color(0xFF203040u));
    // Lines: across the screen, steep, shallow and on the screen's first and last rows.
    renderer->RenderLine(Vector<float>(0, 0), Vector<float>(1024, 0), Color(0xFFFFFFFFu));
    renderer->RenderLine(Vector<float>(0, 767), Vector<float>(1024, 767), Color(0xFFFFFFFFu));
    renderer->RenderLine(Vector<float>(20, 40), Vector<float>(300, 40), Color(0xFFFF8080u));
    renderer->RenderLine(Vector<float>(20, 60), Vector<float>(300, 140), Color(0xFF80FF80u));
    renderer->RenderLine(Vector<float>(320, 40), Vector<float>(360, 300), Color(0xFF8080FFu));
    // Filled quads, opaque, half transparent, additive and fully transparent.
    renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(400, 40, 100, 60)), Color(0xFFFF0000u));
    // Overlaps the red quad from (450, 70) to (500, 100). Half alpha there should give about half
    // red and half green, while the rest blends with the background.
    renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(450, 70, 100, 60)), Color(0x8000FF00u));
    renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(600, 40, 100, 60)), Color(0x00FFFFFFu));
    // The additive quad lies exactly over the fully transparent one, so a trace left by the latter
    // would show in the sum. The mode stays in force until it is set back, which has to happen
    // before the quads below.
    renderer->SetBlendMode(BlendAdditive);
    renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(600, 40, 100, 60)), Color(0x800000FFu));
    renderer->RenderTexture(&gradient_texture, 720.0f, 40.0f, Color(0xFFFFFFFFu));
    renderer->SetBlendMode(BlendNormal);
    // Textured quads: at their size, magnified, tinted, half transparent.
    renderer->RenderTexture(&gradient_texture, 20.0f, 200.0f, Color(0xFFFFFFFFu));
    // Enlarges 32 texels to 96 by 80 units, which is 3.75 by 3.125 window pixels for each texel,
    // so filtering is compared at uneven factors.
    renderer->RenderTexture(&gradient_texture, Rect<float>(80, 200, 96, 80), Rect<int>(0, 0, 32, 32),
                            Color(0xFFFFFFFFu));
    renderer->RenderTexture(&checker_texture, Rect<float>(200, 200, 64, 64), Rect<int>(0, 0, 8, 8),
                            Color(0xFFFFFF80u));
    renderer->RenderTexture(&glass_texture, Rect<float>(280, 200, 64, 64), Rect<int>(0, 0, 16, 16),
                            Color(0xFFFFFFFFu));
    renderer->RenderTexture(&gradient_texture, 360.0f, 200.0f, Color(0x80FFFFFFu));
    // A nine-tile box whose middle tiles do not fit a whole number of times.
    renderer->RenderTextureBox(&frame_texture, Rect<float>(500, 200, 137, 83), Rect<int>(0, 0, 30, 30),
                               Color(0xFFFFFFFFu));
    // A rotated quad cut by a clip polygon.
    {
        // The block bounds the guard's life, so that the clip polygon and the rotation apply to
        // this one quad and not to the texture and text after it. The rotation's centre (730, 330)
        // is also the quad's centre.
        CRenderStateGuard guard(renderer);
        renderer->SetClipPoly(misc::Poly4FromRect(Rect<float>(700, 300, 100, 100)));
        renderer->ApplyMatrix(misc::MatrixRotation(0.5f, 730.0f, 330.0f));
        renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(680, 280, 100, 100)), Color(0xFFFF00FFu));
    }
    // The render-target texture and text.
    renderer->RenderTexture(&target_texture, 20.0f, 400.0f, Color(0xFFFFFFFFu));
    renderer->RenderString(&font, L"the quick brown fox", 120.0f, 420.0f, 2, 2, 0, Color(0xFFFFE0A0u),
                           Color(0x00000000u));
    // Draws gather in the batch, so it has to be flushed before the back buffer is read, or the
    // last ones would be absent from the frame.
    renderer->GetBatch()->Flush();

    DXSurface* back_buffer = g_DX->GetBackBuffer();
    ASSERT_NE(nullptr, back_buffer);
    void* bits = nullptr;
    int32_t pitch = 0;
    g_DX->LockSurface(back_buffer, &bits, &_frame.Width, &_frame.Height, &pitch);
    ASSERT_NE(nullptr, bits);
    _frame.Pixels.resize(size_t(_frame.Width) * _frame.Height);
    // The pitch counts bytes and may exceed the width times four, so each row's start is found on
    // a byte pointer before the cast to pixels. The mask drops the top byte, which carries no
    // alpha here.
    for (uint32_t y = 0; y < _frame.Height; ++y)
        for (uint32_t x = 0; x < _frame.Width; ++x)
            _frame.Pixels[size_t(y) * _frame.Width + x] =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bits) + ptrdiff_t(y) * pitch)[x] &
                0xFFFFFF;
    g_DX->UnlockSurface(back_buffer);
    g_DX->ReleaseSurface(back_buffer);
    renderer->EndScene();
}

// Takes the largest of the three channel differences, not their sum: 0x102030 against 0x102438
// gives 8. The casts to int let the subtraction go below zero before abs.
int ChannelDifference(uint32_t _a, uint32_t _b)
{
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((_a >> shift) & 0xFF) - int((_b >> shift) & 0xFF)));
    return worst;
}

void WriteDifference(const Frame& _reference, const Frame& _other, const std::filesystem::path& _file)
{
    test::PngFile png{_reference.Width, _reference.Height, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, {}};
    for (uint32_t y = 0; y < _reference.Height; ++y)
        for (uint32_t x = 0; x < _reference.Width; ++x)
        {
            // A difference of 5, the smallest that counts as a miss, becomes 80. The grey backdrop
            // is a quarter of the reference's green and reaches at most 63, so each miss stands
            // out in red. From 16 upwards the value is capped at 255.
            const int difference = std::min(255, ChannelDifference(_reference.At(x, y), _other.At(x, y)) * 16);
            const uint8_t grey = uint8_t((_reference.At(x, y) >> 8) & 0xFF) / 4;
            png.Rows.insert(png.Rows.end(), {uint8_t(std::max<int>(grey, difference)), grey, grey});
        }
    std::ofstream(_file, std::ios::binary) << test::EncodePng(png);
}

TEST(DeviceComparisonGL, BothDevicesDrawTheSameScene)
{
    Frame opengl;
    int opengl_version = 0;
    DrawScene(opengl, opengl_version);
    // Without OpenGL the renderer picks another device, and comparing that one with the software
    // device would prove nothing.
    if (opengl_version != 9)
        GTEST_SKIP() << "no OpenGL device here";
    Frame software;
    int software_version = 0;
    // The variable is set only around the second drawing, because the device is chosen while the
    // renderer is constructed. A failed ASSERT in DrawScene merely returns, so the variable is
    // still removed.
    setenv("OXEL_NO_GL", "1", 1);
    DrawScene(software, software_version);
    unsetenv("OXEL_NO_GL");
    ASSERT_EQ(7, software_version);
    ASSERT_EQ(1280u, opengl.Width);
    ASSERT_EQ(1024u, opengl.Height);
    // The comparison below uses one pair of coordinates for both frames, so equal sizes are a
    // precondition of the loops.
    ASSERT_EQ(opengl.Width, software.Width);
    ASSERT_EQ(opengl.Height, software.Height);

    // The screen's edges run through the centres of rows 32 and 991: the top one belongs to
    // the screen, the bottom one to the bar.
    EXPECT_EQ(0u, opengl.At(640, 31));
    EXPECT_NE(0u, opengl.At(640, 32));
    EXPECT_NE(0u, opengl.At(640, 990));
    EXPECT_EQ(0u, opengl.At(640, 991));

    struct Miss { uint32_t X, Y; int Difference; };
    std::vector<Miss> flat_misses, edge_misses;
    size_t edge_pixels = 0;
    for (uint32_t y = 0; y < opengl.Height; ++y)
        for (uint32_t x = 0; x < opengl.Width; ++x)
        {
            // An edge pixel: its 3 by 3 neighbourhood in the OpenGL image varies by more than the tolerance.
            bool edge = false;
            // Stops at the first neighbour that differs enough. The centre is compared with
            // itself, which gives 0 and does no harm.
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx)
                {
                    // Signed coordinates let the neighbour left of column 0 become -1 and be
                    // skipped instead of wrapping round.
                    const int nx = int(x) + dx, ny = int(y) + dy;
                    if (nx >= 0 && ny >= 0 && nx < int(opengl.Width) && ny < int(opengl.Height))
                        edge = ChannelDifference(opengl.At(x, y), opengl.At(uint32_t(nx), uint32_t(ny))) >
                               ChannelTolerance;
                }
            edge_pixels += edge ? 1 : 0;
            const int difference = ChannelDifference(opengl.At(x, y), software.At(x, y));
            if (difference > ChannelTolerance)
                (edge ? edge_misses : flat_misses).push_back({x, y, difference});
        }

    // Repeats the two expectations as one flag, since EXPECT does not stop the test and the
    // details below are wanted only on failure.
    const bool failed = !flat_misses.empty() || double(edge_misses.size()) > EdgeShare * double(edge_pixels);
    EXPECT_TRUE(flat_misses.empty()) << flat_misses.size() << " pixels away from edges differ";
    EXPECT_LE(double(edge_misses.size()), EdgeShare * double(edge_pixels))
        << edge_misses.size() << " of " << edge_pixels << " edge pixels differ";
    if (failed)
    {
        std::vector<Miss> all = flat_misses;
        all.insert(all.end(), edge_misses.begin(), edge_misses.end());
        // Worst differences first, so the 12 reported pixels are the most telling ones whether
        // they lie on an edge or not.
        std::sort(all.begin(), all.end(), [](const Miss& _a, const Miss& _b) { return _a.Difference > _b.Difference; });
        for (size_t i = 0; i < std::min<size_t>(all.size(), 12); ++i)
            ADD_FAILURE() << "(" << all[i].X << ", " << all[i].Y << "): OpenGL " << std::hex
                          << opengl.At(all[i].X, all[i].Y) << ", software " << software.At(all[i].X, all[i].Y);
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "device-difference.png";
        WriteDifference(opengl, software, file);
        ADD_FAILURE() << "differences written to " << file;
    }
}

}  // namespace
}  // namespace oxel::graphics
