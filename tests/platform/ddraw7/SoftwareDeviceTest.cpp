// The software DirectDraw and its device, created as callers create them (through
// CoCreateInstance), drawing into a memory surface that is read back through a lock.
#include "platform/ddraw7/DDraw7.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Handed to DrawPrimitive as raw memory, so the order and the four-byte size of the fields are
// part of the format: eight fields, 32 bytes a vertex, without padding.
struct Vertex
{
    float X, Y, Z, Rhw;
    uint32_t Diffuse;
    uint32_t Specular;
    float U, V;
};

// Draw passes this code and a bare data pointer but no vertex size, so it has to change together
// with the layout of Vertex.
constexpr DWORD VertexFormat = 0x1C4;
constexpr DWORD TriangleList = 4;
constexpr DWORD TriangleFan = 6;
constexpr DWORD LineList = 2;
// Side of the square target. Valid pixel indices run from 0 to 255, and the edge cases in the
// tests below are placed relative to it.
constexpr int Size = 256;

// Two triangles over the rectangle, in pixels with centres on whole coordinates.
std::vector<Vertex> Rectangle(float _left, float _top, float _right, float _bottom, uint32_t _diffuse,
                              float _u0 = 0, float _v0 = 0, float _u1 = 1, float _v1 = 1)
{
    // Corner order is top left, top right, bottom right, then top left, bottom right, bottom left.
    // Both triangles share the diagonal from top left to bottom right, and Fan relies on these
    // positions.
    return {
        {_left, _top, 0, 1, _diffuse, 0, _u0, _v0},     {_right, _top, 0, 1, _diffuse, 0, _u1, _v0},
        {_right, _bottom, 0, 1, _diffuse, 0, _u1, _v1}, {_left, _top, 0, 1, _diffuse, 0, _u0, _v0},
        {_right, _bottom, 0, 1, _diffuse, 0, _u1, _v1}, {_left, _bottom, 0, 1, _diffuse, 0, _u0, _v1},
    };
}

// The same rectangle as a fan of two triangles, which is drawn triangle by triangle.
std::vector<Vertex> Fan(const std::vector<Vertex>& _rectangle)
{
    // Entries 3 and 4 repeat corners 0 and 2, so the fan takes 0, 1, 2 and 5. Its triangles (0, 1,
    // 2) and (0, 2, 5) have the same corners and the same diagonal as the list's.
    return {_rectangle[0], _rectangle[1], _rectangle[2], _rectangle[5]};
}

// Builds a description with everything else zero, so no stray stack bytes reach the device. Called
// with four zeros it gives the blank description that Lock and GetSurfaceDesc fill in. The size
// field is set in both uses.
DDSURFACEDESC2 Description(DWORD _flags, DWORD _caps, DWORD _width, DWORD _height)
{
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwFlags = _flags;
    desc.ddsCaps.dwCaps = _caps;
    desc.dwWidth = _width;
    desc.dwHeight = _height;
    return desc;
}

