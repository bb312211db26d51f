// The renderer's draws, seen as the vertices that reach the device.
#include "framework/graphics/Renderer.h"

#include "framework/graphics/RenderState.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "tests/support/RendererFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace oxel::graphics {
namespace {

using misc::Rect;
using misc::Vector;

constexpr uint32_t LineList = 2;
constexpr uint32_t TriangleList = 4;
const Color White(0xFFFFFFFFu);

class RendererDrawing : public test::CRendererFixture
{
protected:
    void SetUp() override
    {
        // The base runs first because the lines below already use its Renderer and Device.
        CRendererFixture::SetUp();
        OpenWindow(1024, 768);                          // window pixels = virtual pixels
        // A fatal failure here keeps the test body from running, so the tests can rely on a
        // created surface and an open scene.
        ASSERT_TRUE(Renderer->CreateSurface(&Surface, false));
        ASSERT_TRUE(Renderer->BeginScene());
        // Forgets the calls made while the window and the surface were set up, so Draws holds only
        // what the test itself causes.
        Device->ClearRecords();
    }
    void TearDown() override
    {
        // This runs before the members are destroyed, so Surface and Texture still exist while the
        // base cleans up.
        CRendererFixture::TearDown();
    }

    // Ends the scene and gives every vertex drawn.
    std::vector<test::CRecordingDX::Draw> Finish()
    {
        // The last batch is still in the render cache until the scene ends, so the draws are
        // complete only after this call. A test calls it once, after its last draw. The list is
        // returned as a copy.
        Renderer->EndScene();
        return Device->Draws;
    }

    // The side of 30 divides into thirds of 10 texels, which the nine-tile tests build on. Texture
    // keeps to this one surface and covers it whole.
    CSurface Surface{30, 30, PF_A8R8G8B8, 0};
    CTexture Texture{&Surface};
};

TEST_F(RendererDrawing, ADrawWhoseColourEndsTransparentDrawsNothing)
{
    // Alpha is the first argument. Here the state's alpha is zero under a white draw colour;
    // further down the state is white and the draw's own alpha is zero. The product is transparent
    // in both cases.
    Renderer->SetColor(Color(0, 255, 255, 255));
    Renderer->RenderLine(Vector<float>(0, 0), Vector<float>(10, 10), White);
    Renderer->RenderTexture(&Texture, 5.0f, 5.0f, White);
    Renderer->SetColor(White);
    Renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(0, 0, 5, 5)), Color(0, 255, 0, 0));
    EXPECT_TRUE(Finish().empty());
}

TEST_F(RendererDrawing, TheDrawColourIsMultipliedByTheStateColour)
{
    Renderer->SetColor(Color(128, 255, 255, 255));
    Renderer->RenderLine(Vector<float>(0, 0), Vector<float>(10, 10), Color(255, 255, 0, 0));
    const auto draws = Finish();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(LineList, draws[0].Type);
    // Each channel is multiplied as a fraction of 255: alpha 128 * 255 / 255 stays 0x80, red stays
    // 0xFF, and green and blue become 0.
    EXPECT_EQ(0x80FF0000u, draws[0].Vertices[0].Diffuse);
    EXPECT_FLOAT_EQ(-0.5f, draws[0].Vertices[0].X);
    EXPECT_FLOAT_EQ(9.5f, draws[0].Vertices[1].Y);
}

TEST_F(RendererDrawing, RenderRectDrawsFourLines)
{
    RenderRect(Renderer.get(), Rect<float>(10, 20, 30, 40), White);
    const auto draws = Finish();
    ASSERT_EQ(1u, draws.size());
    // Four lines of two vertices each, all in one batch. Lines do not share corners in a line
    // list, so each corner appears twice.
    ASSERT_EQ(8u, draws[0].Vertices.size());
    // Corner 0 to 3 first: from the top-left down to the bottom-left.
    EXPECT_FLOAT_EQ(9.5f, draws[0].Vertices[0].X);
    EXPECT_FLOAT_EQ(19.5f, draws[0].Vertices[0].Y);
    // The rectangle is given as position and size, so its bottom is 20 + 40 = 60, less the half
    // pixel.
    EXPECT_FLOAT_EQ(59.5f, draws[0].Vertices[1].Y);
}

