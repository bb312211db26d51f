// The renderer's set-up, virtual screen, scenes, device loss and surface textures.
#include "framework/graphics/Renderer.h"

#include "framework/graphics/RenderCache.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/SurfaceLoader.h"
#include "framework/graphics/Texture.h"
#include "framework/gui/GUIRoot.h"
#include "framework/misc/Poly.h"
#include "platform/win32/InputScript.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RendererApplication.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace oxel::graphics {
namespace {

constexpr HRESULT DeviceLost = static_cast<HRESULT>(0x88760868);
constexpr HRESULT DeviceNotReset = static_cast<HRESULT>(0x88760869);
constexpr HRESULT WrongMode = static_cast<HRESULT>(0x8876024B);
constexpr HRESULT UnsupportedMode = static_cast<HRESULT>(0x8876024E);

// Counts what the renderer asks of the owner of the surfaces.
class CRecordingLoader : public CSurfaceLoader
{
public:
    void LoadSurfaceData(CSurface*) override { ++Loads; }
    void InvalidateSurfaces() override { ++Invalidations; }
    void ReleaseRenderTargets() override { ++RenderTargetReleases; }
    void RestoreRenderTargets() override { ++RenderTargetRestores; }
    void RestoreLostSurfaces() override { ++Restores; }