// Each test gets its own DirectDraw, target and device. The usual path is to set states and
// textures, send vertices through Draw, and read the result back from the target with Pixel or
// LitRange. States set by one test do not reach the next, because SetUp makes a new device and
// sets its defaults again.
class SoftwareDevice : public testing::Test
{
protected:
    // The order matters: CreateSurface is refused until Initialize has run, and the device needs
    // both the target and the Direct3D interface. A failed ASSERT leaves the later pointers null;
    // googletest then skips the test body but still runs TearDown.
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DirectDraw7, nullptr, CLSCTX_ALL, IID_IDirectDraw7,
                                         reinterpret_cast<void**>(&m_DirectDraw)));
        ASSERT_EQ(DD_OK, m_DirectDraw->Initialize(nullptr));
        DDSURFACEDESC2 desc = Description(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT,
                                          DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, Size, Size);
        ASSERT_EQ(DD_OK, m_DirectDraw->CreateSurface(&desc, &m_Target, nullptr));
        ASSERT_EQ(S_OK, m_DirectDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&m_Direct3D)));
        ASSERT_EQ(DD_OK, m_Direct3D->CreateDevice(IID_IDirect3DHALDevice, m_Target, &m_Device));
        // The drawing device's defaults: blending as source alpha over, clamped bilinear texels.
        m_Device->SetRenderState(27, 1);
        m_Device->SetRenderState(19, 5);
        m_Device->SetRenderState(20, 6);
        // Pairs of stage state and value. Tests override some of them: 13 and 14 become 1 for
        // wrapped coordinates, 16 and 17 become 1 for point filtering.
        const DWORD stages[][2] = {{1, 4}, {2, 2}, {3, 1}, {4, 4}, {5, 2}, {6, 1}, {13, 3}, {14, 3}, {16, 2}, {17, 2}, {18, 1}};
        for (const auto& stage : stages)
            m_Device->SetTextureStageState(0, stage[0], stage[1]);
        ASSERT_EQ(DD_OK, m_Device->BeginScene());
        // Opaque black is the value LitRange treats as unlit, so tests that use it must start from
        // this clear or repeat it.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    }

    // Releases in the reverse of the order of creation, textures first. The null checks cover a
    // SetUp that stopped halfway, and EndScene pairs with the BeginScene made there.
    void TearDown() override
    {
        for (IDirectDrawSurface7* texture : m_Textures)
            texture->Release();
        if (m_Device)
        {
            m_Device->EndScene();
            m_Device->Release();
        }
        if (m_Direct3D)
            m_Direct3D->Release();
        if (m_Target)
            m_Target->Release();
        if (m_DirectDraw)
            m_DirectDraw->Release();
    }

    // Sends the whole vector as one call, so its length decides how many primitives are drawn. The
    // ASSERT only leaves this helper: after a failed draw the calling test carries on.
    void Draw(DWORD _type, const std::vector<Vertex>& _vertices)
    {
        ASSERT_EQ(DD_OK, m_Device->DrawPrimitive(_type, VertexFormat, _vertices.data(), DWORD(_vertices.size()), 0));
    }

    // Locks and unlocks the target for each pixel, so no lock is left open when the next draw
    // comes. There is no range check: both coordinates must lie in 0 to Size - 1.
    uint32_t Pixel(int _x, int _y)
    {
        DDSURFACEDESC2 desc = Description(0, 0, 0, 0);
        EXPECT_EQ(DD_OK, m_Target->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr));
        // lPitch counts bytes, so the row is found on a byte pointer before the cast, and only
        // then is the column indexed in whole pixels.
        const uint32_t pixel =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(desc.lpSurface) + _y * desc.lPitch)[_x];
        m_Target->Unlock(nullptr);
        return pixel;
    }

    // Takes the texels row by row without gaps, so _pixels must hold at least _width * _height of
    // them. The fixture keeps the reference and releases it in TearDown; callers must not release
    // the result.
    IDirectDrawSurface7* MakeTexture(DWORD _width, DWORD _height, const std::vector<uint32_t>& _pixels)
    {
        DDSURFACEDESC2 desc = Description(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_TEXTURE, _width, _height);
        IDirectDrawSurface7* texture = nullptr;
        EXPECT_EQ(DD_OK, m_DirectDraw->CreateSurface(&desc, &texture, nullptr));
        if (!texture)
            return nullptr;
        // Recorded before the lock, so the texture is released at the end even if filling it
        // fails.
        m_Textures.push_back(texture);
        DDSURFACEDESC2 locked = Description(0, 0, 0, 0);
        // Copied one row at a time because the surface's pitch may be larger than _width * 4
        // bytes.
        EXPECT_EQ(DD_OK, texture->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr));
        for (DWORD y = 0; y < _height; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.lpSurface) + y * locked.lPitch, &_pixels[y * _width], _width * 4);
        texture->Unlock(nullptr);
        return texture;
    }

    // The lit pixels' bounds along a row or column: first and last index whose pixel is not black.
    std::pair<int, int> LitRange(int _fixed, bool _row)
    {
        // Stays -1, -1 when nothing is lit, which is how tests check that a row is empty. Only the
        // two ends are kept, so unlit pixels between them do not change the result.
        int first = -1, last = -1;
        for (int i = 0; i < Size; ++i)
            if ((_row ? Pixel(i, _fixed) : Pixel(_fixed, i)) != 0xFF000000)
            {
                if (first < 0)
                    first = i;
                last = i;
            }
        return {first, last};
    }

    // The fixture owns one reference to each of these; they stay null until SetUp fills them.
    IDirectDraw7* m_DirectDraw = nullptr;
    IDirectDrawSurface7* m_Target = nullptr;
    IDirect3D7* m_Direct3D = nullptr;
    IDirect3DDevice7* m_Device = nullptr;
    std::vector<IDirectDrawSurface7*> m_Textures;
};

