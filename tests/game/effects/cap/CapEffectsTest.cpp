// The clips of gems, chains and bonuses: which prototype each instance copies, the forces and
// cap types they follow, what their loaders report, and the sample game's entries.
#include "game/effects/cap/CapEffects.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/misc/Assert.h"
#include "framework/misc/animation/Clip.h"
#include "game/effects/EffectsSettings.h"
#include "game/gameplay/FieldCap.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <string>

using namespace brim;
using namespace brim::effects::cap;

namespace {

// A clip of _objects image objects: the object count tells the clips apart.
std::string ClipFile(const std::string& _id, int _objects)
{
    // The root element stays open here: the loop adds one image for each object and the return
    // closes it, so a count of 0 still gives a well-formed clip without images.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Clip id=\"" + _id + "\" x=\"-10\" y=\"-10\" w=\"20\" h=\"20\">";
    for (int i = 0; i < _objects; ++i)
        text += "<image id=\"o" + std::to_string(i) + "\" vis=\"true\" p=\"0 0\" py=\"-5 -5 5 -5 5 5 -5 5\"/>";
    return text + "</Clip>";
}

// A null clip counts as 0 objects, so an expectation of a nonzero count fails on a missing
// prototype instead of dereferencing it.
size_t Objects(const oxel::misc::anim::CClip* _clip)
{
    return _clip ? _clip->GetObjects().size() : 0u;
}

// A test hands its entries to Load, runs the static loaders of the classes it looks at, and only
// then makes instances, because an instance takes its clip from what its class has loaded.
class CapEffects : public testing::Test
{
protected:
    // "effects_on_caps" as given; clips "c1".."c9" of 1..9 objects.
    void Load(const std::string& _entries, const std::string& _particles = "")
    {
        for (int i = 1; i <= 9; ++i)
            m_Folder.Write("clips/c" + std::to_string(i) + ".xml", ClipFile("c" + std::to_string(i), i));
        m_Folder.Write("constants.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Constants><effects_on_caps>" +
                                            _entries + "</effects_on_caps></Constants>");
        // A failed assertion here leaves Load only; the calling test goes on.
        ASSERT_TRUE(m_Application.GetSettings().LoadXml(L"constants.xml"));
        if (!_particles.empty())
        {
            m_Folder.Write("particles.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Particles>" + _particles +
                                                "</Particles>");
            // The particles go into the same settings object as the constants, and only for tests
            // that pass some.
            ASSERT_TRUE(m_Application.GetSettings().LoadXml(L"particles.xml"));
        }
        // The library is a global that outlives a test, so it is loaded again each time, once the
        // clip files are written and the current directory is the test's folder.
        oxel::misc::anim::g_ClipLibrary.Load();
    }

    // The prototypes are static and would stay for the next test; they are released here while the
    // application still exists.
    void TearDown() override { effects::ReleaseEffectsSettings(); }

    // The order of these members matters: the folder must exist before m_Current takes its path,
    // and the application, declared last, is destroyed before either of them.
    oxel::test::CTempDir m_Folder;
    oxel::test::CCurrentDir m_Current{m_Folder.Path()};
    oxel::core::CApplication m_Application;
};

TEST_F(CapEffects, OneClipEffectsCarryTheirNamesAndLayers)
{
    Load(R"(<gem_glow clip_id="c1"/><chain clip_id="c2"/><bonus_time clip_id="c3"/><bonus_hint clip_id="c4"/>
            <bonus_solidarity clip_id="c5"/>)");
    CGemGlow::LoadSettings();
    CChain::LoadSettings();
    CBonusTime::LoadSettings();
    CBonusHint::LoadSettings();
    CBonusSolidarity::LoadSettings();
    // The table points at the local effects above, so they must stay in scope for the loop.
    // Objects repeats the number in the clip id: the chain's "c2" gives 2.
    struct Case
    {
        CBaseCapEffect* Effect;
        const char* Name;
        int32_t Layer;
        size_t Objects;
    };
    CGemGlow gem;
    CChain chain;
    CBonusTime time;
    CBonusHint hint;
    CBonusSolidarity solidarity;
    const Case cases[] = {{&gem, "gem_effect", 10, 1},      {&chain, "chain_effect", 15, 2},
                          {&time, "bonus_effect", 10, 3},   {&hint, "bonus_effect", 10, 4},
                          {&solidarity, "bonus_effect", 10, 5}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.Name, c.Effect->GetName());
        EXPECT_EQ(c.Layer, c.Effect->GetLayer());
        EXPECT_EQ(c.Objects, Objects(c.Effect->GetClip())) << c.Name;
    }
}

