// The game's drawing helpers for scripts, seen through a recording device, and the length of a
// clip.
#include "game/misc/ClipTimes.h"
#include "game/misc/GameDrawing.h"
#include "game/misc/GameMath.h"

#include "framework/core/ResourceManager.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/misc/animation/Clip.h"
#include "tests/support/ClipFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

using oxel::misc::Vector;
using oxel::test::CRecordingDX;

constexpr float Pi = 3.1415927f;
// These are compared with the type of a recorded draw. Draws of any other type yield no triangles,
// so they never count as covered area.
constexpr uint32_t TriangleList = 4;
constexpr uint32_t TriangleStrip = 5;
constexpr uint32_t TriangleFan = 6;

// The order of the corners is kept from the vertices, and the sector test relies on it: P[0] is
// the centre there.
struct Triangle
{
    Vector<float> P[3];
};

// Every triangle drawn, in virtual pixels (the device sees them half a pixel up and left).
std::vector<Triangle> Triangles(const std::vector<CRecordingDX::Draw>& _draws)
{
    std::vector<Triangle> triangles;
    for (const auto& draw : _draws)
    {
        // Adds back the half pixel, so the tests can compare with round virtual coordinates.
        const auto at = [&](size_t _i) {
            return Vector<float>(draw.Vertices[_i].X + 0.5f, draw.Vertices[_i].Y + 0.5f);
        };
        // The bounds below are written as i + 2 < count, since count is unsigned and count - 2
        // would wrap for a draw with fewer than two vertices.
        const size_t count = draw.Vertices.size();
        // A list uses up three vertices for each triangle, so 6 give 2. A strip starts one at
        // every vertex, so 4 give 2, and a fan shares vertex 0, so 10 give 8.
        if (draw.Type == TriangleList)
            for (size_t i = 0; i + 2 < count; i += 3)
                triangles.push_back({{at(i), at(i + 1), at(i + 2)}});
        else if (draw.Type == TriangleStrip)
            for (size_t i = 0; i + 2 < count; ++i)
                triangles.push_back({{at(i), at(i + 1), at(i + 2)}});
        else if (draw.Type == TriangleFan)
            for (size_t i = 1; i + 1 < count; ++i)
                triangles.push_back({{at(0), at(i), at(i + 1)}});
    }
    return triangles;
}

// Checks on which side of each edge the point lies. For the corners (0,0), (4,0), (0,4), the point
// (1,1) gives 4, 8 and 4, all of one sign, so it is inside; (5,1) gives 4 and -8 for the first two
// edges, so it is outside.
bool Inside(const Triangle& _t, const Vector<float>& _p)
{
    const auto side = [&](const Vector<float>& _a, const Vector<float>& _b) {
        return (_b.X - _a.X) * (_p.Y - _a.Y) - (_b.Y - _a.Y) * (_p.X - _a.X);
    };
    const float d0 = side(_t.P[0], _t.P[1]);
    const float d1 = side(_t.P[1], _t.P[2]);
    const float d2 = side(_t.P[2], _t.P[0]);
    const bool negative = d0 < 0 || d1 < 0 || d2 < 0;
    const bool positive = d0 > 0 || d1 > 0 || d2 > 0;
    // Only mixed signs mean outside. The test therefore works for both winding directions, which
    // strips need as their triangles alternate, and a point on an edge counts as inside.
    return !(negative && positive);
}

// The tolerance absorbs rounding from the half-pixel shift and the trigonometry. The label tells
// which corner failed.
void ExpectPoint(const Vector<float>& _expected, const Vector<float>& _got, const char* _what)
{
    EXPECT_NEAR(_expected.X, _got.X, 1e-3f) << _what;
    EXPECT_NEAR(_expected.Y, _got.Y, 1e-3f) << _what;
}

class GameDrawing : public oxel::test::CClipFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first, because Application is used straight after it. A failed
        // assertion here keeps the test body from running.
        CClipFixture::SetUp();
        ASSERT_TRUE(Application->GetRenderer()->CreateSurface(&Square, false));
        ASSERT_TRUE(Application->GetRenderer()->CreateSurface(&EdgeSurface, false));
    }

    // The surfaces are declared before the textures because the textures take their addresses when
    // they are built.
    oxel::graphics::CSurface Square{64, 64, oxel::graphics::PF_A8R8G8B8, 0};
    // Narrow and tall on purpose: with unequal sides the edge test can tell a turned edge from an
    // upright one.
    oxel::graphics::CSurface EdgeSurface{8, 16, oxel::graphics::PF_A8R8G8B8, 0};
    oxel::graphics::CTexture Texture{&Square};
    oxel::graphics::CTexture Edge{&EdgeSurface};
};

// The outer corners of each octant of the 64-pixel square, clockwise from the top middle.
const Vector<float> Outline[9] = {{32, 0}, {64, 0}, {64, 32}, {64, 64}, {32, 64}, {0, 64}, {0, 32}, {0, 0}, {32, 0}};
// The centre of the 64-pixel square, and the corner that all the sector's triangles share.
const Vector<float> Middle(32, 32);

