// The score-frenzy bar: how far it fills, which faces light and how brightly, its dust, the
// bursts of a frenzy and the faces going dark after it, its fade-in, and the field feeding it.
#include "game/effects/visual/SuperModeBar.h"

#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Assert.h"
#include "game/effects/EffectsSettings.h"
#include "game/effects/ParticleGroup.h"
#include "game/effects/visual/CompositeParticleEffect.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/levels/DifLevelInfo.h"
#include "game/levels/LevelInfo.h"
#include "game/profiles/Profile.h"
#include "game/profiles/ProfileManager.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/ResourceFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using brim::effects::visual::CCompositeParticleEffect;
using brim::effects::visual::CSuperModeBar;
using oxel::misc::Vector;

namespace {

// The bar of these tests: 600 by 24 at (32, 672); faces 60 wide, 60 pixels from the ends,
// so side 0.1, face 0.1 and, with five faces, step 0.175 (105 pixels).
constexpr float BarX = 32.0f;
// Bar and faces are both drawn with this top edge.
constexpr float BarY = 672.0f;
constexpr float SidePixels = 60.0f;
// The first and last face keep 60 pixels from the ends: 600 - 2 * 60 - 60 leaves 420 between their
// left edges, and four gaps of 105 for five faces.
constexpr float StepPixels = 105.0f;
constexpr int FaceWidth = 60;
constexpr int FaceHeight = 20;
constexpr int ProgressWidth = 100;             // a fill under 0.01 shows none of it
constexpr int ProgressHeight = 10;
// No other quad of the bar is this wide, so the width alone picks out the dust.
constexpr int DustPixels = 4;
const char* const Bar = R"(size="600 24" offset="32 672" side_offset="60" faces_show_time="1000"
                           faces_pre_show_delay="1000")";

// A quad the renderer was given: its box on the virtual screen and its alpha.
struct Quad
{
    float Left;
    float Top;
    float Width;
    float Height;
    int Alpha;
};

