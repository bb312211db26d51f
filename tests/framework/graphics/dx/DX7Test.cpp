// The DirectDraw 7 device on the software DirectDraw, in a window without OpenGL: texture
// descriptions, mip levels, pixel transfer, presenting, full-screen flips and re-creation after
// a display mode change.
#include "framework/graphics/dx/DX7.h"

#include "framework/core/ResourceManager.h"
#include "framework/core/StandaloneApplication.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "platform/ddraw7/DDraw7.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Window.h"
#include "tests/support/DeviceTextures.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RendererApplication.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace oxel::graphics {
namespace {

// The fixture uses these for both the window and the source resolution, and the presenting test
// compares the size of the pixels it reads back with them.
constexpr uint32_t Width = 320;
constexpr uint32_t Height = 240;

class CDX7Application : public test::CRendererApplication
{
public:
    using CRendererApplication::CRendererApplication;
    void SetResourceManager(std::unique_ptr<core::CResourceManager> _resources)
    {
        // The renderer is given the new loader before the assignment below destroys the old
        // manager, so it never keeps a pointer to a deleted one. Passing null detaches the loader
        // and drops the manager.
        m_Renderer->SetSurfaceLoader(_resources.get());
        m_ResourceManager = std::move(_resources);
    }
};

// DXTexture is an opaque handle. The cast is valid here because the DirectDraw 7 device hands out
// its surfaces under that type; the fixture checks the device's version first.
IDirectDrawSurface7* AsSurface(DXTexture* _texture) { return reinterpret_cast<IDirectDrawSurface7*>(_texture); }

DDSURFACEDESC2 DescriptionOf(IDirectDrawSurface7* _surface)
{
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof(desc));
    // DirectDraw requires the caller to fill in the structure's size before asking for a
    // description.
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(DD_OK, _surface->GetSurfaceDesc(&desc));
    return desc;
}

class DX7 : public testing::Test
{
protected:
    void SetUp() override
    {
        // The variable has to be set before the shell and the device start, as it steers which
        // device they get. TearDown removes it again so that later tests in the process are not
        // affected.
        setenv("OXEL_NO_GL", "1", 1);
        ASSERT_TRUE(m_Shell.Init());
        ASSERT_TRUE(m_Shell.CreateOrResizeWindow(false, true, Width, Height));
        m_Application = std::make_unique<CDX7Application>(&m_Shell);
        m_Renderer = m_Application->GetRenderer();
        ASSERT_NE(nullptr, g_DX);
        ASSERT_EQ(7, g_DX->GetVersion());
        m_Renderer->SetSourceResolution(Width, Height);
        ASSERT_TRUE(m_Renderer->InitWindow(false, true, Width, Height));
    }

    void TearDown() override
    {
        // The application may be missing if an assertion stopped SetUp early. The resource manager
        // goes first, while the renderer still exists, and the application goes before the shell
        // whose address it was given.
        if (m_Application)
            m_Application->SetResourceManager(nullptr);
        m_Application.reset();
        unsetenv("OXEL_NO_GL");
    }

    test::CLogRecorder m_Log;                           // first: it must exist before any record
    core::CStandaloneApplication m_Shell{false, false};
    std::unique_ptr<CDX7Application> m_Application;
    CRenderer* m_Renderer = nullptr;
};

TEST_F(DX7, HasNoShadersAndKeepsTheMipFilterAtNone)
{
    EXPECT_TRUE(g_DX->IsInitialized());
    EXPECT_EQ(misc::Vector<int>(-1, -1), g_DX->GetPixelShaderVersion());
    EXPECT_EQ(-1, g_DX->CompileShaderFromFile(L"shader.txt", "ps_main", "ps_2_0", nullptr, nullptr, nullptr));
    EXPECT_EQ(0u, g_DX->GetTextureFilterCaps() & 0x20);
    EXPECT_NE(nullptr, g_DX->GetDevice());
    ResolutionsT resolutions;
    g_DX->EnumResolutions(resolutions);
    // An empty list passes, so the test does not depend on which modes the display offers; each
    // entry that is listed must have a height and 32 bit colour.
    for (const Resolution& resolution : resolutions)
    {
        EXPECT_GT(resolution.Height, 0u);
        EXPECT_TRUE(resolution.Bpp32);
    }
}