TEST_F(RendererDrawing, ATextureAtAPointDrawsEachPieceAtItsSize)
{
    Renderer->RenderTexture(&Texture, 100.0f, 50.0f, White);
    const auto draws = Finish();
    ASSERT_EQ(1u, draws.size());
    ASSERT_EQ(6u, draws[0].Vertices.size());
    // A textured rectangle is six vertices, with the top-left first and the bottom-right last. The
    // Tiles helper and the tests that read v[5] or v[11] depend on this order.
    const RenderVertex& top_left = draws[0].Vertices[0];
    const RenderVertex& bottom_right = draws[0].Vertices[5];
    EXPECT_FLOAT_EQ(99.5f, top_left.X);
    EXPECT_FLOAT_EQ(49.5f, top_left.Y);
    // No size is passed, so the surface's 30 texels decide: 100 + 30 - 0.5 = 129.5, and 50 + 30 -
    // 0.5 = 79.5 below.
    EXPECT_FLOAT_EQ(129.5f, bottom_right.X);
    EXPECT_FLOAT_EQ(79.5f, bottom_right.Y);
    EXPECT_FLOAT_EQ(0.0f, top_left.U);
    EXPECT_FLOAT_EQ(1.0f, bottom_right.V);
}

TEST_F(RendererDrawing, ManySpritesOfOneTextureAreOneDeviceDraw)
{
    for (int i = 0; i < 100; ++i)
        Renderer->RenderTexture(&Texture, static_cast<float>(i), 0.0f, White);
    // The texture stays the same, so only the blend mode splits the batch: 100 sprites of 6
    // vertices before it, one sprite after it.
    Renderer->SetBlendMode(BlendAdditive);
    Renderer->RenderTexture(&Texture, 0.0f, 0.0f, White);
    const auto draws = Finish();
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(600u, draws[0].Vertices.size());
    EXPECT_EQ(6u, draws[1].Vertices.size());
}

TEST_F(RendererDrawing, ASourceRectangleIsStretchedIntoTheDestination)
{
    // The source starts at column 10 and is 10 wide and 20 high, so U runs from 10/30 to 20/30 and
    // V ends at 20/30. These texels fill the 20 by 40 destination.
    Renderer->RenderTexture(&Texture, Rect<float>(0, 0, 20, 40), Rect<int>(10, 0, 10, 20), White);
    // A source of no width stands for the whole texture.
    Renderer->RenderTexture(&Texture, Rect<float>(0, 0, 60, 60), Rect<int>(0, 0, 0, 5), White);
    const auto draws = Finish();
    // Both draws use the same surface and blending, so they share a batch and the second rectangle
    // takes vertices 6 to 11.
    ASSERT_EQ(1u, draws.size());
    ASSERT_EQ(12u, draws[0].Vertices.size());
    const auto& v = draws[0].Vertices;
    EXPECT_FLOAT_EQ(19.5f, v[5].X);
    EXPECT_FLOAT_EQ(39.5f, v[5].Y);
    EXPECT_FLOAT_EQ(10.0f / 30.0f, v[0].U);
    EXPECT_FLOAT_EQ(20.0f / 30.0f, v[5].U);
    EXPECT_FLOAT_EQ(20.0f / 30.0f, v[5].V);
    EXPECT_FLOAT_EQ(59.5f, v[11].X);
    EXPECT_FLOAT_EQ(1.0f, v[11].U);
}

// The tiles of a nine-tile box as destination rectangles (left, top, right, bottom) and the
// source columns they read.
struct Tile
{
    // Edges are in window pixels without the half-pixel shift. U0 and U1 are in texels, from 0 to
    // 30.
    float Left, Top, Right, Bottom, U0, U1;
};

std::vector<Tile> Tiles(const std::vector<test::CRecordingDX::Draw>& _draws)
{
    std::vector<Tile> tiles;
    // The inner loop takes six vertices at a time. It tests i + 5 against the size because size()
    // - 5 would wrap round for a draw of fewer than five vertices.
    for (const auto& draw : _draws)
        for (size_t i = 0; i + 5 < draw.Vertices.size(); i += 6)
            tiles.push_back({draw.Vertices[i].X + 0.5f, draw.Vertices[i].Y + 0.5f, draw.Vertices[i + 5].X + 0.5f,
                             draw.Vertices[i + 5].Y + 0.5f, draw.Vertices[i].U * 30.0f,
                             draw.Vertices[i + 5].U * 30.0f});
    return tiles;
}