// Builds what a field needs, but makes the field only when a test first asks for it. Bars can also
// be made on their own, with no field and no timer. Here Frame moves only the timers, so a test
// calls Update on the bar or the field itself.
class SuperModeBar : public oxel::test::CResourceFixture
{
protected:
    void SetUp() override
    {
        CResourceFixture::SetUp();
        Application->GetRenderer()->SetSourceResolution(1024, 768);
        GameTimer = Application->GetTimeManager().AttachTimer(L"game_timer", nullptr);
        brim::test::CFieldFixture::PrepareFieldSettings(*Application, Folder);
        WritePng("images/progress.png", ProgressWidth, ProgressHeight);
        WritePng("images/on.png", FaceWidth, FaceHeight);
        WritePng("images/off.png", FaceWidth, FaceHeight);
        WritePng("images/dust.png", DustPixels, DustPixels);
        MakeManager().LoadResources(LoadSettings(R"(<Resources>
            <image id="screens_game_score_frenzy_progress" file="images\progress.png"/>
            <image id="screens_game_score_frenzy_frenzy_on" file="images\on.png"/>
            <image id="screens_game_score_frenzy_frenzy_off" file="images\off.png"/>
            <image id="dust" file="images\dust.png"/></Resources>)"));
        // The level holds the address of m_Dif and the field is given the level, so the members
        // are declared in that order and TearDown drops the field first.
        m_Level = std::make_unique<brim::CMatchLevelInfo>(0, 0, &m_Dif);
        m_Level->Load(LoadSettings(R"(<level dust_out_speed="0.02"/>)"));
        m_Settings = std::make_shared<brim::GameplaySettings>(m_Level.get());
    }

    void TearDown() override
    {
        // The field's effects go before the settings and prototypes they were made from are
        // released.
        m_Field.reset();
        // With the bar's settings, the particle and text-clip prototypes the field made.
        brim::effects::ReleaseEffectsSettings();
        CResourceFixture::TearDown();
    }

    // The bar's settings as one more child of "Constants", then loaded.
    void LoadBarSettings(const std::string& _attributes)
    {
        oxel::core::CSettingsGroup* constants = Application->GetSettings().GetChildRef(L"Constants");
        // A test may load twice. The old group is taken out first, so that two groups of one name
        // never stand side by side.
        if (oxel::core::CSettingsGroup* old = constants->GetChildRef(L"super_mode_bar"))
            constants->RemoveChild(old);
        const oxel::core::CSettingsGroup& more = LoadSettings("<More><super_mode_bar " + _attributes + "/></More>");
        constants->AddChild(more.GetChildren().front());
        CSuperModeBar::LoadSettings();
    }

    brim::CGameField& Field()
    {
        // Made at the first call, so the bar's settings and changes to m_Settings have to be in
        // place before it. Later calls return the same field.
        if (!m_Field)
            m_Field = std::make_unique<brim::CGameField>(
                m_Level.get(), &brim::CProfileManager::Instance().GetCurrentProfile()->GetClassicData(),
                m_Settings, false);
        return *m_Field;
    }

    void Frame(float _ms)
    {
        for (float left = _ms; left > 0.0f; left -= 50.0f)
        {
            Clock.Advance(std::min(left, 50.0f));
            Application->GetTimeManager().Update();
        }
    }

    std::vector<Quad> Draw(CSuperModeBar& _bar)
    {
        oxel::graphics::CRenderer* renderer = Application->GetRenderer();
        EXPECT_TRUE(renderer->BeginScene());
        Device->ClearRecords();
        _bar.DrawUnderCaps(renderer);
        renderer->EndScene();
        std::vector<Quad> quads;
        // Each quad is six vertices. The half pixel is added back, so a bar at 32 is read as 32,
        // and the alpha is taken from the first vertex for the whole quad.
        for (const auto& draw : Device->Draws)
            for (size_t i = 0; i + 6 <= draw.Vertices.size(); i += 6)
            {
                float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
                for (size_t k = i; k < i + 6; ++k)
                {
                    left = std::min(left, draw.Vertices[k].X + 0.5f);
                    top = std::min(top, draw.Vertices[k].Y + 0.5f);
                    right = std::max(right, draw.Vertices[k].X + 0.5f);
                    bottom = std::max(bottom, draw.Vertices[k].Y + 0.5f);
                }
                quads.push_back(Quad{left, top, right - left, bottom - top,
                                     static_cast<int>(draw.Vertices[i].Diffuse >> 24)});
            }
        return quads;
    }

    // The composites of that name among the field's visual effects, with their places.
    std::vector<Vector<float>> Composites(const std::string& _name)
    {
        std::vector<Vector<float>> found;
        // Keeps the order of the field's list, so a caller comparing whole vectors also checks
        // that order, unless it sorts first.
        for (const auto* effect : Field().GetEffectLists().GetVisualEffects())
            if (const auto* composite = dynamic_cast<const CCompositeParticleEffect*>(effect))
                if (composite->GetName() == _name)
                    found.emplace_back(composite->GetX(), composite->GetY());
        return found;
    }

    // Face 0 has its centre at 32 + 60 + 30 = 122 and 672 + 10 = 682; each further face lies 105
    // to the right.
    static Vector<float> FaceCentre(int _index)
    {
        return Vector<float>(BarX + SidePixels + StepPixels * static_cast<float>(_index) + FaceWidth / 2,
                             BarY + FaceHeight / 2);
    }

    brim::test::CManualClock Clock;
    oxel::core::CTimer* GameTimer = nullptr;
    brim::CDifLevelInfo m_Dif;
    std::unique_ptr<brim::CMatchLevelInfo> m_Level;
    std::shared_ptr<brim::GameplaySettings> m_Settings;

private:
    std::unique_ptr<brim::CGameField> m_Field;
};

// What a fill draws: the progress quad's width (none when 0) and each face's quads as the
// alphas drawn at its place, dark face first.
TEST_F(SuperModeBar, TheFillLightsTheFacesItHasPassedAndFadesInTheNextOne)
{
    LoadBarSettings(Bar);
    struct Case
    {
        float Fill;
        // -1 stands for a fill that shows no progress, as opposed to 0, where the progress shows
        // but has not passed a face.
        int LitFaces;
        int NextAlpha;                          // -1: no face to fade in
        float ProgressWidth;
        std::vector<int> FaceZero;
        std::vector<int> FaceOne;
    };
    // As parts of the bar, face 0 spans 0.1 to 0.2, face 1 0.275 to 0.375 and face 2 0.45 to 0.55.
    // A fill of 0.15 is half-way over face 0, so its lit picture has alpha 255 / 2, cut to 127,
    // and the progress is 0.15 * 600 = 90 wide.
    const Case cases[] = {
        {0.15f, 0, 127, 90.0f, {255, 127}, {255}},     // half-way over face 0
        {0.25f, 1, 0, 150.0f, {255}, {255}},           // face 0 lit, face 1 not yet
        {0.005f, -1, -1, 0.0f, {255}, {255}},          // no progress at all
        {-0.5f, -1, -1, 0.0f, {255}, {255}},           // counts as 0
        {0.4f, 2, 0, 240.0f, {255}, {255}},            // two lit, the gap before face 2
        {0.5f, 2, 127, 300.0f, {255}, {255}},
    };
    CSuperModeBar bar(nullptr, nullptr);
    // The settings name no count, so five is the default.
    EXPECT_EQ(5, bar.GetFacesCount());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fill " << c.Fill);
        bar.UpdateFill(c.Fill);
        EXPECT_EQ(c.LitFaces, bar.GetLitFaces());
        if (c.NextAlpha >= 0)
        {
            EXPECT_EQ(c.NextAlpha, bar.GetNextFaceAlpha());
        }
        std::map<int, std::vector<int>> faces;
        float progress = 0.0f;
        for (const Quad& quad : Draw(bar))
        {
            // The progress is stretched to the bar's height of 24 while faces keep their 20, so
            // the height tells them apart.
            if (quad.Height == 24.0f)
            {
                EXPECT_EQ(BarX, quad.Left);
                EXPECT_EQ(BarY, quad.Top);
                progress = quad.Width;
                continue;
            }
            ASSERT_EQ(float(FaceWidth), quad.Width);
            EXPECT_EQ(BarY, quad.Top);
            // A left edge at 197 gives (197 - 32 - 60) / 105 = 1. A fraction would mean a face off
            // its place.
            const float index = (quad.Left - BarX - SidePixels) / StepPixels;
            ASSERT_EQ(std::round(index), index) << quad.Left;
            // A lit face shows alone: mark it as such.
            faces[static_cast<int>(index)].push_back(quad.Alpha);
        }
        EXPECT_NEAR(c.ProgressWidth, progress, 0.01f);
        // Every face is drawn at every fill, dark or lit, even when the progress is not.
        ASSERT_EQ(5u, faces.size());
        // The alphas are compared only while the face is not yet lit.
        if (c.LitFaces < 1)
        {
            EXPECT_EQ(c.FaceZero, faces[0]);
        }
        if (c.LitFaces < 2)
        {
            EXPECT_EQ(c.FaceOne, faces[1]);
        }
    }
}