// Compares red, green and blue and leaves alpha out. The tolerance leaves room for rounding in a
// blend or a modulation; 0 asks for the exact colour.
void ExpectChannels(int _red, int _green, int _blue, uint32_t _pixel, int _tolerance)
{
    EXPECT_NEAR(_red, int((_pixel >> 16) & 0xFF), _tolerance) << std::hex << _pixel;
    EXPECT_NEAR(_green, int((_pixel >> 8) & 0xFF), _tolerance) << std::hex << _pixel;
    EXPECT_NEAR(_blue, int(_pixel & 0xFF), _tolerance) << std::hex << _pixel;
}

TEST_F(SoftwareDevice, QuadsLightThePixelsWhoseCentresTheyHoldWithTheTopLeftRule)
{
    struct Case { const char* Name; float Left, Top, Right, Bottom; };
    // All three must light 100 to 199. With edges at 100 and 200, the centre at 100 lies on the
    // left edge and counts, while the one at 200 lies on the right edge and does not. With 99.99
    // and 199.99, the first centre inside is 100 and the last is 199.
    const Case cases[] = {
        {"half-pixel edges", 99.5f, 99.5f, 199.5f, 199.5f},
        {"edges through centres", 100, 100, 200, 200},
        {"edges a hair inside", 99.99f, 99.99f, 199.99f, 199.99f},
    };
    // A list of two triangles is drawn as one rectangle, a fan triangle by triangle.
    for (const Case& c : cases)
        for (DWORD type : {TriangleList, TriangleFan})
        {
            SCOPED_TRACE(std::string(c.Name) + (type == TriangleFan ? ", fan" : ", list"));
            // Every case should light the same pixels, so without this clear an earlier case could
            // hide pixels that a later one misses.
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
            std::vector<Vertex> quad = Rectangle(c.Left, c.Top, c.Right, c.Bottom, 0xFFFFFFFF);
            if (type == TriangleFan)
                quad = Fan(quad);
            Draw(type, quad);
            // The first, a middle and the last line of the quad, each read both as a row and as a
            // column.
            for (int line : {100, 150, 199})
            {
                EXPECT_EQ(std::make_pair(100, 199), LitRange(line, true)) << "row " << line;
                EXPECT_EQ(std::make_pair(100, 199), LitRange(line, false)) << "column " << line;
            }
            // The rows just above and just below the quad must stay black.
            EXPECT_EQ(std::make_pair(-1, -1), LitRange(99, true));
            EXPECT_EQ(std::make_pair(-1, -1), LitRange(200, true));
        }
}