    int Loads = 0;
    int Invalidations = 0;
    int RenderTargetReleases = 0;
    int RenderTargetRestores = 0;
    int Restores = 0;
};

TEST(Renderer, CalcAspectFitLetterboxesTheVirtualScreen)
{
    struct Case { int TargetWidth, TargetHeight; float ScaleX, ScaleY, OffsetX, OffsetY; };
    const Case cases[] = {
        {1280, 1024, 1.25f, 959.0f / 768.0f, 0.0f, 32.5f},     // taller: bars top and bottom
        {1920, 1080, 1440.0f / 1024.0f, 1080.0f / 768.0f, 240.0f, 0.0f},
        {1024, 768, 1.0f, 1.0f, 0.0f, 0.0f},
        {2048, 1537, 2.0f, 1537.0f / 768.0f, 0.0f, 0.0f},      // within 0.001 of the aspect: stretched
        {512, 384, 0.5f, 0.5f, 0.0f, 0.0f},
        {3000, 200, 266.0f / 1024.0f, 200.0f / 768.0f, 1367.0f, 0.0f},
        {200, 2000, 200.0f / 1024.0f, 149.0f / 768.0f, 0.0f, 925.5f},   // 200 / (4 / 3) as a float is below 150
        // Too small for one row of the screen: it keeps one, so that no scale is 0.
        {1, 1, 1.0f / 1024.0f, 1.0f / 768.0f, 0.0f, 0.0f},
        {1000, 1, 1.0f / 1024.0f, 1.0f / 768.0f, 499.5f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.TargetWidth << " by " << c.TargetHeight);
        misc::Vector<float> scale, offset;
        CRenderer::CalcAspectFit(scale, offset, 1024, 768, c.TargetWidth, c.TargetHeight);
        EXPECT_FLOAT_EQ(c.ScaleX, scale.X);
        EXPECT_FLOAT_EQ(c.ScaleY, scale.Y);
        EXPECT_FLOAT_EQ(c.OffsetX, offset.X);
        EXPECT_FLOAT_EQ(c.OffsetY, offset.Y);
    }
    misc::Vector<float> scale, offset;
    CRenderer::CalcAspectFit(scale, offset, 0, 0, 1280, 1024);
    EXPECT_FLOAT_EQ(1.0f, scale.X);
    EXPECT_FLOAT_EQ(0.0f, offset.Y);
}

using RendererWithDevice = test::CRendererFixture;

TEST_F(RendererWithDevice, TheActiveRectIsTheWindowBetweenTheBars)
{
    OpenWindow(1280, 1024);
    const misc::Rect<float> active = Renderer->GetActiveRect();
    EXPECT_FLOAT_EQ(0.0f, active.X);
    EXPECT_FLOAT_EQ(32.5f, active.Y);
    EXPECT_FLOAT_EQ(1280.0f, active.Width);
    EXPECT_FLOAT_EQ(959.0f, active.Height);
    EXPECT_EQ(1024, Renderer->GetSourceResolution().X);
}

// The input script gets the virtual screen from the renderer and fits it as the renderer does, so
// a scripted click reaches the GUI as the point it aims at, whatever the two sizes (or as the
// nearest point a pixel shows), in a pixel of the point as drawn (to the half pixel of a bar the
// GUI truncates).
TEST_F(RendererWithDevice, AScriptedClickReachesTheGUIAsThePointItAims)
{
    struct Case { int SourceWidth, SourceHeight; uint32_t Width, Height; float X, Y; int ReachedX, ReachedY; };
    const Case cases[] = {
        {800, 600, 1000, 1000, 400, 300, 400, 300},     // bars above and below
        {800, 600, 1000, 1000, 799, 599, 799, 599},
        {600, 1000, 1024, 768, 300, 500, 300, 500},     // taller than wide: bars left and right
        // Scaled down: no pixel of the window maps back to this point, the nearest one does.
        {600, 1000, 1024, 768, 599, 999, 598, 998},
        {1024, 768, 1280, 1024, 1023, 767, 1023, 767},
        {1024, 768, 1280, 1024, 333, 222, 333, 222},
        {1024, 768, 1920, 1080, 333, 222, 333, 222},
        {1024, 768, 1025, 768, 512, 384, 512, 384},     // a half-pixel bar at scale 1
        {1024, 768, 1024, 768, 17, 31, 17, 31},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.SourceWidth << " by " << c.SourceHeight << " in " << c.Width << " by "
                                        << c.Height << ", point " << c.X << ", " << c.Y);
        ASSERT_TRUE(Renderer->InitWindow(false, true, c.Width, c.Height));
        Renderer->SetSourceResolution(c.SourceWidth, c.SourceHeight);
        ASSERT_TRUE(Renderer->BeginScene());
        Device->ClearRecords();
        Renderer->RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(c.X, c.Y, 1.0f, 1.0f)), Color(0xFFFFFFFFu));
        Renderer->EndScene();
        const std::vector<test::DrawnQuad> quads = test::DrawnQuads(Device->Draws);
        ASSERT_EQ(1u, quads.size());
        int x = -1, y = -1;
        platform::MapSourcePoint(static_cast<int>(c.X), static_cast<int>(c.Y), static_cast<int>(c.Width),
                                 static_cast<int>(c.Height), x, y);
        gui::CGUIRoot root;
        root.SetViewport(Renderer->GetActiveRect(), Renderer->GetScale());
        EXPECT_EQ(misc::Vector<int>(c.ReachedX, c.ReachedY), root.ToWindowSpace(misc::Vector<int>(x, y)))
            << "at " << x << ", " << y;
        EXPECT_LE(quads[0].Left - 0.5f, static_cast<float>(x)) << "drawn from " << quads[0].Left;
        EXPECT_LT(static_cast<float>(x), quads[0].Right) << "drawn to " << quads[0].Right;
        EXPECT_LE(quads[0].Top - 0.5f, static_cast<float>(y)) << "drawn from " << quads[0].Top;
        EXPECT_LT(static_cast<float>(y), quads[0].Bottom) << "drawn to " << quads[0].Bottom;
    }
    platform::SetInputScriptScreen(0, 0);
}

TEST_F(RendererWithDevice, OnlyAWindowedResizeResetsTheDevice)
{
    Device->Version = 7;                                // a device that is made again when not reset
    struct Step { bool Fullscreen; uint32_t Width, Height; size_t Inits; uint64_t Reset; };
    const Step steps[] = {
        {false, 800, 600, 1, 0},                        // the first set-up
        {false, 800, 600, 0, 0},                        // nothing changed: nothing done
        {false, 1024, 768, 1, 1},                       // windowed resize
        {true, 1024, 768, 1, 0},                        // to full screen
        {false, 1024, 768, 1, 0},                       // and back
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.Fullscreen << " " << step.Width << " by " << step.Height);
        Device->ClearRecords();
        EXPECT_TRUE(Renderer->InitWindow(step.Fullscreen, true, step.Width, step.Height));
        const auto inits = Device->CallsNamed("Init");
        ASSERT_EQ(step.Inits, inits.size());
        if (!inits.empty())
        {
            EXPECT_EQ(step.Reset, inits[0].C & 1);
        }
    }

    // Direct3D 9 is always reset once it exists.
    Device->Version = 9;
    Device->ClearRecords();
    EXPECT_TRUE(Renderer->InitWindow(true, true, 1024, 768));
    ASSERT_EQ(1u, Device->CountCalls("Init"));
    EXPECT_EQ(1u, Device->CallsNamed("Init")[0].C & 1);
}