TEST_F(DX7, DescribesTexturesForTheRuntimeAndRenderTargetsForTheDevice)
{
    struct Case
    {
        const char* Name;
        bool RenderTarget;
        uint32_t Levels;
        DWORD Flags, Caps, Caps2, MipMapCount, LevelCount;
    };
    // Asking for one level or for none gives the same description, with no mip count. The
    // mipmapped row differs by 0x20000 in the flags and 0x400008 in the caps. A render target
    // ignores the four levels asked for and reports zero.
    const Case cases[] = {
        {"mipmapped", false, 4, 0x21007, 0x401008, 0x10, 4, 4},
        {"one level", false, 1, 0x1007, 0x1000, 0x10, 0, 0},
        {"no levels asked", false, 0, 0x1007, 0x1000, 0x10, 0, 0},
        {"render target", true, 4, 0x1007, 0x3000, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        DXTexture* texture = nullptr;
        ASSERT_EQ(0, g_DX->CreateTexture(256, 256, c.RenderTarget, c.Levels, &texture));
        const DDSURFACEDESC2 desc = DescriptionOf(AsSurface(texture));
        EXPECT_EQ(124u, desc.dwSize);
        EXPECT_EQ(c.Flags, desc.dwFlags);
        EXPECT_EQ(c.Caps, desc.ddsCaps.dwCaps);
        EXPECT_EQ(c.Caps2, desc.ddsCaps.dwCaps2);
        EXPECT_EQ(c.MipMapCount, desc.dwMipMapCount);
        EXPECT_EQ(32u, desc.ddpfPixelFormat.dwSize);
        EXPECT_EQ(0x41u, desc.ddpfPixelFormat.dwFlags);
        EXPECT_EQ(32u, desc.ddpfPixelFormat.dwRGBBitCount);
        EXPECT_EQ(0xFF0000u, desc.ddpfPixelFormat.dwRBitMask);
        EXPECT_EQ(0xFF00u, desc.ddpfPixelFormat.dwGBitMask);
        EXPECT_EQ(0xFFu, desc.ddpfPixelFormat.dwBBitMask);
        EXPECT_EQ(0xFF000000u, desc.ddpfPixelFormat.dwRGBAlphaBitMask);
        EXPECT_EQ(c.LevelCount, g_DX->GetLevelCount(texture));
        g_DX->ReleaseTexture(texture);
    }
}

TEST_F(DX7, HandsOutTheLevelsBelowTheTop)
{
    DXTexture* texture = nullptr;
    ASSERT_EQ(0, g_DX->CreateTexture(256, 256, false, 4, &texture));
    // Four levels of a 256 pixel texture are 256, 128, 64 and 32. The top one is the texture
    // itself, so three are left to list.
    test::ExpectSurfaceLevels(texture, {128, 64, 32});
    g_DX->ReleaseTexture(texture);
}

TEST_F(DX7, GivesCommittedPixelsBackAndKeepsThemOverAWindowedResize)
{
    CSurface sprite(4, 2, PF_A8R8G8B8, 0);
    ASSERT_TRUE(m_Renderer->CreateSurface(&sprite, false));
    sprite.CreateBuffer();
    // Gives every pixel its own colour, so swapped rows or columns would show. The largest
    // product, 7 * 0x112233 = 0x77EF65, stays below the alpha byte.
    for (uint32_t i = 0; i < 8; ++i)
        sprite.GetBuffer()[i] = 0xFF000000u | (i * 0x112233u);
    const std::vector<uint32_t> committed(sprite.GetBuffer(), sprite.GetBuffer() + 8);
    sprite.CommitBits();
    sprite.DropBuffer();
    sprite.CreateBuffer();
    // Clearing the fresh buffer makes sure the values compared below come from the device's
    // texture and not from old memory.
    std::fill(sprite.GetBuffer(), sprite.GetBuffer() + 8, 0u);
    sprite.LoadBuffer();
    ASSERT_NE(nullptr, sprite.GetBuffer());
    EXPECT_EQ(committed, std::vector<uint32_t>(sprite.GetBuffer(), sprite.GetBuffer() + 8));

    DXTexture* before = sprite.GetDeviceTexture();
    ASSERT_TRUE(m_Shell.CreateOrResizeWindow(false, true, 400, 300));
    ASSERT_TRUE(m_Renderer->InitWindow(false, true, 400, 300));
    EXPECT_EQ(400u, m_Renderer->GetWidth());
    // A windowed resize keeps the device's textures: both the handle and the pixels must be
    // unchanged, with no reload in between.
    EXPECT_EQ(before, sprite.GetDeviceTexture());
    EXPECT_EQ(committed, test::ReadTexture(sprite.GetDeviceTexture()));
}

// The loading thread makes and fills a texture while the main thread shows frames; both hold one
// lock around device calls, as the renderer's lock does.
TEST_F(DX7, ShowsATextureMadeOnTheLoadingThread)
{
    std::mutex renderer_lock;
    // The main thread polls this outside the lock, so it must be atomic. It stays null if the
    // texture could not be made, and the assertion after the join reports that.
    std::atomic<DXTexture*> made{nullptr};
    std::thread loader([&] {
        std::lock_guard<std::mutex> lock(renderer_lock);
        DXTexture* texture = nullptr;
        if (g_DX->CreateTexture(4, 4, false, 1, &texture) != 0)
            return;
        void* bits = nullptr;
        uint32_t width = 0, height = 0;
        int32_t pitch = 0;
        g_DX->LockTexture(texture, &bits, &width, &height, &pitch);
        for (uint32_t y = 0; bits && y < height; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) + y * pitch), width, 0xFF3366CCu);
        g_DX->UnlockTexture(texture);
        // Published after the unlock, so a thread that sees the handle finds the texture complete.
        made = texture;
    });
    // The frame limit keeps the loop from running forever if the loader fails. It may also end
    // before the loader does, which is why the result is read after the join.
    for (int frame = 0; frame < 200 && !made; ++frame)
    {
        std::lock_guard<std::mutex> lock(renderer_lock);
        ASSERT_TRUE(g_DX->BeginScene());
        g_DX->EndScene();
    }
    loader.join();
    ASSERT_NE(nullptr, made.load());
    EXPECT_EQ(std::vector<uint32_t>(16, 0xFF3366CC), test::ReadTexture(made));
    g_DX->ReleaseTexture(made);
}

