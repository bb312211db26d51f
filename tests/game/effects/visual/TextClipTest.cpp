// Text clips: each plays its own copy of its clip with its own text at its scale, starting from
// the clip's loaded contours, and ends once its timer passes the clip's longest period.
#include "game/effects/visual/TextClip.h"

#include "framework/core/Application.h"
#include "framework/core/TimeManager.h"
#include "framework/misc/Assert.h"
#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/TextObject.h"
#include "game/effects/EffectsSettings.h"
#include "tests/game/support/ClockedFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using brim::effects::visual::CTextClip;
using oxel::misc::Vector;

namespace {

const char* const Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A clip whose object _object_id is a text ("Loaded", 80 by 20 at first) with three key states,
// the last at 1500 ms, beside an image that lasts as long.
std::string Clip(const std::string& _id, const std::string& _object_id)
{
    // The three contours differ in size, with first corners (-40, -10), (-60, -20) and (-20, -4),
    // so a key state that is skipped, repeated or left unscaled shows up when the corners are
    // compared.
    return std::string(Declaration) + "<Clip id=\"" + _id + R"(" x="-10" y="-10" w="20" h="20">
  <text id=")" + _object_id + R"(" vis="true" tx_fl="5266" bnd="0 0 120 40" tx="Loaded" p="0 0" py="-40 -10 40 -10 40 10 -40 10" at="0">
    <kp t="0" itpl="true" p="0 0" py="-40 -10 40 -10 40 10 -40 10"/>
    <kp t="700" itpl="true" p="0 -20" py="-60 -20 60 -20 60 20 -60 20"/>
    <kp t="1500" p="0 -40" py="-20 -4 20 -4 20 4 -20 4"/>
  </text>
  <image id="back" vis="true" p="0 0" py="-5 -5 5 -5 5 5 -5 5" at="0">
    <kp t="0" p="0 0"/><kp t="1500" p="0 10"/>
  </image></Clip>)";
}

// GoogleTest builds a new fixture for each test, so both clips are written and loaded before the
// test body runs and the prototypes are dropped after it.
class TextClip : public brim::test::CClockedFixture
{
protected:
    TextClip()
    {
        // Both files must be in place before Load() reads the library. They differ in the id of
        // their text object: "label" has a "caption" where "combo" has a "text", and that is what
        // keeps its text and size as loaded.
        m_Folder.Write("clips/combo.xml", Clip("combo", "text"));
        m_Folder.Write("clips/label.xml", Clip("label", "caption"));
        oxel::misc::anim::g_ClipLibrary.Load();
    }
    // Prototypes are static and would outlive the test. One left behind for "combo" would break
    // the null check that opens the prototype test.
    ~TextClip() override { CTextClip::ReleaseClips(); }

    // Null covers a clip that holds no clip object, an id that is not found and an object that is
    // not a text, so callers assert the result before using it.
    static const oxel::misc::anim::CTextObject* Text(const CTextClip& _clip, const char* _id = "text")
    {
        return _clip.GetClip() ? dynamic_cast<const oxel::misc::anim::CTextObject*>(_clip.GetClip()->FindObject(_id))
                               : nullptr;
    }

    // The first corner of every key state's contour.
    static std::vector<Vector<float>> Corners(const oxel::misc::anim::CTextObject& _text)
    {
        std::vector<Vector<float>> corners;
        for (auto key = _text.GetKeyStates(); !key.IsEnd(); key.Next())
            corners.push_back(key.Get().State.Poly.Points[0]);
        return corners;
    }
};

TEST_F(TextClip, EachClipOfAnIdShowsItsOwnTextAtItsScaleFromTheLoadedContours)
{
    const std::vector<Vector<float>> loaded = {{-40, -10}, {-60, -20}, {-20, -4}};
    struct Case
    {
        const wchar_t* Text;
        float Scale;
        const wchar_t* Shown;
        float Size;                             // of the loaded contours
    };
    // The order matters, as the four clips share one prototype. If B's scale of 2 stuck to it, C
    // at 0.5 would come out at the loaded size, (-40, -10), instead of (-20, -5).
    const Case cases[] = {
        {L"A", 1.0f, L"A", 1.0f},
        {L"B", 2.0f, L"B", 2.0f},
        {L"", 3.0f, L"Loaded", 1.0f},           // the loaded text and size, whatever came before
        {L"C", 0.5f, L"C", 0.5f},
    };
    // The checks start after the last clip is built, so a later clip that changed the text or
    // contours of an earlier one would be caught.
    std::vector<std::unique_ptr<CTextClip>> clips;
    for (const Case& c : cases)
        clips.push_back(std::make_unique<CTextClip>("combo", c.Text, Vector<float>(332.0f, 300.0f), c.Scale, nullptr));
    for (size_t i = 0; i < clips.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "clip " << i);
        const oxel::misc::anim::CTextObject* text = Text(*clips[i]);
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(cases[i].Shown, text->GetText());
        const std::vector<Vector<float>> corners = Corners(*text);
        // A fatal check, because the loop below indexes the loaded corners by the clip's key
        // count.
        ASSERT_EQ(loaded.size(), corners.size());
        for (size_t k = 0; k < corners.size(); ++k)
            EXPECT_EQ(loaded[k] * cases[i].Size, corners[k]) << "key " << k;
        EXPECT_EQ(Vector<float>(332.0f, 300.0f), clips[i]->GetClip()->GetPos());
        // The clip keeps the text it was given: the third case returns an empty string here while
        // its text object shows "Loaded".
        EXPECT_EQ(cases[i].Text, clips[i]->GetText().Text);
        EXPECT_EQ(CTextClip::Layer, clips[i]->GetLayer());
    }
}

