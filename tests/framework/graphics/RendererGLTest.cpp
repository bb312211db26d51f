// The renderer on the real OpenGL device: a scene drawn into a 1280 by 1024 window, read back.
#include "framework/graphics/Renderer.h"

#include "framework/core/StandaloneApplication.h"
#include "framework/graphics/RenderCache.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/SurfaceLoader.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/dx/DX.h"
#include "platform/d3d9/DeviceLoss.h"
#include "tests/support/RendererApplication.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace oxel::graphics {
namespace {

using misc::Rect;
using misc::Vector;

// Draws scenes through the renderer on a real device and compares pixels of the back buffer with
// expected colours. The fixture opens the window and sets the renderer up; a test fills its
// surfaces, draws between BeginScene and EndScene, and calls ReadBack while the scene is still
// open. At and Window then look up single pixels in the copy ReadBack left. One test covers
// letterboxing, nine-tile drawing, rotation and clipping; the other takes the device through a
// simulated loss, with a surface loader that counts the renderer's calls.
constexpr int ChannelTolerance = 12;                    // linear filtering and blending round

constexpr uint32_t Black = 0xFF000000u;
constexpr uint32_t Background = 0xFF203040u;
constexpr uint32_t Red = 0xFFFF0000u;
constexpr uint32_t Green = 0xFF00FF00u;
constexpr uint32_t Blue = 0xFF0000FFu;
constexpr uint32_t Yellow = 0xFFFFFF00u;
constexpr uint32_t Magenta = 0xFFFF00FFu;
constexpr uint32_t White = 0xFFFFFFFFu;

// Compares blue, green and red one by one and ignores alpha, as the loop stops before shift 24. A
// difference of exactly 12 still passes: against Green, a green channel of 243 matches and 242
// does not.
bool Near(uint32_t _expected, uint32_t _got)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((_expected >> shift) & 0xFF) - static_cast<int>((_got >> shift) & 0xFF)) >
            ChannelTolerance)
            return false;
    return true;
}

class RendererGL : public testing::Test
{
protected:
    // A failed assertion or the skip keeps the test body from running, but TearDown still runs, so
    // it has to cope with an application that was never made.
    void SetUp() override
    {
        ASSERT_TRUE(m_Shell.Init());
        ASSERT_TRUE(m_Shell.CreateOrResizeWindow(false, true, 1280, 1024));
        m_Application = std::make_unique<test::CRendererApplication>(&m_Shell);
        m_Renderer = m_Application->GetRenderer();
        if (g_DX == nullptr || g_DX->GetVersion() != 9)
            GTEST_SKIP() << "no OpenGL device here";
        // A 4:3 screen in a 5:4 window forces bars at the top and bottom: the scale is 1.25 by
        // 959/768 and the picture starts at window row 32.5.
        m_Renderer->SetSourceResolution(1024, 768);
        ASSERT_TRUE(m_Renderer->InitWindow(false, true, 1280, 1024));
        ASSERT_EQ(1280u, m_Renderer->GetWidth());
        ASSERT_EQ(1024u, m_Renderer->GetHeight());
    }
    void TearDown() override
    {
        // Destroys the application while the shell it points to is still alive. The surfaces local
        // to a test body are already gone by then.
        m_Application.reset();
    }

    // A surface filled by the function of x and y, uploaded to its device texture.
    template <typename F>
    void Fill(CSurface& _surface, F _pixel)
    {
        // A failed assertion here returns from Fill only; the calling test goes on.
        ASSERT_TRUE(m_Renderer->CreateSurface(&_surface, false));
        _surface.CreateBuffer();
        for (uint32_t y = 0; y < _surface.GetHeight(); ++y)
            for (uint32_t x = 0; x < _surface.GetWidth(); ++x)
                _surface.GetBuffer()[y * _surface.GetWidth() + x] = _pixel(x, y);
        _surface.CommitBits();
    }

    // The back buffer as drawn so far, rows top to bottom.
    void ReadBack()
    {
        // Quads still waiting in the batch would be missing from the copy without this flush.
        m_Renderer->GetBatch()->Flush();
        DXSurface* back_buffer = g_DX->GetBackBuffer();
        ASSERT_NE(nullptr, back_buffer);
        void* bits = nullptr;
        int32_t pitch = 0;
        g_DX->LockSurface(back_buffer, &bits, &m_Width, &m_Height, &pitch);
        ASSERT_NE(nullptr, bits);
        m_Pixels.resize(size_t(m_Width) * m_Height);
        // Copied row by row because the pitch of the locked surface may differ from width times 4;
        // m_Pixels is packed without gaps.
        for (uint32_t y = 0; y < m_Height; ++y)
            std::memcpy(&m_Pixels[size_t(y) * m_Width], static_cast<const uint8_t*>(bits) + ptrdiff_t(y) * pitch,
                        m_Width * 4);
        g_DX->UnlockSurface(back_buffer);
        g_DX->ReleaseSurface(back_buffer);
    }

