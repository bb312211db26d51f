// Textures made of pieces of surfaces.
#include "framework/graphics/Texture.h"

#include "framework/graphics/Surface.h"
#include "tests/support/RendererApplication.h"
#include "tests/support/RendererFixture.h"

#include <gtest/gtest.h>

namespace oxel::graphics {
namespace {

// The rectangle is the part taken from the surface, in surface pixels, and the offset is where
// that part goes in the finished texture. Texture coordinates are left for FromPieces to compute.
CTexturePiece Piece(CSurface* _surface, int _x, int _y, int _width, int _height, int _offset_x, int _offset_y)
{
    CTexturePiece piece(_surface);
    piece.Rect = misc::Rect<int>(_x, _y, _width, _height);
    piece.Offset = misc::Vector<int>(_offset_x, _offset_y);
    return piece;
}

TEST(Texture, FromPiecesCoversThePiecesAndComputesTheirCoordinates)
{
    CSurface left(256, 128, PF_A8R8G8B8, 0);
    CSurface right(64, 64, PF_A8R8G8B8, 0);
    // The texture is as large as the pieces placed in it: 256 + 48 = 304 wide and max(100, 10 +
    // 20) = 100 high. Coordinates are relative to the piece's own surface: 16 / 64 = 0.25 at the
    // left, (16 + 48) / 64 = 1 at the right and (32 + 20) / 64 at the bottom.
    const CTexture texture =
        CTexture::FromPieces({Piece(&left, 0, 0, 256, 100, 0, 0), Piece(&right, 16, 32, 48, 20, 256, 10)});
    EXPECT_EQ(0, texture.GetRect().X);
    EXPECT_EQ(304, texture.GetRect().Width);
    EXPECT_EQ(100, texture.GetRect().Height);
    const CTexturePiece* piece = texture.GetPiece(1);
    ASSERT_NE(nullptr, piece);
    EXPECT_FLOAT_EQ(0.25f, piece->TexLeft);
    EXPECT_FLOAT_EQ(0.5f, piece->TexTop);
    EXPECT_FLOAT_EQ(1.0f, piece->TexRight);
    EXPECT_FLOAT_EQ(52.0f / 64.0f, piece->TexBottom);
    EXPECT_EQ(nullptr, texture.GetPiece(2));
    EXPECT_EQ(nullptr, texture.GetSurface(2));
}

TEST(Texture, GetPixelPtrAddressesThePieceUnderThePoint)
{
    CSurface first(256, 256, PF_A8R8G8B8, 0);
    CSurface second(256, 256, PF_A8R8G8B8, 0);
    CTexture texture =
        CTexture::FromPieces({Piece(&first, 0, 0, 256, 256, 0, 0), Piece(&second, 0, 0, 256, 256, 256, 0)});
    // Without a memory copy there is no pixel to give.
    EXPECT_EQ(nullptr, texture.GetPixelPtr(300, 7));

    texture.CreateBuffer();
    ASSERT_NE(nullptr, second.GetBuffer());
    // x = 300 falls 300 - 256 = 44 pixels into the second piece, on row 7 of a surface 256 pixels
    // wide. The pointer counts in pixels, not bytes.
    EXPECT_EQ(second.GetBuffer() + 7 * 256 + 44, texture.GetPixelPtr(300, 7));
    EXPECT_EQ(first.GetBuffer() + 255, texture.GetPixelPtr(255, 0));
    EXPECT_EQ(nullptr, texture.GetPixelPtr(512, 0));     // right edge excluded
    EXPECT_EQ(nullptr, texture.GetPixelPtr(-1, 0));
    texture.DropBuffer();
    EXPECT_EQ(nullptr, first.GetBuffer());
}

using TextureWithDevice = test::CRendererFixture;

// Four pieces share one surface, so loading piece by piece would lock the same texture four times.
// The buffer is created before the load, which fills it, and the records are cleared in between so
// that the load's locks alone are counted.
TEST_F(TextureWithDevice, LoadBufferReadsEachSurfaceOnce)
{
    OpenWindow(1024, 768);
    CSurface surface(64, 64, PF_A8R8G8B8, 0);
    ASSERT_TRUE(Renderer->CreateSurface(&surface, false));
    // Index 65 is row 1, column 1 of a 64 pixel wide texture, the point read back below.
    Device->Textures.back()->Pixels[0][65] = 0xFF123456u;

    std::vector<CTexturePiece> pieces;
    for (int i = 0; i < 4; ++i)
        pieces.push_back(Piece(&surface, (i % 2) * 32, (i / 2) * 32, 32, 32, (i % 2) * 32, (i / 2) * 32));
    CTexture texture = CTexture::FromPieces(pieces);
    texture.CreateBuffer();
    Device->ClearRecords();
    texture.LoadBuffer();
    EXPECT_EQ(1u, Device->CountCalls("LockTexture"));
    ASSERT_NE(nullptr, texture.GetPixelPtr(1, 1));
    EXPECT_EQ(0xFF123456u, *texture.GetPixelPtr(1, 1));
}

}  // namespace
}  // namespace oxel::graphics

namespace oxel::graphics {
namespace {

TEST(TexturePiece, CountsOneUsePerPieceWhileTheApplicationLives)
{
    auto* device = new test::CRecordingDX();           // deleted with the application's renderer
    device->Install();
    CSurface first(8, 8, PF_A8R8G8B8, 0);
    CSurface second(8, 8, PF_A8R8G8B8, 0);
    auto application = std::make_unique<test::CRendererApplication>();
    {
        CTexturePiece piece(&first);
        CTexturePiece copy(piece);
        EXPECT_EQ(2, first.GetUseCount());
        CTexturePiece other(&second);
        copy = other;                                   // the use moves with the surface
        EXPECT_EQ(1, first.GetUseCount());
        EXPECT_EQ(2, second.GetUseCount());
        // The texture holds its own copies of the pieces, each with its own use, so first rises
        // from 1 to 2 until the block ends.
        const CTexture texture = CTexture::FromPieces({piece, other});
        EXPECT_EQ(2, first.GetUseCount());
    }
    EXPECT_EQ(0, first.GetUseCount());
    EXPECT_EQ(0, second.GetUseCount());

    // Pieces that outlive the application leave their surfaces alone.
    auto late = std::make_unique<CTexturePiece>(&first);
    application.reset();
    late.reset();
    EXPECT_EQ(1, first.GetUseCount());
}

}  // namespace
}  // namespace oxel::graphics
