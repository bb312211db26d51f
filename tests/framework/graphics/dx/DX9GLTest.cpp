// The Direct3D 9 device on the real OpenGL module, headless: pixels read back through a
// render-target texture, resets, device loss, the loading thread, and the missing modules.
#include "framework/graphics/PixelShader.h"
#include "framework/graphics/dx/DX.h"
#include "framework/graphics/dx/DX9.h"
#include "platform/d3d9/DeviceLoss.h"
#include "platform/d3d9/OffscreenWindow.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DeviceTextures.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace oxel::graphics {
namespace {

namespace fs = std::filesystem;

// The vertex of format 0x1C4.
struct Vertex
{
    // The array goes to DrawPrimitiveUP as raw memory with sizeof(Vertex), 32 bytes, as the
    // stride, so the order and sizes of these fields have to match the format. The tests'
    // aggregate initialisers rely on the same order.
    float X, Y, Z, Rhw;
    uint32_t Diffuse;
    uint32_t Specular;
    float U, V;
};

// Two triangles over the pixels [x, x + size) x [y, y + size), with the half-pixel shift that
// drawing code applies for Direct3D's pixel centres.
std::vector<Vertex> Quad(float _x, float _y, float _size, uint32_t _diffuse)
{
    // Pixel centres lie on whole coordinates in Direct3D 9, so the shift puts the edges halfway
    // between them. For example _x = 2 and _size = 2 give edges at 1.5 and 3.5, which enclose the
    // centres of pixels 2 and 3 and no others.
    const float left = _x - 0.5f;
    const float top = _y - 0.5f;
    const float right = left + _size;
    const float bottom = top + _size;
    // The corners run top left, top right, bottom right, then top left, bottom right, bottom left.
    // Texture coordinates go from 0 to 1 over the whole quad, whatever its size. The first three
    // vertices alone make the upper right half, which the seven-vertex test relies on.
    return {
        {left, top, 0, 1, _diffuse, 0, 0, 0},     {right, top, 0, 1, _diffuse, 0, 1, 0},
        {right, bottom, 0, 1, _diffuse, 0, 1, 1}, {left, top, 0, 1, _diffuse, 0, 0, 0},
        {right, bottom, 0, 1, _diffuse, 0, 1, 1}, {left, bottom, 0, 1, _diffuse, 0, 0, 1},
    };
}

// Channels of 0xAARRGGBB, each within a tolerance.
void ExpectPixel(uint32_t _expected, uint32_t _actual, int _tolerance, const char* _where)
{
    // Channels are compared one by one because a rounding step of 1 in red would differ by 0x10000
    // as a whole number, and no single tolerance would fit all four.
    for (int shift : {24, 16, 8, 0})
    {
        const int expected = int((_expected >> shift) & 0xFF);
        const int actual = int((_actual >> shift) & 0xFF);
        EXPECT_NEAR(expected, actual, _tolerance)
            << _where << ": expected " << std::hex << _expected << ", got " << _actual << " (shift " << std::dec
            << shift << ")";
    }
}

// Runs one test of this program in a copy of the program's folder that lacks the named modules.
// The copy's test sees OXEL_TEST_IN_COPY=1.
int RunInCopyWithout(const std::vector<std::string>& _missing, const std::string& _test)
{
    // The child runs from a folder of its own, so leaving a module out there does not touch the
    // folder that the other tests use.
    test::CTempDir copy;
    const fs::path program = fs::current_path();    // tests run in the program's folder
    for (const char* name : {"oxel_tests", "libplatform.so", "d3d9.so", "d3dx9d.so"})
    {
        // A name listed in _missing is simply not copied. It has to match an entry of this list
        // exactly, otherwise the copy is complete and the test runs with the module present.
        if (std::find(_missing.begin(), _missing.end(), name) != _missing.end())
            continue;
        fs::copy_file(program / name, copy.Path() / name);
    }
    // The filter limits the child to the one named test, and the variable makes InCopy() true
    // there. Without it the child would take the parent's branch and start a copy of its own,
    // without end.
    test::CChildProcess run(copy.Path() / "oxel_tests", {"--gtest_filter=" + _test}, copy.Path() / "output.txt",
                            {"OXEL_TEST_IN_COPY=1"});
    const int status = run.WaitForExit("the copy's run");
    // The failure is reported here, together with the child's output, because the callers drop the
    // returned status.
    if (status != 0)
        ADD_FAILURE() << "the copy's run failed:\n" << run.Output();
    return status;
}

bool InCopy()
{
    // An unset variable gives null, which is checked before strcmp. Values other than exactly "1"
    // count as not being in the copy.
    const char* flag = std::getenv("OXEL_TEST_IN_COPY");
    return flag && std::strcmp(flag, "1") == 0;
}

// Gives each test a 64 by 48 window and a freshly initialised device behind the global g_DX, with
// default render states and stage states. Tests may reset or re-create the device themselves, as
// long as the window stays alive until TearDown.
class DX9GL : public testing::Test
{
protected:
    // The window comes first because Init needs it. A failed ASSERT here makes GoogleTest skip the
    // test body, but TearDown still runs.
    void SetUp() override
    {
        m_Window = platform::d3d9::CreateOffscreenWindow(64, 48);
        ASSERT_NE(nullptr, m_Window);
        CreateDX();
        ASSERT_NE(nullptr, g_DX);
        ASSERT_TRUE(g_DX->Init(m_Window, 64, 48, false, false));
        g_DX->SetDefaultRenderStates();
        // The array is indexed by stage-state id and covers every id below StageStateCount, while
        // the device accepts just some of them. The loop below therefore asks
        // IsStageStateSupported before it sets a value.
        uint32_t stages[StageStateCount] = {};
        g_DX->GetDefaultStageStates(stages);
        for (uint32_t id = 0; id < StageStateCount; ++id)
            if (g_DX->IsStageStateSupported(id))
                g_DX->SetTextureStageState(0, id, stages[id]);
    }

    // The loss state is set through a free function and not through the device, so it is put back
    // first: a test that stops halfway through a simulated loss must not pass it on to the next
    // one. The device goes before the window it was initialised with.
    void TearDown() override
    {
        platform::d3d9::SetDeviceLossState(platform::d3d9::DeviceLossNone);
        DestroyDX();
        platform::d3d9::DestroyOffscreenWindow(m_Window);
    }

    // Returns null when creation fails, after recording a non-fatal failure, since a function with
    // a return value cannot use ASSERT. With no pixels given the contents are left alone, which
    // suits render targets that a scene clears before drawing. The caller releases the texture.
    DXTexture* MakeTexture(uint32_t _width, uint32_t _height, bool _render_target,
                           const std::vector<uint32_t>& _pixels = {})
    {
        DXTexture* texture = nullptr;
        EXPECT_EQ(0, g_DX->CreateTexture(_width, _height, _render_target, 0, &texture));
        if (texture && !_pixels.empty())
            Fill(texture, _pixels);
        return texture;
    }