TEST_F(SuperModeBar, DustStreamsFromTheFillsEdgeOnlyWhileFillingPastOnePercent)
{
    // A particle lives 5000 ms, far longer than the test, so the count can change only by new ones
    // being emitted.
    LoadSettings(R"(<Particles><particle id="bar_dust" tex_id="dust" flags="2048" emission="200"
        max_life_particles="50" life_time_min="5000" life_time_max="5000" size="1 1 1 0 0"
        start_color="#255 255 255 255" end_color="#255 255 255 255"/></Particles>)");
    LoadSettings(R"(<Effects><composite id="DustOutFromBar"><particle particle_id="bar_dust"/></composite></Effects>)");
    LoadBarSettings(Bar);
    const auto dust_quads = [&](CSuperModeBar& _bar) {
        std::vector<Quad> dust;
        for (const Quad& quad : Draw(_bar))
            if (quad.Width == float(DustPixels))
                dust.push_back(quad);
        return dust;
    };

    CSuperModeBar quiet(nullptr, nullptr);
    ASSERT_EQ(1u, quiet.GetDust().GetCount());
    // Half a percent, below the one percent at which the progress and its dust begin.
    quiet.UpdateFill(0.005f);
    Frame(100.0f);
    quiet.Update();
    EXPECT_TRUE(dust_quads(quiet).empty());

    CSuperModeBar bar(nullptr, nullptr);
    bar.UpdateFill(0.5f);
    Frame(100.0f);
    bar.Update();
    const std::vector<Quad> dust = dust_quads(bar);
    ASSERT_FALSE(dust.empty());
    // At the edge of the fill, half-way down, in the bar's place.
    for (const Quad& quad : dust)
    {
        // The edge is at 32 + 0.5 * 600 = 332. The emitter is 2 wide by default and as high as the
        // bar, so a particle may lie 1 pixel to either side and 12 above or below the middle.
        EXPECT_NEAR(BarX + 300.0f, quad.Left + DustPixels / 2.0f, 1.01f);
        EXPECT_NEAR(BarY + 12.0f, quad.Top + DustPixels / 2.0f, 12.01f);
    }
    EXPECT_EQ(Application->GetTimeManager().GetRoot(), bar.GetDust().GetSystem(0).GetTimer()->GetParent());

    // The frenzy stops it: what flies stays, no more comes.
    bar.SetFrenzy(true);
    // The fill goes on growing, which outside a frenzy would emit dust, so the equal count below
    // is due to the frenzy alone.
    bar.UpdateFill(0.9f);
    const uint32_t before = bar.GetDust().GetSystem(0).GetLifeParticlesCount();
    Frame(100.0f);
    bar.Update();
    EXPECT_EQ(before, bar.GetDust().GetSystem(0).GetLifeParticlesCount());
}