TEST_F(SoftwareDevice, LinesLightThePixelsTheyLeave)
{
    // The line ends within pixel 100 without leaving it, so the last pixel lit is 99. Lines joined
    // end to end thus do not draw the shared pixel twice.
    Draw(LineList, {{10.2f, 50, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {100.2f, 50, 0, 1, 0xFFFFFFFF, 0, 0, 0}});
    EXPECT_EQ(std::make_pair(10, 99), LitRange(50, true));
    EXPECT_EQ(std::make_pair(-1, -1), LitRange(49, true));
    EXPECT_EQ(std::make_pair(-1, -1), LitRange(51, true));

    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    // A height of 50.5 is midway between the centres of rows 50 and 51; the tie goes to row 50.
    Draw(LineList, {{10, 50.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {100, 50.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0}});
    EXPECT_EQ(std::make_pair(10, 99), LitRange(50, true));
    EXPECT_EQ(std::make_pair(-1, -1), LitRange(51, true));

    // A vertical line lights its column the same way.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    Draw(LineList, {{30, 5.2f, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {30, 60.2f, 0, 1, 0xFFFFFFFF, 0, 0, 0}});
    EXPECT_EQ(std::make_pair(5, 59), LitRange(30, false));
}

TEST_F(SoftwareDevice, AdditiveQuadsBlendNoPixelOfTheirDiagonalTwice)
{
    // Adding makes overdraw visible: over black, 0x80FFFFFF gives 0x808080 once, while a second
    // hit would bring each channel to 255.
    m_Device->SetRenderState(20, 2);            // destination factor one
    // This quad's diagonal runs exactly through pixel centres, where both triangles could claim a
    // pixel. The next has fractional far edges and a slanted diagonal, and the last goes through
    // the list path.
    Draw(TriangleFan, Fan(Rectangle(10.5f, 10.5f, 90.5f, 90.5f, 0x80FFFFFF)));
    Draw(TriangleFan, Fan(Rectangle(100, 10, 180.3f, 77.7f, 0x80FFFFFF)));
    Draw(TriangleList, Rectangle(190, 10, 250.3f, 77.7f, 0x80FFFFFF));
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
        {
            // Alpha is masked off, since it is blended as well and says nothing about how often
            // the colour was added.
            const uint32_t pixel = Pixel(x, y) & 0xFFFFFF;
            if (pixel != 0 && pixel != 0x808080)
            {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << pixel;
                return;
            }
        }
    // The loop accepts black, so it would not notice a pixel that neither triangle drew. This one
    // lies on the first quad's diagonal and must have been drawn.
    EXPECT_EQ(0xFF808080u, Pixel(50, 50) | 0xFF000000);
}

TEST_F(SoftwareDevice, BlendsHalfTransparentColoursAndCopiesWithBlendingOff)
{
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0);
    // Alpha 0x80 is 128 of 255: red becomes 255 * 128 / 255 = 128, and the blue background keeps
    // 255 * 127 / 255 = 127.
    Draw(TriangleList, Rectangle(0, 0, 8, 8, 0x80FF0000));
    ExpectChannels(128, 0, 127, Pixel(3, 3), 1);

    m_Device->SetRenderState(20, 2);            // additive
    // Red adds the same 128, but the background now counts in full, so blue stays 255.
    Draw(TriangleList, Rectangle(8, 0, 16, 8, 0x80FF0000));
    ExpectChannels(128, 0, 255, Pixel(10, 3), 1);

    m_Device->SetRenderState(27, 0);            // blending off: a copy, alpha included
    Draw(TriangleList, Rectangle(16, 0, 24, 8, 0x00123456));
    EXPECT_EQ(0x00123456u, Pixel(20, 3));
    // Both states go back, because the additive factor set above is still in force.
    m_Device->SetRenderState(27, 1);
    m_Device->SetRenderState(20, 6);
    Draw(TriangleList, Rectangle(24, 0, 32, 8, 0x00FFFFFF));   // alpha 0 draws nothing
    EXPECT_EQ(0xFF0000FFu, Pixel(28, 3));
}

TEST_F(SoftwareDevice, ModulatesTexelsWithTheDiffuseColourAndShowsTheDiffuseWithoutATexture)
{
    IDirectDrawSurface7* texture = MakeTexture(1, 1, {0xFF80FF40});
    m_Device->SetTexture(0, texture);
    // Channel by channel: red 0x80 * 0xFF / 255 = 128, green 0xFF * 0x80 / 255 = 128, blue 0x40 *
    // 0 = 0.
    Draw(TriangleList, Rectangle(0, 0, 4, 4, 0xFFFF8000));
    ExpectChannels(128, 128, 0, Pixel(1, 1), 1);
    m_Device->SetTexture(0, nullptr);
    Draw(TriangleList, Rectangle(4, 0, 8, 4, 0xFF204060));
    // With no texture there is no multiplication to round, so the opaque diffuse colour must
    // arrive unchanged.
    ExpectChannels(0x20, 0x40, 0x60, Pixel(5, 1), 0);
}

TEST_F(SoftwareDevice, FiltersBilinearlyAndClampsToTheBorder)
{
    IDirectDrawSurface7* ramp = MakeTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
    m_Device->SetTexture(0, ramp);
    // A pixel whose centre samples halfway between the two texel centres.
    Draw(TriangleList, Rectangle(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF, 0.5f, 0.5f, 0.5f, 0.5f));
    // A u of 0.5 on two texels is position 1.0, midway between the texel centres at 0.5 and 1.5.
    // The exact mix is 127.5, so rounding either way is accepted.
    const int halfway = int(Pixel(0, 0) & 0xFF);
    EXPECT_TRUE(halfway == 127 || halfway == 128) << halfway;

    // Point filter, coordinates from -1 to 2 across six pixels: the border texels repeat.
    m_Device->SetTextureStageState(0, 16, 1);
    m_Device->SetTextureStageState(0, 17, 1);
    IDirectDrawSurface7* two = MakeTexture(2, 1, {0xFFFF0000, 0xFF0000FF});
    m_Device->SetTexture(0, two);
    // Each pixel advances u by 0.5, so the centres sample -0.75, -0.25, 0.25, 0.75, 1.25 and 1.75.
    // Clamping gives three reds and then three blues; wrapping would alternate the two.
    Draw(TriangleList, Rectangle(-0.5f, 9.5f, 5.5f, 10.5f, 0xFFFFFFFF, -1, 0, 2, 1));
    const uint32_t expected[6] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(expected[x], Pixel(x, 10)) << "column " << x;
}

// Wrapped texture coordinates far outside 0..1 sample as the same coordinates near 0 do: four
// repeats shifted by a whole number of repeats draw the same row, and a step of a whole number of
// repeats per pixel draws what a step of none draws.
TEST_F(SoftwareDevice, TextureCoordinatesFarOutsideTheTextureWrapExactly)
{
    // Replaces the fixture's clamped addressing with wrapping in both directions.
    m_Device->SetTextureStageState(0, 13, 1);
    m_Device->SetTextureStageState(0, 14, 1);
    const uint32_t texels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    m_Device->SetTexture(0, MakeTexture(4, 1, std::vector<uint32_t>(std::begin(texels), std::end(texels))));
    // Four repeats of four texels over 16 pixels make one texel a pixel.
    constexpr int Width = 16;
    auto row = [&](int _y) {
        std::vector<uint32_t> pixels;
        for (int x = 0; x < Width; ++x)
            pixels.push_back(Pixel(x, _y));
        return pixels;
    };
    // U0, V0 and U1 place the row under test. SameAsU1 is the right-hand u of a reference row that
    // starts at 0 and must look the same.
    struct Case { const char* Name; float U0, V0, U1, SameAsU1; };
    // The values are whole numbers that a float holds exactly even at this size, so any difference
    // comes from the drawing and not from the inputs. In the stretched case a pixel advances
    // 1048576 / 16 = 65536 repeats, and the first centre lies 32768 repeats in, again a whole
    // number.
    const Case cases[] = {
        {"shifted", 4194304.0f, 4194304.0f, 4194308.0f, 4.0f},            // 2^22 repeats on
        {"shifted back", -4194304.0f, -4194304.0f, -4194300.0f, 4.0f},
        {"stretched", 0.0f, 0.0f, 1048576.0f, 0.0f},                      // 2^16 repeats a pixel
    };
    for (const DWORD filter : {DWORD(1), DWORD(2)})
        for (const bool fan : {false, true})
            for (const Case& c : cases)
            {
                SCOPED_TRACE(testing::Message() << c.Name << ", filter " << filter << (fan ? ", triangles" : ""));
                m_Device->SetTextureStageState(0, 16, filter);
                m_Device->SetTextureStageState(0, 17, filter);
                const auto draw = [&](float _y, float _u0, float _v0, float _u1) {
                    const std::vector<Vertex> quad =
                        Rectangle(-0.5f, _y - 0.5f, Width - 0.5f, _y + 0.5f, 0xFFFFFFFF, _u0, _v0, _u1, _v0 + 1.0f);
                    Draw(fan ? TriangleFan : TriangleList, fan ? Fan(quad) : quad);
                };
                // The reference goes to row 0 and the case to row 2. Texels and diffuse are
                // opaque, so each quad replaces what the previous round left in its row and no
                // clear is needed.
                draw(0, 0.0f, 0.0f, c.SameAsU1);
                draw(2, c.U0, c.V0, c.U1);
                EXPECT_EQ(row(0), row(2));
            }
}

TEST_F(SoftwareDevice, RectanglesOfTwoTrianglesDrawExactlyWhatTheTrianglesDraw)
{
    // A sprite with every kind of texel: clear, half-transparent, opaque and in between.
    std::vector<uint32_t> sprite(32 * 32);
    for (uint32_t i = 0; i < sprite.size(); ++i)
    {
        // The alpha index moves on every three texels and shifts by one from row to row, so the
        // runs do not line up in columns. Texels 0 to 2 are clear, 3 to 5 half-transparent, and
        // row 1 starts at (32 / 3 + 1) % 8 = 3, which is opaque.
        const uint32_t alphas[] = {0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x3C, 0xFF, 0xFF};
        sprite[i] = alphas[(i / 3 + i / 32) % 8] << 24 | (i * 2654435761u >> 8 & 0x00FFFFFF);
    }
    IDirectDrawSurface7* texture = MakeTexture(32, 32, sprite);
    m_Device->SetTexture(0, texture);
    // Paints an opaque gradient, so that blending with the wrong pixel shows up as a different
    // colour. The sum can run past 24 bits towards the far corner; the OR keeps alpha at 0xFF
    // there too.
    auto background = [&] {
        DDSURFACEDESC2 desc = Description(0, 0, 0, 0);
        ASSERT_EQ(DD_OK, m_Target->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr));
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch)[x] =
                    0xFF000000u | uint32_t(x * 0x010203 + y * 0x030102);
        m_Target->Unlock(nullptr);
    };
    // Copies the target without row gaps, so entry i is pixel (i % Size, i / Size), which the
    // failure message relies on. It checks with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    auto contents = [&] {
        std::vector<uint32_t> pixels;
        DDSURFACEDESC2 desc = Description(0, 0, 0, 0);
        EXPECT_EQ(DD_OK, m_Target->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr));
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x)
                pixels.push_back(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(desc.lpSurface) +
                                                                   y * desc.lPitch)[x]);
        m_Target->Unlock(nullptr);
        return pixels;
    };

    // The member Size hides the constant inside the struct only; in the table below, Size is still
    // the side of the target.
    struct Case { const char* Name; float Left, Top, Size; uint32_t Diffuse; };
    // The sprite is 32 texels wide, so a size of 32 draws one texel a pixel, 77 enlarges it and 13
    // shrinks it. The cut cases must start partway into the texture: at -11, the first 11 columns
    // fall outside the target.
    const Case cases[] = {
        {"whole pixels", 10, 20, 32, 0xFFFFFFFF},
        {"half-pixel corners, as the renderer sends them", 9.5f, 19.5f, 32, 0xFFFFFFFF},
        {"a fraction off", 10.3f, 20.7f, 32, 0xFFFFFFFF},
        {"half-transparent diffuse", 10, 20, 32, 0x80FFFFFF},
        {"tinted", 10, 20, 32, 0xFF80C040},
        {"cut by the left and top edges", -11, -7, 32, 0xFFFFFFFF},
        {"cut by the right and bottom edges", Size - 20.0f, Size - 9.0f, 32, 0xFFFFFFFF},
        {"magnified", 40, 40, 77, 0xFFFFFFFF},
        {"minified", 40, 40, 13, 0xFFFFFFFF},
    };
    for (const DWORD filter : {DWORD(1), DWORD(2)})
        for (const DWORD blend : {DWORD(1), DWORD(0)})
            for (const Case& c : cases)
            {
                SCOPED_TRACE(testing::Message() << c.Name << ", filter " << filter << ", blending " << blend);
                m_Device->SetTextureStageState(0, 16, filter);
                m_Device->SetTextureStageState(0, 17, filter);
                m_Device->SetRenderState(27, blend);
                const std::vector<Vertex> quad = Rectangle(c.Left, c.Top, c.Left + c.Size, c.Top + c.Size, c.Diffuse);
                // Painted again before each of the two draws, so both blend over identical pixels.
                background();
                Draw(TriangleList, quad);
                const std::vector<uint32_t> as_rectangle = contents();
                background();
                Draw(TriangleFan, Fan(quad));
                const std::vector<uint32_t> as_triangles = contents();
                // Scaled bilinear texels step from the rectangle's left edge but restart at the
                // triangles' diagonal: a weight may part by one step, which moves a channel by
                // one, and by two where it also moves the alpha that blends it.
                const int tolerance = filter == 2 && c.Size != 32 ? 2 : 0;
                // Compares all four channels, alpha included, each on its own, so a small error in
                // one cannot carry into its neighbour.
                auto apart = [&](uint32_t _x, uint32_t _y) {
                    for (int shift = 0; shift < 32; shift += 8)
                        if (std::abs(int(_x >> shift & 0xFF) - int(_y >> shift & 0xFF)) > tolerance)
                            return true;
                    return false;
                };
                int differing = 0;
                // Counts every differing pixel but describes only the first three, which keeps a
                // broken case readable; the check after the loop reports the total.
                for (size_t i = 0; i < as_rectangle.size(); ++i)
                    if (apart(as_rectangle[i], as_triangles[i]) && differing++ < 3)
                        ADD_FAILURE() << "pixel " << i % Size << ", " << i / Size << ": " << std::hex << as_rectangle[i]
                                      << " as a rectangle, " << as_triangles[i] << " as triangles";
                EXPECT_EQ(0, differing);
            }
}