TEST_F(DX7, ShowsTheWholeFrameAtTheClientOriginOfAMovedWindow)
{
    const HWND window = m_Shell.GetWindow();
    RECT frame{};
    ASSERT_TRUE(GetWindowRect(window, &frame));
    // SWP_NOSIZE makes the call ignore the zero width and height, so the window moves and keeps
    // its size.
    ASSERT_TRUE(SetWindowPos(window, nullptr, frame.left + 37, frame.top + 21, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE));
    RECT moved{};
    ASSERT_TRUE(GetWindowRect(window, &moved));
    EXPECT_EQ(frame.left + 37, moved.left);

    ASSERT_TRUE(m_Renderer->BeginScene());
    g_DX->Clear(0xFF336699);
    m_Renderer->EndScene();

    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(platform::ddraw7::ReadWindowPixels(window, shown, width, height));
    ASSERT_EQ(int(Width), width);
    ASSERT_EQ(int(Height), height);
    // Samples the corners, the edge middles and the centre. A frame placed off the client origin
    // or cut short would miss some of these nine points. The alpha byte is forced on, since only
    // the colour is compared.
    for (int y : {0, height / 2, height - 1})
        for (int x : {0, width / 2, width - 1})
            EXPECT_EQ(0xFF336699u, shown[size_t(y) * size_t(width) + size_t(x)] | 0xFF000000u) << x << ", " << y;
}