TEST_F(SuperModeBar, TheFrenzyFillsTheBarLightsEveryFaceAndDarkensEachOnceAsItRunsOut)
{
    LoadBarSettings(Bar);
    CSuperModeBar& bar = *Field().GetSuperModeBar();
    // StartFrenzy only sets off the bursts; the bar's state changes with SetFrenzy below. The
    // composites have no descriptions here, but they are still added to the field under their
    // names and places, which is all this test reads.
    bar.StartFrenzy();
    const Vector<float> middle(BarX + 300.0f, BarY + 12.0f);
    EXPECT_EQ(std::vector<Vector<float>>{middle}, Composites("BarBlowOnScoreFrenzy"));
    EXPECT_EQ(std::vector<Vector<float>>{middle}, Composites("CentralBlowOnScoreFrenzy"));
    std::vector<Vector<float>> faces;
    for (int face = 4; face >= 0; --face)   // the newest of a layer comes first
        faces.push_back(FaceCentre(face));
    EXPECT_EQ(faces, Composites("FaceBlowOnScoreFrenzy"));

    bar.SetFrenzy(true);
    bar.UpdateFill(1.0f);
    EXPECT_EQ(5, bar.GetLitFaces());
    EXPECT_EQ(0, bar.GetNextFaceAlpha());
    // Repeated subtraction of 0.01 drifts a little, so the loop runs to just below 0 and does not
    // miss the last step.
    for (float fill = 1.0f; fill >= -0.001f; fill -= 0.01f)
    {
        bar.UpdateFill(fill);
        if (fill > 0.5f && fill < 0.51f)
        {
            // During the frenzy the progress keeps its full width and its whole source picture,
            // even with the fill at half; the faces going dark show the time left.
            EXPECT_EQ(600.0f, bar.GetProgressDestination().Width);
            EXPECT_EQ(ProgressWidth, bar.GetProgressSource().Width);
            EXPECT_EQ(255, bar.GetProgressAlpha());
        }
    }
    // Five places for five faces also means none went dark twice, though many fills fell below
    // each. Sorting by X takes the order of the list out of the comparison.
    std::vector<Vector<float>> dark = Composites("FaceTurnOff");
    std::sort(dark.begin(), dark.end(), [](const auto& _a, const auto& _b) { return _a.X < _b.X; });
    std::vector<Vector<float>> expected;
    for (int face = 0; face < 5; ++face)
        expected.push_back(FaceCentre(face));
    EXPECT_EQ(expected, dark);
    // Below the first face the progress fades with the fill.
    bar.UpdateFill(0.1f);
    // Face 0 ends at 0.2, and 0.1 is half of that: 255 / 2, cut to 127.
    EXPECT_EQ(127, bar.GetProgressAlpha());

    // After the frenzy the bar fills again and no face goes dark.
    bar.SetFrenzy(false);
    // 0.3 lights face 0 again and the next fill takes it back to 0. Outside a frenzy that adds no
    // composite, so the count stays at the five from before.
    bar.UpdateFill(0.3f);
    bar.UpdateFill(0.0f);
    EXPECT_EQ(5u, Composites("FaceTurnOff").size());
    EXPECT_EQ(0.0f, bar.GetProgressDestination().Width);
}