TEST_F(SoftwareDevice, DrawsOnlyInsideTheTarget)
{
    // The rectangle reaches far beyond all four sides. The two opposite corner pixels show that
    // cutting it to the target loses nothing at the edges.
    Draw(TriangleList, Rectangle(-1000, -1000, 5000, 3000, 0xFF00FF00));
    EXPECT_EQ(0xFF00FF00u, Pixel(0, 0));
    EXPECT_EQ(0xFF00FF00u, Pixel(Size - 1, Size - 1));
    // The line starts 50 pixels left of the target and ends 50 past its right side, so it must
    // still reach the last column.
    Draw(LineList, {{-50, 20, 0, 1, 0xFFFF0000, 0, 0, 0}, {Size + 50.0f, 20, 0, 1, 0xFFFF0000, 0, 0, 0}});
    EXPECT_EQ(0xFFFF0000u, Pixel(Size - 1, 20));
}

TEST_F(SoftwareDevice, WriteOnlyLocksShowTheContentsAndDeviceContextsAreRefused)
{
    IDirectDrawSurface7* texture = MakeTexture(2, 2, {1, 2, 3, 4});
    DDSURFACEDESC2 desc = Description(0, 0, 0, 0);
    // MakeTexture filled the texels through an earlier lock. A write-only lock must still show
    // them, so that a caller who writes only some pixels keeps the rest.
    ASSERT_EQ(DD_OK, texture->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr));
    const uint32_t* pixels = static_cast<const uint32_t*>(desc.lpSurface);
    EXPECT_EQ(1u, pixels[0]);
    EXPECT_EQ(4u, reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(desc.lpSurface) + desc.lPitch)[1]);
    EXPECT_EQ(DD_OK, texture->Unlock(nullptr));
    // The lock was already given back by the line above, so a second unlock is an error and not a
    // silent success.
    EXPECT_EQ(DDERR_NOTLOCKED, texture->Unlock(nullptr));
    HDC__* dc = nullptr;
    EXPECT_EQ(DDERR_GENERIC, texture->GetDC(&dc));
    EXPECT_EQ(nullptr, dc);
}

