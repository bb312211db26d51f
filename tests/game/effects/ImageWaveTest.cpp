// The green totem's wave: where it ends, where its parts lie, which tiles a stretch draws and
// from where in the image, the inputs that make no wave, and the settings it reads.
#include "game/effects/ImageWave.h"

#include "framework/graphics/Renderer.h"
#include "framework/misc/Assert.h"
#include "tests/support/RecordingDX.h"
#include "tests/support/ResourceFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using brim::effects::CImageWave;
using oxel::misc::Vector;

constexpr float W = 64.0f;                      // the wave image
constexpr float H = 16.0f;

class ImageWave : public oxel::test::CResourceFixture
{
protected:
    void SetUp() override
    {
        CResourceFixture::SetUp();
        WritePng("images/wave.png", 64, 16);
        MakeManager().LoadResources(LoadSettings(R"(<Resources><image id="fx_wave" file="images\wave.png"/></Resources>)"));
        LoadSettings(R"(<Constants><totems_options><green_totem wave_image="fx_wave"/></totems_options></Constants>)");
        CImageWave::LoadSettings();
    }

    void TearDown() override
    {
        CImageWave::ReleaseSettings();
        CResourceFixture::TearDown();
    }

    using Quad = oxel::test::DrawnQuad;

    // The quads a stretch draws, each with its bounding box and its texture's horizontal span.
    std::vector<Quad> Drawn(const CImageWave& _wave, float _from, float _to)
    {
        oxel::graphics::CRenderer* renderer = Application->GetRenderer();
        renderer->SetSourceResolution(1024, 768);
        EXPECT_TRUE(renderer->BeginScene());
        Device->ClearRecords();
        _wave.Draw(renderer, _from, _to);
        EXPECT_EQ(oxel::graphics::BlendNormal, renderer->GetBlendMode());     // restored
        renderer->EndScene();
        for (const auto& draw : Device->Draws)
            EXPECT_EQ(0u, draw.Vertices.size() % 6);
        return oxel::test::DrawnQuads(Device->Draws);
    }
};

TEST_F(ImageWave, AStraightRunOfThreePeriodsEndsJustPastThreeAndStartsAtItsStartPoint)
{
    const CImageWave wave(Vector<float>(0, 0), Vector<float>(3 * W, 0), Vector<float>(1, 1), 0.0f);
    EXPECT_NEAR(3.0005f, wave.GetMaxStep(), 1e-4f);
    const Vector<float> start = wave.GetPosByPart(0.0f);
    EXPECT_NEAR(0.0f, start.X, 1e-4f);
    EXPECT_NEAR(0.0f, start.Y, 1e-4f);

    // A quarter period on, the wave is at its crest: 0.4 H above the middle line (the chord to
    // the last part, 0.0005 past the third period, tilts the wave a little).
    const Vector<float> crest = wave.GetPosByPart(0.25f);
    EXPECT_NEAR(W / 4, crest.X, 0.01f);
    EXPECT_NEAR(-0.4f * H, crest.Y, 0.01f);

    // The phase is where the wave starts: there it is at A, wherever A is and however it runs.
    const CImageWave turned(Vector<float>(300, 200), Vector<float>(300, 200 - 2 * W), Vector<float>(2, 1), 0.3f);
    const Vector<float> a = turned.GetPosByPart(0.3f);
    EXPECT_NEAR(300.0f, a.X, 1e-3f);
    EXPECT_NEAR(200.0f, a.Y, 1e-3f);
    // Its end lies at B, give or take the search's step.
    const Vector<float> b = turned.GetPosByPart(turned.GetMaxStep());
    EXPECT_NEAR(300.0f, b.X, 0.2f);
    EXPECT_NEAR(200.0f - 2 * W, b.Y, 0.2f);
}