TEST_F(GameDrawing, ATextureSectorIsDrawnOctantByOctantAndCutAtItsRays)
{
    struct Case
    {
        const char* Label;
        float Start, End;
        int FirstOctant, Octants;
    };
    // An octant is π/4, and angles run clockwise from straight up. The lower half starts at π/2,
    // which is octant 2, and spans π, which is 4 octants. In the last case both ends are cut to
    // the range 0 to 2π, giving one whole turn and no overlap.
    const Case cases[] = {
        {"the whole turn", 0.0f, 2 * Pi, 0, 8},
        {"a quarter", 0.0f, Pi / 2, 0, 2},
        {"the lower half", Pi / 2, Pi * 1.5f, 2, 4},
        {"past the turn's ends", -1.0f, 9.0f, 0, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        const std::vector<Triangle> drawn = Triangles(DrawScene([&](oxel::graphics::CRenderer* _renderer) {
            brim::misc::RenderTextureSector(_renderer, &Texture, nullptr, c.Start, c.End);
        }));
        // Asserted, not just expected, because the loop below indexes drawn up to this count.
        ASSERT_EQ(size_t(c.Octants), drawn.size());
        for (int i = 0; i < c.Octants; ++i)
        {
            ExpectPoint(Middle, drawn[i].P[0], "the centre");
            // Outline repeats its first point as entry 8, so the second corner of octant 7 can be
            // read without wrapping the index.
            ExpectPoint(Outline[c.FirstOctant + i], drawn[i].P[1], "the octant's first corner");
            ExpectPoint(Outline[c.FirstOctant + i + 1], drawn[i].P[2], "the octant's second corner");
        }
    }

    // From π/8 on, the first octant starts where that ray meets the top edge.
    const std::vector<Triangle> cut = Triangles(DrawScene([&](oxel::graphics::CRenderer* _renderer) {
        // The cut lies inside octant 0, so there are still 8 triangles and only the first one is
        // smaller.
        brim::misc::RenderTextureSector(_renderer, &Texture, nullptr, Pi / 8, 2 * Pi);
    }));
    ASSERT_EQ(8u, cut.size());
    // The ray meets the top edge 32 * tan(π/8), about 13.25 pixels, right of the middle, so the
    // cut is near x = 45.25.
    ExpectPoint(Vector<float>(32 + 32 * std::tan(Pi / 8), 0), cut[0].P[1], "the cut");
    ExpectPoint(Outline[1], cut[0].P[2], "the first octant's far corner");
    for (int i = 1; i < 8; ++i)
        ExpectPoint(Outline[i], cut[i].P[1], "a whole octant");

    // Nothing for a missing texture or an empty sector.
    EXPECT_TRUE(DrawScene([&](oxel::graphics::CRenderer* _renderer) {
                    // The last two calls have an end equal to the start and an end before it;
                    // neither may be taken as a whole turn.
                    brim::misc::RenderTextureSector(_renderer, nullptr, nullptr, 0.0f, Pi);
                    brim::misc::RenderTextureSector(_renderer, &Texture, nullptr, 1.0f, 1.0f);
                    brim::misc::RenderTextureSector(_renderer, &Texture, nullptr, 2.0f, 1.0f);
                }).empty());
}

// The edge texture is 8 wide and 16 tall. Its long side follows the ray, and its width lies on the
// side away from the sector.
TEST_F(GameDrawing, TheEdgeTextureStandsOnTheCentreAlongBothRaysOutsideTheSector)
{
    const std::vector<CRecordingDX::Draw> draws = DrawScene([&](oxel::graphics::CRenderer* _renderer) {
        brim::misc::RenderTextureSector(_renderer, &Texture, &Edge, 0.0f, Pi / 2);
    });
    // The sector, then both edges in one batch of their texture, the start's first.
    ASSERT_EQ(2u, draws.size());
    const std::vector<oxel::graphics::RenderVertex>& edges = draws.back().Vertices;
    ASSERT_FALSE(edges.empty());
    // The batch is split in the middle to separate the two edges, which needs an even number of
    // vertices, the same for each edge.
    ASSERT_EQ(0u, edges.size() % 2);
    const auto half = static_cast<std::ptrdiff_t>(edges.size() / 2);
    CRecordingDX::Draw first{draws.back().Type, {edges.begin(), edges.begin() + half}};
    CRecordingDX::Draw second{draws.back().Type, {edges.begin() + half, edges.end()}};
    // The start ray points up: the edge is mirrored to its left. The end ray points right: the
    // edge lies below it, clockwise.
    const oxel::misc::Rect<float> start = oxel::test::Bounds({first});
    const oxel::misc::Rect<float> end = oxel::test::Bounds({second});
    // The start edge reaches 8 pixels left of the centre and 16 up: x is 32 - 8 = 24 and y is 32 -
    // 16 = 16. The half pixel is subtracted because these bounds come from the raw device
    // vertices, not from Triangles.
    const oxel::misc::Rect<float> expected_start(24 - 0.5f, 16 - 0.5f, 8, 16);
    // A quarter turn swaps the sides, so the end edge is 16 wide and 8 high, with its top-left
    // corner on the centre.
    const oxel::misc::Rect<float> expected_end(32 - 0.5f, 32 - 0.5f, 16, 8);
    for (const auto& [got, expected] : {std::pair(start, expected_start), std::pair(end, expected_end)})
    {
        EXPECT_NEAR(expected.X, got.X, 1e-3f);
        EXPECT_NEAR(expected.Y, got.Y, 1e-3f);
        EXPECT_NEAR(expected.Width, got.Width, 1e-3f);
        EXPECT_NEAR(expected.Height, got.Height, 1e-3f);
    }
}

// The image and its border are checked together: each sampled point of the 1024 by 768 screen must
// lie in some triangle, whichever of the two drew it.
TEST_F(GameDrawing, ABorderedImageLeavesNothingOfTheScreenUnfilled)
{
    oxel::graphics::CAnimatedTexture* logo = Application->GetResourceManager()->GetTexture(L"logo");
    ASSERT_NE(nullptr, logo);
    const Vector<float> size(300, 200);
    struct Case
    {
        const char* Label;
        float X, Y;
        const Vector<float>* Size;
    };
    // The last two positions push the image over the screen's edges, where a border strip on that
    // side would have no or negative size. A null size means the call gives none.
    const Case cases[] = {
        {"inside", 100, 50, nullptr},
        {"stretched", 500, 400, &size},
        {"over the top-left corner", -10, -10, nullptr},
        {"at the bottom-right edge", 1000, 750, nullptr},
    };
    const oxel::graphics::Color border(255, 10, 20, 30);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        const std::vector<Triangle> drawn = Triangles(DrawScene([&](oxel::graphics::CRenderer* _renderer) {
            brim::misc::RenderBorderedImage(_renderer, logo, c.X, c.Y, border, c.Size);
        }));
        int holes = 0;
        // Samples every seventh pixel at its centre, 147 columns by 110 rows, which keeps the
        // search through all the triangles short.
        for (float y = 0.5f; y < 768; y += 7)
            for (float x = 0.5f; x < 1024; x += 7)
            {
                bool covered = false;
                for (const Triangle& t : drawn)
                    covered = covered || Inside(t, Vector<float>(x, y));
                // Holes are counted and checked once after the loops, so a failure gives one
                // number and not a message for every point.
                holes += covered ? 0 : 1;
            }
        EXPECT_EQ(0, holes);
    }
}

