#include "framework/graphics/ParticleSystem.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "tests/support/ResourceFixture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace oxel;
using graphics::CParticleSystem;
using graphics::Color;

namespace {

constexpr float Pi = 3.14159265f;

class ParticleSystem : public test::CResourceFixture
{
protected:
    // A timer of the application's goes before the application.
    void TearDown() override
    {
        System.SetTimer(nullptr);
        CResourceFixture::TearDown();
    }

    // Loads a system from one <particle> element with the given attributes.
    void LoadSystem(CParticleSystem& _system, const std::string& _attributes)
    {
        _system.Load(LoadSettings("<particle " + _attributes + "/>"));
    }

    // Every range has its minimum equal to its maximum, so no random draw shows in the results.
    // The first of two values of one name counts: the given attributes come first.
    static std::string Fixed(const std::string& _attributes)
    {
        return _attributes + " life_time_min=\"2000\" life_time_max=\"2000\" start_speed_min=\"0\" "
               "start_speed_max=\"0\" size=\"1 1 1 0 0\" start_color=\"#255 255 255 255\" "
               "mid_color=\"#255 255 255 255\" end_color=\"#255 255 255 255\" max_life_particles=\"100\"";
    }

    static std::vector<float> Ages(const CParticleSystem& _system)
    {
        std::vector<float> ages;
        for (uint32_t i = 0; i < _system.GetLifeParticlesCount(); ++i)
            ages.push_back(_system.GetParticle(i).Age);
        return ages;
    }