TEST_F(DX7, ReportsAFailedFlipAndSaysTheFrameWasNotShown)
{
    const HWND window = m_Shell.GetWindow();
    g_DX->Release(false);
    ASSERT_TRUE(g_DX->Init(window, 640, 480, true, false));
    // One frame is shown successfully first, so the failure that follows can be put down to the
    // simulated mode change and not to the setup.
    ASSERT_TRUE(g_DX->BeginScene());
    EXPECT_TRUE(g_DX->EndScene());

    ASSERT_TRUE(g_DX->BeginScene());
    platform::ddraw7::SimulateWrongMode();
    EXPECT_FALSE(g_DX->EndScene());
    test::CLogRecorder::Record record;
    ASSERT_TRUE(m_Log.WaitFor(L"Primary surface flip failed, result: DDERR_SURFACELOST", &record));
    EXPECT_EQ(20u, record.Level);
    // The failed flip does not repair the device: the error persists until the device is released
    // and initialised again.
    EXPECT_EQ(static_cast<HRESULT>(0x8876024B), g_DX->TestCooperativeLevel());

    // A new DirectDraw object starts from the new mode.
    g_DX->Release(false);
    ASSERT_TRUE(g_DX->Init(window, Width, Height, false, false));
    EXPECT_EQ(0, g_DX->TestCooperativeLevel());
}

TEST_F(DX7, AModeChangeRemakesTheDeviceAndReloadsSurfacesFromTheirFiles)
{
    test::CTempDir folder;
    // Declared after the folder and so destroyed before it: the process leaves the directory
    // before the directory is removed.
    test::CCurrentDir current(folder.Path());
    test::PngFile png{2, 2, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}};
    // Four pixels of the bytes R, G, B, A. They read back as 0xFF336699, with alpha in the top
    // byte.
    for (int i = 0; i < 4; ++i)
        png.Rows.insert(png.Rows.end(), {0x33, 0x66, 0x99, 0xFF});
    folder.Write("picture.png", test::EncodePng(png));
    // Setting the manager also makes it the renderer's surface loader, which the re-creation needs
    // to read the picture again from its file.
    m_Application->SetResourceManager(std::make_unique<core::CResourceManager>());
    core::CResourceManager* manager = m_Application->GetResourceManager();
    CSurface* surface = manager->LoadSurface(platform::GetCurrentFolder() + L"\\picture.png", false, false);
    ASSERT_NE(nullptr, surface);
    ASSERT_EQ(std::vector<uint32_t>(4, 0xFF336699), test::ReadTexture(surface->GetDeviceTexture()));

    ASSERT_TRUE(m_Renderer->BeginScene());
    m_Renderer->EndScene();
    // From here on the old device is unusable. The next BeginScene has to notice this, remake the
    // device and reload the surface, and still return true so that the frame goes on.
    platform::ddraw7::SimulateWrongMode();
    ASSERT_TRUE(m_Renderer->BeginScene());      // re-created at once, then drawn
    m_Renderer->EndScene();
    EXPECT_EQ(0, g_DX->TestCooperativeLevel());
    // The CSurface object outlives the device, so the manager's pointer stays usable. Its device
    // texture may be a different one, so it is fetched again here and not kept from before.
    ASSERT_TRUE(surface->IsValid());
    EXPECT_EQ(std::vector<uint32_t>(4, 0xFF336699), test::ReadTexture(surface->GetDeviceTexture()));
}

}  // namespace
}  // namespace oxel::graphics
