// The drawing state: its stacks, the mapping into window pixels and the clipper.
#include "framework/graphics/RenderState.h"

#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace oxel::graphics {
namespace {

using misc::Vector;

constexpr float Tolerance = 1e-4f;                      // float rounding of the clipper's intersections

// With this scale and NoOffset the window mapping does nothing but subtract the half pixel.
const Vector<float> Unit(1.0f, 1.0f);
const Vector<float> NoOffset(0.0f, 0.0f);

// The colour is neither white nor grey, so a test can tell whether the diffuse value came through
// the mapping and the clipper unchanged.
RenderVertex Vertex(float _x, float _y, float _u = 0.0f, float _v = 0.0f)
{
    return RenderVertex{_x, _y, 0.0f, 1.0f, 0xFF102030u, 0, _u, _v};
}

// Takes the top-left corner and the side length; Square(50, 50, 10) spans 50 to 60 on both axes.
misc::Poly<4> Square(float _x, float _y, float _size)
{
    return misc::Poly4FromRect(misc::Rect<float>(_x, _y, _size, _size));
}

// True when the polygon holds the expected points in the same cyclic order, from any start.
bool SameCycle(const CRenderState::Polygon& _got, const std::vector<Vector<float>>& _expected)
{
    // Drop points that repeat their predecessor: the clipper may emit a corner twice.
    CRenderState::Polygon got;
    // Compares each point with the last one kept, so a run of equal corners shrinks to one.
    for (const auto& point : _got)
        if (got.empty() || std::fabs(got.back().X - point.X) > Tolerance ||
            std::fabs(got.back().Y - point.Y) > Tolerance)
            got.push_back(point);
    // The polygon is closed, so its last point may repeat the first. The size test keeps at least
    // one point, since a single point equals itself and would otherwise be removed, leaving
    // front() to read an empty list.
    while (got.size() > 1 && std::fabs(got.front().X - got.back().X) <= Tolerance &&
           std::fabs(got.front().Y - got.back().Y) <= Tolerance)
        got.pop_back();
    // Equal sizes let one index serve both lists below. Two empty polygons still give false,
    // because the loop over the starts never runs, so tests of an empty result check empty()
    // instead.
    if (got.size() != _expected.size())
        return false;
    // Tries each point as the start. For example {b, c, d, a} matches {a, b, c, d} at start 3. A
    // polygon that runs the other way round does not match.
    for (size_t start = 0; start < got.size(); ++start)
    {
        bool all = true;
        for (size_t i = 0; all && i < got.size(); ++i)
        {
            const auto& a = got[(start + i) % got.size()];
            all = std::fabs(a.X - _expected[i].X) <= Tolerance && std::fabs(a.Y - _expected[i].Y) <= Tolerance;
        }
        if (all)
            return true;
    }
    return false;
}

// Text for the failure message only, since a bare false from SameCycle would not show which points
// came out.
std::string Describe(const CRenderState::Polygon& _polygon)
{
    std::string text;
    for (const auto& point : _polygon)
        text += "(" + std::to_string(point.X) + ", " + std::to_string(point.Y) + ") ";
    return text;
}

TEST(RenderState, ResetOnlyMapsIntoWindowPixels)
{
    CRenderState state(nullptr);
    std::vector<RenderVertex> vertices = {Vertex(0, 0), Vertex(100, 0), Vertex(0, 50)};
    // Scale 2 by 3 and a bar of 10 on the left, then the half-pixel shift.
    state.TransformAndClip(vertices, Vector<float>(2.0f, 3.0f), Vector<float>(10.0f, 0.0f));
    ASSERT_EQ(3u, vertices.size());
    // X is 0 * 2 + 10 - 0.5 = 9.5 and Y is 0 * 3 + 0 - 0.5. The shift comes after the scale, so it
    // is half a window pixel at any scale.
    EXPECT_FLOAT_EQ(9.5f, vertices[0].X);
    EXPECT_FLOAT_EQ(-0.5f, vertices[0].Y);
    EXPECT_FLOAT_EQ(209.5f, vertices[1].X);
    EXPECT_FLOAT_EQ(149.5f, vertices[2].Y);
    EXPECT_EQ(0xFF102030u, vertices[2].Diffuse);
}

TEST(RenderState, TheTopMatrixAppliesBeforeTheWindowMapping)
{
    CRenderState state(nullptr);
    // A translation by (5, 7) in the virtual screen, then scale 2.
    state.SetMatrix(misc::Matrix<float>(1, 0, 0, 0, 1, 0, 5, 7, 1));
    std::vector<RenderVertex> vertices = {Vertex(1, 1), Vertex(2, 2)};
    state.TransformAndClip(vertices, Vector<float>(2.0f, 2.0f), Vector<float>(0.0f, 32.5f));
    // (1 + 5) * 2 + 0 - 0.5 = 11.5. Scaling before the translation would give 1 * 2 + 5 - 0.5 =
    // 6.5, so the value fixes the order.
    EXPECT_FLOAT_EQ(11.5f, vertices[0].X);
    EXPECT_FLOAT_EQ(48.0f, vertices[0].Y);              // (1 + 7) * 2 + 32.5 - 0.5
}

TEST(RenderState, ClipsATriangleToTheSquarePartInsideTheClip)
{
    CRenderState state(nullptr);
    CRenderState::Polygon clip = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // The long side runs along x + y = 200 and so passes exactly through the clip's corner (100,
    // 100). Two clip edges meet the triangle there, a case where a corner can come out twice.
    CRenderState::Polygon triangle = {{50, 50}, {150, 50}, {50, 150}};
    CRenderState::Polygon result;
    state.ClipPolygon(clip, triangle, result);
    EXPECT_TRUE(SameCycle(result, {{50, 50}, {100, 50}, {100, 100}, {50, 100}})) << Describe(result);
}

TEST(RenderState, ClipsTheSameWhicheverWayTheClipRuns)
{
    CRenderState state(nullptr);
    const CRenderState::Polygon triangle = {{50, 50}, {150, 50}, {50, 150}};
    const CRenderState::Polygon clockwise = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // The same square with its corners in reverse order. A clipper that took one fixed side of
    // each edge as the inside would cut away everything here.
    const CRenderState::Polygon counter = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    CRenderState::Polygon a, b;
    state.ClipPolygon(clockwise, triangle, a);
    state.ClipPolygon(counter, triangle, b);
    EXPECT_TRUE(SameCycle(a, {{50, 50}, {100, 50}, {100, 100}, {50, 100}})) << Describe(a);
    EXPECT_TRUE(SameCycle(b, {{50, 50}, {100, 50}, {100, 100}, {50, 100}})) << Describe(b);
}

TEST(RenderState, ClippedVerticesFollowTheTextureMappingClamped)
{
    CRenderState state(nullptr);
    state.SetClipPoly(Square(0, 0, 100), Unit, NoOffset);
    // After the half-pixel shift the triangle is (50, 50), (150, 50), (50, 150); U and V grow by
    // 4 over 100 pixels, so the far side of the clip reads 2 and is clamped to 1.
    std::vector<RenderVertex> vertices = {Vertex(50.5f, 50.5f, 0, 0), Vertex(150.5f, 50.5f, 4, 0),
                                          Vertex(50.5f, 150.5f, 0, 4)};
    state.TransformAndClip(vertices, Unit, NoOffset);
    // Four corners make two triangles, or 6 vertices. The count may be higher when a corner comes
    // out twice, so the test asks only for a minimum and for whole triangles.
    ASSERT_GE(vertices.size(), 6u);
    ASSERT_EQ(0u, vertices.size() % 3);
    for (const RenderVertex& vertex : vertices)
    {
        SCOPED_TRACE(testing::Message() << "at " << vertex.X << ", " << vertex.Y);
        EXPECT_GE(vertex.X, 50.0f - Tolerance);
        EXPECT_LE(vertex.X, 100.0f + Tolerance);
        EXPECT_GE(vertex.Y, 50.0f - Tolerance);
        EXPECT_LE(vertex.Y, 100.0f + Tolerance);
        // At X = 100 this is min(1, 50 * 4 / 100) = 1. Cutting at that edge gives U = 2 first, so
        // clamping has to follow the interpolation.
        const float expected_u = std::min(1.0f, (vertex.X - 50.0f) * 4.0f / 100.0f);
        const float expected_v = std::min(1.0f, (vertex.Y - 50.0f) * 4.0f / 100.0f);
        EXPECT_NEAR(expected_u, vertex.U, Tolerance);
        EXPECT_NEAR(expected_v, vertex.V, Tolerance);
        EXPECT_EQ(0xFF102030u, vertex.Diffuse);
    }
}

TEST(RenderState, AClipWithinHalfAPixelReplacesTheTopInsteadOfNarrowingIt)
{
    CRenderState state(nullptr);
    state.SetClipPoly(Square(0, 0, 100), Unit, NoOffset);
    // Each corner is within 0.4 of the clip already set, so the new square takes its place. An
    // intersection would end at 100 and not at the expected 100.4.
    state.SetClipPoly(Square(0.4f, 0.4f, 100), Unit, NoOffset);
    EXPECT_TRUE(SameCycle(state.GetClip(), {{0.4f, 0.4f}, {100.4f, 0.4f}, {100.4f, 100.4f}, {0.4f, 100.4f}}))
        << Describe(state.GetClip());

    // Further away, the two are intersected.
    state.SetClipPoly(Square(50, 50, 100), Unit, NoOffset);
    // The overlap of 0.4 to 100.4 with 50 to 150 is 50 to 100.4 on each axis.
    EXPECT_TRUE(SameCycle(state.GetClip(), {{50, 50}, {100.4f, 50}, {100.4f, 100.4f}, {50, 100.4f}}))
        << Describe(state.GetClip());
}

TEST(RenderState, DisjointClipsRemoveTrianglesButNotLines)
{
    CRenderState state(nullptr);
    state.SetClipPoly(Square(0, 0, 10), Unit, NoOffset);
    state.SetClipPoly(Square(50, 50, 10), Unit, NoOffset);
    // An empty overlap still counts as a clip. If it were taken for no clip at all, the triangle
    // below would be drawn whole.
    ASSERT_TRUE(state.HasClip());

    std::vector<RenderVertex> triangle = {Vertex(0, 0), Vertex(60, 0), Vertex(0, 60)};
    state.TransformAndClip(triangle, Unit, NoOffset);
    EXPECT_TRUE(triangle.empty());

    // An empty clip stays empty however it is narrowed again.
    state.SetClipPoly(Square(0, 0, 10), Unit, NoOffset);
    std::vector<RenderVertex> line = {Vertex(0, 0), Vertex(60, 60)};
    state.TransformAndClip(line, Unit, NoOffset);
    // TransformAndClip is not told a primitive type, so it has only the list to go by, and a list
    // of two vertices passes as a line even under an empty clip.
    EXPECT_EQ(2u, line.size());
}

TEST(RenderState, LinesAreNeverClipped)
{
    CRenderState state(nullptr);
    state.SetClipPoly(Square(0, 0, 10), Unit, NoOffset);
    std::vector<RenderVertex> line = {Vertex(-100, -100), Vertex(500, 500)};
    state.TransformAndClip(line, Unit, NoOffset);
    ASSERT_EQ(2u, line.size());
    // The line skips the clipper but is still mapped: -100 - 0.5.
    EXPECT_FLOAT_EQ(-100.5f, line[0].X);
}

TEST(RenderState, AClipSetInsideAPushedLevelEndsWithIt)
{
    CRenderState state(nullptr);
    state.Push();
    state.SetClipPoly(Square(0, 0, 10), Unit, NoOffset);
    EXPECT_TRUE(state.HasClip());
    // The level below had no clip, so popping must bring back the state without one and not an
    // empty polygon.
    state.Pop();
    EXPECT_FALSE(state.HasClip());

    // A clip set at the base survives a push and pop of its own copy.
    state.SetClipPoly(Square(0, 0, 10), Unit, NoOffset);
    // The new level starts with a copy of the clip. The next call narrows that copy to the overlap
    // from 5 to 10, and the pop uncovers the untouched original.
    state.Push();
    state.SetClipPoly(Square(5, 5, 10), Unit, NoOffset);
    state.Pop();
    EXPECT_TRUE(SameCycle(state.GetClip(), {{0, 0}, {10, 0}, {10, 10}, {0, 10}})) << Describe(state.GetClip());
}

TEST(RenderState, PushAndPopRestoreEveryStack)
{
    CRenderState state(nullptr);
    state.Push();
    state.SetColor(Color(0x80FF0000u));
    state.SetBlendMode(1);
    state.SetMatrix(misc::Matrix<float>(2, 0, 0, 0, 2, 0, 0, 0, 1));
    state.Pop();
    // The values to return to are those of a new state: opaque white, blend mode 0 and the
    // identity matrix.
    EXPECT_EQ(0xFFFFFFFFu, static_cast<uint32_t>(state.GetColor().ToARGB()));
    EXPECT_EQ(0u, state.GetBlendMode());
    EXPECT_TRUE(state.GetMatrix() == misc::Matrix<float>(1, 0, 0, 0, 1, 0, 0, 0, 1));
}

TEST(RenderState, RefusesToPushPastTheDepthOrPopTheBase)
{
    CRenderState state(nullptr);
    // Both expectations name the text of an assert's condition, so a change of wording there has
    // to be made here too. They are set up before the first call that could trip them.
    test::CExpectAssertReports pop{"m_MatrixTop > 0", 1};
    test::CExpectAssertReports push{"m_MatrixTop + 1 < StackDepth", 1};
    state.Pop();
    EXPECT_EQ(1u, pop.Count());
    EXPECT_EQ(0xFFFFFFFFu, static_cast<uint32_t>(state.GetColor().ToARGB()));  // the base is still there

    // The base takes up one level, which leaves StackDepth - 1 pushes. The check after the loop
    // shows that the last of them is still allowed.
    for (int32_t i = 1; i < CRenderState::StackDepth; ++i)
        state.Push();
    EXPECT_EQ(0u, push.Count());
    state.SetColor(Color(0xFF00FF00u));
    state.Push();                                       // one too many
    EXPECT_EQ(1u, push.Count());
    EXPECT_EQ(0xFF00FF00u, static_cast<uint32_t>(state.GetColor().ToARGB()));
    // This pop tells whether the refused push moved the top. One pop must reach the white level
    // below; had the extra level been stored, green would still be on top.
    state.Pop();
    EXPECT_EQ(0xFFFFFFFFu, static_cast<uint32_t>(state.GetColor().ToARGB()));
}

}  // namespace
}  // namespace oxel::graphics