    CParticleSystem System{static_cast<core::CTimer*>(nullptr)};
};

TEST_F(ParticleSystem, CapacityFollowsTheRateUnlessTheMaximumFixesIt)
{
    struct Case
    {
        const char* Name;
        std::string Attributes;
        uint32_t Capacity;
        uint32_t AfterEmission100;
    };
    const Case cases[] = {
        {"timed, within the maximum",
         "emission=\"10\" life_time_max=\"2000\" system_life_time=\"1000\" max_life_particles=\"100\"", 15, 150},
        {"timed, maximum below the count",
         "emission=\"10\" life_time_max=\"2000\" system_life_time=\"1000\" max_life_particles=\"5\"", 5, 5},
        {"continuous", "emission=\"10\" life_time_max=\"2000\" flags=\"2048\" max_life_particles=\"100\"", 30, 300},
        {"burst over the maximum", "emission=\"30\" flags=\"4096\" max_life_particles=\"20\"", 20, 20},
        {"no maximum", "emission=\"10\" life_time_max=\"2000\" system_life_time=\"1000\"", 0, 0},
    };
    for (const Case& c : cases)
    {
        CParticleSystem system(nullptr);
        LoadSystem(system, c.Attributes);
        EXPECT_EQ(c.Capacity, system.GetCapacity()) << c.Name;
        system.SetEmission(100.0f);
        EXPECT_EQ(c.AfterEmission100, system.GetCapacity()) << c.Name;
        system.Update(100.0f);
        EXPECT_LE(system.GetLifeParticlesCount(), c.AfterEmission100) << c.Name;
    }
}

// A damaged description can ask for billions of particles: the system holds at most its maximum
// and says so; the rate cannot raise a capped system again.
TEST_F(ParticleSystem, ACapacityAboveTheMaximumIsCappedWithAWarning)
{
    struct Case
    {
        const char* Name;
        std::string Attributes;
        uint32_t Capacity;
        bool Capped;
    };
    const Case cases[] = {
        {"both huge",
         R"(id="huge" emission="1000000000" max_life_particles="2000000000" life_time_max="2000" flags="2048")",
         CParticleSystem::MaxCapacity, true},
        {"a huge rate, no maximum", R"(id="huge" emission="1000000000" life_time_max="2000" flags="2048")", 0, false},
        {"a huge maximum over a small burst", R"(id="huge" emission="10" max_life_particles="2000000000" flags="4096")",
         10, false},
        {"a huge maximum by the life",
         R"(id="huge" emission="1000" max_life_particles="2000000000" life_time_max="1000000000" flags="2048")",
         CParticleSystem::MaxCapacity, true},
        {"at the maximum", R"(id="huge" emission="100000" max_life_particles="100000" flags="4096")",
         CParticleSystem::MaxCapacity, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        test::CLogRecorder log;
        CParticleSystem system(nullptr);
        LoadSystem(system, c.Attributes);
        EXPECT_EQ(c.Capacity, system.GetCapacity());
        ASSERT_TRUE(log.Sync());
        size_t warnings = 0;
        for (const auto& record : log.Records())
            warnings += record.Text.find(L"Particle system 'huge' asks for ") == 0 ? 1 : 0;
        EXPECT_EQ(c.Capped ? 1u : 0u, warnings);
        // A rate set later grows no system past the maximum, capped or not.
        system.SetEmission(1.0e9f);
        EXPECT_LE(system.GetCapacity(), CParticleSystem::MaxCapacity);
        if (c.Capped)
        {
            EXPECT_EQ(CParticleSystem::MaxCapacity, system.GetCapacity()) << "the rate raises no capped system";
        }
    }
}

TEST_F(ParticleSystem, ContinuousEmissionCarriesTheRemainderOver)
{
    LoadSystem(System, Fixed("emission=\"10\" flags=\"2048\""));
    for (int i = 0; i < 62; ++i)
        System.Update(16.0f);
    EXPECT_EQ(9u, System.GetLifeParticlesCount());
    System.Update(16.0f);
    EXPECT_EQ(10u, System.GetLifeParticlesCount());
}

TEST_F(ParticleSystem, BurstEmitsOncePerArming)
{
    LoadSystem(System, "emission=\"30\" flags=\"4096\" max_life_particles=\"20\" life_time_min=\"100\" "
                       "life_time_max=\"100\"");
    EXPECT_TRUE(System.IsDead());
    System.Update(16.0f);
    EXPECT_EQ(20u, System.GetLifeParticlesCount());
    EXPECT_FALSE(System.IsDead());
    System.Update(200.0f);                              // every particle dies, none comes
    EXPECT_EQ(0u, System.GetLifeParticlesCount());
    EXPECT_TRUE(System.IsDead());
    System.Update(16.0f);
    EXPECT_EQ(0u, System.GetLifeParticlesCount());

    System.TriggerBurst();
    System.Update(16.0f);
    EXPECT_EQ(20u, System.GetLifeParticlesCount());
    System.Reset();
    EXPECT_EQ(0u, System.GetLifeParticlesCount());
    System.Update(16.0f);
    EXPECT_EQ(20u, System.GetLifeParticlesCount());
}

TEST_F(ParticleSystem, OneUpdateSpreadsItsParticlesAlongTheMove)
{
    LoadSystem(System, Fixed("emission=\"50\" flags=\"2048\" emiter_size=\"0 0\""));
    System.MoveTo(0.0f, 0.0f);
    System.MoveTo(100.0f, 0.0f);
    System.Update(100.0f);
    ASSERT_EQ(5u, System.GetLifeParticlesCount());
    // k / n in float: 3/5 is a little above 0.6.
    const float ages[] = {0.0f, 20.0f, 40.0f, 60.000004f, 80.0f};
    const float xs[] = {100.0f, 80.0f, 60.0f, 39.999996f, 20.0f};
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(ages[i], System.GetParticle(i).Age) << i;
        EXPECT_FLOAT_EQ(xs[i], System.GetParticle(i).Position.X) << i;
        EXPECT_EQ(ages[i], System.GetParticle(i).Age) << i;
        EXPECT_EQ(xs[i], System.GetParticle(i).Position.X) << i;
        EXPECT_EQ(0.0f, System.GetParticle(i).Position.Y) << i;
    }
}

TEST_F(ParticleSystem, AdvanceRunsWholeStepsAndMovesTheTimer)
{
    core::CTimer* timer = Application->GetTimeManager().AttachTimer(L"", nullptr);
    timer->SetTime(30.0f);
    System.SetTimer(timer);
    LoadSystem(System, Fixed("emission=\"50\" flags=\"2048\""));
    System.Advance(100.0f, 20.0f);
    // One particle per 20 ms step, each aged by the steps after it.
    EXPECT_EQ((std::vector<float>{80.0f, 60.0f, 40.0f, 20.0f, 0.0f}), Ages(System));
    EXPECT_EQ(130.0f, timer->GetTime());
}

// A run-ahead far longer than any particle lives ends, and leaves what a full run would show:
// the continuous system its last two seconds of particles, the system past its own life and the
// burst fired at the start nothing. It runs on a thread of its own only so that a run-ahead that
// never ends fails the wait instead of hanging the suite; the system, without a timer, is then
// left to that thread.
TEST_F(ParticleSystem, ALongRunAheadEndsWithWhatCanStillShow)
{
    struct Case { const char* Name; std::string Attributes; size_t Live; };
    const Case cases[] = {
        {"continuous", Fixed("emission=\"1\" flags=\"2048\""), 2},   // one a second, each living two
        {"past its life", Fixed("emission=\"50\" system_life_time=\"1000\""), 0},
        {"burst", Fixed("emission=\"20\" flags=\"4096\""), 0},
    };
    constexpr float Total = 1073741824.0f;              // 2^30 ms: a float sum of 20 ms steps stops at 2^29
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto system = std::make_shared<CParticleSystem>(static_cast<core::CTimer*>(nullptr));
        LoadSystem(*system, c.Attributes);
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread([system, done] {
            system->Advance(Total, 20.0f);
            *done = true;
        }).detach();
        ASSERT_TRUE(test::WaitUntil([&] { return done->load(); })) << "the run-ahead never ended";
        const std::vector<float> ages = Ages(*system);
        ASSERT_EQ(c.Live, ages.size());
        if (c.Live == 2)
        {
            EXPECT_LE(std::max(ages[0], ages[1]), 2000.0f);
            EXPECT_NEAR(1000.0f, std::fabs(ages[0] - ages[1]), 0.01f);
        }
    }
}