    // The window pixel under a point of the virtual screen.
    uint32_t At(float _x, float _y) const
    {
        // Applies the letterbox fit and truncates to a pixel: the point (150, 150) gives 187.5 and
        // 219.8, so window pixel (187, 219).
        const Vector<float>& scale = m_Renderer->GetScale();
        const Vector<float> offset = m_Renderer->GetActiveRectOffset();
        return Window(static_cast<uint32_t>(_x * scale.X + offset.X), static_cast<uint32_t>(_y * scale.Y + offset.Y));
    }
    // Does no range check, and is valid only after ReadBack has filled m_Pixels.
    uint32_t Window(uint32_t _x, uint32_t _y) const { return m_Pixels[size_t(_y) * m_Width + _x]; }

    // Declared before the application, so it is destroyed after it.
    core::CStandaloneApplication m_Shell{false, false};
    std::unique_ptr<test::CRendererApplication> m_Application;
    CRenderer* m_Renderer = nullptr;
    std::vector<uint32_t> m_Pixels;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
};

TEST_F(RendererGL, DrawsALetterboxedSceneIntoTheWindow)
{
    CSurface sprite(32, 32, PF_A8R8G8B8, 0);
    Fill(sprite, [](uint32_t, uint32_t) { return Green; });
    // A nine-tile frame: blue corners and edges, a yellow middle.
    CSurface frame(30, 30, PF_A8R8G8B8, 0);
    Fill(frame, [](uint32_t _x, uint32_t _y) { return _x >= 10 && _x < 20 && _y >= 10 && _y < 20 ? Yellow : Blue; });
    const CTexture sprite_texture(&sprite);
    const CTexture frame_texture(&frame);

    ASSERT_TRUE(m_Renderer->BeginScene());
    // Covers the whole virtual screen, so that pixels still black afterwards belong to the bars.
    m_Renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(0, 0, 1024, 768)), Color(Background));
    m_Renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(100, 100, 100, 100)), Color(Red));
    m_Renderer->RenderTexture(&sprite_texture, 300.0f, 100.0f, Color(White));
    m_Renderer->RenderLine(Vector<float>(0, 400.5f), Vector<float>(1024, 400.5f), Color(White));
    m_Renderer->RenderTextureBox(&frame_texture, Rect<float>(500, 300, 200, 100), Rect<int>(0, 0, 30, 30),
                                 Color(White));
    {
        CRenderStateGuard guard(m_Renderer);
        m_Renderer->SetClipPoly(misc::Poly4FromRect(Rect<float>(600, 500, 100, 100)));
        // Turns the quad 45 degrees about (650, 550), the centre of both the quad and the clip.
        // The diamond reaches about 127 units from there along each axis and covers the whole
        // clip, so only the clip can remove the magenta at (590, 550) and (650, 610). Had the clip
        // turned too, it would reach only about 71 units, losing (610, 510) and letting (590, 550)
        // through.
        m_Renderer->ApplyMatrix(misc::MatrixRotation(0.7853982f, 650.0f, 550.0f));
        m_Renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(560, 460, 180, 180)), Color(Magenta));
    }
    ReadBack();
    m_Renderer->EndScene();
    // The fixed window rows and columns sampled below rely on this size.
    ASSERT_EQ(1280u, m_Width);
    ASSERT_EQ(1024u, m_Height);

    struct Sample { const char* What; uint32_t Pixel; uint32_t Expected; };
    // The picture spans rows 32.5 to 991.5, so rows 32 and 991 are shared with the bars and are
    // left out.
    const Sample samples[] = {
        {"top bar", Window(640, 10), Black},
        {"top bar's last row", Window(640, 31), Black},
        {"bottom bar", Window(640, 1000), Black},
        {"bottom bar's first row", Window(640, 992), Black},
        {"first row of the screen", Window(640, 33), Background},
        {"last row of the screen", Window(640, 990), Background},
        {"filled quad", At(150, 150), Red},
        {"beside the filled quad", At(210, 150), Background},
        {"textured quad", At(316, 116), Green},
        {"nine-tile corner", At(505, 305), Blue},
        {"nine-tile middle", At(605, 355), Yellow},       // a tile's centre: edges blend
        {"nine-tile right edge", At(695, 350), Blue},
        {"clipped quad inside the clip", At(610, 510), Magenta},
        {"clipped quad outside the clip", At(590, 550), Background},
        {"clipped quad below the clip", At(650, 610), Background},
    };
    for (const Sample& sample : samples)
        EXPECT_PRED2(Near, sample.Expected, sample.Pixel)
            << sample.What << ": expected " << std::hex << sample.Expected << ", got " << sample.Pixel;

    // The line lies on one window row near virtual y 400.5.
    const uint32_t line_row = static_cast<uint32_t>(400.5f * m_Renderer->GetScale().Y + 32.5f);
    bool line_found = false;
    for (uint32_t y = line_row - 2; y <= line_row + 2; ++y)
        line_found = line_found || Near(White, Window(640, y));
    EXPECT_TRUE(line_found) << "no white pixel in rows " << line_row - 2 << " to " << line_row + 2;
}