TEST_F(RendererWithDevice, GivesMipLevelsOnlyToSquarePowerOfTwoSurfaces)
{
    OpenWindow(1024, 768);
    struct Case { uint32_t Width, Height, Flags, Levels; };
    const Case cases[] = {
        {256, 256, CSurface::FlagMipmaps, 4},
        {256, 128, CSurface::FlagMipmaps, 0},
        {16, 16, CSurface::FlagMipmaps, 0},
        {48, 48, CSurface::FlagMipmaps, 0},
        {256, 256, 0, 0},
        {256, 256, CSurface::FlagMipmaps | CSurface::FlagRenderTarget, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Width << " by " << c.Height << " flags " << c.Flags);
        CSurface surface(c.Width, c.Height, PF_A8R8G8B8, c.Flags);
        Device->ClearRecords();
        EXPECT_TRUE(Renderer->CreateSurface(&surface, false));
        EXPECT_EQ(c.Levels, surface.HasMipmaps());
        ASSERT_EQ(1u, Device->CountCalls("CreateTexture"));
        EXPECT_EQ(c.Levels, Device->CallsNamed("CreateTexture")[0].C);
        EXPECT_TRUE(surface.IsValid());
    }
}

TEST_F(RendererWithDevice, SurfaceCreationWithoutADeviceFailsAtOnce)
{
    CSurface surface(64, 64, PF_A8R8G8B8, 0);
    // No window yet: the device is not set up. Without an application to wait for, even a
    // waiting creation gives up.
    EXPECT_FALSE(Renderer->CreateSurface(&surface, false));
    EXPECT_FALSE(Renderer->CreateSurface(&surface, true));
    EXPECT_EQ(0u, Device->CountCalls("CreateTexture"));

    OpenWindow(1024, 768);
    Device->CreateTextureResults = {UnsupportedMode};
    EXPECT_FALSE(Renderer->CreateSurface(&surface, true));
    EXPECT_FALSE(surface.IsValid());
    EXPECT_TRUE(Renderer->CreateSurface(&surface, false));
}

TEST_F(RendererWithDevice, ALostDeviceSkipsFramesUntilItCanBeReset)
{
    CRecordingLoader loader;
    Renderer->SetSurfaceLoader(&loader);
    OpenWindow(1024, 768);
    ASSERT_TRUE(Renderer->BeginScene());
    ASSERT_TRUE(Renderer->EndScene());

    Device->CooperativeResults = {DeviceLost, DeviceLost, DeviceNotReset};
    EXPECT_FALSE(Renderer->BeginScene());
    EXPECT_FALSE(Renderer->BeginScene());
    EXPECT_EQ(0u, Device->CountCalls("Init"));
    loader = CRecordingLoader();

    ASSERT_TRUE(Renderer->BeginScene());
    EXPECT_TRUE(Renderer->EndScene());
    const auto inits = Device->CallsNamed("Init");
    ASSERT_EQ(1u, inits.size());
    EXPECT_EQ(1u, inits[0].C & 1);                      // a reset
    EXPECT_EQ(1, loader.RenderTargetReleases);
    EXPECT_EQ(1, loader.RenderTargetRestores);
    EXPECT_EQ(0, loader.Restores);
    EXPECT_EQ(0, loader.Invalidations);
    Renderer->SetSurfaceLoader(nullptr);
}

TEST_F(RendererWithDevice, ADeviceMadeAgainRestoresEverySurface)
{
    CRecordingLoader loader;
    Renderer->SetSurfaceLoader(&loader);
    Device->Version = 7;
    OpenWindow(1024, 768);
    loader = CRecordingLoader();
    Device->CooperativeResults = {WrongMode};
    ASSERT_TRUE(Renderer->BeginScene());
    Renderer->EndScene();
    EXPECT_EQ(1, loader.Invalidations);
    EXPECT_EQ(1, loader.Restores);
    EXPECT_EQ(0, loader.RenderTargetReleases);
    EXPECT_EQ(0, loader.RenderTargetRestores);
    Renderer->SetSurfaceLoader(nullptr);
}