TEST_F(CapEffects, AnEntryWithoutAClipIdIsReportedAndLeavesNoPrototype)
{
    oxel::test::CExpectAssertReports refused{"clip_id != \"\""};
    Load(R"(<chain/>)");
    // One capture spans both loads, so the search below proves only that the condition was
    // reported at least once, not how often.
    testing::internal::CaptureStderr();
    CChain::LoadSettings();
    CGemGlow::LoadSettings();                   // no entry at all
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, reported.find("clip_id != \"\"")) << reported;
    EXPECT_EQ(nullptr, CChain::GetPrototype());
    EXPECT_EQ(nullptr, CGemGlow::GetPrototype());
}

TEST_F(CapEffects, ScoreMultipliersLoadFourForcesAndClampAForceOutside)
{
    // The entries count from index 0, so the fifth one would take index 4, which fails "index <
    // m_ClipsCount" with four clips.
    oxel::test::CExpectAssertReports refused1{"index < m_ClipsCount"};
    oxel::test::CExpectAssertReports refused2{"_force >= 0 && _force < m_ClipsCount"};
    Load(R"(<bonus_score_mul><f clip_id="c1"/><f clip_id="c2"/><f clip_id="c3"/><f clip_id="c4"/>
            <f clip_id="c5"/></bonus_score_mul>)");
    testing::internal::CaptureStderr();
    CBonusScoreMul::LoadSettings();
    std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, reported.find("index < m_ClipsCount")) << reported;
    // Forces count from 1 while the clips count from 0: force 1 shows "c1" with 1 object, force 4
    // shows "c4" with 4.
    for (int force = 1; force <= 4; ++force)
        EXPECT_EQ(size_t(force), Objects(CBonusScoreMul::GetPrototype(force)));
    EXPECT_EQ(3u, Objects(CBonusScoreMul(3).GetClip()));

    struct Case
    {
        int Force;
        size_t Objects;
    };
    // The checked index is the force less one. Force 0 gives -1 and force -2 gives -3, both
    // clamped to the first clip; force 5 gives 4, clamped to the last, which has 4 objects.
    for (const Case& c : {Case{0, 1u}, Case{5, 4u}, Case{-2, 1u}})
    {
        testing::internal::CaptureStderr();
        const CBonusScoreMul effect(c.Force);
        reported = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, reported.find("_force >= 0 && _force < m_ClipsCount")) << c.Force;
        EXPECT_EQ(c.Objects, Objects(effect.GetClip())) << c.Force;
    }
}

TEST_F(CapEffects, LightningHasItsForcesParticlesForTheShaderPass)
{
    // Each force names its particles by shader_id, and two forces may share one id: force 2 gets
    // "weak" with emission 5, force 4 gets "strong" with 50.
    Load(R"(<bonus_lightning><f clip_id="c1" shader_id="weak"/><f clip_id="c2" shader_id="weak"/>
            <f clip_id="c3" shader_id="strong"/><f clip_id="c4" shader_id="strong"/></bonus_lightning>)",
         R"(<particle id="weak" emission="5"/><particle id="strong" emission="50"/>)");
    CBonusLightning::LoadSettings();
    const CBonusLightning weak(2);
    const CBonusLightning strong(4);
    EXPECT_EQ(2u, Objects(weak.GetClip()));
    EXPECT_EQ(4u, Objects(strong.GetClip()));
    // The test stops here on null, since the next lines read through the pointer.
    ASSERT_NE(nullptr, weak.GetParticles());
    EXPECT_EQ(5.0f, weak.GetParticles()->GetEmission());
    EXPECT_EQ(50.0f, strong.GetParticles()->GetEmission());
    EXPECT_NE(nullptr, weak.GetParticles()->GetTimer());
    EXPECT_NE(weak.GetParticles()->GetTimer(), strong.GetParticles()->GetTimer());

    // Without the entry: reported, nothing loaded.
    effects::ReleaseEffectsSettings();
    // The first load's prototypes were released just above, so the null prototype checked at the
    // end shows that the second load put nothing in their place.
    m_Application.GetSettings().GetChildRef(L"Constants")->GetChildRef(L"effects_on_caps")->RemoveChild(
        m_Application.GetSettings().GetChildRef(L"Constants")->GetChildRef(L"effects_on_caps")->GetChildRef(L"bonus_lightning"));
    {
        const oxel::test::CExpectAssertReports refused{"effect_group", 1};
        CBonusLightning::LoadSettings();
    }
    EXPECT_EQ(nullptr, CBonusLightning::GetPrototype(1));
}