    // _pixels holds tightly packed rows, top row first, and must have at least width * height
    // entries for the size that the lock reports. A failed ASSERT leaves this function alone; the
    // calling test goes on.
    static void Fill(DXTexture* _texture, const std::vector<uint32_t>& _pixels)
    {
        void* bits = nullptr;
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t pitch = 0;
        g_DX->LockTexture(_texture, &bits, &width, &height, &pitch);
        ASSERT_NE(nullptr, bits);
        // Rows are copied one at a time because the pitch is the distance in bytes between rows of
        // the locked memory and may be larger than width * 4.
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(bits) + y * pitch, &_pixels[y * width], width * 4);
        g_DX->UnlockTexture(_texture);
    }

    // The device takes a number of vertices here, not of triangles. A _count of 0 stands for the
    // whole vector; another value passes on just the first vertices, and must not exceed the
    // vector's size.
    static void Draw(const std::vector<Vertex>& _vertices, uint32_t _count = 0)
    {
        EXPECT_EQ(0, g_DX->DrawPrimitiveUP(PrimitiveTriangleList, _vertices.data(),
                                           _count ? _count : uint32_t(_vertices.size()), VertexFormat,
                                           sizeof(Vertex)));
    }

    HWND m_Window = nullptr;
};

TEST_F(DX9GL, IsTheDirect3DNineDevice)
{
    // The version tells the two devices apart: 9 here, and 7 in the tests that hide the Direct3D
    // module.
    EXPECT_EQ(9, g_DX->GetVersion());
    EXPECT_TRUE(g_DX->IsInitialized());
    EXPECT_NE(nullptr, g_DX->GetDevice());
    EXPECT_EQ(misc::Vector<int>(2, 0), g_DX->GetPixelShaderVersion());
    // Linear filtering between mip levels in Direct3D 7's numbering is not claimed.
    EXPECT_EQ(0u, g_DX->GetTextureFilterCaps() & 0x20);
    // A second call keeps the device.
    CDX* device = g_DX;
    // CreateDX leaves an existing g_DX in place, so a caller that wants the other device has to
    // call DestroyDX first.
    CreateDX();
    EXPECT_EQ(device, g_DX);
}

TEST_F(DX9GL, AppliesExactlyTheSharedStageStates)
{
    // The range runs past the highest supported id, 18, so that the gaps are tested as well as the
    // hits: 0, 7 to 10, 12, 15 and 19 to 39 must be refused.
    for (uint32_t id = 0; id < 40; ++id)
    {
        const bool supported = (id >= 1 && id <= 6) || id == 11 || id == 13 || id == 14 || (id >= 16 && id <= 18);
        EXPECT_EQ(supported, g_DX->IsStageStateSupported(id)) << "id " << id;
    }
}

TEST_F(DX9GL, ListsThirtyTwoBitModes)
{
    ResolutionsT modes;
    g_DX->EnumResolutions(modes);
    // An empty list would let the loop below pass without checking a single mode.
    ASSERT_FALSE(modes.empty());
    for (const Resolution& mode : modes)
    {
        EXPECT_TRUE(mode.Bpp32);
        EXPECT_GE(mode.Width, mode.Height);
    }
}

// A 2 by 2 texture over 2 by 2 pixels: texel centres fall on pixel centres, so the linear filter
// gives the texels themselves. Normal blending mixes by the source alpha; additive adds the
// source times its alpha; the diffuse colour multiplies the texture.
TEST_F(DX9GL, DrawsTexturedQuadsWithNormalAndAdditiveBlending)
{
    // Texels in row order: half-transparent red and opaque green on top, opaque blue and fully
    // transparent white below. Each of them shows a different case of the blend formula.
    DXTexture* picture = MakeTexture(2, 2, false, {0x80FF0000, 0xFF00FF00, 0xFF0000FF, 0x00FFFFFF});
    // Eight columns hold four quads of two pixels side by side. The quads fill rows 0 and 1, and
    // rows 2 and 3 stay empty for the check of the row order.
    DXTexture* target = MakeTexture(8, 4, true);
    // The target is chosen before BeginScene because that call clears whatever is current. In the
    // other order the back buffer would be cleared and the texture would keep undefined contents.
    ASSERT_EQ(0, g_DX->SetRenderTarget(target));
    ASSERT_TRUE(g_DX->BeginScene());          // clears the target to opaque black
    g_DX->SetTexture(0, picture);
    Draw(Quad(0, 0, 2, 0xFFFFFFFF));
    g_DX->SetRenderState(RenderStateDestBlend, BlendFactorOne);
    Draw(Quad(2, 0, 2, 0xFFFFFFFF));
    // Back to normal blending; the additive factor would otherwise stay in force for the two quads
    // that follow.
    g_DX->SetRenderState(RenderStateDestBlend, BlendFactorInvSrcAlpha);
    Draw(Quad(4, 0, 2, 0xFF808080));           // half brightness
    g_DX->SetTexture(0, nullptr);
    Draw(Quad(6, 0, 2, 0xFF20C040));           // no texture: the diffuse colour alone
    g_DX->SetRenderTarget(nullptr);
    EXPECT_TRUE(g_DX->EndScene());

    const std::vector<uint32_t> pixels = test::ReadTexture(target);
    ASSERT_EQ(32u, pixels.size());
    // The half-transparent red has alpha 0x80, which is 128. Over opaque black its red becomes 255
    // * 128 / 255 = 128 = 0x80, and its alpha 128 * 128 / 255 + 255 * 127 / 255, about 191 = 0xBF.
    // Transparent white adds nothing and leaves black.
    const uint32_t* row0 = &pixels[0];
    const uint32_t* row1 = &pixels[8];
    // Normal: colour = src * a + dst * (1 - a); alpha likewise (dst alpha is 255).
    ExpectPixel(0xBF800000, row0[0], 1, "normal, half-transparent red");
    ExpectPixel(0xFF00FF00, row0[1], 1, "normal, green");
    ExpectPixel(0xFF0000FF, row1[0], 1, "normal, blue");
    ExpectPixel(0xFF000000, row1[1], 1, "normal, transparent white");
    // Additive: colour = dst + src * a.
    ExpectPixel(0xFF800000, row0[2], 1, "additive, half-transparent red");
    // In the additive quad alpha adds up too: about 64 from the source plus 255 already there
    // saturates at 255, so these pixels have alpha 0xFF where the normal blend gave 0xBF.
    ExpectPixel(0xFF00FF00, row0[3], 1, "additive, green");
    ExpectPixel(0xFF000000, row1[3], 1, "additive, transparent white");
    // Modulated by a half-bright diffuse.
    ExpectPixel(0xFF008000, row0[5], 1, "modulated green");
    // Texel 255 times diffuse 128 / 255 gives 128 = 0x80. The quad starts at column 4, so row1[4]
    // is its bottom left texel, the blue one.
    ExpectPixel(0xFF000080, row1[4], 1, "modulated blue");
    // Untextured.
    ExpectPixel(0xFF20C040, row0[6], 0, "untextured");
    ExpectPixel(0xFF20C040, row1[7], 0, "untextured");
    // Rows are top to bottom: nothing was drawn below row 1.
    ExpectPixel(0xFF000000, pixels[2 * 8 + 0], 0, "row 2");
    ExpectPixel(0xFF000000, pixels[3 * 8 + 6], 0, "row 3");

    g_DX->ReleaseTexture(target);
    g_DX->ReleaseTexture(picture);
}