TEST_F(RendererDrawing, ANineTileBoxRepeatsTheMiddleBands)
{
    // The corners take 10 on each side, which leaves 80 across for eight middles and 20 down for
    // two. That makes 10 columns by 4 rows, or 40 tiles.
    Renderer->RenderTextureBox(&Texture, Rect<float>(0, 0, 100, 40), Rect<int>(0, 0, 30, 30), White);
    const std::vector<Tile> tiles = Tiles(Finish());
    // Columns: corner 10, eight middles of 10, corner 10; rows: 10, two middles, 10.
    ASSERT_EQ(40u, tiles.size());
    // A set compares floats exactly. This works here because the edges are whole multiples of ten,
    // and adding back the half pixel loses nothing.
    std::set<float> lefts, tops;
    for (const Tile& tile : tiles)
    {
        lefts.insert(tile.Left);
        tops.insert(tile.Top);
        EXPECT_NEAR(10.0f, tile.Right - tile.Left, 1e-4f);
    }
    EXPECT_EQ(10u, lefts.size());
    EXPECT_EQ((std::set<float>{0, 10, 20, 30}), tops);
    EXPECT_FLOAT_EQ(20.0f, tiles.back().U0);            // the right corner reads columns 20..30
    // The tiles come row by row, so the last one is the bottom-right corner, and it starts at 100
    // - 10 = 90.
    EXPECT_FLOAT_EQ(90.0f, tiles.back().Left);
}

TEST_F(RendererDrawing, ANineTileBoxSqueezesAPartialTileIntoTheRest)
{
    // Between the corners lie 105.5 - 20 = 85.5 pixels: eight full middles and 5.5 left over. Each
    // row gets an eleventh tile for the rest, and the height of 30 gives three rows.
    Renderer->RenderTextureBox(&Texture, Rect<float>(0, 0, 105.5f, 30), Rect<int>(0, 0, 30, 30), White);
    const std::vector<Tile> tiles = Tiles(Finish());
    // One row of: corner, eight middles, a partial of 5 texels drawn 5.5 wide, corner; three rows.
    ASSERT_EQ(33u, tiles.size());
    // In the first row index 0 is the corner, 1 to 8 are the full middles, 9 is the partial tile
    // and 10 is the right corner.
    const Tile& partial = tiles[9];
    EXPECT_NEAR(90.0f, partial.Left, 1e-4f);
    EXPECT_NEAR(95.5f, partial.Right, 1e-4f);
    EXPECT_NEAR(10.0f, partial.U0, 1e-4f);
    // The partial tile reads only whole texels, 5 out of the 5.5 needed, and is stretched a little
    // so that no gap is left before the corner at 95.5.
    EXPECT_NEAR(15.0f, partial.U1, 1e-4f);
    EXPECT_NEAR(105.5f, tiles[10].Right, 1e-4f);
}

TEST_F(RendererDrawing, ANineTileBoxNoLargerThanItsSourceIsOneStretchedDraw)
{
    // Being narrower than the source is enough to give up the tiles, even though this box is twice
    // as high as the source.
    Renderer->RenderTextureBox(&Texture, Rect<float>(0, 0, 20, 60), Rect<int>(0, 0, 30, 30), White);
    Renderer->RenderTextureBox(&Texture, Rect<float>(0, 0, 30, 30), Rect<int>(0, 0, 30, 30), White);
    // A source of no width draws nothing here, unlike in RenderTexture, where it stands for the
    // whole texture. That is why only two draws are counted.
    Renderer->RenderTextureBox(&Texture, Rect<float>(0, 0, 90, 90), Rect<int>(0, 0, 0, 30), White);
    EXPECT_EQ(2u, Tiles(Finish()).size());
}