TEST_F(SuperModeBar, TheFieldFeedsItsBarAndSwitchesItWithTheFrenzy)
{
    LoadBarSettings(Bar);
    // Set before the first Field() call, so the field is made with it.
    m_Settings->ScoreFrenzyTime = 8000.0f;
    brim::CGameField& field = Field();
    CSuperModeBar* bar = field.GetSuperModeBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(CSuperModeBar::Layer, bar->GetLayer());
    EXPECT_EQ(Application->GetTimeManager().GetRoot(), bar->GetTimer()->GetParent());
    field.GetGameInfo().DustCount = 0.25f;
    // 640 ms of frames, because the displayed fill moves towards the dust count over time. The bar
    // is therefore compared with the displayed fill, not with 0.25.
    for (int frame = 0; frame < 40; ++frame)
    {
        Frame(16.0f);
        field.Update();
    }
    ASSERT_GT(field.GetDisplayedFill(), 0.2f);
    EXPECT_NEAR(600.0f * field.GetDisplayedFill(), bar->GetProgressDestination().Width, 0.01f);

    // One call to the field does both halves, the bursts and the switch to the frenzy; stopping it
    // switches the bar back.
    field.RunScoreFrenzy();
    EXPECT_TRUE(bar->IsFrenzy());
    EXPECT_EQ(1u, Composites("CentralBlowOnScoreFrenzy").size());
    Frame(16.0f);
    field.Update();
    // Full width again, although the dust collected was only a quarter.
    EXPECT_EQ(600.0f, bar->GetProgressDestination().Width);
    field.StopScoreFrenzy();
    EXPECT_FALSE(bar->IsFrenzy());
}

TEST_F(SuperModeBar, AfterShowAppearingTheBarStaysHiddenUntilThePreShowDelayThenFadesIn)
{
    LoadBarSettings(Bar);
    CSuperModeBar bar(nullptr, nullptr);
    bar.UpdateFill(0.4f);
    // The number of quads at full view. At a fill of 0.4 no face is half lit, so each quad drawn
    // later carries the fade's alpha and no other.
    const size_t shown = Draw(bar).size();
    ASSERT_GT(shown, 0u);
    bar.ShowAppearing();
    struct Step
    {
        float ToMs;
        int Alpha;
        bool Appearing;
    };
    // The delay and the fade take 1000 ms each: 900 is still in the delay, 1500 is half-way
    // through the fade (127), and 2000 is its end.
    for (const Step& step : {Step{900.0f, 0, true}, Step{1500.0f, 127, true}, Step{2000.0f, 255, false},
                             Step{2500.0f, 255, false}})
    {
        SCOPED_TRACE(testing::Message() << "at " << step.ToMs << " ms");
        // The steps give times on the bar's own timer, so only the difference is played: 600 ms
        // from 900 to 1500.
        Frame(step.ToMs - bar.GetTimer()->GetTime());
        bar.Update();
        EXPECT_EQ(step.Alpha, bar.GetAppearingAlpha());
        EXPECT_EQ(step.Appearing, bar.IsAppearing());
        const std::vector<Quad> quads = Draw(bar);
        // A bar that is still hidden draws no quads at all, rather than quads of alpha 0.
        ASSERT_EQ(step.Alpha == 0 ? 0u : shown, quads.size());
        for (const Quad& quad : quads)
            EXPECT_NEAR(step.Alpha, quad.Alpha, 1) << "the whole bar fades";
    }
}