// Births in one pass grow older with each one, so the pass ends at the first birth too old to
// live: a rate that saturates the count (2^32 - 1 births) with no life, or a life shorter than
// the frame, makes one short pass, and what is born stays what the pass gave before. Each case
// runs on a thread of its own only so that a pass that does not end fails the wait.
TEST_F(ParticleSystem, AnEmissionPassEndsAtTheFirstBirthTooOld)
{
    struct Case
    {
        const char* Name;
        std::string Attributes;
        float Rate;                             // set after the load; 0 keeps the file's
        float Frame;
        std::vector<float> Ages;
    };
    const float Inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"a life of -1, a burst of 1e30", Fixed(R"(life_time_min="-1" life_time_max="-1" flags="4096" emission="1000")"),
         1e30f, 16.0f, {}},
        {"a life of -1, a burst of inf", Fixed(R"(life_time_min="-1" life_time_max="-1" flags="4096" emission="1000")"),
         Inf, 16.0f, {}},
        {"a life of 0, a burst of 1e30", Fixed(R"(life_time_min="0" life_time_max="0" flags="4096" emission="1000")"),
         1e30f, 16.0f, {0.0f}},
        // A continuous system's slots follow its life, so without one it has none and emits nothing.
        {"a life of 0, a continuous 1e30 a second",
         Fixed(R"(life_time_min="0" life_time_max="0" flags="2048" emission="1000")"), 1e30f, 16.0f, {}},
        // A life of a millionth of a millisecond gets all the slots at this rate, but only the
        // births k * 16 / 2^32 ms old up to that life are young enough: k = 0..268.
        {"a life of 1e-6, a continuous 1e30 a second",
         Fixed(R"(life_time_min="0.000001" life_time_max="0.000001" flags="2048" emission="1000")"), 1e30f, 16.0f,
         [] {
             std::vector<float> ages;
             for (int k = 0; k <= 268; ++k)
                 ages.push_back(float(k) / 4294967296.0f * 16.0f);
             return ages;
         }()},
        {"a life shorter than the frame", Fixed(R"(life_time_min="30" life_time_max="30" flags="2048" emission="50")"),
         0.0f, 100.0f, {0.0f, 20.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto system = std::make_shared<CParticleSystem>(static_cast<core::CTimer*>(nullptr));
        LoadSystem(*system, c.Attributes);
        if (c.Rate != 0.0f)
            system->SetEmission(c.Rate);
        auto done = std::make_shared<std::atomic<bool>>(false);
        const float frame = c.Frame;
        std::thread([system, done, frame] {
            for (int i = 0; i < 4; ++i)
            {
                system->TriggerBurst();
                system->Update(frame);
            }
            *done = true;
        }).detach();
        ASSERT_TRUE(test::WaitUntil([&] { return done->load(); })) << "the emission passes never ended";
        // What the last of the four frames left: a burst's, or what lives of the continuous births.
        std::vector<float> ages = Ages(*system);
        std::sort(ages.begin(), ages.end());
        EXPECT_EQ(c.Ages, ages);
    }
}