TEST_F(ImageWave, AStretchDrawsItsTilesFromWhereItStarts)
{
    const CImageWave wave(Vector<float>(0, 0), Vector<float>(4 * W, 0), Vector<float>(1, 1), 0.0f);
    struct Case
    {
        float From, To;
        std::vector<Quad> Expected;             // boxes and source spans, the middle line at y = 0.5 H
                                                // (tilted by a hair: 0.03 px over the run)
    };
    const float top = -H / 2;
    const Case cases[] = {
        // Whole tiles from the start: the image as it is, one tile step apart.
        {0.0f, 3.0f, {{0, top, W, top + H, 0, 1}, {W, top, 2 * W, top + H, 0, 1}, {2 * W, top, 3 * W, top + H, 0, 1}}},
        // Two tiles skipped, the third from its quarter, the fourth up to its half.
        {2.25f, 3.5f, {{2.25f * W, top, 3 * W, top + H, 0.25f, 1}, {3 * W, top, 3.5f * W, top + H, 0, 0.5f}}},
        // Within the first tile only.
        {0.25f, 0.75f, {{0.25f * W, top, 0.75f * W, top + H, 0.25f, 0.75f}}},
        // From at or past to: nothing.
        {1.5f, 1.5f, {}},
        {2.0f, 1.0f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.From) + " to " + std::to_string(c.To));
        const std::vector<Quad> quads = Drawn(wave, c.From, c.To);
        ASSERT_EQ(c.Expected.size(), quads.size());
        for (size_t i = 0; i < quads.size(); ++i)
        {
            EXPECT_NEAR(c.Expected[i].Left, quads[i].Left, 0.05f) << i;
            EXPECT_NEAR(c.Expected[i].Right, quads[i].Right, 0.05f) << i;
            EXPECT_NEAR(c.Expected[i].Top, quads[i].Top, 0.05f) << i;
            EXPECT_NEAR(c.Expected[i].Bottom, quads[i].Bottom, 0.05f) << i;
            EXPECT_NEAR(c.Expected[i].ULeft, quads[i].ULeft, 1e-4f) << i;
            EXPECT_NEAR(c.Expected[i].URight, quads[i].URight, 1e-4f) << i;
        }
    }
}

TEST_F(ImageWave, AScaledWaveRunsAlongItsDirection)
{
    // Straight down at twice the size: the first whole tile lies along the y axis, 2W long.
    const CImageWave wave(Vector<float>(500, 100), Vector<float>(500, 100 + 4 * W), Vector<float>(2, 2), 0.0f);
    EXPECT_NEAR(2.0005f, wave.GetMaxStep(), 1e-3f);
    const std::vector<Quad> quads = Drawn(wave, 0.0f, 1.0f);
    ASSERT_EQ(1u, quads.size());
    EXPECT_NEAR(2 * W, quads[0].Bottom - quads[0].Top, 0.05f);
    EXPECT_NEAR(2 * H, quads[0].Right - quads[0].Left, 0.05f);
    EXPECT_NEAR(100.0f, quads[0].Top, 0.05f);
}

TEST_F(ImageWave, PointsTooCloseOrNoImageMakeNoWave)
{
    const CImageWave still(Vector<float>(10, 10), Vector<float>(10.0002f, 10), Vector<float>(1, 1), 0.4f);
    EXPECT_EQ(0.4f, still.GetMaxStep());
    EXPECT_TRUE(Drawn(still, 0.0f, 1.0f).empty());
    const CImageWave flat(Vector<float>(0, 0), Vector<float>(100, 0), Vector<float>(0, 1), 0.0f);
    EXPECT_EQ(0.0f, flat.GetMaxStep());
    EXPECT_TRUE(Drawn(flat, 0.0f, 1.0f).empty());

    CImageWave::ReleaseSettings();
    const CImageWave imageless(Vector<float>(0, 0), Vector<float>(3 * W, 0), Vector<float>(1, 1), 0.1f);
    EXPECT_EQ(0.1f, imageless.GetMaxStep());
    EXPECT_TRUE(Drawn(imageless, 0.0f, 2.0f).empty());
}