TEST_F(TextClip, AClipWithoutATextObjectPlaysUnchanged)
{
    // With the scale of 2 applied, the first corner would be (-80, -20) instead of (-40, -10).
    const CTextClip clip("label", L"Ignored", Vector<float>(10.0f, 20.0f), 2.0f, nullptr);
    const oxel::misc::anim::CTextObject* caption = Text(clip, "caption");
    ASSERT_NE(nullptr, caption);
    EXPECT_EQ(L"Loaded", caption->GetText());
    EXPECT_EQ((std::vector<Vector<float>>{{-40, -10}, {-60, -20}, {-20, -4}}), Corners(*caption));
    EXPECT_EQ(1500.0f, clip.GetMaxTime());
}

TEST_F(TextClip, AClipEndsInTheFirstUpdatePastItsLongestPeriodAndAnUnknownOneAtOnce)
{
    CTextClip combo("combo", L"x5", Vector<float>(0.0f, 0.0f), 1.0f, nullptr);
    CTextClip unknown("no_such_clip", L"x5", Vector<float>(0.0f, 0.0f), 1.0f, nullptr);
    Frame(16.0f);
    unknown.Update();
    EXPECT_TRUE(unknown.IsDead());
    for (int frame = 0; frame < 30; ++frame)
    {
        // The 16 ms frame above counts for combo too, though it was not updated then: 16 + 34 + 29
        // * 50 = 1500 ms, exactly the longest period.
        Frame(frame == 0 ? 34.0f : 50.0f);
        combo.Update();
    }
    EXPECT_EQ(1500.0f, combo.GetTimer()->GetTime());
    // Reaching the period is not enough. The clip still lives at 1500 ms and ends at 1501.
    EXPECT_FALSE(combo.IsDead());
    Frame(1.0f);
    combo.Update();
    EXPECT_TRUE(combo.IsDead());
}

TEST_F(TextClip, PrototypesAreSharedByIdLoadedOnceAndDroppedWithTheSettings)
{
    // Looking up a prototype does not load it; constructing the first clip of that id does.
    EXPECT_EQ(nullptr, CTextClip::GetPrototype("combo"));
    const CTextClip first("combo", L"A", Vector<float>(0.0f, 0.0f), 1.0f, nullptr);
    const oxel::misc::anim::CClip* prototype = CTextClip::GetPrototype("combo");
    ASSERT_NE(nullptr, prototype);
    const CTextClip second("combo", L"B", Vector<float>(0.0f, 0.0f), 1.0f, nullptr);
    EXPECT_EQ(prototype, CTextClip::GetPrototype("combo"));

    // Adding a loaded id again trips an assert. The string must match the asserted condition to
    // the letter, and the capture has to start before the call to catch the message.
    oxel::test::CExpectAssertReports reports{"m_ClipsMap.find(_clip_id) == m_ClipsMap.end()", 1};
    testing::internal::CaptureStderr();
    CTextClip::AddClip("combo");
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("m_ClipsMap.find(_clip_id) == m_ClipsMap.end()"));
    EXPECT_EQ(1u, reports.Count());
    // The refused second add leaves the first prototype in place, at the same address.
    EXPECT_EQ(prototype, CTextClip::GetPrototype("combo"));

    // Both clips are still alive when their prototype is dropped. The fixture's destructor calls
    // ReleaseClips() afterwards, so releasing has to work with the prototype already gone.
    brim::effects::ReleaseEffectsSettings();
    EXPECT_EQ(nullptr, CTextClip::GetPrototype("combo"));
}

}  // namespace