TEST_F(RendererWithDevice, ASceneTheDeviceRefusesSetsTheDeviceUpAgainNextFrame)
{
    OpenWindow(1024, 768);
    Device->BeginSceneResult = false;
    EXPECT_FALSE(Renderer->BeginScene());
    Device->BeginSceneResult = true;
    Device->ClearRecords();
    ASSERT_TRUE(Renderer->BeginScene());
    Renderer->EndScene();
    EXPECT_EQ(1u, Device->CountCalls("Init"));
}

TEST(Renderer, TheApplicationSkipsTheFrameWhenTheSceneCannotBegin)
{
    test::CLogRecorder log;
    auto* device = new test::CRecordingDX();           // deleted with the renderer
    device->Install();
    {
        test::CRendererApplication application;
        CRenderer* renderer = application.GetRenderer();
        ASSERT_TRUE(renderer->InitWindow(false, true, 1024, 768));
        device->CooperativeResults = {DeviceLost};
        device->ClearRecords();
        application.Render();
        test::CLogRecorder::Record record;
        ASSERT_TRUE(log.WaitFor(L"BeginScene failed!", &record));
        EXPECT_EQ(20u, record.Level);
        EXPECT_EQ(0u, device->CountCalls("BeginScene"));
        EXPECT_EQ(0u, device->CountCalls("EndScene"));

        // The device comes back: the next frame is drawn and shown.
        application.Render();
        EXPECT_EQ(1u, device->CountCalls("EndScene"));
    }
    EXPECT_EQ(nullptr, g_DX);
}

TEST(Renderer, AWaitingSurfaceCreationEndsWhenTheApplicationShutsDownOrAbortsLoading)
{
    auto* device = new test::CRecordingDX();           // deleted with the renderer
    device->Install();
    test::CRendererApplication application;
    CRenderer* renderer = application.GetRenderer();
    CSurface surface(32, 32, PF_A8R8G8B8, 0);
    // The device is not set up and nobody will set it up: an aborting loader stops waiting. The
    // abort comes once the loader says it waits, so that it has to end a wait.
    test::CLogRecorder log;
    std::atomic<bool> ended{false};
    std::thread loader([&] {
        EXPECT_FALSE(renderer->CreateSurface(&surface, true));
        ended = true;
    });
    EXPECT_TRUE(log.WaitFor(L"Waiting for restore device.")) << "the loader never waited";
    application.SetLoadingState(core::CApplication::LoadingAbort);
    const bool stopped = test::WaitUntil([&] { return ended.load(); });
    if (!stopped)
        device->Initialized = true;                     // lets it go, so that the test ends
    loader.join();
    EXPECT_TRUE(stopped) << "the aborted loader went on waiting";
    EXPECT_FALSE(surface.IsValid());
}

// A surface whose memory copy is filled by the function of x and y.
template <typename F>
void Fill(CRenderer& _renderer, CSurface& _surface, F _pixel)
{
    ASSERT_TRUE(_renderer.CreateSurface(&_surface, false));
    _surface.CreateBuffer();
    for (uint32_t y = 0; y < _surface.GetHeight(); ++y)
        for (uint32_t x = 0; x < _surface.GetWidth(); ++x)
            _surface.GetBuffer()[y * _surface.GetWidth() + x] = _pixel(x, y);
}