TEST_F(CapEffects, DynamiteFollowsTheCapsTypeAndHidesTheCapUntilItsEffectsAreCleared)
{
    // Types count from 0, unlike forces: type 2 takes the third entry, "c3", with 3 objects. The
    // clips before and after are one pair for the whole entry, whatever the type.
    Load(R"(<bonus_dynamite pre_clip_id="c9" post_clip_id="c8" shader_effect="heat">
            <t clip_id="c1"/><t clip_id="c2"/><t clip_id="c3"/><t clip_id="c4"/><t clip_id="c5"/><t clip_id="c6"/>
            <t clip_id="c7"/><t clip_id="c8"/></bonus_dynamite>)",
         R"(<particle id="heat" emission="7"/>)");
    CBonusDynamite::LoadSettings();
    CFieldCap cap;
    cap.SetType(2);
    // The test never deletes this effect once the cap has it, and does not touch the pointer again
    // after ClearEffects.
    auto* dynamite = new CBonusDynamite(&cap);
    cap.AddEffect(dynamite);
    EXPECT_TRUE(cap.IsHidden());
    EXPECT_EQ(3u, Objects(dynamite->GetClip()));
    EXPECT_EQ(9u, Objects(dynamite->GetPreClip()));
    EXPECT_EQ(8u, Objects(dynamite->GetPostClip()));
    ASSERT_NE(nullptr, dynamite->GetParticles());
    EXPECT_EQ(7.0f, dynamite->GetParticles()->GetEmission());

    // Changing the cap's type does not touch the effect by itself: the clip stays at 3 objects
    // until Update reads the new type, and type 5 then gives the sixth clip.
    cap.SetType(5);
    EXPECT_EQ(3u, Objects(dynamite->GetClip()));
    dynamite->Update();
    EXPECT_EQ(6u, Objects(dynamite->GetClip()));
    EXPECT_EQ(5, dynamite->GetCapType());

    // A type without a clip is reported and keeps the clip shown.
    cap.SetType(9);
    {
        // Eight clips cover types 0 to 7, so 9 fails the range check and the clip of type 5 stays.
        const oxel::test::CExpectAssertReports refused{"m_CapType >= 0 && m_CapType < m_ClipsCount", 1};
        dynamite->Update();
    }
    EXPECT_EQ(6u, Objects(dynamite->GetClip()));

    cap.ClearEffects();
    EXPECT_FALSE(cap.IsHidden());
}

TEST_F(CapEffects, ADynamiteWithoutPreAndPostClipsAndParticlesHasOnlyItsMainClip)
{
    Load(R"(<bonus_dynamite><t clip_id="c1"/><t clip_id="c2"/></bonus_dynamite>)");
    CBonusDynamite::LoadSettings();
    // The cap is declared first so that it outlives the effect, which is given a pointer to it.
    CFieldCap cap;
    cap.SetType(1);
    const CBonusDynamite dynamite(&cap);
    EXPECT_EQ(2u, Objects(dynamite.GetClip()));
    EXPECT_EQ(nullptr, dynamite.GetPreClip());
    EXPECT_EQ(nullptr, dynamite.GetPostClip());
    EXPECT_EQ(nullptr, dynamite.GetParticles());
}

// Runs where the sample game is staged, beside the tests.
TEST(CapEffectsSample, TheSampleGameLoadsEveryCapEffectWithoutReports)
{
    // This test does not use the fixture: the paths below are relative to the directory the tests
    // run in, and the release at the end has to be called by hand.
    oxel::core::CApplication application;
    ASSERT_TRUE(application.GetSettings().LoadXml(L"properties\\constants.xml"));
    oxel::graphics::LoadParticles(application.GetSettings(), false);
    oxel::misc::anim::g_ClipLibrary.Load();
    for (void (*load)() : {&CBonusTime::LoadSettings, &CBonusHint::LoadSettings, &CGemGlow::LoadSettings,
                           &CChain::LoadSettings, &CBonusSolidarity::LoadSettings, &CBonusScoreMul::LoadSettings,
                           &CBonusLightning::LoadSettings, &CBonusDynamite::LoadSettings})
        load();
    // Objects gives 0 for null, so "greater than 0" checks both that the prototype exists and that
    // its clip has content.
    for (const oxel::misc::anim::CClip* clip :
         {CBonusTime::GetPrototype(), CBonusHint::GetPrototype(), CGemGlow::GetPrototype(), CChain::GetPrototype(),
          CBonusSolidarity::GetPrototype()})
        EXPECT_GT(Objects(clip), 0u);
    for (int force = 1; force <= 4; ++force)
    {
        EXPECT_GT(Objects(CBonusScoreMul::GetPrototype(force)), 0u) << force;
        EXPECT_GT(Objects(CBonusLightning::GetPrototype(force)), 0u) << force;
        EXPECT_GT(CBonusLightning(force).GetParticles()->GetCapacity(), 0u) << force;
    }
    // Types run from 0 to 7, where the forces above run from 1 to 4.
    for (int type = 0; type < 8; ++type)
        EXPECT_GT(Objects(CBonusDynamite::GetPrototype(type)), 0u) << type;
    effects::ReleaseEffectsSettings();
}

}  // namespace
