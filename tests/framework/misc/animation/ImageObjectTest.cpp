// The image object: a late texture, the cached polygon and the frame animation's clock.
#include "framework/misc/animation/ImageObject.h"

#include "tests/support/ClipFixture.h"

#include <gtest/gtest.h>

namespace oxel::misc::anim {
namespace {

using ImageObjects = test::CClipFixture;

// Checks how an image object deals with its texture, its cached polygon and its frame timer. The
// id is kept even when no image is known for it, and a reload picks the image up later. Drawing
// clears the polygon's dirty mark, and placement or flips set it again. The frame timer runs
// through pause and stop and goes back to zero on play.
TEST_F(ImageObjects, AnUnknownImageDrawsNothingUntilAReloadFindsIt)
{
    CImageObject image("later");
    EXPECT_EQ("later", image.GetImageId());
    image.SetPoly(Poly4FromRect(Rect<float>(0, 0, 40, 30)));
    EXPECT_TRUE(DrawScene([&](graphics::CRenderer* _renderer) { image.Draw(_renderer); }).empty());

    WritePng("later.png", 8, 8);
    Manager->LoadResources(LoadSettings(R"(<Resources><image id="later" file="later.png"/></Resources>)"));
    image.Reload();
    ASSERT_NE(nullptr, image.GetImage());
    test::ExpectCovers(Rect<float>(0, 0, 40, 30), DrawScene([&](graphics::CRenderer* _renderer) { image.Draw(_renderer); }));

    CImageObject sized("logo");
    // The logo measures 40 by 30, and the default contour is centred on the origin: -20 to 20 and
    // -15 to 15.
    EXPECT_EQ(Poly4FromRect(Rect<float>(-20, -15, 40, 30)), sized.GetPoly()) << "made at its natural size";
}

TEST_F(ImageObjects, OnlyPlacementAndFlipsRemakeTheDrawnPolygon)
{
    CImageObject image("logo");
    const auto draw = [&] { DrawScene([&](graphics::CRenderer* _renderer) { image.Draw(_renderer); }); };
    // The first draw builds the polygon, so the checks below start from a clean state.
    draw();
    EXPECT_FALSE(image.IsPolyDirty());
    image.SetColor(graphics::Color(1, 2, 3, 4));
    EXPECT_FALSE(image.IsPolyDirty());
    image.SetAngle(0.5f);
    EXPECT_TRUE(image.IsPolyDirty());
    draw();
    image.SetFlipFlags(CClipObjectState::FlipVertical);
    EXPECT_TRUE(image.IsPolyDirty());
    draw();
    image.SetPos(Vector<float>(1, 1));
    EXPECT_TRUE(image.IsPolyDirty());
}

TEST_F(ImageObjects, PausingLeavesTheFrameAnimationRunningAndPlayRestartsIt)
{
    CImageObject image("logo");
    ASSERT_NE(nullptr, image.GetAnimationTimer());
    image.Play();
    Advance(300);
    image.Pause();
    Advance(200);
    // 300 ms before the pause and 200 ms after it both count.
    EXPECT_FLOAT_EQ(500.0f, image.GetAnimationTimer()->GetTime());
    image.Stop();
    Advance(100);
    EXPECT_FLOAT_EQ(600.0f, image.GetAnimationTimer()->GetTime());
    image.Play();
    EXPECT_FLOAT_EQ(0.0f, image.GetAnimationTimer()->GetTime());
}

}  // namespace
}  // namespace oxel::misc::anim
