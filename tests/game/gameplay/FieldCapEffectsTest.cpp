// The cap effects the field gives a cap: one per gem, chain and bonus, the bonus's by its type,
// with the cap's own force or else the level of the bonus's item.
#include "framework/core/Settings.h"
#include "framework/misc/animation/Clip.h"
#include "game/effects/EffectsSettings.h"
#include "game/effects/cap/CapEffects.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/profiles/ProfileDataClassic.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/AssertReports.h"
#include "tests/support/XmlTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace brim;
using namespace brim::effects::cap;

namespace {

// Checks which effects a field attaches to a cap. The constructor writes numbered clips and a
// settings file into the test's files, merges the effect entries into the constants, and loads the
// clips and then the effect classes' static settings. Each test then takes a field from MakeField,
// sets up caps or cells and lets the field create the effects. The outcome is read back from the
// cap by effect name, dynamic type and the number of objects in the effect's clip. The settings
// are shared static state, so the destructor releases them after each test.
class FieldCapEffects : public test::CFieldFixture
{
protected:
    FieldCapEffects()
    {
        // Clip "cN" has N objects, so that the clip tells the force or type it was chosen for.
        for (int i = 1; i <= 9; ++i)
        {
            // Only the opening tag; the loop below adds the objects and WriteFile gets the closing
            // tag. For i = 3 the file c3.xml holds the objects o0, o1 and o2.
            std::string text = "<Clip id=\"c" + std::to_string(i) +
                               "\" x=\"-10\" y=\"-10\" w=\"20\" h=\"20\">";
            for (int k = 0; k < i; ++k)
                text += "<image id=\"o" + std::to_string(k) + "\" vis=\"true\" p=\"0 0\" py=\"-5 -5 5 -5 5 5 -5 5\"/>";
            WriteFile("clips/c" + std::to_string(i) + ".xml", text + "</Clip>");
        }
        // The written file gets its declaration from WriteFile.
        WriteFile("caps.xml", R"(<Extra><effects_on_caps>
  <gem_glow clip_id="c1"/><chain clip_id="c2"/><bonus_time clip_id="c3"/><bonus_hint clip_id="c4"/>
  <bonus_solidarity clip_id="c5"/>
  <bonus_score_mul><f clip_id="c1"/><f clip_id="c2"/><f clip_id="c3"/><f clip_id="c4"/></bonus_score_mul>
  <bonus_lightning><f clip_id="c1" shader_id="a"/><f clip_id="c2" shader_id="a"/><f clip_id="c3" shader_id="a"/>
    <f clip_id="c4" shader_id="a"/></bonus_lightning>
  <bonus_dynamite><t clip_id="c1"/><t clip_id="c2"/><t clip_id="c3"/><t clip_id="c4"/><t clip_id="c5"/>
    <t clip_id="c6"/><t clip_id="c7"/><t clip_id="c8"/></bonus_dynamite>
</effects_on_caps></Extra>)");
        // The file's root becomes a group named Extra beside Constants, so its entries still have
        // to be moved to where the constants are kept.
        EXPECT_TRUE(Application.GetSettings().LoadXml(L"caps.xml"));
        oxel::core::CSettingsGroup* constants = Application.GetSettings().GetChildRef(L"Constants");
        const oxel::core::CSettingsGroup* extra = Application.GetSettings().GetChildRef(L"Extra");
        // Into the fixture's own "effects_on_caps" when it has one.
        if (constants && extra && !extra->GetChildren().empty())
        {
            // Extra has a single child, the effects_on_caps group, so the front one is the whole
            // configuration.
            const auto& mine = extra->GetChildren().front();
            // The entries are added one by one to a group that is already there, so that no second
            // group of the same name hides them. The loop walks a copy of the list, which stays
            // valid whatever AddChild does to the groups.
            if (oxel::core::CSettingsGroup* existing = constants->GetChildRef(L"effects_on_caps"))
                for (const auto& entry : std::vector<boost::shared_ptr<oxel::core::CSettingsGroup>>(mine->GetChildren()))
                    existing->AddChild(entry);
            else
                constants->AddChild(mine);
        }
        // Runs after the clip files are written and before the effect settings, which refer to
        // clips by id.
        oxel::misc::anim::g_ClipLibrary.Load();
        // These static loaders must run after the merge above, or they would not find the entries
        // written for this test.
        for (void (*load)() : {&CBonusTime::LoadSettings, &CBonusHint::LoadSettings, &CGemGlow::LoadSettings,
                               &CChain::LoadSettings, &CBonusSolidarity::LoadSettings, &CBonusScoreMul::LoadSettings,
                               &CBonusLightning::LoadSettings, &CBonusDynamite::LoadSettings})
            load();
    }

    // What the static loaders keep outlives the fixture object, so it is released here and the
    // next test starts from its own load.
    ~FieldCapEffects() override { effects::ReleaseEffectsSettings(); }