TEST_F(ImageWave, TheEndSearchStopsAtThePhaseAndIsBoundedForAnyPoints)
{
    // Walked steps, then halvings of the rest, and the first check of it.
    constexpr int MaxSteps = 10000 + 1 + 64 + 1;
    struct Case
    {
        float Gap;                              // B's distance to the right of A
        Vector<float> Scale;
    };
    // Points a hair apart: near the phase every chord is longer than the gap, and the search
    // used to walk below the phase until the float stopped changing. Then chords far longer
    // than a period, short and tall waves among them.
    const Case cases[] = {
        {0.001f, {1, 1}}, {0.005f, {1, 1}}, {0.02f, {1, 1}}, {0.05f, {1, 1}}, {0.09f, {1, 1}},
        {0.05f, {1, 4}},  {0.3f, {1, 20}},  {0.002f, {3, 3}}, {700.0f, {1, 1}}, {900.0f, {0.01f, 50}},
        {5000.0f, {0.001f, 1}},
    };
    for (const Case& c : cases)
        for (int tenth = 0; tenth < 10; ++tenth)
        {
            const float phase = tenth / 10.0f + 0.013f;
            SCOPED_TRACE(std::to_string(c.Gap) + " at phase " + std::to_string(phase) + " scale " +
                         std::to_string(c.Scale.X) + "," + std::to_string(c.Scale.Y));
            const CImageWave wave(Vector<float>(100, 100), Vector<float>(100 + c.Gap, 100), c.Scale, phase);
            EXPECT_LE(wave.GetSearchSteps(), MaxSteps);
            EXPECT_GE(wave.GetMaxStep(), phase);
            if (c.Gap < 0.1f)
            {
                // Too close for a step of the wave: nothing to draw, and the end at the phase.
                EXPECT_NEAR(phase, wave.GetMaxStep(), 0.002f);
                EXPECT_TRUE(Drawn(wave, phase, phase + 1.0f).empty());
            }
        }
}

// A fixture whose constants are the test's own.
class ImageWaveSettings : public oxel::test::CResourceFixture
{
protected:
    void TearDown() override
    {
        CImageWave::ReleaseSettings();
        CResourceFixture::TearDown();
    }

    // Loads the constants, reads the wave's settings; whether the report names the text.
    bool Reports(const std::string& _constants, const std::string& _text)
    {
        LoadSettings(_constants);
        CImageWave::LoadSettings();
        EXPECT_TRUE(Log.Sync());
        for (const auto& record : Log.Records())
            if (record.Text.find(std::wstring(_text.begin(), _text.end())) != std::wstring::npos)
                return true;
        return false;
    }
};

TEST_F(ImageWaveSettings, AMissingGroupIsReportedAndLeavesNoImage)
{
    oxel::test::CExpectAssertReports refused{"_info && \"Green totems info not found\""};
    EXPECT_TRUE(Reports("<Constants><totems_options/></Constants>", "Green totems info not found"));
    const CImageWave wave(Vector<float>(0, 0), Vector<float>(3 * W, 0), Vector<float>(1, 1), 0.0f);
    EXPECT_EQ(0.0f, wave.GetMaxStep());
}

TEST_F(ImageWaveSettings, AnEmptyImageIdIsReportedAndLeavesNoImage)
{
    oxel::test::CExpectAssertReports refused{"wave_image_id != L\"\" && \"Empty green totem wave image\""};
    EXPECT_TRUE(Reports("<Constants><totems_options><green_totem wave_image=\"\"/></totems_options></Constants>",
                        "Empty green totem wave image"));
    const CImageWave wave(Vector<float>(0, 0), Vector<float>(3 * W, 0), Vector<float>(1, 1), 0.0f);
    EXPECT_EQ(0.0f, wave.GetMaxStep());
}

}  // namespace