TEST_F(SoftwareDevice, AMipMapChainHalvesEachLevel)
{
    DDSURFACEDESC2 desc = Description(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_MIPMAPCOUNT,
                                      DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX, 64, 16);
    desc.dwMipMapCount = 3;
    IDirectDrawSurface7* top = nullptr;
    ASSERT_EQ(DD_OK, m_DirectDraw->CreateSurface(&desc, &top, nullptr));
    std::vector<std::pair<DWORD, DWORD>> sizes;
    IDirectDrawSurface7* level = top;
    // The loop releases each level it visits. This extra reference balances that for the top
    // level, which therefore lives until its own release after the loop.
    level->AddRef();
    DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
    while (level)
    {
        DDSURFACEDESC2 level_desc = Description(0, 0, 0, 0);
        ASSERT_EQ(DD_OK, level->GetSurfaceDesc(&level_desc));
        sizes.emplace_back(level_desc.dwWidth, level_desc.dwHeight);
        IDirectDrawSurface7* next = nullptr;
        // The result is not checked: next was set to null, and if it is still null after the last
        // level, the loop ends.
        level->GetAttachedSurface(&caps, &next);
        level->Release();
        level = next;
    }
    EXPECT_EQ((std::vector<std::pair<DWORD, DWORD>>{{64, 16}, {32, 8}, {16, 4}}), sizes);
    top->Release();

    // Halving 64 by 16 down to 1 by 1 takes seven levels (64, 32, 16, 8, 4, 2, 1), so eight must
    // be refused.
    desc.dwMipMapCount = 8;                     // more levels than a 64 by 16 chain has
    EXPECT_EQ(DDERR_INVALIDPARAMS, m_DirectDraw->CreateSurface(&desc, &top, nullptr));
}