    // A missing effect or clip counts as 0. The tests expect 1 or more, so that shows up as a
    // failed comparison and not as a null dereference.
    static size_t Objects(const CBaseCapEffect* _effect)
    {
        return _effect && _effect->GetClip() ? _effect->GetClip()->GetObjects().size() : 0u;
    }
};

TEST_F(FieldCapEffects, EachBonusGetsItsEffectWithTheCapsForceOrElseItsItemsLevel)
{
    CGameField& field = MakeField();
    // These two levels are what the cases with force 0 fall back to.
    Settings().SetBonusForce(bonus::TypeLightning, 3);
    Settings().SetBonusForce(bonus::TypeScoreMul, 2);
    struct Case
    {
        bonus::BonusTypes Bonus;
        // 0 means the cap has no force of its own, and the level in the settings decides.
        int Force;
        const std::type_info& Type;
        size_t Objects;
    };
    // Lightning with force 0 takes level 3, so the third f entry, c3, with 3 objects; with force 4
    // it takes c4 despite the level. Dynamite has one t entry per cap type and the blue cap gets
    // the fourth. Time and hint have one fixed clip each.
    const Case cases[] = {
        {bonus::TypeLightning, 0, typeid(CBonusLightning), 3},  {bonus::TypeLightning, 4, typeid(CBonusLightning), 4},
        {bonus::TypeScoreMul, 0, typeid(CBonusScoreMul), 2},    {bonus::TypeScoreMul, 1, typeid(CBonusScoreMul), 1},
        {bonus::TypeDynamite, 0, typeid(CBonusDynamite), 4},    {bonus::TypeSolidarity, 0, typeid(CBonusSolidarity), 5},
        {bonus::TypeTime, 0, typeid(CBonusTime), 3},            {bonus::TypeHint, 0, typeid(CBonusHint), 4},
    };
    for (const Case& c : cases)
    {
        // A new cap for each case, because a cap that already has a bonus effect would be reported
        // and get no other.
        CFieldCap cap;
        cap.SetType(CFieldCap::CapTypeBlue);
        cap.SetBonus(c.Bonus);
        cap.SetBonusForce(c.Force);
        field.CreateCapEffects(&cap);
        ASSERT_EQ(1, cap.GetEffectsCount()) << c.Bonus;
        // The name is the same for each bonus type, so only the dynamic type checked below tells
        // the effects apart.
        const CBaseCapEffect* effect = cap.GetEffect("bonus_effect");
        ASSERT_NE(nullptr, effect) << c.Bonus;
        EXPECT_EQ(c.Type, typeid(*effect)) << c.Bonus;
        EXPECT_EQ(c.Objects, Objects(effect)) << c.Bonus << " force " << c.Force;
        // Of the bonuses listed, only dynamite hides the cap's own image when its effect is
        // created.
        EXPECT_EQ(c.Bonus == bonus::TypeDynamite, cap.IsHidden());
    }
}

// A force or item level outside 1..4 is stored as given, from a script or from a saved
// "items_info"; the effect it makes reports it and takes the nearer end, whatever the number.
TEST_F(FieldCapEffects, AForceOutsideItsRangeIsReportedAndTakesTheNearerEnd)
{
    CGameField& field = MakeField();
    struct Case
    {
        const char* Name;
        const char* Script;                     // run with "own" the field's settings, or null
        const char* Saved;                      // the attributes of a saved "items_info", or null
        bonus::BonusTypes Bonus;
        // 0 leaves the choice to the level that the script or the saved profile has stored.
        int CapForce;
        size_t Objects;
        uint32_t Asserts;                       // the store's report and the effect's
    };
    // A script's value is reported twice, once when stored and once when the effect takes it. A
    // saved level or a cap's own force is stored without a report, which leaves the effect's one.
    const Case cases[] = {
        // Types by number (lightning 1, score multiplier 3): scripts have no names for them.
        {"-2^31 from a script's SetBonusForce", "own.SetBonusForce(1, -2^31)", nullptr,
         bonus::TypeLightning, 0, 1, 2},
        {"2^31 - 1 from a script's SetBonusForce", "own.SetBonusForce(3, 2^31 - 1)", nullptr,
         bonus::TypeScoreMul, 0, 4, 2},
        {"-2^31 from a script's SetItemLevel", "own.SetItemLevel('score_mul_bonus', -2^31)", nullptr,
         bonus::TypeScoreMul, 0, 1, 2},
        {"-2^31 from a saved items_info", nullptr, R"(lightning_bonus="-2147483648")", bonus::TypeLightning, 0, 1, 1},
        {"2^31 - 1 from a saved items_info", nullptr, R"(lightning_bonus="2147483647")", bonus::TypeLightning, 0, 4,
         1},
        {"a cap's own force of 2^31 - 1", nullptr, nullptr, bonus::TypeLightning, 2147483647, 4, 1},
        {"a cap's own force of 5", nullptr, nullptr, bonus::TypeScoreMul, 5, 4, 1},
    };
    // The function puts the settings object into the Lua global "own", through which the scripts
    // in the table reach it.
    ASSERT_TRUE(Lua->Run("function __Give(settings) own = settings end"));
    Lua->CallLuaFunction("__Give", &Settings(), 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The recorders are made anew for each case and before anything is stored, so their counts
        // start at zero and include the store's report. AnyCount leaves the judging to the
        // comparisons at the end of the loop.
        oxel::test::CExpectAssertReports stored("_force >= 0 && _force <= 4", oxel::test::CExpectAssertReports::AnyCount);
        oxel::test::CExpectAssertReports stored_level("_level >= 0 && _level <= 4",
                                                      oxel::test::CExpectAssertReports::AnyCount);
        oxel::test::CExpectAssertReports taken("_force >= 0 && _force < m_ClipsCount",
                                               oxel::test::CExpectAssertReports::AnyCount);
        if (c.Script)
        {
            ASSERT_TRUE(Lua->Run(c.Script));
        }
        if (c.Saved)
        {
            oxel::test::CXmlTree tree;
            CProfileDataClassic saved;
            // The level takes the path of a real save, from XML to profile to settings.
            saved.Load(tree.Load(std::string("<game_info><items_info ") + c.Saved + "/></game_info>"));
            Settings().GetInfoFromProfile(&saved);
        }
        CFieldCap cap;
        cap.SetType(CFieldCap::CapTypeBlue);
        cap.SetBonus(c.Bonus);
        cap.SetBonusForce(c.CapForce);
        field.CreateCapEffects(&cap);
        const CBaseCapEffect* effect = cap.GetEffect("bonus_effect");
        ASSERT_NE(nullptr, effect);
        EXPECT_EQ(c.Objects, Objects(effect));
        EXPECT_EQ(1u, taken.Count());
        EXPECT_EQ(c.Asserts, stored.Count() + stored_level.Count() + taken.Count());
        // Puts the level back in range, so that an extreme value does not reach a later case with
        // the same bonus.
        Settings().SetBonusForce(c.Bonus, 1);
    }
}

TEST_F(FieldCapEffects, GemsAndChainsGetTheirGlowAndChainAndPlainCapsNothing)
{
    CGameField& field = MakeField();
    CFieldCap plain;
    plain.SetType(CFieldCap::CapTypeRed);
    field.CreateCapEffects(&plain);
    EXPECT_EQ(0, plain.GetEffectsCount());

    CFieldCap both;
    both.SetType(CFieldCap::CapTypeRed);
    both.SetGem(true);
    both.SetChain(true);
    // One cap with gem, chain and bonus at once, to show that the three effects do not displace
    // one another.
    both.SetBonus(bonus::TypeTime);
    field.CreateCapEffects(&both);
    ASSERT_EQ(3, both.GetEffectsCount());
    EXPECT_EQ(typeid(CGemGlow), typeid(*both.GetEffect("gem_effect")));
    EXPECT_EQ(typeid(CChain), typeid(*both.GetEffect("chain_effect")));
    // Layer order: the layer-10 clips before the chain's 15.
    EXPECT_EQ("chain_effect", both.GetEffectAt(2)->GetName());

    // A second call finds them there: each kind reported once, nothing added.
    {
        // Each recorder expects exactly one report of its condition, and the block ends their
        // lives before the count is checked again.
        const oxel::test::CExpectAssertReports gem{"!_cap->GetEffect(\"gem_effect\")", 1};
        const oxel::test::CExpectAssertReports chain{"!_cap->GetEffect(\"chain_effect\")", 1};
        const oxel::test::CExpectAssertReports bonus{"!_cap->GetEffect(\"bonus_effect\")", 1};
        field.CreateCapEffects(&both);
    }
    EXPECT_EQ(3, both.GetEffectsCount());
}

TEST_F(FieldCapEffects, ABonusPutOnAGemCapAddsItsOwnEffectBesideTheGlow)
{
    // Has to come before MakeField, which builds the cells from it.
    SetStartField({"2g"});                      // a red gem cap in the top left corner
    CGameField& field = MakeField();
    CFieldCap* cap = field.GetCell(0, 0)->GetCap();
    ASSERT_TRUE(cap && cap->IsGem());
    ASSERT_NE(nullptr, cap->GetEffect("gem_effect"));
    // The glow exists already, so an attempt to create it again would be reported. Empty output
    // shows that only the bonus effect was created.
    testing::internal::CaptureStderr();
    field.AddBonusToCell(field.GetCell(0, 0), bonus::TypeTime, true, 0);
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ("", reported);
    EXPECT_EQ(2, cap->GetEffectsCount());
    EXPECT_NE(nullptr, cap->GetEffect("bonus_effect"));
}

}  // namespace