TEST_F(DX9GL, DrawsTwoTrianglesForSevenTriangleListVertices)
{
    DXTexture* target = MakeTexture(8, 2, true);
    ASSERT_EQ(0, g_DX->SetRenderTarget(target));
    ASSERT_TRUE(g_DX->BeginScene());
    g_DX->SetTexture(0, nullptr);
    // Six vertices cover pixels 0..1; the next three would cover pixels 4..5 as a third triangle.
    std::vector<Vertex> vertices = Quad(0, 0, 2, 0xFFFFFFFF);
    // The upper right half of a quad at column 4. Drawn by mistake, it would light pixels 4 and 5
    // of the top row, which are checked below.
    const std::vector<Vertex> further = Quad(4, 0, 2, 0xFFFFFFFF);
    vertices.insert(vertices.end(), further.begin(), further.begin() + 3);
    // Seven vertices make 7 / 3 = 2 triangles and the odd one is dropped. The vector really holds
    // nine, so a count rounded up to three triangles would show in the picture instead of reading
    // past the array.
    Draw(vertices, 7);
    g_DX->SetRenderTarget(nullptr);
    g_DX->EndScene();
    const std::vector<uint32_t> pixels = test::ReadTexture(target);
    ASSERT_EQ(16u, pixels.size());
    ExpectPixel(0xFFFFFFFF, pixels[0], 0, "first quad");
    ExpectPixel(0xFFFFFFFF, pixels[9], 0, "first quad");
    ExpectPixel(0xFF000000, pixels[5], 0, "no third triangle");
    ExpectPixel(0xFF000000, pixels[4], 0, "no third triangle");
    g_DX->ReleaseTexture(target);
}

// Strips and fans of n vertices make n - 2 triangles: the device never reads past the caller's
// last vertex.
TEST_F(DX9GL, DrawsStripsAndFansFromExactlyTheGivenVertices)
{
    DXTexture* target = MakeTexture(4, 2, true);
    ASSERT_EQ(0, g_DX->SetRenderTarget(target));
    ASSERT_TRUE(g_DX->BeginScene());
    g_DX->SetTexture(0, nullptr);
    // Strip order zigzags: top left, top right, bottom left, bottom right. Each vertex after the
    // second adds a triangle, so four vertices give two, covering columns 0 and 1.
    const std::vector<Vertex> strip = {
        {-0.5f, -0.5f, 0, 1, 0xFFFF0000, 0, 0, 0}, {1.5f, -0.5f, 0, 1, 0xFFFF0000, 0, 0, 0},
        {-0.5f, 1.5f, 0, 1, 0xFFFF0000, 0, 0, 0},  {1.5f, 1.5f, 0, 1, 0xFFFF0000, 0, 0, 0},
    };
    EXPECT_EQ(0, g_DX->DrawPrimitiveUP(PrimitiveTriangleStrip, strip.data(), 4, VertexFormat, sizeof(Vertex)));
    // Fan order goes round the square, and each triangle shares the first vertex. These four
    // vertices cover columns 2 and 3, right beside the strip.
    const std::vector<Vertex> fan = {
        {1.5f, -0.5f, 0, 1, 0xFF0000FF, 0, 0, 0}, {3.5f, -0.5f, 0, 1, 0xFF0000FF, 0, 0, 0},
        {3.5f, 1.5f, 0, 1, 0xFF0000FF, 0, 0, 0},  {1.5f, 1.5f, 0, 1, 0xFF0000FF, 0, 0, 0},
    };
    EXPECT_EQ(0, g_DX->DrawPrimitiveUP(PrimitiveTriangleFan, fan.data(), 4, VertexFormat, sizeof(Vertex)));
    g_DX->SetRenderTarget(nullptr);
    g_DX->EndScene();
    const std::vector<uint32_t> pixels = test::ReadTexture(target);
    ASSERT_EQ(8u, pixels.size());
    // The target is four pixels wide, so index 4 starts the second row: 0, 1, 4 and 5 are the left
    // square, and 2, 3, 6 and 7 the right one.
    for (int index : {0, 1, 4, 5})
        ExpectPixel(0xFFFF0000, pixels[index], 0, "strip");
    for (int index : {2, 3, 6, 7})
        ExpectPixel(0xFF0000FF, pixels[index], 0, "fan");
    g_DX->ReleaseTexture(target);
}

TEST_F(DX9GL, ResetKeepsManagedTexturesAndFailsWhileARenderTargetLives)
{
    // Four different colours reveal swapped rows or columns. They are opaque, so normal blending
    // copies them unchanged when the texture is drawn.
    const std::vector<uint32_t> colours = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
    DXTexture* managed = MakeTexture(2, 2, false, colours);
    DXTexture* target = MakeTexture(2, 2, true);

    // Release(true) followed by Init with a true last argument is the reset path, which keeps the
    // device. Release(false) with a false last argument drops the device and makes a new one.
    g_DX->Release(true);
    EXPECT_FALSE(g_DX->Init(m_Window, 64, 48, false, true));
    // Direct3D 9 refuses a reset while a render target exists. Once the target is gone, Init can
    // be tried again without another Release(true).
    g_DX->ReleaseTexture(target);
    ASSERT_TRUE(g_DX->Init(m_Window, 64, 48, false, true));
    EXPECT_TRUE(g_DX->IsInitialized());

    // The contents survive both in memory and on the device: draw the texture after the reset.
    EXPECT_EQ(colours, test::ReadTexture(managed));
    target = MakeTexture(2, 2, true);
    // A Direct3D 9 reset puts render states back to the API's own defaults, so the program's
    // defaults have to be set again before drawing.
    g_DX->SetDefaultRenderStates();
    ASSERT_EQ(0, g_DX->SetRenderTarget(target));
    ASSERT_TRUE(g_DX->BeginScene());
    g_DX->SetTexture(0, managed);
    Draw(Quad(0, 0, 2, 0xFFFFFFFF));
    g_DX->SetRenderTarget(nullptr);
    g_DX->EndScene();
    EXPECT_EQ(colours, test::ReadTexture(target));
    g_DX->ReleaseTexture(target);
    g_DX->ReleaseTexture(managed);
}