// The expected length is the latest end among the play-once objects, or -1 when the clip has none.
TEST_F(GameDrawing, AClipLastsAsLongAsItsLongestPlayOnceObject)
{
    struct Case
    {
        const char* Label;
        std::string Objects;
        float Length;
    };
    // Builds an image with two key points, at 0 and at _last, so _last is the time at which the
    // object ends. _type goes into the at attribute, where 0 is the play-once kind in these cases.
    const auto object = [](const char* _id, int _type, int _last) {
        return std::string("<image id=\"") + _id + "\" i_id=\"logo\" vis=\"true\" at=\"" + std::to_string(_type) +
               "\"><kp t=\"0\"/><kp t=\"" + std::to_string(_last) + "\"/></image>";
    };
    // In the first case the result is the larger of 500 and 1200, not their sum, and the 5000 of
    // the looping object is ignored.
    const Case cases[] = {
        {"play-once objects", object("a", 0, 500) + object("b", 0, 1200) + object("c", 1, 5000), 1200},
        {"only looping objects", object("a", 1, 500) + object("b", 2, 800), -1},
        {"no objects", "", -1},
    };
    // Gives every case its own clip id and file name, so a clip from an earlier case cannot be
    // found in place of the new one.
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        const std::string id = "clip" + std::to_string(n++);
        WriteXml("clips/" + id + ".xml",
                 "<Clip id=\"" + id + "\" x=\"0\" y=\"0\" w=\"200\" h=\"100\">" + c.Objects + "</Clip>");
        // Must follow the writing of the file, since the clip is then loaded by its id alone.
        LoadLibrary();
        oxel::misc::anim::CClip clip;
        clip.Load(id);
        EXPECT_EQ(c.Length, brim::misc::GetClipsMaxTime(clip));
    }
}

TEST(GameMisc, TanIsTheTangent)
{
    // Compared with a small tolerance, because π/4 has no exact float value and the tangent may
    // miss 1 by the last digits.
    EXPECT_FLOAT_EQ(1.0f, brim::misc::Tan(Pi / 4));
    EXPECT_FLOAT_EQ(0.0f, brim::misc::Tan(0.0f));
}

}  // namespace