TEST_F(RendererDrawing, ADistortedTextureIsFannedAroundTheCentre)
{
    const misc::Poly<4> quad =
        misc::Poly4FromPoints(Vector<float>(0, 0), Vector<float>(100, 0), Vector<float>(100, 100), Vector<float>(0, 100));
    Renderer->RenderTexturePoly4(&Texture, quad, White);
    const auto draws = Finish();
    ASSERT_EQ(1u, draws.size());
    // Four triangles, one for each side of the quad, and all of them start at the centre.
    ASSERT_EQ(12u, draws[0].Vertices.size());
    // The centre is the mean of the corners, 50 - 0.5, and reads the middle of the texture. Two
    // triangles split along a diagonal would have no vertex here.
    EXPECT_FLOAT_EQ(49.5f, draws[0].Vertices[0].X);
    EXPECT_FLOAT_EQ(0.5f, draws[0].Vertices[0].U);
    EXPECT_FLOAT_EQ(-0.5f, draws[0].Vertices[1].X);    // (centre, corner 0, corner 3)
    EXPECT_FLOAT_EQ(99.5f, draws[0].Vertices[2].Y);
}

TEST_F(RendererDrawing, ATexturedTriangleKeepsItsOwnTextureCoordinates)
{
    // The three points come first, then their texture coordinates in the same order. The
    // coordinates are fractions of the texture and must reach the device unchanged, while the
    // points get the half-pixel shift.
    Renderer->RenderTexturedTriangle(&Texture, Vector<float>(10, 10), Vector<float>(50, 10), Vector<float>(10, 40),
                                     Vector<float>(0.25f, 0.5f), Vector<float>(1, 0.5f), Vector<float>(0.25f, 1),
                                     White);
    const auto draws = Finish();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(TriangleList, draws[0].Type);
    const std::vector<RenderVertex>& v = draws[0].Vertices;
    ASSERT_EQ(3u, v.size());
    EXPECT_FLOAT_EQ(9.5f, v[0].X);
    EXPECT_FLOAT_EQ(49.5f, v[1].X);
    EXPECT_FLOAT_EQ(39.5f, v[2].Y);
    EXPECT_FLOAT_EQ(0.25f, v[0].U);
    EXPECT_FLOAT_EQ(1.0f, v[1].U);
    EXPECT_FLOAT_EQ(1.0f, v[2].V);
}

TEST_F(RendererDrawing, ADistortedTextureOfTwoPiecesIsNotDrawn)
{
    // Two halves of one surface, placed side by side by the offset of the right one. Even though
    // they would make up a plain 30 by 30 image, RenderTexturePoly4 draws nothing for a texture of
    // two pieces.
    CTexturePiece left(&Surface), right(&Surface);
    left.Rect = Rect<int>(0, 0, 15, 30);
    right.Rect = Rect<int>(15, 0, 15, 30);
    right.Offset = Vector<int>(15, 0);
    const CTexture two = CTexture::FromPieces({left, right});
    Renderer->RenderTexturePoly4(&two, misc::Poly4FromRect(Rect<float>(0, 0, 10, 10)), White);
    EXPECT_TRUE(Finish().empty());
}

TEST_F(RendererDrawing, TexturesOfManyPiecesDrawEveryPiece)
{
    // Thirty columns of one texel each, more than a fixed table of pieces would hold.
    std::vector<CTexturePiece> pieces;
    for (int i = 0; i < 30; ++i)
    {
        // Each piece reads column i and is placed at the same i, so together they show the surface
        // as it is. A lost or misplaced piece changes the vertex count or the right edge checked
        // below.
        CTexturePiece piece(&Surface);
        piece.Rect = Rect<int>(i, 0, 1, 30);
        piece.Offset = Vector<int>(i, 0);
        pieces.push_back(piece);
    }
    const CTexture texture = CTexture::FromPieces(pieces);
    Renderer->RenderTexture(&texture, 10.0f, 10.0f, White);
    // The source covers columns 5 to 24, so only those 20 pieces are drawn. The ten outside must
    // add no vertices at all, not even empty rectangles.
    Renderer->RenderTexture(&texture, Rect<float>(0, 0, 60, 30), Rect<int>(5, 0, 20, 30), White);
    const auto draws = Finish();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ((30u + 20u) * 6u, draws[0].Vertices.size());
    // Piece 29 starts at vertex 174 and its bottom-right is 5 further on: 10 + 30 - 0.5 = 39.5.
    EXPECT_FLOAT_EQ(39.5f, draws[0].Vertices[29 * 6 + 5].X);     // the last piece's right edge, 40
}