TEST_F(DX9GL, ReportsDeviceLossUntilReset)
{
    EXPECT_EQ(0, g_DX->TestCooperativeLevel());
    // Loss shows at once in TestCooperativeLevel, yet BeginScene still succeeds. Callers learn of
    // it from that query or from EndScene.
    platform::d3d9::SimulateDeviceLoss();
    EXPECT_EQ(static_cast<HRESULT>(0x88760868), g_DX->TestCooperativeLevel());
    ASSERT_TRUE(g_DX->BeginScene());
    EXPECT_FALSE(g_DX->EndScene());             // presenting a lost device fails
    // The code has changed after the failed present, from one ending in 868 to one ending in 869.
    // It goes back to 0 only with the reset below.
    EXPECT_EQ(static_cast<HRESULT>(0x88760869), g_DX->TestCooperativeLevel());
    g_DX->Release(true);
    ASSERT_TRUE(g_DX->Init(m_Window, 64, 48, false, true));
    EXPECT_EQ(0, g_DX->TestCooperativeLevel());
    ASSERT_TRUE(g_DX->BeginScene());
    EXPECT_TRUE(g_DX->EndScene());
}

TEST_F(DX9GL, ReleasingFullyAndInitAgainMakesANewDevice)
{
    // Unlike the reset path, this drops the device itself, so GetDevice gives null until the next
    // Init.
    g_DX->Release(false);
    EXPECT_FALSE(g_DX->IsInitialized());
    EXPECT_EQ(nullptr, g_DX->GetDevice());
    ASSERT_TRUE(g_DX->Init(m_Window, 64, 48, false, false));
    EXPECT_TRUE(g_DX->IsInitialized());
    ASSERT_TRUE(g_DX->BeginScene());
    EXPECT_TRUE(g_DX->EndScene());
}

// Stage-state ids 13 to 18 reach the device as sampler states: a 2 by 1 texture stretched over
// 4 by 1 pixels shows hard steps with the point filter and a ramp with the linear one, and
// wraps or clamps past its edge as the address mode says.
TEST_F(DX9GL, MapsStageStatesToSamplerStates)
{
    DXTexture* picture = MakeTexture(2, 1, false, {0xFF000000, 0xFFFFFFFF});
    DXTexture* target = MakeTexture(4, 2, true);
    ASSERT_EQ(0, g_DX->SetRenderTarget(target));
    ASSERT_TRUE(g_DX->BeginScene());
    // Blending is switched off so the pixels are the filtered texels themselves. This state and
    // the texture stay set for the second scene of the test.
    g_DX->SetRenderState(RenderStateAlphaBlendEnable, 0);
    g_DX->SetTexture(0, picture);
    // Builds a strip four pixels wide and one high, at row _y, with u running from 0 to _u_right.
    // Pixel x samples u = (x + 0.5) / 4 * _u_right, so _u_right = 1 gives 0.125, 0.375, 0.625 and
    // 0.875, and 2 gives 0.25, 0.75, 1.25 and 1.75.
    auto row = [](float _y, float _u_right) {
        return std::vector<Vertex>{
            {-0.5f, _y - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0},       {3.5f, _y - 0.5f, 0, 1, 0xFFFFFFFF, 0, _u_right, 0},
            {3.5f, _y + 0.5f, 0, 1, 0xFFFFFFFF, 0, _u_right, 1}, {-0.5f, _y - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0},
            {3.5f, _y + 0.5f, 0, 1, 0xFFFFFFFF, 0, _u_right, 1}, {-0.5f, _y + 0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 1},
        };
    };
    EXPECT_EQ(0, g_DX->SetTextureStageState(0, StageMagFilter, 1));       // point
    // Both filters are set because the two rows scale differently: the first stretches each texel
    // over two pixels, the second puts one texel on each pixel, right between enlarging and
    // shrinking.
    EXPECT_EQ(0, g_DX->SetTextureStageState(0, StageMinFilter, 1));
    Draw(row(0, 1));
    EXPECT_EQ(0, g_DX->SetTextureStageState(0, StageAddressU, 1));        // wrap
    Draw(row(1, 2));
    g_DX->SetRenderTarget(nullptr);
    g_DX->EndScene();
    std::vector<uint32_t> pixels = test::ReadTexture(target);
    ASSERT_EQ(8u, pixels.size());
    const uint32_t black = 0xFF000000;
    const uint32_t white = 0xFFFFFFFF;
    // The first row samples u below 0.5 twice and above it twice, which gives two hard halves. In
    // the second, wrapping turns 1.25 and 1.75 into 0.25 and 0.75, so black and white repeat.
    EXPECT_EQ((std::vector<uint32_t>{black, black, white, white}), std::vector<uint32_t>(pixels.begin(), pixels.begin() + 4));
    EXPECT_EQ((std::vector<uint32_t>{black, white, black, white}), std::vector<uint32_t>(pixels.begin() + 4, pixels.end()));

    // The default linear filter and clamping: a ramp that stays white past the edge.
    g_DX->SetTextureStageState(0, StageMagFilter, 2);
    g_DX->SetTextureStageState(0, StageMinFilter, 2);
    g_DX->SetTextureStageState(0, StageAddressU, 3);
    ASSERT_EQ(0, g_DX->SetRenderTarget(target));
    ASSERT_TRUE(g_DX->BeginScene());
    Draw(row(0, 1));
    Draw(row(1, 2));
    g_DX->SetRenderTarget(nullptr);
    g_DX->EndScene();
    pixels = test::ReadTexture(target);
    ASSERT_EQ(8u, pixels.size());
    ExpectPixel(0xFF000000, pixels[0], 1, "ramp start");
    // At u = 0.375 the sample lies at 0.375 * 2 - 0.5 = 0.25 of the way from the black to the
    // white texel: 255 * 0.25 is about 64 = 0x40. At u = 0.625 it is 0.75 of the way, about 191 =
    // 0xBF.
    ExpectPixel(0xFF404040, pixels[1], 1, "ramp a quarter");
    ExpectPixel(0xFFBFBFBF, pixels[2], 1, "ramp three quarters");
    ExpectPixel(0xFFFFFFFF, pixels[3], 1, "ramp end");
    // Pixels 6 and 7 are in the second row, with u at 1.25 and 1.75. Clamping holds both at the
    // white edge texel, where wrapping made pixel 6 black.
    ExpectPixel(0xFFFFFFFF, pixels[6], 0, "clamped past the edge");
    ExpectPixel(0xFFFFFFFF, pixels[7], 0, "clamped past the edge");
    g_DX->ReleaseTexture(target);
    g_DX->ReleaseTexture(picture);
}