TEST_F(ParticleSystem, TheLastParticleTakesADeadOnesSlotInTheSamePass)
{
    LoadSystem(System, Fixed("emission=\"10\" flags=\"2048\" life_time_min=\"250\" life_time_max=\"250\""));
    for (int i = 0; i < 3; ++i)
        System.Update(100.0f);
    ASSERT_EQ((std::vector<float>{200.0f, 100.0f, 0.0f}), Ages(System));
    System.Update(100.0f);
    // The oldest died; the youngest moved into its slot and aged with this update.
    EXPECT_EQ((std::vector<float>{100.0f, 200.0f, 0.0f}), Ages(System));
}

TEST_F(ParticleSystem, MovingCarriesLiveParticlesOnlyWithTheFlag)
{
    for (uint32_t flags : {0x800u, 0x800800u})
    {
        CParticleSystem system(nullptr);
        LoadSystem(system, Fixed("emission=\"10\" flags=\"" + std::to_string(flags) + "\""));
        system.Update(100.0f);
        ASSERT_EQ(1u, system.GetLifeParticlesCount());
        system.MoveTo(10.0f, 5.0f);
        const CParticleSystem::Particle& p = system.GetParticle(0);
        EXPECT_EQ(misc::Vector<float>(10.0f, 5.0f), p.Origin) << flags;
        const misc::Vector<float> expected = flags & 0x800000u ? misc::Vector<float>(10.0f, 5.0f) : misc::Vector<float>();
        EXPECT_EQ(expected, p.Position) << flags;
    }
}

TEST_F(ParticleSystem, TheEmitterTurnsToItsMotion)
{
    struct Case
    {
        const char* Name;
        float X, Y;
        float BaseAngle;
    };
    const Case cases[] = {
        {"right", 10.0f, 0.0f, -Pi / 2.0f},
        {"left", -10.0f, 0.0f, Pi / 2.0f},
        {"down", 0.0f, 10.0f, 0.0f},
        {"up", 0.0f, -10.0f, Pi},
        {"too small", 0.0001f, -0.0001f, 0.0f},
    };
    for (const Case& c : cases)
    {
        CParticleSystem system(nullptr);
        LoadSystem(system, Fixed("emission=\"10\" flags=\"" + std::to_string(0x800 | 0x2000) +
                                 "\" start_speed_min=\"100\" start_speed_max=\"100\""));
        system.SetBaseAngle(1.0f);
        system.MoveTo(c.X, c.Y);
        EXPECT_TRUE(std::isfinite(system.GetBaseAngle())) << c.Name;
        EXPECT_NEAR(c.BaseAngle, std::fabs(c.BaseAngle) == Pi ? std::fabs(system.GetBaseAngle()) : system.GetBaseAngle(),
                    1e-3f)
            << c.Name;
    }

    // With direction 0, moving right sends new particles left, against the motion.
    LoadSystem(System, Fixed("emission=\"10\" flags=\"" + std::to_string(0x800 | 0x2000) +
                             "\" start_speed_min=\"100\" start_speed_max=\"100\""));
    System.MoveTo(10.0f, 0.0f);
    System.Update(100.0f);
    ASSERT_EQ(1u, System.GetLifeParticlesCount());
    EXPECT_NEAR(-100.0f, System.GetParticle(0).Velocity.X, 1e-3f);
    EXPECT_NEAR(0.0f, System.GetParticle(0).Velocity.Y, 1e-3f);
}

