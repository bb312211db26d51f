// The dust of a destroyed cap and the composite particle effects: where they emit, which pass
// draws what, their timers and when they end.
#include "game/effects/visual/CapDust.h"
#include "game/effects/visual/CompositeParticleEffect.h"

#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Assert.h"
#include "game/effects/ParticleGroup.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/ResourceFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using brim::effects::visual::CCapDust;
using brim::effects::visual::CCompositeParticleEffect;
using oxel::misc::Vector;

namespace {

// A burst of _count still particles of the texture, living _life ms.
std::string Burst(const std::string& _id, const std::string& _texture, int _count, int _life)
{
    // The count is both the emission and the limit, so one burst fills the system. Least and
    // greatest life are equal, so its particles die together, and a size of 1 draws them at the
    // texture's own size.
    const std::string count = std::to_string(_count);
    const std::string life = std::to_string(_life);
    return "<particle id=\"" + _id + "\" tex_id=\"" + _texture + "\" flags=\"4096\" emission=\"" + count +
           "\" max_life_particles=\"" + count + "\" life_time_min=\"" + life + "\" life_time_max=\"" + life +
           "\" size=\"1 1 1 0 0\" start_color=\"#255 255 255 255\" mid_color=\"#255 255 255 255\" "
           "end_color=\"#255 255 255 255\"/>";
}

// Runs effects on a game timer below the time manager's. The two textures are 4 and 10 pixels
// wide, so the width of a drawn quad tells which system it came from.
class ParticleEffects : public oxel::test::CResourceFixture
{
protected:
    void SetUp() override
    {
        CResourceFixture::SetUp();
        Application->GetRenderer()->SetSourceResolution(1024, 768);
        WritePng("images/small.png", 4, 4);
        WritePng("images/large.png", 10, 10);
        MakeManager().LoadResources(LoadSettings(R"(<Resources>
            <image id="small" file="images\small.png"/><image id="large" file="images\large.png"/></Resources>)"));
        GameTimer = Application->GetTimeManager().AttachTimer(L"game_timer", nullptr);
    }

    void TearDown() override
    {
        // Effects go before the prototypes they were made from. The prototypes are static, and
        // without their release one test's descriptions would still be there in the next.
        Effects.clear();
        CCapDust::ReleaseSettings();
        brim::effects::CParticleGroup::ReleasePrototypes();
        CResourceFixture::TearDown();
    }

    // Frames of at most 50 ms (the time manager takes at most 200 ms a step).
    void Frame(float _ms)
    {
        // Frame(120) makes steps of 50, 50 and 20 ms and updates the effects after each, so deaths
        // and ends are noticed at the step where they fall.
        for (float left = _ms; left > 0.0f; left -= 50.0f)
        {
            Clock.Advance(std::min(left, 50.0f));
            Application->GetTimeManager().Update();
            for (const auto& effect : Effects)
                effect->Update();
        }
    }

    // The arguments are taken by value and handed on as they are. The reference stays good while
    // the list grows, but not after Effects.clear().
    template <typename T, typename... A>
    T& Add(A... _arguments)
    {
        auto effect = std::make_unique<T>(_arguments...);
        T& made = *effect;
        Effects.push_back(std::move(effect));
        return made;
    }

    // The quads each pass draws: their centres (window pixels, +0.5) and widths.
    struct Quad
    {
        Vector<float> Centre;
        float Width;
    };
    // Pass 0 is the one under the caps, 1 the main one, and any other number the shader pass.
    std::vector<Quad> DrawPass(brim::effects::visual::CBaseVisualFieldEffect& _effect, int _pass)
    {
        oxel::graphics::CRenderer* renderer = Application->GetRenderer();
        EXPECT_TRUE(renderer->BeginScene());
        Device->ClearRecords();
        if (_pass == 0)
            _effect.DrawUnderCaps(renderer);
        else if (_pass == 1)
            _effect.Draw(renderer);
        else
            _effect.DrawShaderPass(renderer);
        renderer->EndScene();
        std::vector<Quad> quads;
        for (const auto& draw : Device->Draws)
            for (size_t i = 0; i + 6 <= draw.Vertices.size(); i += 6)
            {
                float left = draw.Vertices[i].X, right = left, top = draw.Vertices[i].Y, bottom = top;
                for (size_t k = i; k < i + 6; ++k)
                {
                    left = std::min(left, draw.Vertices[k].X);
                    right = std::max(right, draw.Vertices[k].X);
                    top = std::min(top, draw.Vertices[k].Y);
                    bottom = std::max(bottom, draw.Vertices[k].Y);
                }
                // Vertices arrive half a pixel up and to the left. Adding 0.5 to the centre brings
                // back the place the effect was given; the width is a difference and needs no
                // correction.
                quads.push_back(Quad{Vector<float>((left + right) / 2.0f + 0.5f, (top + bottom) / 2.0f + 0.5f),
                                     right - left});
            }
        return quads;
    }

    brim::test::CManualClock Clock;
    oxel::core::CTimer* GameTimer = nullptr;
    std::vector<std::unique_ptr<brim::effects::visual::CBaseVisualFieldEffect>> Effects;
};

TEST_F(ParticleEffects, DustPuffsAtItsPlaceUnderTheCapsDustBeforeGlowAndEndsWhenBothAreDead)
{
    // The dust is three small quads for 200 ms and the glow two large ones for 400 ms, so count,
    // width and time of death all tell them apart.
    LoadSettings("<Particles>" + Burst("cap_dust", "small", 3, 200) + Burst("cap_dust02", "large", 2, 400) +
                 "</Particles>");
    CCapDust::LoadSettings();
    CCapDust& dust = Add<CCapDust>(300.0f, 200.0f, GameTimer);
    EXPECT_EQ(GameTimer, dust.GetDust().GetTimer()->GetParent());
    EXPECT_EQ(GameTimer, dust.GetGlow().GetTimer()->GetParent());
    Frame(16.0f);
    ASSERT_EQ(3u, dust.GetDust().GetLifeParticlesCount());
    ASSERT_EQ(2u, dust.GetGlow().GetLifeParticlesCount());
    const std::vector<Quad> under = DrawPass(dust, 0);
    ASSERT_EQ(5u, under.size());
    // The order of the quads is the order of drawing: the three of width 4 first, then the two of
    // width 10 on top of them.
    for (size_t i = 0; i < under.size(); ++i)
    {
        EXPECT_EQ(i < 3 ? 4.0f : 10.0f, under[i].Width) << i;
        EXPECT_EQ(Vector<float>(300.0f, 200.0f), under[i].Centre) << i;
    }
    EXPECT_TRUE(DrawPass(dust, 1).empty());
    EXPECT_TRUE(DrawPass(dust, 2).empty());

    // 266 ms in all: the dust's 200 are over, the glow's 400 are not, so the effect has to go on.
    Frame(250.0f);
    EXPECT_EQ(0u, dust.GetDust().GetLifeParticlesCount());
    EXPECT_FALSE(dust.IsFinished());
    // 466 ms in all, past the glow's life as well.
    Frame(200.0f);
    EXPECT_TRUE(dust.IsFinished());
    EXPECT_TRUE(DrawPass(dust, 0).empty());
}

TEST_F(ParticleEffects, MissingDustDescriptionsAreReportedAndTheDustEndsAtOnce)
{
    LoadSettings("<Particles>" + Burst("cap_dust", "small", 3, 200) + "</Particles>");
    // The glow's description is missing, and the report comes from LoadSettings. Making a dust
    // afterwards adds none.
    oxel::test::CExpectAssertReports reports{"m_GlowGroup", 1};
    CCapDust::LoadSettings();
    EXPECT_EQ(1u, reports.Count());
    CCapDust& dust = Add<CCapDust>(300.0f, 200.0f, GameTimer);
    Frame(16.0f);
    // At 316 ms the 200 ms of the only description present have passed too, so nothing can keep
    // the effect alive.
    Frame(300.0f);
    EXPECT_TRUE(dust.IsFinished());

    // Never loaded: nothing to show, no report.
    CCapDust::ReleaseSettings();
    CCapDust& unloaded = Add<CCapDust>(300.0f, 200.0f, GameTimer);
    Frame(16.0f);
    EXPECT_TRUE(unloaded.IsFinished());
    EXPECT_EQ(1u, reports.Count());
}

TEST_F(ParticleEffects, ACompositeDrawsItsNormalSystemsInTheMainPassAndItsShaderOnesInTheShaderPass)
{
    LoadSettings("<Particles>" + Burst("blast", "small", 2, 300) + Burst("heat", "large", 1, 300) + "</Particles>");
    // Only "heat" carries the shader attribute. It uses the large texture, so a system drawn in
    // the wrong pass shows up by its width as well as by the count.
    LoadSettings(R"(<Effects><group><composite id="Blast"><particle particle_id="blast"/>
        <particle particle_id="heat" shader="true"/></composite></group></Effects>)");
    CCompositeParticleEffect& blast = Add<CCompositeParticleEffect>(400.0f, 250.0f, "Blast", GameTimer);
    blast.SortLayers();
    ASSERT_EQ(2u, blast.GetGroup().GetCount());
    Frame(16.0f);
    EXPECT_TRUE(DrawPass(blast, 0).empty());
    const std::vector<Quad> main = DrawPass(blast, 1);
    ASSERT_EQ(2u, main.size());
    for (const Quad& quad : main)
    {
        EXPECT_EQ(4.0f, quad.Width);
        EXPECT_EQ(Vector<float>(400.0f, 250.0f), quad.Centre);
    }
    const std::vector<Quad> shader = DrawPass(blast, 2);
    ASSERT_EQ(1u, shader.size());
    EXPECT_EQ(10.0f, shader[0].Width);

    // Positions are relative to the effect's place; the copy draws its own systems.
    auto copy = std::make_unique<CCompositeParticleEffect>(blast);
    // Destroys the original, and the reference blast with it. What the copy draws from here on
    // cannot come from the original's systems.
    Effects.clear();
    copy->SetPosition(Vector<float>(20.0f, 10.0f));
    // The copy is not in Effects, so Frame would move the clock without updating it; the three
    // steps are made by hand in the same order.
    Clock.Advance(16.0f);
    Application->GetTimeManager().Update();
    copy->Update();
    EXPECT_EQ(2u, DrawPass(*copy, 1).size());
    EXPECT_EQ(1u, DrawPass(*copy, 2).size());
    // Another 400 ms after the first frames, past the 300 ms the particles live.
    for (int frame = 0; frame < 8; ++frame)
    {
        Clock.Advance(50.0f);
        Application->GetTimeManager().Update();
        copy->Update();
    }
    EXPECT_TRUE(copy->IsFinished());
    EXPECT_TRUE(DrawPass(*copy, 1).empty());
}

TEST_F(ParticleEffects, AnUnknownCompositeEndsAtItsFirstUpdate)
{
    // One composite is loaded, so what fails below is the look-up of the name and not an empty
    // store.
    LoadSettings(R"(<Effects><composite id="Known"/></Effects>)");
    CCompositeParticleEffect& unknown = Add<CCompositeParticleEffect>(0.0f, 0.0f, "NoSuchEffect", GameTimer);
    EXPECT_EQ(0u, unknown.GetGroup().GetCount());
    EXPECT_FALSE(unknown.IsFinished());
    Frame(16.0f);
    EXPECT_TRUE(unknown.IsFinished());
}

TEST_F(ParticleEffects, PausingTheGameTimerStopsACompositesOwnTimerButNotItsParticles)
{
    LoadSettings("<Particles>" + Burst("long", "small", 2, 5000) + "</Particles>");
    LoadSettings(R"(<Effects><composite id="Long"><particle particle_id="long"/></composite></Effects>)");
    CCompositeParticleEffect& effect = Add<CCompositeParticleEffect>(0.0f, 0.0f, "Long", GameTimer);
    EXPECT_EQ(GameTimer, effect.GetTimer()->GetParent());
    const oxel::core::CTimer* particles = effect.GetGroup().GetSystem(0).GetTimer();
    ASSERT_NE(nullptr, particles);
    // The particles' timer hangs from the root and the effect's own from the game timer, so a
    // pause of the game timer reaches only the second.
    EXPECT_EQ(Application->GetTimeManager().GetRoot(), particles->GetParent());
    Frame(100.0f);
    GameTimer->Pause(true);
    const float own = effect.GetTimer()->GetTime();
    const float particle_time = particles->GetTime();
    Frame(100.0f);
    Frame(100.0f);
    EXPECT_EQ(own, effect.GetTimer()->GetTime());
    // 200 ms have passed since the reading; the margin of 50 leaves room for the way the steps add
    // up.
    EXPECT_GT(particles->GetTime(), particle_time + 150.0f);
    // Of the 300 ms in all, 200 came after the pause. The burst came before it, so a particle that
    // kept ageing is past 199.
    EXPECT_GT(effect.GetGroup().GetSystem(0).GetParticle(0).Age, 199.0f);
    GameTimer->Pause(false);
}

}  // namespace