// The back buffer reads top row first, as a Direct3D surface does.
TEST_F(DX9GL, ReadsTheBackBufferTopDown)
{
    ASSERT_TRUE(g_DX->BeginScene());
    g_DX->SetTexture(0, nullptr);
    Draw(Quad(0, 0, 2, 0xFFFF8000));
    // GetBackBuffer hands out a surface that the caller must give back with ReleaseSurface, after
    // unlocking it.
    DXSurface* back_buffer = g_DX->GetBackBuffer();
    ASSERT_NE(nullptr, back_buffer);
    void* bits = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t pitch = 0;
    g_DX->LockSurface(back_buffer, &bits, &width, &height, &pitch);
    ASSERT_NE(nullptr, bits);
    EXPECT_EQ(64u, width);
    EXPECT_EQ(48u, height);
    // Alpha is forced to 0xFF so that the comparison covers the colour alone, whatever the back
    // buffer keeps in its top byte.
    const auto pixel = [&](uint32_t _x, uint32_t _y) {
        return reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(bits) + _y * pitch)[_x] | 0xFF000000;
    };
    ExpectPixel(0xFFFF8000, pixel(0, 0), 0, "top left");
    ExpectPixel(0xFFFF8000, pixel(1, 1), 0, "inside");
    ExpectPixel(0xFF000000, pixel(2, 0), 0, "right of the quad");
    // The quad touches just rows 0 and 1. Read upside down, it would appear in rows 46 and 47 and
    // fail here as well as at the top left.
    ExpectPixel(0xFF000000, pixel(0, 47), 0, "bottom row");
    g_DX->UnlockSurface(back_buffer);
    g_DX->ReleaseSurface(back_buffer);
    EXPECT_TRUE(g_DX->EndScene());
}

TEST_F(DX9GL, FullScreenUsesTheGivenSizeAndWindowedTheClientArea)
{
    // Measures the back buffer through the size that a lock reports; the pixels themselves are not
    // used.
    const auto back_buffer_size = [] {
        DXSurface* surface = g_DX->GetBackBuffer();
        void* bits = nullptr;
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t pitch = 0;
        g_DX->LockSurface(surface, &bits, &width, &height, &pitch);
        g_DX->UnlockSurface(surface);
        g_DX->ReleaseSurface(surface);
        return misc::Vector<int>(int(width), int(height));
    };
    EXPECT_EQ(misc::Vector<int>(64, 48), back_buffer_size());
    g_DX->Release(true);
    // The fourth argument asks for full screen, where the back buffer takes the 800 by 600 passed
    // in, although the window is 64 by 48.
    ASSERT_TRUE(g_DX->Init(m_Window, 800, 600, true, true));
    EXPECT_EQ(misc::Vector<int>(800, 600), back_buffer_size());
    g_DX->Release(true);
    // The same numbers in windowed mode are ignored in favour of the window's client area.
    ASSERT_TRUE(g_DX->Init(m_Window, 800, 600, false, true));
    EXPECT_EQ(misc::Vector<int>(64, 48), back_buffer_size());
}

// The back buffer lives in the window's framebuffer while the window has its size, and in a
// framebuffer of its own once the window has another: read whole or copied into a render
// target, it shows the same rows, top to bottom, both ways.
TEST_F(DX9GL, TheBackBufferReadsAndCopiesTheSameWhereverItLives)
{
    constexpr uint32_t Orange = 0xFFFF8000;
    constexpr uint32_t Blue = 0xFF0040FF;
    constexpr uint32_t Black = 0xFF000000;
    // The target has the back buffer's size, so a copied rectangle can be checked at the same
    // coordinates in both.
    DXTexture* target = MakeTexture(64, 48, true);
    ASSERT_NE(nullptr, target);
    // The second pass resizes the window without a reset. The back buffer keeps its 64 by 48
    // pixels and no longer matches the window's 80 by 60.
    for (bool window_resized : {false, true})
    {
        SCOPED_TRACE(window_resized ? "in its own framebuffer" : "in the window's");
        if (window_resized)
            platform::d3d9::ResizeOffscreenWindow(m_Window, 80, 60);
        ASSERT_TRUE(g_DX->BeginScene());
        // BeginScene cleared the back buffer, not this texture, so it is cleared by hand.
        // Otherwise the second pass would still see the first pass's copy.
        g_DX->SetRenderTarget(target);
        g_DX->Clear(Black);
        g_DX->SetRenderTarget(nullptr);
        g_DX->SetTexture(0, nullptr);
        Draw(Quad(0, 0, 2, Orange));
        Draw(Quad(10, 20, 4, Blue));
        // The rectangle excludes its right and bottom edges: columns 8 to 15 and rows 18 to 25.
        // That is the blue quad, columns 10 to 13 and rows 20 to 23, with two black pixels round
        // it. The orange quad lies outside and must not arrive.
        ASSERT_EQ(0, g_DX->CopyBackBufferRect(target, RECT{8, 18, 16, 26}));

        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint32_t> screen_pixels = test::ReadBackBuffer(width, height);
        ASSERT_EQ(size_t(64) * 48, screen_pixels.size());
        EXPECT_EQ(64u, width);
        EXPECT_EQ(48u, height);
        const auto screen = [&](uint32_t _x, uint32_t _y) { return screen_pixels[size_t(_y) * 64 + _x] | 0xFF000000; };
        ExpectPixel(Orange, screen(0, 0), 0, "screen, top left");
        ExpectPixel(Black, screen(0, 47), 0, "screen, bottom left");
        // The blue quad is away from the vertical middle on purpose. Flipped, rows 20 to 23 of 48
        // would land on 24 to 27, and this pixel would be black.
        ExpectPixel(Blue, screen(10, 20), 0, "screen, the blue quad's first pixel");
        ExpectPixel(Blue, screen(13, 23), 0, "screen, the blue quad's last pixel");
        ExpectPixel(Black, screen(14, 24), 0, "screen, past the blue quad");

        const std::vector<uint32_t> copied = test::ReadTexture(target);
        ASSERT_EQ(size_t(64) * 48, copied.size());
        const auto copy = [&](uint32_t _x, uint32_t _y) { return copied[size_t(_y) * 64 + _x] | 0xFF000000; };
        ExpectPixel(Black, copy(0, 0), 0, "copy, outside the copied rectangle");
        ExpectPixel(Black, copy(9, 19), 0, "copy, before the blue quad");
        ExpectPixel(Blue, copy(10, 20), 0, "copy, the blue quad's first pixel");
        ExpectPixel(Blue, copy(13, 23), 0, "copy, the blue quad's last pixel");
        ExpectPixel(Black, copy(14, 24), 0, "copy, past the blue quad");
        EXPECT_TRUE(g_DX->EndScene());
    }
    g_DX->ReleaseTexture(target);
}

