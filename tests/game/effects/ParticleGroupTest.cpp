// A group of particle systems: its draw lists, the prototype cache, emission scaling and sizes,
// copies that run on their own, and descriptions that ask for too many systems.
#include "game/effects/ParticleGroup.h"

#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/Renderer.h"
#include "tests/support/ResourceFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using brim::effects::CParticleGroup;
using oxel::graphics::CParticleSystem;
using oxel::misc::Vector;

namespace {

class ParticleGroup : public oxel::test::CResourceFixture
{
protected:
    // The prototype cache is shared by the groups and outlives them, so it is emptied here, before
    // the base fixture goes down; a later test then reads its ids afresh.
    void TearDown() override
    {
        CParticleGroup::ReleasePrototypes();
        CResourceFixture::TearDown();
    }

    // "Particles" with continuous systems of the ids (fixed ranges, 2 s lives), drawn with "glow".
    void LoadParticles(const std::vector<std::string>& _ids, const std::string& _extra = "")
    {
        // flags 2048 is 0x800, the bit that StopEmission clears further down. _extra goes in last:
        // it can add attributes but must not repeat one already written.
        WritePng("images/glow.png", 8, 8);
        MakeManager().LoadResources(LoadSettings(R"(<Resources><image id="glow" file="images\glow.png"/></Resources>)"));
        std::string xml = "<Particles><folder>";
        for (const std::string& id : _ids)
            xml += "<particle id=\"" + id + "\" tex_id=\"glow\" flags=\"2048\" emission=\"100\" emiter_size=\"10 10\" "
                   "max_life_particles=\"400\" life_time_min=\"2000\" life_time_max=\"2000\" size=\"1 1 1 0 0\" "
                   "start_color=\"#255 255 255 255\" mid_color=\"#255 255 255 255\" end_color=\"#255 255 255 255\" " +
                   _extra + "/>";
        xml += "</folder></Particles>";
        LoadSettings(xml);
    }

    // A description of "particle" children, each "id" or "id*" for the shader pass.
    const oxel::core::CSettingsGroup& Description(const std::vector<std::string>& _entries)
    {
        // "pg_two*" becomes particle_id="pg_two" shader="true". The closing "other" child is there
        // to be passed over: a group that took it would count one system too many. An entry must
        // not be empty, since back() needs a character.
        std::string xml = "<composite id=\"test\">";
        for (const std::string& entry : _entries)
        {
            const bool shader = entry.back() == '*';
            xml += "<particle particle_id=\"" + (shader ? entry.substr(0, entry.size() - 1) : entry) + "\"" +
                   (shader ? " shader=\"true\"" : "") + "/>";
        }
        xml += "<other particle_id=\"a\"/></composite>";
        return LoadSettings(xml);
    }