// Owns one render-target surface as the resource manager would: released before a reset,
// made again after it.
class CRenderTargetKeeper : public CSurfaceLoader
{
public:
    // Keeps plain pointers and deletes nothing, so the renderer and the target must outlive it.
    CRenderTargetKeeper(CRenderer* _renderer, CSurface* _target) : m_Renderer(_renderer), m_Target(_target) {}

    void LoadSurfaceData(CSurface* _surface) override
    {
        ++Loads;
        // Passing true lets the creation wait for a device that is not ready; RestoreRenderTargets
        // passes false and does not wait.
        m_Renderer->CreateSurface(_surface, true);
    }
    void InvalidateSurfaces() override { m_Target->MarkLost(); }
    void ReleaseRenderTargets() override
    {
        ++Releases;
        m_Target->ReleaseDeviceTexture();
    }
    void RestoreRenderTargets() override
    {
        ++TargetRestores;
        m_Renderer->CreateSurface(m_Target, false);
    }
    // Stays at 0 when the device is reset; a count here would mean that every surface had to be
    // restored.
    void RestoreLostSurfaces() override { ++Restores; }

    int Loads = 0;
    int Releases = 0;
    int TargetRestores = 0;
    int Restores = 0;

private:
    CRenderer* m_Renderer;
    CSurface* m_Target;
};

TEST_F(RendererGL, ALostDeviceIsResetKeepingTexturesAndRemakingRenderTargets)
{
    CSurface sprite(32, 32, PF_A8R8G8B8, 0);
    Fill(sprite, [](uint32_t, uint32_t) { return Green; });
    const CTexture sprite_texture(&sprite);
    CSurface target(64, 64, PF_A8R8G8B8, CSurface::FlagRenderTarget);
    ASSERT_TRUE(m_Renderer->CreateSurface(&target, false));
    CRenderTargetKeeper keeper(m_Renderer, &target);
    // Set after the target's first creation, so the counters show only what the renderer asks for
    // later.
    m_Renderer->SetSurfaceLoader(&keeper);

    ASSERT_TRUE(m_Renderer->BeginScene());
    m_Renderer->EndScene();
    platform::d3d9::SimulateDeviceLoss();
    EXPECT_FALSE(m_Renderer->BeginScene());            // lost: the frame is skipped
    ASSERT_TRUE(m_Renderer->BeginScene());             // may be reset: reset and drawn
    EXPECT_EQ(1, keeper.Releases);
    EXPECT_EQ(1, keeper.TargetRestores);
    EXPECT_EQ(0, keeper.Restores);
    EXPECT_TRUE(target.IsValid());

    // The render target can be drawn into at once; the managed texture kept its pixels.
    m_Renderer->SetRenderTarget(&target);
    m_Renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(0, 0, 64, 64)), Color(Red));
    m_Renderer->SetRenderTarget(nullptr);
    // No load was needed to draw into the target: RestoreRenderTargets had already made its
    // texture again.
    EXPECT_EQ(0, keeper.Loads);
    EXPECT_TRUE(target.IsValid());
    // The sprite was filled only before the loss, so green at its centre (116, 116) shows that its
    // pixels survived the reset.
    m_Renderer->RenderTexture(&sprite_texture, 100.0f, 100.0f, Color(White));
    ReadBack();
    m_Renderer->EndScene();
    EXPECT_PRED2(Near, Green, At(116, 116)) << std::hex << At(116, 116);
    // The keeper is local to this test while the renderer lives until TearDown, so the pointer has
    // to be cleared first.
    m_Renderer->SetSurfaceLoader(nullptr);
    // The loss state is not part of the fixture, so it is put back for the tests that follow.
    platform::d3d9::SetDeviceLossState(platform::d3d9::DeviceLossNone);
}

}  // namespace
}  // namespace oxel::graphics