// The loading thread creates and fills a texture while the main thread draws frames; both hold
// one lock around device calls, as the renderer's lock does.
TEST_F(DX9GL, ShowsATextureMadeOnAnotherThread)
{
    std::mutex renderer_lock;
    std::atomic<DXTexture*> made{nullptr};
    // The lock is held from creation until the pointer is published, so no device call of the main
    // thread falls in between. When creation fails, made stays null and the test reports it after
    // the join.
    std::thread loader([&] {
        std::lock_guard<std::mutex> lock(renderer_lock);
        DXTexture* texture = nullptr;
        if (g_DX->CreateTexture(4, 4, false, 1, &texture) != 0)
            return;
        Fill(texture, std::vector<uint32_t>(16, 0xFF3366CC));
        // Published after Fill, so a thread that sees the pointer sees a finished texture.
        made = texture;
    });
    // The frame limit keeps a failed loader from looping forever. The lock is taken anew for each
    // frame, which gives the loader its chance between frames.
    for (int frame = 0; frame < 200 && !made; ++frame)
    {
        std::lock_guard<std::mutex> lock(renderer_lock);
        ASSERT_TRUE(g_DX->BeginScene());
        g_DX->SetTexture(0, nullptr);
        Draw(Quad(0, 0, 4, 0xFFFFFFFF));
        g_DX->EndScene();
    }
    // The loader may still be waiting for the lock when the frames run out, so made is judged only
    // after the join.
    loader.join();
    ASSERT_NE(nullptr, made.load());

    DXTexture* target = MakeTexture(4, 4, true);
    ASSERT_EQ(0, g_DX->SetRenderTarget(target));
    ASSERT_TRUE(g_DX->BeginScene());
    g_DX->SetTexture(0, made);
    Draw(Quad(0, 0, 4, 0xFFFFFFFF));
    g_DX->SetRenderTarget(nullptr);
    g_DX->EndScene();
    for (uint32_t pixel : test::ReadTexture(target))
        ExpectPixel(0xFF3366CC, pixel, 0, "texture from the loading thread");
    g_DX->ReleaseTexture(target);
    g_DX->ReleaseTexture(made);
}

TEST_F(DX9GL, KeepsOneLevelForARenderTargetAndTheAskedLevelsOtherwise)
{
    DXTexture* target = nullptr;
    // Four levels are asked for, but a render target gets one.
    ASSERT_EQ(0, g_DX->CreateTexture(32, 32, true, 4, &target));
    EXPECT_EQ(1u, g_DX->GetLevelCount(target));
    DXTexture* mipmapped = nullptr;
    ASSERT_EQ(0, g_DX->CreateTexture(32, 32, false, 4, &mipmapped));
    EXPECT_EQ(4u, g_DX->GetLevelCount(mipmapped));
    // The list names the levels below the top one: 32 halves to 16, 8 and 4, which together with
    // the top makes four.
    test::ExpectSurfaceLevels(mipmapped, {16, 8, 4});
    g_DX->ReleaseTexture(mipmapped);
    g_DX->ReleaseTexture(target);
}

// A GLSL pixel shader: the colour of the texture coordinates.
const char* const CoordinateShader = R"(#version 330 core
in vec4 v_Diffuse;
in vec2 v_TexCoord;
out vec4 o_Color;
void ps_main()
{
    o_Color = vec4(v_TexCoord.x, 0.0, 1.0, 1.0);
}
)";

TEST_F(DX9GL, DrawsThroughAPixelShaderThatSurvivesResetsAndComesBackWithTheDevice)
{
    test::CTempDir folder;
    folder.Write("shaders/coordinates.txt", CoordinateShader);
    // Load gets a relative path with a backslash, so the file is found through the current
    // directory and with the separator translated.
    test::CCurrentDir current(folder.Path());
    CPixelShader shader;
    shader.Load(L"shaders\\coordinates.txt", "ps_main", "ps_2_0");
    // The device handle is looked up by the shader object's address. Null means that the device
    // has no shader for it.
    DXPixelShader handle = CPixelShader::FindDeviceHandle(&shader);
    ASSERT_NE(nullptr, handle);

    DXTexture* target = MakeTexture(2, 1, true);
    ASSERT_EQ(0, g_DX->SetRenderTarget(target));
    ASSERT_TRUE(g_DX->BeginScene());
    g_DX->SetRenderState(RenderStateAlphaBlendEnable, 0);
    g_DX->SetPixelShader(handle);
    std::vector<Vertex> quad = Quad(0, 0, 2, 0xFFFFFFFF);
    quad.resize(6);
    // Flattens the square to a single pixel row: the upper corners at -0.5 stay and the lower ones
    // move from 1.5 to 0.5. Columns and u are unchanged, so the two pixel centres sample u = 0.25
    // and 0.75.
    for (Vertex& vertex : quad)
        vertex.Y = vertex.Y < 0.0f ? -0.5f : 0.5f;
    Draw(quad);
    g_DX->SetPixelShader(nullptr);
    g_DX->SetRenderTarget(nullptr);
    g_DX->EndScene();
    const std::vector<uint32_t> pixels = test::ReadTexture(target);
    ASSERT_EQ(2u, pixels.size());
    // The shader writes u into red: 0.25 * 255 is about 64 = 0x40, and 0.75 * 255 about 191 =
    // 0xBF. Blue is full and green stays 0.
    ExpectPixel(0xFF4000FF, pixels[0], 1, "u = 0.25");
    ExpectPixel(0xFFBF00FF, pixels[1], 1, "u = 0.75");
    // Released before the reset, which would fail while a render target lives.
    g_DX->ReleaseTexture(target);

    g_DX->Release(true);
    ASSERT_TRUE(g_DX->Init(m_Window, 64, 48, false, true));
    // A reset keeps the device and so the very same handle.
    EXPECT_EQ(handle, CPixelShader::FindDeviceHandle(&shader));

    // A full release ends the device that the handles belong to, so they are dropped first. The
    // shader object itself stays loaded, and CreateDeviceShaders gives it a new handle on the new
    // device.
    CPixelShader::ReleaseDeviceShaders();
    EXPECT_EQ(nullptr, CPixelShader::FindDeviceHandle(&shader));
    g_DX->Release(false);
    ASSERT_TRUE(g_DX->Init(m_Window, 64, 48, false, false));
    CPixelShader::CreateDeviceShaders();
    // Just non-null is asked for, since the new device may hand out a different pointer.
    EXPECT_NE(nullptr, CPixelShader::FindDeviceHandle(&shader));

    // This releases the one shader, where ReleaseDeviceShaders drops the device handles and lets
    // them be made again.
    shader.ReleaseShader();
    EXPECT_EQ(nullptr, CPixelShader::FindDeviceHandle(&shader));
}

