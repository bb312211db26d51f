// Clip objects: hit tests on the rectangle or on the clip's opaque pixels, sounds that follow
// the hidden state, the clip's play-once time.
#include "scene/ClipObject.h"
#include "framework/misc/animation/ClipViewObject.h"
#include "scene/LuaThreadManager.h"
#include "scene/SceneGroup.h"
#include "tests/scene/SceneFixture.h"

namespace {

using namespace zorn;
using zorn::test::CSceneFixture;
using oxel::misc::Vector;

class ClipObjects : public CSceneFixture
{
protected:
    void SetUp() override
    {
        CSceneFixture::SetUp();
        // "half": 20 by 20, opaque in its left half only.
        WritePicture("half.png", 20, 20, [](uint32_t _x, uint32_t) { return _x < 10 ? 0xFFFF0000u : 0u; });
        LoadImages(R"(<image id="half" file="half.png"/>)");
        // "scene": 100 by 50 with the picture at (20, 25) and a clip view of "inner" at (70, 25);
        // "inner": 40 by 40 with the picture in its middle, and a hidden one at the left.
        WriteXml("clips/scene.xml", R"(<Clip id="scene" x="0" y="0" w="100" h="50">
            <image id="pic" vis="true" i_id="half" p="20 25" py="-10 -10 10 -10 10 10 -10 10" c="-1" at="0">
              <kp t="0" p="20 25" py="-10 -10 10 -10 10 10 -10 10" c="-1"/><kp t="400" c="-1"/></image>
            <clip id="view" vis="true" clip_id="inner" p="70 25" py="-20 -20 20 -20 20 20 -20 20" c="-1" at="0">
              <kp t="0" p="70 25" py="-20 -20 20 -20 20 20 -20 20" c="-1"/><kp t="1200" c="-1"/></clip>
            <image id="spin" vis="true" i_id="half" p="-100 -100" py="-1 -1 1 -1 1 1 -1 1" c="-1" at="1">
              <kp t="0" c="-1"/><kp t="5000" c="-1"/></image>
          </Clip>)");
        WriteXml("clips/inner.xml", R"(<Clip id="inner" x="0" y="0" w="40" h="40">
            <image id="mid" vis="true" i_id="half" p="20 20" py="-10 -10 10 -10 10 10 -10 10" c="-1" at="1"/>
            <image id="ghost" vis="false" i_id="half" p="5 5" py="-5 -5 5 -5 5 5 -5 5" c="-1" at="1"/>
          </Clip>)");
        WriteXml("clips/loops.xml", R"(<Clip id="loops" x="0" y="0" w="10" h="10">
            <image id="a" vis="true" i_id="half" p="5 5" py="-5 -5 5 -5 5 5 -5 5" c="-1" at="1">
              <kp t="0" c="-1"/><kp t="700" c="-1"/></image>
          </Clip>)");
        // The game makes no hidden clip objects; a clip object makes them all the same.
        oxel::misc::anim::CClip::SetLoadHiddenObjects(false);
        LoadLibrary();
    }

