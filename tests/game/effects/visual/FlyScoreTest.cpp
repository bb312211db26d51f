// A flying score: its clip's text, the contours at the score's scale, its end, and a clip without
// a text object.
#include "game/effects/visual/FlyScore.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/TextObject.h"
#include "tests/game/support/ClockedFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using brim::effects::visual::CFlyScore;
using oxel::misc::Vector;

namespace {

// Load puts this prefix on both XML files it writes, so each begins with its XML declaration.
const char* const Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

class FlyScore : public brim::test::CClockedFixture
{
protected:
    // The clip's text object has three key states; the clip plays once for 600 ms.
    void Load(const std::string& _options, const std::string& _text_id = "text")
    {
        // The raw string is split only to insert the text object's id, so a test can load an
        // otherwise identical clip whose object has another name. Each key state has a different
        // contour, which lets a check tell the keys apart.
        m_Folder.Write("clips/fly.xml", std::string(Declaration) + R"(<Clip id="fly" x="-10" y="-10" w="20" h="20">
  <text id=")" + _text_id + R"(" vis="true" tx_fl="5266" bnd="0 0 120 40" tx="0" p="0 0" py="-40 -10 40 -10 40 10 -40 10" at="0">
    <kp t="0" itpl="true" p="0 0" py="-40 -10 40 -10 40 10 -40 10"/>
    <kp t="300" itpl="true" p="0 -20" py="-60 -20 60 -20 60 20 -60 20"/>
    <kp t="600" p="0 -40" py="-20 -4 20 -4 20 4 -20 4"/>
  </text></Clip>)");
        m_Folder.Write("constants.xml", std::string(Declaration) + "<Constants>" + _options + "</Constants>");
        ASSERT_TRUE(m_Application.GetSettings().LoadXml(L"constants.xml"));
        // The order matters: the options name the clip by id, so both the constants and the clip
        // library are loaded before LoadSettings uses them.
        oxel::misc::anim::g_ClipLibrary.Load();
        CFlyScore::LoadSettings();
    }

    // LoadSettings fills static state that outlives a test, so it is released after each one.
    void TearDown() override { CFlyScore::ReleaseSettings(); }

    // Every key state's contour of the score's text object.
    static std::vector<oxel::misc::Poly<4>> Contours(const CFlyScore& _score)
    {
        std::vector<oxel::misc::Poly<4>> contours;
        // A score without a clip, a missing object and an object of another type all give null
        // here, and the caller then gets an empty list.
        const auto* text = _score.GetClip() ? dynamic_cast<const oxel::misc::anim::CTextObject*>(
                                                   _score.GetClip()->FindObject("text"))
                                            : nullptr;
        if (text)
            for (auto key = text->GetKeyStates(); !key.IsEnd(); key.Next())
                contours.push_back(key.Get().State.Poly);
        return contours;
    }
};

TEST_F(FlyScore, EachScoreScalesTheLoadedContoursOfEveryKeyState)
{
    Load(R"(<fly_score_options fly_clip_id="fly"/>)");
    ASSERT_NE(nullptr, CFlyScore::GetPrototype());
    EXPECT_EQ(600.0f, CFlyScore::GetMaxTime());
    // The first point of each key state's contour as Load writes it, in key order.
    const std::vector<Vector<float>> corners = {{-40, -10}, {-60, -20}, {-20, -4}};
    // Coming back to 0.5 after 1.0 shows that scaling does not build up in the shared prototype.
    // The first corner must be (-20, -5) on the first and third pass alike; scaling the loaded
    // contour in place would leave (-10, -2.5) on the third.
    for (float scale : {0.5f, 1.0f, 0.5f})
    {
        const CFlyScore score(L"250", 100.0f, 200.0f, scale, nullptr);
        const std::vector<oxel::misc::Poly<4>> contours = Contours(score);
        // Stops the test before the loop could index past the three expected corners.
        ASSERT_EQ(3u, contours.size());
        for (size_t k = 0; k < contours.size(); ++k)
            EXPECT_EQ(corners[k] * scale, contours[k].Points[0]) << "scale " << scale << " key " << k;
        // The position is the one given to the constructor, neither multiplied by the scale nor
        // taken from the clip's own x and y of -10.
        EXPECT_EQ(Vector<float>(100.0f, 200.0f), score.GetClip()->GetPos());
        const auto* text = dynamic_cast<const oxel::misc::anim::CTextObject*>(score.GetClip()->FindObject("text"));
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(L"250", text->GetText());
    }
}

TEST_F(FlyScore, AScoreEndsOnceItsTimerPassesTheClipsLongestPeriod)
{
    Load(R"(<fly_score_options fly_clip_id="fly"/>)");
    CFlyScore score(L"50", 0.0f, 0.0f, 1.0f, nullptr);
    // Twelve frames of 50 add up to 600, exactly the clip's length. The score must still be
    // running then, and only the thirteenth frame, at 650, ends it.
    for (int frame = 0; frame < 12; ++frame)
    {
        Frame(50.0f);
        score.Update();
    }
    EXPECT_FALSE(score.IsFinished());
    Frame(50.0f);
    score.Update();
    EXPECT_TRUE(score.IsFinished());
}

TEST_F(FlyScore, WithoutItsTextObjectTheLoaderReportsAndTheClipStillPlaysItsTime)
{
    // Declared before Load, because the expected report naming m_TextClip is raised while loading.
    oxel::test::CExpectAssertReports refused{"m_TextClip"};
    testing::internal::CaptureStderr();
    Load(R"(<fly_score_options fly_clip_id="fly"/>)", "label");
    // Reading the captured text also ends the capture, so later stderr output goes out normally.
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("m_TextClip"));
    CFlyScore score(L"50", 0.0f, 0.0f, 2.0f, nullptr);
    ASSERT_NE(nullptr, score.GetClip());
    // The score keeps its own text even when the clip has no object to show it.
    EXPECT_EQ(L"50", score.GetText().Text);
    const auto* label = dynamic_cast<const oxel::misc::anim::CTextObject*>(score.GetClip()->FindObject("label"));
    ASSERT_NE(nullptr, label);
    EXPECT_NE(L"50", label->GetText()) << "the text goes only into an object named for it";
    // The same limit holds without a text object: still running at 600, finished at 650.
    for (int frame = 0; frame < 12; ++frame)
    {
        Frame(50.0f);
        score.Update();
    }
    EXPECT_FALSE(score.IsFinished());
    Frame(50.0f);
    score.Update();
    EXPECT_TRUE(score.IsFinished());
}

}  // namespace