TEST_F(DX9GL, AShaderThatDoesNotCompileGivesTheCompilersTextAndNoShader)
{
    test::CTempDir folder;
    // The name "undeclared" does double duty: it is the error in the source and the word looked
    // for in the compiler's text, whose wording otherwise depends on the OpenGL driver.
    const fs::path file = folder.Write("broken.txt", "#version 330 core\nvoid ps_main() { undeclared = 1; }\n");

    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* constants = nullptr;
    EXPECT_LT(g_DX->CompileShaderFromFile(file.wstring(), "ps_main", "ps_2_0", &code, &errors, &constants), 0);
    EXPECT_EQ(nullptr, code);
    ASSERT_NE(nullptr, errors);
    const std::string text = static_cast<const char*>(errors->GetBufferPointer());
    EXPECT_NE(std::string::npos, text.find("undeclared")) << text;
    // The error buffer belongs to the caller. Its text was copied into a string above, so it can
    // go now.
    errors->Release();

    // Recording starts after the direct compile call, so the single record expected below comes
    // from Load.
    test::CLogRecorder log;
    test::CCurrentDir current(folder.Path());
    CPixelShader shader;
    shader.Load(L"broken.txt", "ps_main", "ps_2_0");
    EXPECT_EQ(nullptr, CPixelShader::FindDeviceHandle(&shader));
    // The records are read only after Sync has succeeded, so that the count below is not taken too
    // early.
    ASSERT_TRUE(log.Sync());
    const std::vector<test::CLogRecorder::Record> records = log.Records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(L"graphics", records[0].Channel);
    EXPECT_EQ(30u, records[0].Level);
    const std::wstring logged = records[0].Text;
    EXPECT_EQ(0u, logged.find(L"LoadShader failed: ")) << std::string(logged.begin(), logged.end());
    EXPECT_NE(std::wstring::npos, logged.find(L"undeclared"));
    ASSERT_TRUE(g_DX->BeginScene());
    // The handle is null here, and setting it must leave drawing usable: a shader that failed to
    // load costs its effect, not the frame.
    g_DX->SetPixelShader(CPixelShader::FindDeviceHandle(&shader));
    Draw(Quad(0, 0, 2, 0xFFFFFFFF));
    EXPECT_TRUE(g_DX->EndScene());
}

TEST(DX9ModulesGL, WithoutTheShaderCompilerShadersAreAbsentAndDrawingWorks)
{
    // The first run just starts the copy and returns; the checks below run in the child, where the
    // module is absent.
    if (!InCopy())
    {
        RunInCopyWithout({"d3dx9d.so"}, "DX9ModulesGL.WithoutTheShaderCompilerShadersAreAbsentAndDrawingWorks");
        return;
    }
    HWND window = platform::d3d9::CreateOffscreenWindow(16, 16);
    ASSERT_NE(nullptr, window);
    CreateDX();
    ASSERT_NE(nullptr, g_DX);
    ASSERT_TRUE(g_DX->Init(window, 16, 16, false, false));
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* constants = nullptr;
    // Without the compiler the call gives -1 and no error text, unlike a source with mistakes,
    // which does fill the error buffer. Callers must therefore check errors for null before
    // reading it.
    EXPECT_EQ(-1, g_DX->CompileShaderFromFile(L"shader.txt", "ps_main", "ps_2_0", &code, &errors, &constants));
    EXPECT_EQ(nullptr, errors);
    CPixelShader shader;
    shader.Load(L"shader.txt", "ps_main", "ps_2_0");
    EXPECT_EQ(nullptr, CPixelShader::FindDeviceHandle(&shader));
    EXPECT_TRUE(g_DX->BeginScene());
    EXPECT_TRUE(g_DX->EndScene());
    // This test has no fixture, so it cleans up itself, in the fixture's order: device first, then
    // window.
    DestroyDX();
    platform::d3d9::DestroyOffscreenWindow(window);
}