    static boost::intrusive_ptr<CClipObject> Make(const wchar_t* _id)
    {
        boost::intrusive_ptr<CClipObject> clip(new CClipObject());
        clip->SetClipId(_id);
        clip->SetPos(Vector<float>(500, 300));
        clip->SetSize(Vector<float>(200, 100));     // twice the design size
        return clip;
    }
};

TEST_F(ClipObjects, WithoutAlphaTheRectangleIsHitAndWithItOnlyOpaquePixelsOfVisibleImages)
{
    const auto clip = Make(L"scene");
    EXPECT_EQ(Vector<float>(100, 50), clip->GetSourceSize());
    struct Case
    {
        const char* Name;
        float X, Y;
        bool Plain, Alpha;
    };
    // Design point (x, y) lies at (400 + 2x, 250 + 2y).
    const Case cases[] = {
        {"the picture's opaque half", 430, 300, true, true},
        {"the picture's clear half", 450, 300, true, false},
        {"between the objects", 490, 300, true, false},
        {"the inner clip's opaque pixels", 535, 300, true, true},
        {"the inner clip's clear pixels", 555, 300, true, false},
        {"the inner clip's hidden picture", 513, 263, true, false},
        {"outside the rectangle", 610, 300, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.Plain, clip->HitTest(Vector<float>(c.X, c.Y))) << c.Name;
        clip->UseAlpha(true);
        EXPECT_EQ(c.Alpha, clip->HitTest(Vector<float>(c.X, c.Y))) << c.Name << " with alpha";
        clip->UseAlpha(false);
    }
    // The hidden picture was made all the same, so scripts can show it.
    const auto* view = dynamic_cast<const oxel::misc::anim::CClipViewObject*>(clip->GetClip().FindObject("view"));
    ASSERT_NE(nullptr, view);
    EXPECT_NE(nullptr, view->GetClip().FindObject("ghost"));

    // Turned half a round about its position, the left half is on the right.
    clip->UseAlpha(true);
    clip->SetAngle(3.14159265f);
    EXPECT_TRUE(clip->HitTest(Vector<float>(570, 300)));
    EXPECT_FALSE(clip->HitTest(Vector<float>(430, 300)));
}

TEST_F(ClipObjects, SoundsFollowTheHiddenStateOfTheObjectAndItsGroupAtEachUpdate)
{
    const auto clip = Make(L"scene");
    CSceneGroupPtr group(new CSceneGroup());
    group->InsertChild(clip, nullptr);
    clip->SetParentGroup(group.get());
    const auto disabled = [&] { return clip->GetClip().IsSoundsDisabled(); };
    clip->Update();
    EXPECT_FALSE(disabled());
    group->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    EXPECT_FALSE(disabled()) << "only at the next update";
    group->Update();
    EXPECT_TRUE(disabled());
    group->ClearObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    clip->Update();
    EXPECT_FALSE(disabled());
    // A switch by hand lasts one update.
    clip->DisableSounds(true);
    EXPECT_TRUE(disabled());
    clip->Update();
    EXPECT_FALSE(disabled());
    clip->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
    clip->Update();
    EXPECT_TRUE(disabled());
}

TEST_F(ClipObjects, TheClipTimeIsTheLongestPlayOncePeriod)
{
    EXPECT_FLOAT_EQ(1200.0f, Make(L"scene")->GetClipTime()) << "400 and 1200 play once, 5000 loops";
    EXPECT_FLOAT_EQ(-1.0f, Make(L"loops")->GetClipTime());
    EXPECT_FLOAT_EQ(-1.0f, Make(L"unknown")->GetClipTime());
    // The scripts' free function says the same of a clip, and 0 of none.
    EXPECT_FLOAT_EQ(1200.0f, zorn::GetClipTime(&Make(L"scene")->GetClip()));
    EXPECT_FLOAT_EQ(-1.0f, zorn::GetClipTime(&Make(L"loops")->GetClip()));
    EXPECT_FLOAT_EQ(0.0f, zorn::GetClipTime(nullptr));
}

TEST_F(ClipObjects, AnUnknownClipDrawsNothingAndCopiesKeepTheClip)
{
    const auto unknown = Make(L"unknown");
    EXPECT_EQ(Vector<float>(0, 0), unknown->GetSourceSize());
    EXPECT_TRUE(DrawScene([&](oxel::graphics::CRenderer* _renderer) { unknown->DrawGame(_renderer); }).empty());
    unknown->UseAlpha(true);
    EXPECT_FALSE(unknown->HitTest(Vector<float>(500, 300)));

    const auto clip = Make(L"scene");
    clip->UseAlpha(true);
    clip->SetColor(oxel::graphics::Color(200, 255, 255, 255));
    const auto draws = DrawScene([&](oxel::graphics::CRenderer* _renderer) { clip->DrawGame(_renderer); });
    EXPECT_FALSE(draws.empty());
    boost::intrusive_ptr<CClipObject> copy(static_cast<CClipObject*>(clip->Clone()));
    EXPECT_EQ(L"scene", copy->GetSourceId());
    EXPECT_TRUE(copy->IsUsingAlpha());
    EXPECT_EQ(200, copy->GetColor().Alpha) << "the colour lives in the clip";
    EXPECT_TRUE(copy->HitTest(Vector<float>(430, 300)));
}

}  // namespace
