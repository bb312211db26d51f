// The Direct3D 9 module over OpenGL, headless: device loss, resets, display modes, and the pixel
// conventions the drawing code relies on.
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/DeviceLoss.h"
#include "platform/d3d9/OffscreenWindow.h"
#include "platform/win32/Library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace platform::d3d9;

// The vertex of format 0x1C4: position with rhw, diffuse, specular, one texture coordinate pair.
struct Vertex
{
    // Position comes first, then the two colours, then the texture pair, because that is the order
    // the vertex format dictates. The fields add up to 16 + 4 + 4 + 8 = 32 bytes, which DrawInto
    // passes as the stride.
    float X, Y, Z, Rhw;
    uint32_t Diffuse;
    uint32_t Specular;
    float U, V;
};
// The flags add up as 0x004 + 0x040 + 0x080 + 0x100 = 0x1C4. XYZRHW marks positions as already in
// screen pixels, so no transform applies to them.
constexpr DWORD VertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Gives each test its own module handle, device and offscreen window, plus helpers that make
// textures, draw into them and read them back as 0xAARRGGBB values.
class Direct3D9GL : public testing::Test
{
protected:
    // A failed ASSERT returns from here and the test body is skipped, but googletest still calls
    // TearDown, which may therefore meet a half-built fixture.
    void SetUp() override
    {
        m_Module = LoadLibraryW(L"d3d9.dll");
        ASSERT_NE(nullptr, m_Module) << "d3d9.so is not beside the test program";
        auto create = reinterpret_cast<Direct3DCreate9Function>(GetProcAddress(m_Module, "Direct3DCreate9"));
        ASSERT_NE(nullptr, create);
        m_Direct3D = create(D3D_SDK_VERSION);
        ASSERT_NE(nullptr, m_Direct3D);
        m_Window = CreateOffscreenWindow(64, 32);
        ASSERT_NE(nullptr, m_Window);
        D3DPRESENT_PARAMETERS parameters = Windowed();
        ASSERT_EQ(D3D_OK, m_Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, m_Window, 0x24, &parameters, &m_Device));
        // DrawPrimitiveUP reads its vertices by the format current on the device, so DrawInto
        // depends on this being set.
        m_Device->SetFVF(VertexFormat);
    }

    // Releases in reverse order of creation. The library goes last because the code behind both
    // interfaces' Release lives in it.
    void TearDown() override
    {
        // The loss state is set without naming a device, so it is cleared here to keep a simulated
        // loss from reaching the next test.
        SetDeviceLossState(DeviceLossNone);
        if (m_Device)
            m_Device->Release();
        if (m_Direct3D)
            m_Direct3D->Release();
        DestroyOffscreenWindow(m_Window);
        if (m_Module)
            FreeLibrary(m_Module);
    }

    // Returns a fresh structure for each use, since CreateDevice and Reset take it by non-const
    // pointer and may write to it. The zeroed back buffer size means the window's client size in
    // windowed mode.
    D3DPRESENT_PARAMETERS Windowed() const
    {
        D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.BackBufferCount = 1;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.Windowed = TRUE;
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return parameters;
    }

    // Makes a one-level texture and hands the caller its reference to release. A render target
    // must live in the default pool, which is what blocks a Reset; other textures are managed and
    // survive one. _pixels is either empty, leaving the contents unset, or holds _width * _height
    // values, top row first.
    IDirect3DTexture9* MakeTexture(UINT _width, UINT _height, bool _render_target,
                                   const std::vector<uint32_t>& _pixels = {})
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3D_OK, m_Device->CreateTexture(_width, _height, 1, _render_target ? D3DUSAGE_RENDERTARGET : 0,
                                                  D3DFMT_A8R8G8B8, _render_target ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED,
                                                  &texture, nullptr));
        if (texture && !_pixels.empty())
        {
            D3DLOCKED_RECT locked{};
            EXPECT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
            // Copies row by row because Pitch is the distance between rows in bytes and may exceed
            // _width * 4.
            for (UINT y = 0; y < _height; ++y)
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &_pixels[y * _width], _width * 4);
            texture->UnlockRect(0);
        }
        return texture;
    }

    // Returns the top level's pixels tightly packed, row after row, so pixel (x, y) is at y *
    // Width + x. A failed lock gives an empty vector, so callers that index the result check its
    // size first. Render targets are read this way too, so the tests need LockRect to succeed on
    // them.
    std::vector<uint32_t> ReadBack(IDirect3DTexture9* _texture)
    {
        D3DSURFACE_DESC desc{};
        _texture->GetLevelDesc(0, &desc);
        D3DLOCKED_RECT locked{};
        std::vector<uint32_t> pixels;
        if (_texture->LockRect(0, &locked, nullptr, 0) != D3D_OK)
            return pixels;
        for (UINT y = 0; y < desc.Height; ++y)
        {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            pixels.insert(pixels.end(), row, row + desc.Width);
        }
        _texture->UnlockRect(0);
        return pixels;
    }

    // Draws into a render-target texture and reads it back.
    void DrawInto(IDirect3DTexture9* _target, const std::vector<Vertex>& _vertices, D3DPRIMITIVETYPE _type, UINT _count)
    {
        // An ASSERT that fails in this helper returns only from the helper; the calling test goes
        // on to its read-back.
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(D3D_OK, _target->GetSurfaceLevel(0, &surface));
        ASSERT_EQ(D3D_OK, m_Device->SetRenderTarget(0, surface));
        // The device keeps its own reference to the bound target, so the one from GetSurfaceLevel
        // can go at once.
        surface->Release();
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        // Opaque black wipes the previous draw and marks the pixels that a primitive did not
        // cover, which the pixel centre test checks for.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        // _count is in primitives, not vertices: a triangle list with a count of 2 reads six
        // vertices.
        EXPECT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(_type, _count, _vertices.data(), sizeof(Vertex)));
        m_Device->EndScene();
    }

    // These start out null so that TearDown can tell how far SetUp got.
    HMODULE m_Module = nullptr;
    IDirect3D9* m_Direct3D = nullptr;
    HWND m_Window = nullptr;
    IDirect3DDevice9* m_Device = nullptr;
};