TEST_F(SoftwareDevice, TheWrongModeHookHoldsUntilANewDirectDrawStarts)
{
    EXPECT_EQ(DD_OK, m_DirectDraw->TestCooperativeLevel());
    // The call names no object, yet the DirectDraw made in SetUp reports the wrong mode. Asking
    // twice shows that reporting it does not clear it.
    platform::ddraw7::SimulateWrongMode();
    EXPECT_EQ(DDERR_WRONGMODE, m_DirectDraw->TestCooperativeLevel());
    EXPECT_EQ(DDERR_WRONGMODE, m_DirectDraw->TestCooperativeLevel());
    IDirectDraw7* fresh = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DirectDraw7, nullptr, CLSCTX_ALL, IID_IDirectDraw7,
                                     reinterpret_cast<void**>(&fresh)));
    ASSERT_EQ(DD_OK, fresh->Initialize(nullptr));
    EXPECT_EQ(DD_OK, fresh->TestCooperativeLevel());
    // Initialize works once per object; a repeat is refused and leaves the object to be released
    // as usual.
    EXPECT_EQ(DDERR_ALREADYINITIALIZED, fresh->Initialize(nullptr));
    fresh->Release();
}

// Does without the fixture because it needs a DirectDraw that has not been initialised yet.
TEST(SoftwareDirectDraw, IsMadeOnlyThroughItsClassAndAsksForA124ByteDescription)
{
    IDirectDraw7* direct_draw = nullptr;
    // Any non-null outer object asks for aggregation. The pointer passed here is only an address
    // and not a real object, so the refusal has to come without calling through it.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, CoCreateInstance(CLSID_DirectDraw7, reinterpret_cast<IUnknown*>(&direct_draw),
                                                      CLSCTX_ALL, IID_IDirectDraw7,
                                                      reinterpret_cast<void**>(&direct_draw)));
    EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(CLSID_DirectDraw7, nullptr, CLSCTX_ALL, IID_IDirect3DHALDevice,
                                              reinterpret_cast<void**>(&direct_draw)));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DirectDraw7, nullptr, CLSCTX_ALL, IID_IDirectDraw7,
                                     reinterpret_cast<void**>(&direct_draw)));
    DDSURFACEDESC2 desc = Description(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_TEXTURE, 4, 4);
    IDirectDrawSurface7* surface = nullptr;
    // The description is valid here, so the missing Initialize is the only reason to refuse it.
    EXPECT_EQ(DDERR_NOTINITIALIZED, direct_draw->CreateSurface(&desc, &surface, nullptr));
    ASSERT_EQ(DD_OK, direct_draw->Initialize(nullptr));
    // Only the size field is now wrong, so the refusal after Initialize must come from it. The
    // surface pointer must still be null after both failed calls.
    desc.dwSize = 100;
    EXPECT_EQ(DDERR_INVALIDPARAMS, direct_draw->CreateSurface(&desc, &surface, nullptr));
    EXPECT_EQ(nullptr, surface);
    direct_draw->Release();
}

}  // namespace