TEST_F(ParticleSystem, ALoadThatShrinksTheCapacityDropsTheParticlesBeyondIt)
{
    LoadSystem(System, "emission=\"30\" flags=\"4096\" max_life_particles=\"20\" life_time_min=\"1000\" "
                       "life_time_max=\"1000\"");
    System.Update(16.0f);
    ASSERT_EQ(20u, System.GetLifeParticlesCount());
    LoadSystem(System, "emission=\"30\" flags=\"4096\" max_life_particles=\"5\" life_time_min=\"1000\" "
                       "life_time_max=\"1000\"");
    EXPECT_EQ(5u, System.GetCapacity());
    EXPECT_EQ(5u, System.GetLifeParticlesCount());
    System.Update(16.0f);
    EXPECT_EQ(5u, System.GetLifeParticlesCount());
}

TEST_F(ParticleSystem, AParticleWithoutLifeGetsNoRates)
{
    LoadSystem(System, "emission=\"3\" flags=\"4096\" max_life_particles=\"3\" size=\"1 2 3 0 0\" spin=\"1 2 3 0 0\" "
                       "start_color=\"#255 0 0 0\" mid_color=\"#0 255 0 0\" end_color=\"#0 0 255 0\"");
    System.Update(0.0f);
    ASSERT_EQ(3u, System.GetLifeParticlesCount());
    const CParticleSystem::Particle& p = System.GetParticle(0);
    EXPECT_EQ(0.0f, p.Life);
    for (float rate : {p.SpinRate1, p.SpinRate2, p.SizeRate1, p.SizeRate2, p.ColorRate1[0], p.ColorRate1[1],
                       p.ColorRate1[2], p.ColorRate1[3], p.ColorRate2[0], p.ColorRate2[1], p.ColorRate2[2],
                       p.ColorRate2[3]})
        EXPECT_EQ(0.0f, rate);
}

TEST_F(ParticleSystem, ColorsComeBackAsTheyWereSet)
{
    const Color start(200, 10, 20, 30), mid(100, 40, 50, 60), end(0, 70, 80, 90), variation(255, 100, 17, 3),
        base(5, 6, 7, 8);
    System.SetColors(start, mid, end, variation, base);
    Color got[5];
    System.GetColors(got[0], got[1], got[2], got[3], got[4]);
    EXPECT_EQ(start, got[0]);
    EXPECT_EQ(mid, got[1]);
    EXPECT_EQ(end, got[2]);
    EXPECT_EQ(base, got[4]);
    for (auto [want, have] : {std::pair{variation.Red, got[3].Red}, std::pair{variation.Green, got[3].Green},
                              std::pair{variation.Blue, got[3].Blue}, std::pair{variation.Alpha, got[3].Alpha}})
        EXPECT_NEAR(want, have, 1);
}

