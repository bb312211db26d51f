// The render cache: which states reach the device, and when the batch is drawn.
#include "framework/graphics/RenderCache.h"

#include "tests/support/RecordingDX.h"

#include <gtest/gtest.h>

namespace oxel::graphics {
namespace {

// These are Direct3D 9's own numbers for the two primitive types, so they compare directly with
// the Type of a recorded draw.
constexpr uint32_t TriangleList = 4;
constexpr uint32_t LineList = 2;

class RenderCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The device is installed and filled first, then the cache is given its defaults. The
        // records are cleared last, so the calls made by this set-up do not count in a test.
        Device.Install();
        Device.Initialized = true;
        Device.CreateTexture(32, 32, false, 0, &First);
        Device.CreateTexture(32, 32, false, 0, &Second);
        Cache.SetDefaults();
        Cache.Reset();
        Device.ClearRecords();
    }

    void AddQuads(int _count, uint32_t _type = TriangleList)
    {
        // Six vertices per quad, all at the same point, because these tests look only at counts,
        // types and states. With LineList the same six are read as three lines.
        std::vector<RenderVertex> vertices(6 * _count, RenderVertex{1, 2, 0, 1, 0xFFFFFFFFu, 0, 0, 0});
        Cache.AddTriangles(_type, vertices.data(), static_cast<uint32_t>(vertices.size()));
    }

    test::CRecordingDX Device;
    CRenderCache Cache;
    DXTexture* First = nullptr;
    DXTexture* Second = nullptr;
};

TEST_F(RenderCacheTest, BatchesDrawsUntilTheTextureChanges)
{
    Cache.SetTexture(0, First);
    AddQuads(1);
    // Setting the texture that is already set must not end the batch, so the second quad joins the
    // first.
    Cache.SetTexture(0, First);
    AddQuads(1);
    EXPECT_TRUE(Device.Draws.empty());

    // The new texture ends the old batch once the next quad is added: 2 quads of 6 vertices give
    // the 12 checked below. The third quad stays in the cache.
    Cache.SetTexture(0, Second);
    AddQuads(1);
    ASSERT_EQ(1u, Device.Draws.size());                 // the first two, together
    EXPECT_EQ(12u, Device.Draws[0].Vertices.size());
    EXPECT_EQ(TriangleList, Device.Draws[0].Type);

    // Ending the frame draws what is still batched, here the 6 vertices that use the second
    // texture.
    Cache.EndFrame();
    ASSERT_EQ(2u, Device.Draws.size());
    EXPECT_EQ(6u, Device.Draws[1].Vertices.size());
    // The texture was sent between the two draws.
    const auto textures = Device.CallsNamed("SetTexture");
    ASSERT_FALSE(textures.empty());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Second), textures.back().B);
}

TEST_F(RenderCacheTest, AChangeOfTheAdditiveSwitchAloneSendsOneRenderState)
{
    Cache.SetTexture(0, First);
    AddQuads(1);
    // The first AddQuads has already sent the texture and the other pending states. Clearing here
    // leaves only what the switch of blending causes.
    Device.ClearRecords();
    Cache.SetAlphaBlend(true);
    AddQuads(1);
    ASSERT_EQ(1u, Device.Draws.size());
    // Between the flush and now only the destination blend was sent: factor one.
    std::vector<std::string> names;
    // Gathers every call except the draw, so a repeated texture or stage state would fail the test
    // as well as a second render state.
    for (const auto& call : Device.Calls)
        if (call.Name != "DrawPrimitiveUP")
            names.push_back(call.Name);
    ASSERT_EQ(1u, names.size());
    const auto states = Device.CallsNamed("SetRenderState");
    ASSERT_EQ(1u, states.size());
    // A holds the state's number and B its value: state 20 becomes 2 for additive blending, and
    // goes to 6 when it is switched off below.
    EXPECT_EQ(20u, states[0].A);
    EXPECT_EQ(2u, states[0].B);

    // Back to normal blending: inverse source alpha.
    Device.ClearRecords();
    Cache.SetAlphaBlend(false);
    // Adding a quad is what brings the pending state to the device. The setter alone sends
    // nothing, which the next test depends on.
    AddQuads(1);
    ASSERT_EQ(1u, Device.CallsNamed("SetRenderState").size());
    EXPECT_EQ(6u, Device.CallsNamed("SetRenderState")[0].B);
}