TEST_F(RendererWithDevice, ABoxFilteredCopyAveragesTheBoxes)
{
    OpenWindow(1024, 768);
    // Blue = x, green = y: a box's average is its centre, rounded down.
    CSurface source(256, 256, PF_A8R8G8B8, 0);
    Fill(*Renderer, source, [](uint32_t _x, uint32_t _y) { return 0xFF000000u | _y << 8 | _x; });
    CSurface target(1, 1, PF_A8R8G8B8, 0);
    ASSERT_TRUE(Renderer->CreateSurfaceCopy(&source, &target, 64, 64));
    ASSERT_EQ(64u, target.GetWidth());
    ASSERT_NE(nullptr, target.GetBuffer());
    // The box of target (10, 3) covers columns 40..43 and rows 12..15.
    EXPECT_EQ(0xFF000000u | 13u << 8 | 41u, target.GetBuffer()[3 * 64 + 10]);
    // The upload reached the device texture.
    EXPECT_EQ(target.GetBuffer()[3 * 64 + 10], Device->Textures.back()->Pixels[0][3 * 64 + 10]);

    // 100 to 30: boxes of 3 starting at trunc(3.3333333 x).
    CSurface odd(100, 100, PF_A8R8G8B8, 0);
    Fill(*Renderer, odd, [](uint32_t _x, uint32_t _y) { return 0xFF000000u | _y << 8 | _x; });
    ASSERT_TRUE(Renderer->CreateSurfaceCopy(&odd, &target, 30, 30));
    // Column 29 starts at 96 (columns 96..98), row 2 at 6 (rows 6..8).
    EXPECT_EQ(0xFF000000u | 7u << 8 | 97u, target.GetBuffer()[2 * 30 + 29]);
}

TEST_F(RendererWithDevice, AnEnlargingCopyTakesTheNearestSample)
{
    OpenWindow(1024, 768);
    CSurface source(2, 2, PF_A8R8G8B8, 0);
    Fill(*Renderer, source, [](uint32_t _x, uint32_t _y) { return 0xFF000000u | (_y * 2 + _x) * 50; });
    CSurface target(1, 1, PF_A8R8G8B8, 0);
    ASSERT_TRUE(Renderer->CreateSurfaceCopy(&source, &target, 4, 4));
    const uint32_t expected[4] = {0xFF000000u, 0xFF000000u, 0xFF000032u, 0xFF000032u};
    for (uint32_t x = 0; x < 4; ++x)
        EXPECT_EQ(expected[x], target.GetBuffer()[x]) << "column " << x;
    EXPECT_EQ(0xFF000096u, target.GetBuffer()[15]);
}

TEST_F(RendererWithDevice, ACopyWithoutATextureReportsFailure)
{
    OpenWindow(1024, 768);
    CSurface source(8, 8, PF_A8R8G8B8, 0);
    Fill(*Renderer, source, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    CSurface target(1, 1, PF_A8R8G8B8, 0);
    Device->CreateTextureResults = {UnsupportedMode};
    EXPECT_FALSE(Renderer->CreateSurfaceCopy(&source, &target));
    EXPECT_TRUE(Renderer->CreateSurfaceCopy(&source, &target));
    ASSERT_NE(nullptr, target.GetBuffer());
    EXPECT_EQ(0xFFFFFFFFu, target.GetBuffer()[63]);
}

// A copy the device refuses a texture for leaves its target as it was: its size, format, flags,
// texture and memory copy. A copy made from it afterwards reads only that memory.
TEST_F(RendererWithDevice, ARefusedCopyLeavesItsTargetAsItWas)
{
    OpenWindow(1024, 768);
    struct Case
    {
        const char* Name;
        int32_t Width;                          // 0: the copy of the source's own size
        int32_t Height;
    };
    const Case cases[] = {
        {"a copy of the source's size", 0, 0},
        {"a scaled copy", 32, 32},
        {"a copy of 46341 x 46341", 46341, 46341},
        {"a strip of 16385 x 1", 16385, 1},
    };
    CSurface source(8, 8, PF_X8R8G8B8, CSurface::FlagRenderTarget);
    Fill(*Renderer, source, [](uint32_t, uint32_t) { return 0xFF0000FFu; });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        CSurface target(64, 64, PF_A8R8G8B8, 0);
        Fill(*Renderer, target, [](uint32_t _x, uint32_t _y) { return 0xFF000000u | _y << 8 | _x; });
        const size_t texture = Device->Textures.size() - 1;
        const uint32_t* buffer = target.GetBuffer();
        Device->CreateTextureResults = {UnsupportedMode};
        EXPECT_FALSE(c.Width == 0 ? Renderer->CreateSurfaceCopy(&source, &target)
                                  : Renderer->CreateSurfaceCopy(&source, &target, c.Width, c.Height));
        EXPECT_EQ(64u, target.GetWidth());
        EXPECT_EQ(64u, target.GetHeight());
        EXPECT_EQ(PF_A8R8G8B8, target.GetFormat());
        EXPECT_EQ(0u, target.GetFlags());
        EXPECT_EQ(0u, target.HasMipmaps());
        EXPECT_TRUE(target.IsValid());
        EXPECT_FALSE(Device->Textures[texture]->Released);
        EXPECT_EQ(buffer, target.GetBuffer());

        CSurface copy(1, 1, PF_A8R8G8B8, 0);
        ASSERT_TRUE(Renderer->CreateSurfaceCopy(&target, &copy, 64, 64));
        EXPECT_EQ(0xFF000000u | 63u << 8 | 63u, copy.GetBuffer()[64 * 64 - 1]);
    }
}

