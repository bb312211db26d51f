// The clip-view object: the nested clip's size from the contour, its time and its transport.
#include "framework/misc/animation/ClipViewObject.h"

#include "tests/support/ClipFixture.h"

#include <gtest/gtest.h>

namespace oxel::misc::anim {
namespace {

using ClipViewObjects = test::CClipFixture;

// Builds two nested clips from XML and checks what the outer clip's view object hands down to the
// inner one. Time set on the outer clip moves the view's contour, which sets the nested clip's
// size, and goes on to the inner objects. Flip flags, pause and play take the same path. The
// library has to be loaded after both files are written and before the outer clip is loaded by id.
TEST_F(ClipViewObjects, SizesItsClipByTheContourAndPassesTimeAndTransportOn)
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
    // At the last key the contour runs from -100 to 100 across and -50 to 50 down, hence 200 by
    // 100.
    EXPECT_EQ(Vector<float>(200, 100), view->GetClip().GetSize());
    EXPECT_EQ(Vector<float>(100, 0), view->GetClip().GetObjects()[0]->GetPos()) << "the inner objects were set too";
    // The same rectangle, starting at the opposite corner, so a size taken from signed differences
    // would come out negative.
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