    // Returns the number of vertices one pass sends to the device. The records are cleared inside
    // the scene, so that nothing from BeginScene counts, and read after EndScene, so that vertices
    // held back until then do.
    size_t Draws(const CParticleGroup& _group, bool _shader)
    {
        oxel::graphics::CRenderer* renderer = Application->GetRenderer();
        renderer->SetSourceResolution(1024, 768);
        EXPECT_TRUE(renderer->BeginScene());
        Device->ClearRecords();
        if (_shader)
            _group.DrawShader(renderer);
        else
            _group.Draw(renderer);
        renderer->EndScene();
        size_t vertices = 0;
        for (const auto& draw : Device->Draws)
            vertices += draw.Vertices.size();
        return vertices;
    }
};

TEST_F(ParticleGroup, ShaderSystemsGoToTheirOwnListInSlotOrderAndCopiesReferToTheirOwnSlots)
{
    LoadParticles({"pg_one", "pg_two", "pg_three"});
    CParticleGroup group;
    // pg_two comes twice, once for each pass: the pass belongs to the entry, not to the id. Slots
    // 0, 2 and 3 land in the normal list and slot 1 in the shader list.
    group.Load(Description({"pg_one", "pg_two*", "pg_three", "pg_two"}));
    ASSERT_EQ(4u, group.GetCount());
    ASSERT_EQ(3u, group.GetNormalCount());
    ASSERT_EQ(1u, group.GetShaderCount());
    EXPECT_EQ(&group.GetSystem(0), group.GetNormal(0));
    EXPECT_EQ(&group.GetSystem(2), group.GetNormal(1));
    EXPECT_EQ(&group.GetSystem(3), group.GetNormal(2));
    EXPECT_EQ(&group.GetSystem(1), group.GetShader(0));
    EXPECT_EQ(L"pg_three", group.GetSystem(2).GetId());

    // The lists hold pointers to the group's own systems, so copying the pointers alone would
    // leave the copy drawing the original; they have to be laid anew over the copy's slots. The
    // assignment below is a second way to the same rule.
    const CParticleGroup copy(group);
    ASSERT_EQ(3u, copy.GetNormalCount());
    ASSERT_EQ(1u, copy.GetShaderCount());
    EXPECT_EQ(&copy.GetSystem(0), copy.GetNormal(0));
    EXPECT_EQ(&copy.GetSystem(2), copy.GetNormal(1));
    EXPECT_EQ(&copy.GetSystem(1), copy.GetShader(0));

    CParticleGroup assigned;
    assigned = group;
    EXPECT_EQ(&assigned.GetSystem(3), assigned.GetNormal(2));
}

TEST_F(ParticleGroup, ReadsEachIdOnceAndAnUnknownIdGivesAnEmptySystemDeadAtOnce)
{
    LoadParticles({"pg_cached"});
    // The counter may already stand above 0, so the checks use differences.
    const size_t before = CParticleGroup::GetPrototypeReads();
    CParticleGroup first;
    first.Load(Description({"pg_cached", "pg_cached*"}));
    CParticleGroup second;
    second.Load(Description({"pg_cached"}));
    EXPECT_EQ(before + 1, CParticleGroup::GetPrototypeReads());
    EXPECT_EQ(100.0f, second.GetSystem(0).GetEmission());

    CParticleGroup unknown;
    unknown.Load(Description({"pg_nowhere"}));
    // The failed lookup counts as a read too, hence 2.
    EXPECT_EQ(before + 2, CParticleGroup::GetPrototypeReads());
    ASSERT_EQ(1u, unknown.GetCount());
    EXPECT_TRUE(unknown.GetSystem(0).GetId().empty());
    unknown.GetSystem(0).Update(16.0f);
    EXPECT_TRUE(unknown.Update());

    // An empty group is not dead until its first Update has found that out.
    CParticleGroup empty;
    EXPECT_FALSE(empty.IsDead());
    EXPECT_TRUE(empty.Update());
    EXPECT_TRUE(empty.IsDead());
}

TEST_F(ParticleGroup, ScalingEmissionStopsAndRestoresTheSavedRate)
{
    LoadParticles({"pg_scale"});
    CParticleGroup group;
    group.Load(Description({"pg_scale"}));
    CParticleSystem& system = group.GetSystem(0);
    group.ScaleEmission(0.0f);
    EXPECT_EQ(0.0f, system.GetEmission());
    system.Update(500.0f);
    EXPECT_EQ(0u, system.GetLifeParticlesCount());
    // 1 brings back 100 and not 0 x 1 = 0: the factor applies to the saved rate, not to the
    // current one. For the same reason 0.5 gives 50 whatever came before.
    group.ScaleEmission(1.0f);
    EXPECT_EQ(100.0f, system.GetEmission());
    system.Update(500.0f);
    EXPECT_GT(system.GetLifeParticlesCount(), 0u);
    group.ScaleEmission(0.5f);
    EXPECT_EQ(50.0f, system.GetEmission());
}

// The new area is 20 x 20 = 400 and the saved one is taken as 10.1 x 10.1 = 102.01, each side with
// 0.1 added, so 100 becomes 392.12 where the bare sizes would give 400. Without scaling the size
// changes and the rate stays.
TEST_F(ParticleGroup, EmitterSizeScalesTheEmissionByTheAreaAgainstTheSavedSize)
{
    LoadParticles({"pg_size"});
    struct Case
    {
        bool Scale;
        float Expected;
    };
    for (const Case& c : {Case{true, 100.0f * 400.0f / (10.1f * 10.1f)}, Case{false, 100.0f}})
    {
        CParticleGroup group;
        group.Load(Description({"pg_size", "pg_size*"}));
        group.SetEmitterSize(Vector<float>(20.0f, 20.0f), c.Scale);
        for (size_t i = 0; i < group.GetCount(); ++i)
        {
            EXPECT_NEAR(c.Expected, group.GetSystem(i).GetEmission(), 0.01f) << c.Scale;
            EXPECT_EQ(20.0f, group.GetSystem(i).GetEmiterSize().X);
            EXPECT_EQ(20.0f, group.GetSystem(i).GetEmiterSize().Y);
        }
        if (c.Scale)
        {
            EXPECT_NEAR(392.12f, group.GetSystem(0).GetEmission(), 0.01f);
        }
    }
}

// Lives last 2000 ms: after 300 + 300 the oldest particle is at most 600 ms old, so the count must
// not move; 2000 more puts even the youngest past its end.
TEST_F(ParticleGroup, StopEmissionClearsTheContinuousFlagAndLetsTheLiveParticlesRunOut)
{
    LoadParticles({"pg_stop"});
    CParticleGroup group;
    group.Load(Description({"pg_stop"}));
    CParticleSystem& system = group.GetSystem(0);
    system.Update(300.0f);
    const uint32_t live = system.GetLifeParticlesCount();
    ASSERT_GT(live, 0u);
    group.StopEmission();
    EXPECT_EQ(0u, system.GetFlags() & 0x800u);
    EXPECT_EQ(0.0f, system.GetEmission());
    system.Update(300.0f);
    EXPECT_EQ(live, system.GetLifeParticlesCount());
    system.Update(2000.0f);
    EXPECT_EQ(0u, system.GetLifeParticlesCount());
    EXPECT_TRUE(group.Update());
}

TEST_F(ParticleGroup, SetPositionMovesEveryEmitterWithoutATrail)
{
    // With no starting speed a particle stays where it was born, so its position tells where the
    // emitter was.
    LoadParticles({"pg_move"}, "start_speed_min=\"0\" start_speed_max=\"0\"");
    CParticleGroup group;
    group.Load(Description({"pg_move", "pg_move*"}));
    group.GetSystem(0).Update(100.0f);
    group.SetPosition(Vector<float>(300.0f, 200.0f));
    EXPECT_EQ(300.0f, group.GetPosition().X);
    for (size_t i = 0; i < group.GetCount(); ++i)
    {
        EXPECT_EQ(300.0f, group.GetSystem(i).GetLocation().X);
        EXPECT_EQ(200.0f, group.GetSystem(i).GetLocation().Y);
    }
    // Every particle born after the jump is near the new place, none along the way.
    const uint32_t before = group.GetSystem(0).GetLifeParticlesCount();
    group.GetSystem(0).Update(100.0f);
    const CParticleSystem& system = group.GetSystem(0);
    // Without a new birth the loop would look at old particles alone and prove nothing.
    ASSERT_GT(system.GetLifeParticlesCount(), before);
    for (uint32_t i = 0; i < system.GetLifeParticlesCount(); ++i)
    {
        const Vector<float> p = system.GetParticle(i).Position;
        // The emitter is 10 wide, so births lie within 5 of its centre and 6 leaves a margin: up
        // to 6 around (0, 0), from 294 and 194 around (300, 200). A trail would leave points such
        // as (150, 100), which fit neither.
        const bool old_place = p.X <= 6.0f && p.Y <= 6.0f;
        const bool new_place = p.X >= 294.0f && p.Y >= 194.0f;
        EXPECT_TRUE(old_place || new_place) << p.X << ", " << p.Y;
    }
}

TEST_F(ParticleGroup, ACopyUpdatesAndDrawsItsOwnParticlesAfterTheOriginalIsGone)
{
    LoadParticles({"pg_copy", "pg_copy_shader"});
    auto original = std::make_unique<CParticleGroup>();
    original->Load(Description({"pg_copy", "pg_copy_shader*"}));
    original->AttachTimer(nullptr);
    original->GetSystem(0).Update(200.0f);
    CParticleGroup copy(*original);
    // From here on a pointer the copy still held into the original would dangle.
    original.reset();

    EXPECT_NE(nullptr, copy.GetSystem(0).GetTimer());
    copy.GetSystem(0).Update(200.0f);
    const uint32_t live = copy.GetSystem(0).GetLifeParticlesCount();
    ASSERT_GT(live, 0u);
    EXPECT_FALSE(copy.Update());
    // Six vertices a particle: a quad as two triangles.
    EXPECT_EQ(live * 6u, Draws(copy, false));
    // Nothing yet, because slot 1 has not been updated and has no particles.
    EXPECT_EQ(0u, Draws(copy, true));
    copy.GetSystem(1).Update(100.0f);
    EXPECT_EQ(copy.GetSystem(1).GetLifeParticlesCount() * 6u, Draws(copy, true));
}

TEST_F(ParticleGroup, AttachedTimersHangUnderTheParentAndStopWithIt)
{
    LoadParticles({"pg_timer"});
    oxel::core::CTimer* parent = Application->GetTimeManager().AttachTimer(L"pg_parent", nullptr);
    CParticleGroup group;
    group.Load(Description({"pg_timer", "pg_timer*"}));
    EXPECT_EQ(nullptr, group.GetSystem(0).GetTimer());
    group.AttachTimer(parent);
    for (size_t i = 0; i < group.GetCount(); ++i)
    {
        ASSERT_NE(nullptr, group.GetSystem(i).GetTimer());
        EXPECT_EQ(parent, group.GetSystem(i).GetTimer()->GetParent());
    }
    // A null parent does not take the timers away: it hangs them under the root.
    group.AttachTimer(nullptr);
    EXPECT_EQ(Application->GetTimeManager().GetRoot(), group.GetSystem(0).GetTimer()->GetParent());
}

TEST_F(ParticleGroup, ElementsPastTheTenthAreIgnoredWithOneLogLine)
{
    LoadParticles({"pg_many"});
    CParticleGroup group;
    group.Load(Description(std::vector<std::string>(13, "pg_many")));
    // Three of the 13 entries are dropped, but the message comes once, not three times; "test" in
    // it is the id that Description writes.
    EXPECT_EQ(10u, group.GetCount());
    EXPECT_EQ(10u, group.GetNormalCount());
    ASSERT_TRUE(Log.Sync());
    EXPECT_EQ(1u, Log.Count(L"A particle group holds 10 systems; the rest of \"test\" is ignored"));
}

}  // namespace