TEST_F(RenderCacheTest, AStateSetBackBeforeTheNextDrawCostsNothing)
{
    Cache.SetTexture(0, First);
    AddQuads(1);
    // The cache compares states when vertices are added and not when a setter is called. The two
    // changes cancel out, so the second quad joins the first batch and nothing is drawn.
    Cache.SetAlphaBlend(true);
    Cache.SetAlphaBlend(false);
    AddQuads(1);
    EXPECT_TRUE(Device.Draws.empty());
    EXPECT_EQ(0u, Device.CountCalls("SetRenderState"));
}

TEST_F(RenderCacheTest, AFullBatchIsDrawnInWholeTriangles)
{
    // 65535 is the most one batch takes, and it is a multiple of 3 (21845 triangles), so it is
    // used in full. The other 70000 - 65535 = 4465 vertices wait in the cache.
    std::vector<RenderVertex> vertices(70000, RenderVertex{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0, 0});
    Cache.AddTriangles(TriangleList, vertices.data(), static_cast<uint32_t>(vertices.size()));
    ASSERT_EQ(1u, Device.Draws.size());
    EXPECT_EQ(65535u, Device.Draws[0].Vertices.size());
    EXPECT_EQ(4465u, Cache.GetBatchCount());

    // Line lists round down to whole lines: 65535 leaves one vertex for the next batch.
    Device.ClearRecords();
    // The change of type first draws the 4465 waiting vertices. Then 65535 is rounded down to the
    // even 65534, which leaves 65536 - 65534 = 2 vertices in the batch.
    std::vector<RenderVertex> lines(65536, RenderVertex{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0, 0});
    Cache.AddTriangles(LineList, lines.data(), static_cast<uint32_t>(lines.size()));
    ASSERT_EQ(2u, Device.Draws.size());                 // the triangles, then 65534 line vertices
    EXPECT_EQ(4465u, Device.Draws[0].Vertices.size());
    EXPECT_EQ(65534u, Device.Draws[1].Vertices.size());
    EXPECT_EQ(2u, Cache.GetBatchCount());
}

TEST_F(RenderCacheTest, AnotherPrimitiveTypeFlushes)
{
    AddQuads(1);
    // One draw call has a single primitive type, so the triangles must go out before the lines can
    // be stored.
    AddQuads(1, LineList);
    ASSERT_EQ(1u, Device.Draws.size());
    EXPECT_EQ(TriangleList, Device.Draws[0].Type);
    Cache.Flush();
    ASSERT_EQ(2u, Device.Draws.size());
    EXPECT_EQ(LineList, Device.Draws[1].Type);
}

TEST_F(RenderCacheTest, DefaultsDisableTheSecondStageAndMipmappedTexturesFilterBetweenLevels)
{
    Device.ClearRecords();
    Cache.SetDefaults();
    // Each matching call overwrites the flag, so the last value sent for stage 1, state 1 decides,
    // as it would on the device.
    bool stage1_colour_off = false;
    for (const auto& call : Device.CallsNamed("SetTextureStageState"))
        if (call.A == 1 && call.B == 1)
            stage1_colour_off = call.C == 1;
    EXPECT_TRUE(stage1_colour_off);

    DXTexture* mipmapped = nullptr;
    Device.CreateTexture(64, 64, false, 4, &mipmapped);
    EXPECT_EQ(3u, CRenderCache::GetMipFilter(mipmapped));
    EXPECT_EQ(1u, CRenderCache::GetMipFilter(First));
    EXPECT_EQ(1u, CRenderCache::GetMipFilter(nullptr));
    // The same texture now gives 1, so the filter must be worked out from the device's
    // capabilities on each call and not remembered per texture.
    Device.FilterCaps = 0;
    EXPECT_EQ(1u, CRenderCache::GetMipFilter(mipmapped));
}

TEST_F(RenderCacheTest, AFailedDrawDropsItsVertices)
{
    // The recording device refuses strides other than 32.
    std::vector<uint8_t> bytes(64 * 3);
    // Three vertices of 64 bytes fill the buffer exactly, so the stride is the only thing for the
    // device to refuse.
    Cache.AddPrimitives(TriangleList, bytes.data(), 3, VertexFormat, 64);
    Cache.Flush();
    // The batch is emptied although the draw failed. Otherwise the same vertices would be sent
    // again with each later flush.
    EXPECT_EQ(0u, Cache.GetBatchCount());
    EXPECT_TRUE(Device.Draws.empty());
}

}  // namespace
}  // namespace oxel::graphics