TEST_F(ParticleSystem, ColorFKeepsAlphaBeforeBlue)
{
    const graphics::ColorF color(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(1.0f, color[0]);
    EXPECT_EQ(2.0f, color[1]);
    EXPECT_EQ(4.0f, color[2]);
    EXPECT_EQ(3.0f, color[3]);
}

TEST_F(ParticleSystem, AnUnknownTextureIsLoggedAndKeepsTheOldOne)
{
    WritePng("images/glow.png", 16, 8);
    MakeManager().LoadResources(LoadSettings(R"(<Resources>
  <image id="glow" file="images\glow.png"/>
  <image id="unshown" file="images\glow.png" cols="2"/>
</Resources>)"));
    LoadSystem(System, "tex_id=\"glow\"");
    EXPECT_EQ(misc::Rect<float>(0, 0, 16, 8), System.GetFrameRect());
    LoadSystem(System, "tex_id=\"missing\"");
    test::CLogRecorder::Record record;
    ASSERT_TRUE(Log.WaitFor(L"Error setting texture tex_id=missing", &record));
    EXPECT_EQ(L"graphics", record.Channel);
    EXPECT_EQ(30u, record.Level);
    EXPECT_EQ(misc::Rect<float>(0, 0, 16, 8), System.GetFrameRect());

    // Two frames without delays show nothing at time 0: the frame size is still known.
    EXPECT_TRUE(System.SetTexture(L"unshown"));
    EXPECT_EQ(misc::Rect<float>(0, 0, 8, 8), System.GetFrameRect());
}

class ParticleSystemDrawing : public ParticleSystem
{
protected:
    std::vector<test::CRecordingDX::Draw> RenderOnce(const CParticleSystem& _system)
    {
        graphics::CRenderer* renderer = Application->GetRenderer();
        renderer->SetSourceResolution(1024, 768);
        EXPECT_TRUE(renderer->BeginScene());
        Device->ClearRecords();
        _system.Render(renderer);
        renderer->EndScene();
        return Device->Draws;
    }
};

TEST_F(ParticleSystemDrawing, WithoutATextureOnlyTheEmitterOutlineIsDrawn)
{
    LoadSystem(System, Fixed("emission=\"10\" flags=\"" + std::to_string(0x800 | 0x10000) +
                             "\" emiter_size=\"20 10\" pos=\"100 200\""));
    System.Update(500.0f);
    ASSERT_GT(System.GetLifeParticlesCount(), 0u);
    const auto draws = RenderOnce(System);
    size_t vertices = 0;
    for (const auto& draw : draws)
    {
        EXPECT_EQ(2u, draw.Type);                       // lines only
        for (const auto& vertex : draw.Vertices)
            EXPECT_EQ(0xFFFFFFFFu, vertex.Diffuse);
        vertices += draw.Vertices.size();
    }
    EXPECT_EQ(8u, vertices);
}

TEST_F(ParticleSystemDrawing, AdditiveSystemsBlendOntoTheTarget)
{
    WritePng("images/glow.png", 16, 16);
    MakeManager().LoadResources(LoadSettings(R"(<Resources><image id="glow" file="images\glow.png"/></Resources>)"));
    LoadSystem(System, Fixed("emission=\"10\" flags=\"" + std::to_string(0x800 | 0x200) + "\" tex_id=\"glow\""));
    System.Update(300.0f);
    ASSERT_EQ(3u, System.GetLifeParticlesCount());
    const auto draws = RenderOnce(System);
    ASSERT_FALSE(draws.empty());
    bool additive = false;
    for (const auto& call : Device->CallsNamed("SetRenderState"))
        if (call.A == 20)
            additive = call.B == 2;
    EXPECT_TRUE(additive);
}

TEST(ParticleLibrary, TheFlagChoosesWhichSourceComesFirst)
{
    struct Case
    {
        const char* Name;
        bool Folder;
        bool Single;
        bool SingleFirst;
        std::vector<std::wstring> Ids;
    };
    const Case cases[] = {
        {"folder first", true, true, false, {L"a", L"b"}},
        {"folder empty", false, true, false, {L"single"}},
        {"single file first", true, true, true, {L"single"}},
        {"single file missing", true, false, true, {L"a", L"b"}},
    };
    for (const Case& c : cases)
    {
        test::CTempDir folder;
        test::CCurrentDir current(folder.Path());
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        if (c.Folder)
        {
            folder.Write("properties/particles/b.xml", head + "<Particles><particle id=\"b\"/></Particles>");
            folder.Write("properties/particles/a.xml", head + "<Particles><particle id=\"a\"/><Other/></Particles>");
        }
        else
            folder.Write("properties/particles/readme.txt", "");
        if (c.Single)
            folder.Write("properties/particle.xml", head + "<Particles><particle id=\"single\"/></Particles>");
        core::CSettings settings;
        EXPECT_TRUE(graphics::LoadParticles(settings, c.SingleFirst));
        const core::CSettingsGroup& library = settings.GetChild(L"Particles");
        std::vector<std::wstring> ids;
        for (const auto& child : library.GetChildren())
            if (child->GetName() == L"particle")
                ids.push_back(child->GetStringValue(std::wstring(L"id")));
        EXPECT_EQ(c.Ids, ids) << c.Name;
    }
}

}  // namespace