// Fewer than two faces leave no step: one face at the side offset. A bar without width draws
// nothing and bursts nothing.
TEST_F(SuperModeBar, OddSettingsDrawOneFaceOrNoBarAtAll)
{
    struct Case
    {
        const char* Attributes;
        size_t Quads;
        size_t Bursts;
    };
    // With one face a full bar is two quads, the progress and the lit face, and three bursts: bar,
    // centre and face. A count of 0 gives the same result as 1.
    const Case cases[] = {
        {R"(size="600 24" offset="32 672" side_offset="60" faces_count="1")", 2, 3},
        {R"(size="600 24" offset="32 672" side_offset="60" faces_count="0")", 2, 3},
        {R"(size="0 24" offset="32 672" faces_count="5")", 0, 0},
        {R"(size="-10 24" offset="32 672" faces_count="5")", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Attributes);
        LoadBarSettings(c.Attributes);
        brim::CGameField& field = Field();
        // The cases share one field and its effects pile up, so each case counts from here.
        const size_t visuals = field.GetEffectLists().GetVisualEffects().size();
        CSuperModeBar bar(&field, nullptr);
        for (float fill : {0.0f, 0.12f, 0.2f, 0.5f, 1.0f})
        {
            bar.UpdateFill(fill);
            EXPECT_GE(1, bar.GetLitFaces());
        }
        const std::vector<Quad> quads = Draw(bar);
        ASSERT_EQ(c.Quads, quads.size());
        if (c.Quads > 0)
        {
            // The face is drawn after the progress, so it is the last quad.
            EXPECT_EQ(BarX + SidePixels, quads.back().Left);
        }
        bar.StartFrenzy();
        bar.SetFrenzy(true);
        for (float fill = 1.0f; fill >= 0.0f; fill -= 0.05f)
            bar.UpdateFill(fill);
        // A visible bar adds 3 bursts and 1 face going dark, 4 in all, though the fill passes that
        // face in many small steps. A bar without width adds nothing.
        EXPECT_EQ(c.Bursts + (c.Bursts > 0 ? 1 : 0), field.GetEffectLists().GetVisualEffects().size() - visuals)
            << "the bursts and the one face going dark";
        // Back to the defaults, so that a key left out by the next case does not keep this one's
        // value.
        CSuperModeBar::ReleaseSettings();
    }
}

TEST_F(SuperModeBar, LoadingKeepsTheDefaultsOfAbsentKeysAndReportsAMissingGroup)
{
    LoadBarSettings(R"(size="300 12" side_offset="20")");
    const CSuperModeBar::Settings& settings = CSuperModeBar::GetSettings();
    EXPECT_EQ(Vector<float>(300.0f, 12.0f), settings.Size);
    EXPECT_EQ(Vector<float>(0.0f, 0.0f), settings.Offset);
    EXPECT_EQ(5, settings.FacesCount);
    EXPECT_EQ(20, settings.SideOffset);
    EXPECT_EQ(1000.0f, settings.FacesShowTime);
    EXPECT_EQ(1000.0f, settings.FacesPreShowDelay);
    EXPECT_EQ(2.0f, settings.DustEmWidth);
    EXPECT_EQ(1.0f, settings.DustEmHeightKoef);

    // Starts before the load that fails, as only what is written after this call is captured.
    testing::internal::CaptureStderr();
    oxel::test::CExpectAssertReports reports{"_info && \"Super mode bar options not found\"", 1};
    Application->GetSettings().GetChildRef(L"Constants")->RemoveChild(
        Application->GetSettings().GetChildRef(L"Constants")->GetChildRef(L"super_mode_bar"));
    CSuperModeBar::LoadSettings();
    EXPECT_EQ(1u, reports.Count());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Super mode bar options not found"));
    // The failed load leaves the settings as the last good one made them; they do not fall back to
    // the defaults.
    EXPECT_EQ(Vector<float>(300.0f, 12.0f), CSuperModeBar::GetSettings().Size);
}

TEST_F(SuperModeBar, MissingCompositesAreReportedAndTheBarGoesOn)
{
    LoadBarSettings(Bar);
    CSuperModeBar& bar = *Field().GetSuperModeBar();
    // The log has to be synced before it is read, or lines already reported might not be counted
    // yet.
    ASSERT_TRUE(Log.Sync());
    // The dust is looked up once, when the field makes its bar; the face burst below is looked up
    // for each of the five faces.
    EXPECT_EQ(1u, Log.Count(L"The super mode bar's composite effect \"DustOutFromBar\" is missing"));
    EXPECT_EQ(0u, bar.GetDust().GetCount());
    bar.StartFrenzy();
    ASSERT_TRUE(Log.Sync());
    EXPECT_EQ(5u, Log.Count(L"The super mode bar's composite effect \"FaceBlowOnScoreFrenzy\" is missing"));
    bar.UpdateFill(0.5f);
    bar.Update();
    // The progress and the faces do not depend on the composites and are still drawn.
    EXPECT_FALSE(Draw(bar).empty());
}

}  // namespace