TEST_F(RendererDrawing, DisjointClipsHideTrianglesUntilNoClipIsSet)
{
    // The clips are set inside a pushed level so that the pop below removes both of them together.
    Renderer->PushState();
    Renderer->SetClipPoly(misc::Poly4FromRect(Rect<float>(0, 0, 10, 10)));
    Renderer->SetClipPoly(misc::Poly4FromRect(Rect<float>(50, 50, 10, 10)));
    Renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(0, 0, 100, 100)), White);
    Renderer->RenderTexture(&Texture, 0.0f, 0.0f, White);
    // Lines are not clipped, so this is the only one of the three draws under the empty clip that
    // reaches the device. It becomes draws[0].
    Renderer->RenderLine(Vector<float>(0, 0), Vector<float>(100, 100), White);
    // Suspends the clip without removing it, so the next quad is drawn whole. It has to be
    // switched off again before the last quad, which would otherwise pass whether or not the pop
    // worked.
    Renderer->SetNoClip(true);
    Renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(0, 0, 100, 100)), White);
    Renderer->SetNoClip(false);
    Renderer->PopState();
    Renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(0, 0, 100, 100)), White);
    const auto draws = Finish();
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(LineList, draws[0].Type);
    EXPECT_EQ(TriangleList, draws[1].Type);
    // The quad drawn without clipping and the one after the pop, 6 vertices each, share a batch
    // because clipping is not a device state.
    EXPECT_EQ(12u, draws[1].Vertices.size());
}

TEST_F(RendererDrawing, AClipFollowsTheMatrixAndTheWindowMapping)
{
    // Rotate a quad about its centre, clip it to the left half.
    Renderer->SetClipPoly(misc::Poly4FromRect(Rect<float>(0, 0, 50, 100)));
    // The clip was set before this matrix, so it stays upright and its right edge stays at x = 50.
    // Only the quad drawn afterwards is turned.
    Renderer->ApplyMatrix(misc::MatrixRotation(0.5f, 50.0f, 50.0f));
    Renderer->RenderFilledPoly4(misc::Poly4FromRect(Rect<float>(20, 20, 60, 60)), White);
    const auto draws = Finish();
    ASSERT_EQ(1u, draws.size());
    // The cut through the turned quad leaves at least four corners and so at least two triangles.
    // Without this check an empty result would pass the loop below.
    ASSERT_GE(draws[0].Vertices.size(), 6u);
    for (const RenderVertex& vertex : draws[0].Vertices)
        EXPECT_LE(vertex.X, 50.0f + 1e-3f);
}

TEST_F(RendererDrawing, RenderTargetsRedirectTheFollowingDraws)
{
    CSurface target(64, 64, PF_A8R8G8B8, CSurface::FlagRenderTarget);
    // The flags are 0, so this surface exists on the device but cannot be drawn into.
    CSurface plain(64, 64, PF_A8R8G8B8, 0);
    ASSERT_TRUE(Renderer->CreateSurface(&target, false));
    ASSERT_TRUE(Renderer->CreateSurface(&plain, false));
    Device->ClearRecords();
    Renderer->SetRenderTarget(&plain);                  // ignored: not a render target
    // A line is drawn after every change of target, so the count below would also catch a change
    // that is sent only with the next draw.
    Renderer->RenderLine(Vector<float>(0, 0), Vector<float>(1, 1), White);
    EXPECT_EQ(0u, Device->CountCalls("SetRenderTarget"));
    Renderer->SetRenderTarget(&target);
    Renderer->RenderLine(Vector<float>(0, 0), Vector<float>(1, 1), White);
    // Null goes back to the default target, and the device sees it as a null texture, the 0
    // expected in targets[1].A.
    Renderer->SetRenderTarget(nullptr);
    Renderer->RenderLine(Vector<float>(0, 0), Vector<float>(1, 1), White);
    const auto targets = Device->CallsNamed("SetRenderTarget");
    ASSERT_EQ(2u, targets.size());
    EXPECT_NE(0u, targets[0].A);
    EXPECT_EQ(0u, targets[1].A);
    // Closes the scene opened in SetUp while the two local surfaces still exist. The draws
    // themselves are not looked at.
    Finish();
}

}  // namespace
}  // namespace oxel::graphics
