// The image and clip-view objects: a late texture, the cached polygon, the nested clip's size,
// time and transport.
#include "framework/misc/animation/ImageObject.h"

#include "framework/misc/animation/ClipViewObject.h"
#include "tests/support/ClipFixture.h"

#include <gtest/gtest.h>

namespace oxel::misc::anim {
namespace {

using ImageObjects = test::CClipFixture;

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
    EXPECT_EQ(Poly4FromRect(Rect<float>(-20, -15, 40, 30)), sized.GetPoly()) << "made at its natural size";
}

TEST_F(ImageObjects, OnlyPlacementAndFlipsRemakeTheDrawnPolygon)
{
    CImageObject image("logo");
    const auto draw = [&] { DrawScene([&](graphics::CRenderer* _renderer) { image.Draw(_renderer); }); };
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
    EXPECT_FLOAT_EQ(500.0f, image.GetAnimationTimer()->GetTime());
    image.Stop();
    Advance(100);
    EXPECT_FLOAT_EQ(600.0f, image.GetAnimationTimer()->GetTime());
    image.Play();
    EXPECT_FLOAT_EQ(0.0f, image.GetAnimationTimer()->GetTime());
}

TEST_F(ImageObjects, AClipViewSizesItsClipByTheContourAndPassesTimeOn)
{
    WriteXml("clips/inner.xml", R"(<Clip id="inner" x="0" y="0" w="100" h="50">)"
                                R"(<image id="i" i_id="logo" vis="true" py="0 0 100 0 100 50 0 50" c="-1">)"
                                R"(<kp t="0" itpl="true" p="0 0"/><kp t="1000" p="100 0"/></image></Clip>)");
    WriteXml("clips/outer.xml", R"(<Clip id="outer" x="0" y="0" w="400" h="400">)"
                                R"(<clip id="v" clip_id="inner" vis="true" p="200 200" py="-50 -25 50 -25 50 25 -50 25" c="-1">)"
                                R"(<kp t="0" itpl="true" py="-50 -25 50 -25 50 25 -50 25"/>)"
                                R"(<kp t="1000" py="-100 -50 100 -50 100 50 -100 50"/></clip></Clip>)");
    LoadLibrary();
    CClip outer;
    outer.Load("outer");
    auto* view = dynamic_cast<CClipViewObject*>(outer.FindObject("v"));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(Vector<float>(100, 50), view->GetClip().GetSize());

    outer.SetTime(1000);
    EXPECT_EQ(Vector<float>(200, 100), view->GetClip().GetSize());
    EXPECT_EQ(Vector<float>(100, 0), view->GetClip().GetObjects()[0]->GetPos()) << "the inner objects were set too";
    view->SetPoly(Poly4FromPoints(Vector<float>(100, 50), Vector<float>(-100, 50), Vector<float>(-100, -50),
                                  Vector<float>(100, -50)));
    EXPECT_EQ(Vector<float>(200, 100), view->GetClip().GetSize()) << "drawn right to left: the same size";

    view->AddFlipFlags(CClip::FlipVertical);
    EXPECT_EQ(CClip::FlipVertical, view->GetClip().GetFlipFlags());
    view->RemFlipFlags(CClip::FlipVertical);
    EXPECT_EQ(0, view->GetClip().GetFlipFlags());
    outer.Pause();
    EXPECT_EQ(CClipObject::AnimationStatePaused, view->GetClip().GetObjects()[0]->GetAnimationState());
    outer.Play();
    EXPECT_EQ(CClipObject::AnimationStatePlaying, view->GetClip().GetObjects()[0]->GetAnimationState());
}

}  // namespace
}  // namespace oxel::misc::anim