// Walks the loss cycle in order: the device first reports itself lost, and after the failed
// Present it reports that it can be reset. That answer is asked for twice to show that asking does
// not end the state; only Reset does.
TEST_F(Direct3D9GL, ReportsLossUntilAResetEndsIt)
{
    EXPECT_EQ(D3D_OK, m_Device->TestCooperativeLevel());
    SimulateDeviceLoss();
    EXPECT_EQ(D3DERR_DEVICELOST, m_Device->TestCooperativeLevel());
    EXPECT_EQ(D3DERR_DEVICELOST, m_Device->Present(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(D3DERR_DEVICENOTRESET, m_Device->TestCooperativeLevel());
    EXPECT_EQ(D3DERR_DEVICENOTRESET, m_Device->TestCooperativeLevel());
    D3DPRESENT_PARAMETERS parameters = Windowed();
    EXPECT_EQ(D3D_OK, m_Device->Reset(&parameters));
    EXPECT_EQ(D3D_OK, m_Device->TestCooperativeLevel());
    EXPECT_EQ(D3D_OK, m_Device->Present(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(Direct3D9GL, ResetFailsWhileARenderTargetTextureLives)
{
    // The alpha values differ, zero among them, so the comparison after the resets also shows a
    // lost or altered alpha channel.
    IDirect3DTexture9* managed = MakeTexture(2, 2, false, {0xFF102030, 0x80405060, 0x00708090, 0xFFA0B0C0});
    IDirect3DTexture9* target = MakeTexture(4, 4, true);
    D3DPRESENT_PARAMETERS parameters = Windowed();
    // The living default-pool texture makes this call fail. The same parameters succeed once it is
    // released, so the texture alone is the cause.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->Reset(&parameters));
    target->Release();
    EXPECT_EQ(D3D_OK, m_Device->Reset(&parameters));
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<uint32_t>{0xFF102030, 0x80405060, 0x00708090, 0xFFA0B0C0}), ReadBack(managed));
    managed->Release();
}

TEST_F(Direct3D9GL, ListsTheDisplayAsThirtyTwoBitModes)
{
    const UINT count = m_Direct3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    // Without at least one mode the loop below would pass without checking anything.
    ASSERT_GE(count, 1u);
    for (UINT index = 0; index < count; ++index)
    {
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(D3D_OK, m_Direct3D->EnumAdapterModes(0, D3DFMT_X8R8G8B8, index, &mode));
        EXPECT_GT(mode.Width, 0u);
        EXPECT_GT(mode.Height, 0u);
        EXPECT_EQ(D3DFMT_X8R8G8B8, mode.Format);
    }
    // A format with alpha is not a display format, so it must list no modes.
    EXPECT_EQ(0u, m_Direct3D->GetAdapterModeCount(0, D3DFMT_A8R8G8B8));
}

// Direct3D puts pixel centres on whole coordinates: a quad from -0.5 to 1.5 covers exactly the
// pixels 0 and 1, and texel centres land on pixel centres, so point and linear filtering agree.
TEST_F(Direct3D9GL, MapsPixelCentresAndKeepsRenderTargetRowsTopDown)
{
    // Red and green on top, blue and white below: four different corners, so a flip or a swapped
    // axis shows.
    IDirect3DTexture9* picture = MakeTexture(2, 2, false, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    IDirect3DTexture9* target = MakeTexture(4, 4, true);
    m_Device->SetTexture(0, picture);
    // Linear filtering makes the check strict: a sample off a texel's centre would blend
    // neighbours. Pixel 0 gets u = (0 + 0.5) / 2 = 0.25, which is 0.5 texels in, the centre of
    // texel 0; pixel 1 gets 0.75, the centre of texel 1.
    m_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    m_Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    m_Device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    m_Device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // Both triangles run clockwise on screen, as Direct3D's default culling drops counterclockwise
    // ones. White diffuse leaves the texture's colours unchanged when the two are multiplied.
    const std::vector<Vertex> quad = {
        {-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {1.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 1, 0},
        {1.5f, 1.5f, 0, 1, 0xFFFFFFFF, 0, 1, 1},   {-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0},
        {1.5f, 1.5f, 0, 1, 0xFFFFFFFF, 0, 1, 1},   {-0.5f, 1.5f, 0, 1, 0xFFFFFFFF, 0, 0, 1},
    };
    DrawInto(target, quad, D3DPT_TRIANGLELIST, 2);
    const std::vector<uint32_t> pixels = ReadBack(target);
    ASSERT_EQ(16u, pixels.size());
    // The target is 4 wide, so indices 0 and 1 are the top row and 4 and 5 the row below. Indices
    // 2 and 8 lie just right of and just below the quad and must keep the clear colour.
    EXPECT_EQ(0xFFFF0000u, pixels[0]);
    EXPECT_EQ(0xFF00FF00u, pixels[1]);
    EXPECT_EQ(0xFF000000u, pixels[2]);
    EXPECT_EQ(0xFF0000FFu, pixels[4]);
    EXPECT_EQ(0xFFFFFFFFu, pixels[5]);
    EXPECT_EQ(0xFF000000u, pixels[8]);
    target->Release();
    picture->Release();
}

// Texel 0x80402010 and diffuse 0xC0808080 through stage 0's operations, one set-up after another
// on the same device, back to the first at the end. Channels may differ by one step of rounding.
TEST_F(Direct3D9GL, CombinesTextureAndDiffuseAsStageZeroSays)
{
    struct Case
    {
        DWORD ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2;
        bool Textured;
        uint32_t Expected;
    };
    // In the first case red is 0x40 * 0x80 / 0xFF = 0x20 and alpha is the texture's 0x80. In the
    // third, red is 0x40 + 0x80 = 0xC0 and alpha 0x80 * 0xC0 / 0xFF = 0x60; CURRENT at stage 0
    // means diffuse. A disabled colour op turns off the whole stage, alpha op included, so diffuse
    // passes through. With no texture set, the texture argument counts as opaque white.
    const Case cases[] = {
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0x80201008},
        {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0xC0808080},
        {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, true, 0x60C0A090},
        {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0x80402010},
        {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0xC0808080},
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, false, 0xC0808080},
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0x80201008},
    };
    // With a single texel, coordinates and filtering cannot affect the result.
    IDirect3DTexture9* picture = MakeTexture(1, 1, false, {0x80402010});
    IDirect3DTexture9* target = MakeTexture(2, 2, true);
    const uint32_t diffuse = 0xC0808080;
    const std::vector<Vertex> quad = {
        {-0.5f, -0.5f, 0, 1, diffuse, 0, 0, 0}, {1.5f, -0.5f, 0, 1, diffuse, 0, 1, 0},
        {1.5f, 1.5f, 0, 1, diffuse, 0, 1, 1},   {-0.5f, -0.5f, 0, 1, diffuse, 0, 0, 0},
        {1.5f, 1.5f, 0, 1, diffuse, 0, 1, 1},   {-0.5f, 1.5f, 0, 1, diffuse, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        // Stage states persist on the device, so each case sets all of them rather than inherit
        // from the one before.
        m_Device->SetTexture(0, c.Textured ? picture : nullptr);
        m_Device->SetTextureStageState(0, D3DTSS_COLOROP, c.ColorOp);
        m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, c.ColorArg1);
        m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, c.ColorArg2);
        m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.AlphaOp);
        m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.AlphaArg1);
        m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.AlphaArg2);
        DrawInto(target, quad, D3DPT_TRIANGLELIST, 2);
        const std::vector<uint32_t> pixels = ReadBack(target);
        ASSERT_EQ(4u, pixels.size());
        // Comparing channel by channel keeps the tolerance of one step within each channel; on
        // whole values it would cover only the lowest one, blue.
        for (int shift = 0; shift < 32; shift += 8)
        {
            const int got = int(pixels[3] >> shift & 0xFF);
            const int expected = int(c.Expected >> shift & 0xFF);
            EXPECT_NEAR(expected, got, 1) << std::hex << "colour op " << c.ColorOp << ", alpha op " << c.AlphaOp
                                          << ", textured " << c.Textured << ": got " << pixels[3];
        }
    }
    target->Release();
    picture->Release();
}

TEST_F(Direct3D9GL, TakesTheCursorPictureFromASurface)
{
    IDirect3DTexture9* picture = MakeTexture(4, 4, false, std::vector<uint32_t>(16, 0xFFFF0000));
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(D3D_OK, picture->GetSurfaceLevel(0, &surface));
    EXPECT_EQ(D3D_OK, m_Device->SetCursorProperties(0, 0, surface));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetCursorProperties(0, 0, nullptr));
    m_Device->SetCursorPosition(1, 1, D3DCURSOR_IMMEDIATE_UPDATE);
    // ShowCursor returns the previous visibility. This call only sets a known state, so its result
    // is ignored; the next two must then return FALSE and TRUE.
    m_Device->ShowCursor(FALSE);
    EXPECT_EQ(FALSE, m_Device->ShowCursor(TRUE));
    EXPECT_EQ(TRUE, m_Device->ShowCursor(TRUE));
    surface->Release();
    picture->Release();
}

}  // namespace