// Edges through pixel centres and lines break ties alike in the window and in render targets,
// as the software device does: the top-left rule, and lines that leave their last pixel.
TEST(DX9RulesGL, WindowAndRenderTargetsLightTheSamePixels)
{
    constexpr uint32_t Size = 256;
    HWND window = platform::d3d9::CreateOffscreenWindow(int(Size), int(Size));
    ASSERT_NE(nullptr, window);
    CreateDX();
    ASSERT_NE(nullptr, g_DX);
    ASSERT_TRUE(g_DX->Init(window, Size, Size, false, false));
    g_DX->SetDefaultRenderStates();
    DXTexture* target = nullptr;
    ASSERT_EQ(0, g_DX->CreateTexture(Size, Size, true, 0, &target));

    // Rows says whether to scan along row Line or down column Line; First and Last are the
    // outermost lit pixels expected on that scan.
    struct Shape { const char* Name; uint32_t Type; std::vector<Vertex> Vertices; bool Rows; int Line, First, Last; };
    // Takes its corners as they are, without the half-pixel shift of Quad, because the cases need
    // edges exactly on pixel centres as well as between them.
    const auto quad = [](float _from, float _to) {
        return std::vector<Vertex>{
            {_from, _from, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {_to, _from, 0, 1, 0xFFFFFFFF, 0, 0, 0},
            {_to, _to, 0, 1, 0xFFFFFFFF, 0, 0, 0},     {_from, _from, 0, 1, 0xFFFFFFFF, 0, 0, 0},
            {_to, _to, 0, 1, 0xFFFFFFFF, 0, 0, 0},     {_from, _to, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
    };
    const auto line = [](float _x0, float _y0, float _x1, float _y1) {
        return std::vector<Vertex>{{_x0, _y0, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {_x1, _y1, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
    };
    // Edges at 99.5 and 199.5 enclose centres 100 to 199. Edges at 100 and 200 hit centres, and
    // the top-left rule keeps 100 and drops 200, so the range is the same. The line from 10.2 to
    // 100.2 starts at pixel 10 and leaves out its last, 100. At y = 50.5 the tie between rows 50
    // and 51 goes to 50.
    const Shape shapes[] = {
        {"half-pixel quad, a column", PrimitiveTriangleList, quad(99.5f, 199.5f), false, 150, 100, 199},
        {"half-pixel quad, a row", PrimitiveTriangleList, quad(99.5f, 199.5f), true, 150, 100, 199},
        {"whole-pixel quad, a column", PrimitiveTriangleList, quad(100, 200), false, 150, 100, 199},
        {"whole-pixel quad, a row", PrimitiveTriangleList, quad(100, 200), true, 150, 100, 199},
        {"line on a row", PrimitiveLineList, line(10.2f, 50, 100.2f, 50), true, 50, 10, 99},
        {"line between rows", PrimitiveLineList, line(10.2f, 50.5f, 100.2f, 50.5f), true, 50, 10, 99},
    };
    for (bool into_target : {false, true})
        for (const Shape& shape : shapes)
        {
            SCOPED_TRACE(std::string(shape.Name) + (into_target ? " in a render target" : " in the window"));
            ASSERT_TRUE(g_DX->BeginScene());
            if (into_target)
            {
                // The target becomes current after BeginScene, which cleared the back buffer, so
                // it needs a clear of its own to remove the previous shape.
                g_DX->SetRenderTarget(target);
                g_DX->Clear(0xFF000000);
            }
            g_DX->SetTexture(0, nullptr);
            EXPECT_EQ(0, g_DX->DrawPrimitiveUP(shape.Type, shape.Vertices.data(), uint32_t(shape.Vertices.size()),
                                               VertexFormat, sizeof(Vertex)));
            // The picture is copied into packed rows, so the lock can end before the checks and
            // both sources are scanned by the same code.
            std::vector<uint32_t> pixels(size_t(Size) * Size);
            void* bits = nullptr;
            uint32_t width = 0, height = 0;
            int32_t pitch = 0;
            DXSurface* back_buffer = into_target ? nullptr : g_DX->GetBackBuffer();
            if (into_target)
                g_DX->LockTexture(target, &bits, &width, &height, &pitch);
            else
                g_DX->LockSurface(back_buffer, &bits, &width, &height, &pitch);
            ASSERT_NE(nullptr, bits);
            for (uint32_t y = 0; y < Size; ++y)
                std::memcpy(&pixels[size_t(y) * Size], static_cast<const uint8_t*>(bits) + y * pitch, Size * 4);
            if (into_target)
                g_DX->UnlockTexture(target);
            else
            {
                g_DX->UnlockSurface(back_buffer);
                g_DX->ReleaseSurface(back_buffer);
            }
            g_DX->SetRenderTarget(nullptr);
            g_DX->EndScene();
            // Both stay -1 when nothing is lit, which cannot match an expected range.
            int first = -1, last = -1;
            for (int i = 0; i < int(Size); ++i)
            {
                const uint32_t pixel = shape.Rows ? pixels[size_t(shape.Line) * Size + size_t(i)]
                                                  : pixels[size_t(i) * Size + size_t(shape.Line)];
                // Alpha is masked off, because black pixels may carry 0xFF there and would count
                // as lit.
                if ((pixel & 0xFFFFFF) != 0)
                {
                    first = first < 0 ? i : first;
                    last = i;
                }
            }
            EXPECT_EQ(shape.First, first);
            EXPECT_EQ(shape.Last, last);
        }
    g_DX->ReleaseTexture(target);
    DestroyDX();
    platform::d3d9::DestroyOffscreenWindow(window);
}

// Without the module the DirectDraw 7 device draws, also into a window made for OpenGL.
TEST(DX9ModulesGL, WithoutTheDirect3DModuleTheDirectDrawDeviceDraws)
{
    // As with the shader compiler, the parent only starts the copy, this time without the Direct3D
    // module.
    if (!InCopy())
    {
        RunInCopyWithout({"d3d9.so"}, "DX9ModulesGL.WithoutTheDirect3DModuleTheDirectDrawDeviceDraws");
        return;
    }
    HWND window = platform::d3d9::CreateOffscreenWindow(16, 16);
    ASSERT_NE(nullptr, window);
    CreateDX();
    ASSERT_NE(nullptr, g_DX);
    EXPECT_EQ(7, g_DX->GetVersion());
    // Both parts at -1 mean no pixel shaders, where the Direct3D 9 device reports 2 and 0.
    EXPECT_EQ(misc::Vector<int>(-1, -1), g_DX->GetPixelShaderVersion());
    ASSERT_TRUE(g_DX->Init(window, 16, 16, false, false));
    ASSERT_TRUE(g_DX->BeginScene());
    const std::vector<Vertex> quad = Quad(0, 0, 4, 0xFFFF0000);
    EXPECT_EQ(0, g_DX->DrawPrimitiveUP(PrimitiveTriangleList, quad.data(), uint32_t(quad.size()), VertexFormat,
                                       sizeof(Vertex)));
    DXSurface* back_buffer = g_DX->GetBackBuffer();
    ASSERT_NE(nullptr, back_buffer);
    void* bits = nullptr;
    uint32_t width = 0, height = 0;
    int32_t pitch = 0;
    g_DX->LockSurface(back_buffer, &bits, &width, &height, &pitch);
    ASSERT_NE(nullptr, bits);
    // The quad covers columns 0 to 3, so index 4 of the top row is the first pixel beside it.
    // Whole values are compared, alpha included.
    EXPECT_EQ(0xFFFF0000u, static_cast<const uint32_t*>(bits)[0]);
    EXPECT_EQ(0xFF000000u, static_cast<const uint32_t*>(bits)[4]);
    g_DX->UnlockSurface(back_buffer);
    g_DX->ReleaseSurface(back_buffer);
    EXPECT_TRUE(g_DX->EndScene());
    DestroyDX();
    platform::d3d9::DestroyOffscreenWindow(window);
}

TEST(DX9ModulesGL, NoGlSwitchHidesTheDirect3DModule)
{
    {
        // The switch takes effect at CreateDX, so one process can get the version 7 device here
        // and the version 9 device below. DestroyDX in between is needed, as CreateDX would keep
        // the existing device.
        const test::CScopedVariable no_gl("OXEL_NO_GL", "1");
        CreateDX();
        ASSERT_NE(nullptr, g_DX);
        EXPECT_EQ(7, g_DX->GetVersion());
        DestroyDX();
    }
    {
        const test::CScopedVariable no_gl("OXEL_NO_GL", nullptr);
        CreateDX();
        ASSERT_NE(nullptr, g_DX);
        EXPECT_EQ(9, g_DX->GetVersion());
        DestroyDX();
    }
    // DestroyDX clears the global pointer as well, which lets a later CreateDX choose afresh.
    EXPECT_EQ(nullptr, g_DX);
}

TEST(DX9ModulesGL, AVideoDriverWithoutOpenGLHidesTheDirect3DModule)
{
    // SDL takes its video driver once per process: a process of its own starts on this one.
    if (test::RunThisTestInChild("the program on the video driver without OpenGL", {"SDL_VIDEODRIVER=dummy"}))
        return;
    // Reached only in the child: in the parent RunThisTestInChild returns true and the test ends
    // there. The child started on the dummy driver, so CreateDX falls back to the version 7 device
    // although the module file is present.
    CreateDX();
    ASSERT_NE(nullptr, g_DX);
    EXPECT_EQ(7, g_DX->GetVersion());
    DestroyDX();
}

}  // namespace
}  // namespace oxel::graphics