TEST_F(RendererWithDevice, UploadsBuildEachMipLevelFromTheOneAbove)
{
    OpenWindow(1024, 768);
    // Alternating columns of 0 and 8 in blue average to 4 on every level.
    CSurface surface(256, 256, PF_A8R8G8B8, CSurface::FlagMipmaps);
    Fill(*Renderer, surface, [](uint32_t _x, uint32_t) { return 0xFF000000u | (_x % 2) * 8; });
    Device->ClearRecords();
    surface.CommitBits();
    const auto levels = Device->CallsNamed("LockSurface");
    ASSERT_EQ(3u, levels.size());
    EXPECT_EQ(128u, levels[0].B);
    EXPECT_EQ(64u, levels[1].B);
    EXPECT_EQ(32u, levels[2].B);
    const auto& pixels = Device->Textures.back()->Pixels;
    EXPECT_EQ(0xFF000008u, pixels[0][1]);
    EXPECT_EQ(0xFF000004u, pixels[1][127 * 128 + 5]);
    EXPECT_EQ(0xFF000004u, pixels[3][31 * 32 + 31]);
    EXPECT_EQ(3u, Device->CountCalls("ReleaseSurface"));
}

TEST_F(RendererWithDevice, WideMipmappedSurfacesUploadInsideTheScratchArea)
{
    OpenWindow(1024, 768);
    CSurface surface(2048, 2048, PF_A8R8G8B8, CSurface::FlagMipmaps);
    Fill(*Renderer, surface, [](uint32_t, uint32_t _y) { return 0xFF000000u | (_y % 2) * 2; });
    surface.CommitBits();
    const auto& pixels = Device->Textures.back()->Pixels;
    ASSERT_EQ(4u, pixels.size());
    EXPECT_EQ(0xFF000001u, pixels[1][1023 * 1024 + 1023]);
    EXPECT_EQ(0xFF000001u, pixels[3][0]);
}

}  // namespace
}  // namespace oxel::graphics

namespace oxel::graphics {
namespace {

TEST(Renderer, ADistortedMultiPieceTextureIsReportedFromDebugLevelTwo)
{
    auto* device = new test::CRecordingDX();           // deleted with the renderer
    device->Install();
    device->Initialized = true;
    test::CRendererApplication application;
    CRenderer* renderer = application.GetRenderer();
    CSurface surface(8, 8, PF_A8R8G8B8, 0);
    CTexturePiece left(&surface), right(&surface);
    left.Rect = misc::Rect<int>(0, 0, 4, 8);
    right.Rect = misc::Rect<int>(4, 0, 4, 8);
    right.Offset = misc::Vector<int>(4, 0);
    const CTexture texture = CTexture::FromPieces({left, right});
    const misc::Poly<4> quad = misc::Poly4FromRect(misc::Rect<float>(0, 0, 10, 10));

    for (uint32_t level : {1u, 2u})
    {
        SCOPED_TRACE(testing::Message() << "debug level " << level);
        application.SetDebugLevel(level);
        testing::internal::CaptureStderr();
        renderer->RenderTexturePoly4(&texture, quad, Color(0xFFFFFFFFu));
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_EQ(level >= 2, shown.find("Trying to draw distorted multisurface texture!") != std::string::npos)
            << shown;
    }
    EXPECT_EQ(0u, renderer->GetBatch()->GetBatchCount());
}

}  // namespace
}  // namespace oxel::graphics
