// The burn of a found match: its particle systems, locks and sound, and the hand-over of its
// cells to the field when it ends.
#include "game/effects/DestroyMatch.h"

#include "framework/core/Settings.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "game/effects/EffectsSettings.h"
#include "game/effects/cap/BaseCapEffect.h"
#include "game/gameplay/FieldCap.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace brim;

namespace {

using CellPos = std::pair<int, int>;

// The id match_blow ties the effect to this description; the test without a description removes
// exactly this id. No particle outlives 600 ms, which is shorter than the 750 ms the burn holds
// its caps.
const char* const MatchBlow = R"(<Particles>
  <particle id="match_blow" flags="4096" emission="12" max_life_particles="12" life_time_min="300"
            life_time_max="600" start_speed_min="40" start_speed_max="120" spread="6.283"
            size="1 0.5 0 0 0" start_color="#255 255 255 255" end_color="#0 255 200 100"/>
</Particles>)";

// A burn plays one of these three at random, so tests either sum the plays over the whole list or
// seed the generator first.
const std::vector<std::wstring> DestroySounds = {L"cap_destroy_effect01", L"cap_destroy_effect02",
                                                 L"cap_destroy_effect03"};

using CellLog = std::shared_ptr<std::vector<CellPos>>;

// Writes down its cell when its cap is deleted: the order in which the field destroys caps.
// The log is shared: caps left on the field go after the test's members.
class CGoneRecorder : public effects::cap::CBaseCapEffect
{
public:
    // The cell is kept as plain coordinates, so the destructor can log it without touching the cap
    // or the field, which may be half torn down by then.
    CGoneRecorder(CellLog _log, const CellPos& _cell)
        : CBaseCapEffect("recorder", 0, nullptr), m_Log(std::move(_log)), m_Cell(_cell)
    {
    }
    ~CGoneRecorder() override { m_Log->push_back(m_Cell); }
    void Update() override {}                   // no clip to run
    void Draw(oxel::graphics::CRenderer* /*_renderer*/) override {}

private:
    CellLog m_Log;
    CellPos m_Cell;
};

class DestroyMatchTest : public test::CFieldFixture
{
protected:
    // The start field is set here because each test calls MakeField later. On it the finder
    // reports just what a test puts down: the L gives one match, the row and the column give two.
    DestroyMatchTest()
    {
        SetStartField(QuietRows());
        EnableSounds(DestroySounds);
    }

    void LoadMatchBlow()
    {
        // The order matters: the file must exist before LoadXml reads it, and the effects take
        // their descriptions from the loaded settings. Afterwards GetGlowSystemBase is not null.
        WriteFile("particles.xml", MatchBlow);
        EXPECT_TRUE(Application.GetSettings().LoadXml(L"particles.xml"));
        LoadGameEffectsSettings();
    }

    // A violet cap that records when it goes.
    void Put(int _x, int _y)
    {
        // The cap goes to the cell and the recorder to the cap, so nothing is deleted here.
        // MakeField must have run. The cap that was in the cell before has no recorder and never
        // shows up in Gone.
        auto* cap = new CFieldCap();
        cap->SetType(CFieldCap::CapTypeViolet);
        cap->AddEffect(new CGoneRecorder(m_Gone, {_x, _y}));
        Field().GetCell(_x, _y)->SetCap(cap);
    }

    CMatchFinder::MatchesT FindMatches()
    {
        CMatchFinder::MatchesT matches;
        Field().GetMatchFinder().FindMatches(matches);
        return matches;
    }

    // Coordinates rather than cell pointers are compared, so that order counts and a failure
    // prints readable positions.
    static std::vector<CellPos> Positions(const CGameField::CellsT& _cells)
    {
        std::vector<CellPos> positions;
        for (const CFieldCell* cell : _cells)
            positions.emplace_back(cell->GetCellPos().X, cell->GetCellPos().Y);
        return positions;
    }

    // Summed over the three sounds, the count tells how many burns sounded, whichever one the
    // generator picked.
    int DestroySoundPlays() const
    {
        int plays = 0;
        for (const std::wstring& type : DestroySounds)
            plays += CountSoundPlays(type);
        return plays;
    }

    // The caps destroyed so far, in order.
    const std::vector<CellPos>& Gone() const { return *m_Gone; }

    // Runs frames until the field is idle, for at most _limit_ms.
    void SettleField(float _limit_ms)
    {
        // Idleness is checked only between rounds of 100 ms, so a limit of 20000 allows 200
        // rounds. The loop also ends silently at the limit, so the caller has to check for itself
        // that the field is idle.
        for (float run = 0.0f; run < _limit_ms && Field().IsEffectsOnField(); run += 100.0f)
            Advance(100.0f, 10.0f);
    }

private:
    CellLog m_Gone = std::make_shared<std::vector<CellPos>>();
};

TEST_F(DestroyMatchTest, BurnsOneSystemPerCellAtItsCentreAndHandsTheCellsBackInTheFindersOrder)
{
    LoadMatchBlow();
    CGameField& field = MakeField();
    // An L of five: the corner cell belongs to the row and to the column.
    for (const CellPos& cell : {CellPos{2, 3}, CellPos{3, 3}, CellPos{4, 3}, CellPos{4, 4}, CellPos{4, 5}})
        Put(cell.first, cell.second);
    // The row (2..4, 3) and the column (4, 3..5) share the corner (4, 3), so the merged group has
    // 3 + 3 - 1 = 5 cells.
    const CMatchFinder::MatchesT matches = FindMatches();
    ASSERT_EQ(1u, matches.size());
    const CGameField::CellsT& group = matches.begin()->second;
    ASSERT_EQ(5u, group.size());

    // The field takes the effect over in AddEffect. The pointer is used only while the burn runs;
    // after its last frame the test looks at the cells alone.
    auto* effect = new effects::CDestroyMatch(group, &field, true, field.GetTimer());
    field.AddEffect(effect);
    EXPECT_EQ(Positions(group), Positions(effect->GetCells()));
    ASSERT_EQ(group.size(), effect->GetParticleSystems().size());
    for (size_t i = 0; i < group.size(); ++i)
    {
        const oxel::graphics::CParticleSystem& system = *effect->GetParticleSystems()[i];
        const oxel::misc::Vector<float> centre = group[i]->GetCapPos(true);
        EXPECT_EQ(centre.X, system.GetLocation().X) << "cell " << i;
        EXPECT_EQ(centre.Y, system.GetLocation().Y) << "cell " << i;
        // Under the game timer: pausing the game stops the burn.
        ASSERT_NE(nullptr, system.GetTimer());
        EXPECT_EQ(GameTimer, system.GetTimer()->GetParent());
        EXPECT_FALSE(group[i]->IsFree());
    }
    // One lock per cell, with the shared corner locked once, but a single sound for the whole
    // match.
    EXPECT_EQ(5, CountLockedCells());
    EXPECT_EQ(1, DestroySoundPlays());

    Advance(100.0f, 10.0f);
    for (const auto& system : effect->GetParticleSystems())
        EXPECT_GT(system->GetLifeParticlesCount(), 0u);
    // With the 100 ms above this makes 740 ms, one 10 ms frame short of the end. The next Advance
    // reaches 750 ms, where the caps go.
    Advance(640.0f, 10.0f);
    EXPECT_TRUE(Gone().empty()) << "the caps stay while they burn";
    EXPECT_EQ(5, CountLockedCells());
    Advance(10.0f, 10.0f);
    EXPECT_EQ(Positions(group), Gone());
    // The old caps are already logged as deleted, so a cap found here must be a new one.
    for (const CFieldCell* cell : group)
        EXPECT_NE(nullptr, cell->GetCap()) << "refilled in the same frame";

    // The refill takes its own locks (and may start a cascade); once all is over no lock of
    // the burn is left.
    SettleField(20000.0f);
    // Tells a field that has settled from a SettleField that ran out of time, which would make the
    // lock count below meaningless.
    EXPECT_FALSE(field.IsEffectsOnField());
    EXPECT_EQ(0, CountLockedCells());
}

TEST_F(DestroyMatchTest, TwoMatchesEndingInOneFrameSettleInTheOrderOfTheEffectsList)
{
    LoadMatchBlow();
    CGameField& field = MakeField();
    for (int x : {5, 6, 7})
        Put(x, 1);                              // a row, found first
    for (int y : {4, 5, 6})
        Put(1, y);                              // a column
    const CMatchFinder::MatchesT matches = FindMatches();
    ASSERT_EQ(2u, matches.size());
    std::vector<CellPos> expected;
    // The groups are joined in the order of their numbers, each with its cells in the finder's
    // order; this is the sequence in which the caps must go.
    for (const auto& [number, cells] : matches)
    {
        const std::vector<CellPos> positions = Positions(cells);
        expected.insert(expected.end(), positions.begin(), positions.end());
    }

    // CheckMatches runs the finder again and starts the burns itself. The groups found above serve
    // only as the expectation.
    EXPECT_EQ(2, field.CheckMatches(true));
    EXPECT_EQ(2, field.GetEffectLists().GetEffectsCount()) << "one effect per group";
    auto group = matches.begin();
    for (const effects::CBaseFieldEffect* effect : field.GetEffectLists().GetEffects())
    {
        const auto* burn = dynamic_cast<const effects::CDestroyMatch*>(effect);
        ASSERT_NE(nullptr, burn);
        ASSERT_NE(matches.end(), group);
        EXPECT_EQ(Positions(group->second), Positions(burn->GetCells())) << "group " << group->first;
        EXPECT_FALSE(burn->IsPlayerMatch()) << "a cascade's match";
        ++group;
    }
    EXPECT_EQ(6, CountLockedCells());
    EXPECT_EQ(2, DestroySoundPlays());
    // Both burns started in the same call, so both reach 750 ms in the same frame and only their
    // place in the effects list decides whose caps go first.
    Advance(740.0f, 10.0f);
    EXPECT_TRUE(Gone().empty());
    Advance(10.0f, 10.0f);
    EXPECT_EQ(expected, Gone());
}

TEST_F(DestroyMatchTest, PlaysTheSoundTheRuntimeGeneratorPicks)
{
    LoadMatchBlow();
    CGameField& field = MakeField();
    // The runtime's generator from seed 1 gives 41, 18467, 6334, 26500, 19169, 15724, 11478:
    // modulo 3 that is 2, 2, 1, 1, 2, 1, 0.
    oxel::misc::RuntimeSrand(1);
    // Each burn draws one number, so seven burns use the seven listed values in order. Seeding
    // after MakeField keeps any draws made while building the field from shifting them.
    for (int x = 0; x < 7; ++x)
        field.AddEffect(new effects::CDestroyMatch({field.GetCell(x, 0)}, &field, false, field.GetTimer()));
    // Remainder 0 occurs once and picks the first sound; remainders 1 and 2 occur three times each
    // and pick the second and the third.
    EXPECT_EQ(1, CountSoundPlays(L"cap_destroy_effect01"));
    EXPECT_EQ(3, CountSoundPlays(L"cap_destroy_effect02"));
    EXPECT_EQ(3, CountSoundPlays(L"cap_destroy_effect03"));
}

TEST_F(DestroyMatchTest, WithoutItsDescriptionTheMatchIsReportedBurnsNothingAndStillSettles)
{
    // The game's settings without the burn's own particles.
    oxel::test::CExpectAssertReports missing{"glow_group", 1};
    // The expectation above must already be in place, as the report comes during this load. The
    // loop looks the id up afresh after each removal, so duplicates go too.
    LoadGameEffectsSettings([](oxel::core::CSettings& _settings) {
        oxel::core::CSettingsGroup* particles = _settings.GetChildRef(L"Particles");
        ASSERT_NE(nullptr, particles);
        while (oxel::core::CSettingsGroup* burn = particles->GetChildByAttributeRef(L"particle", L"id", L"match_blow"))
            particles->RemoveChild(burn);
    });
    // The base exists even without a description. The burn therefore still makes one system per
    // cell, three here, but they never hold a particle.
    ASSERT_NE(nullptr, effects::CDestroyMatch::GetGlowSystemBase());

    CGameField& field = MakeField();
    for (int x : {0, 1, 2})
        Put(x, 7);
    const CMatchFinder::MatchesT matches = FindMatches();
    ASSERT_EQ(1u, matches.size());
    auto* effect = new effects::CDestroyMatch(matches.begin()->second, &field, false, field.GetTimer());
    field.AddEffect(effect);
    ASSERT_EQ(3u, effect->GetParticleSystems().size());
    Advance(740.0f, 10.0f);
    for (const auto& system : effect->GetParticleSystems())
        EXPECT_EQ(0u, system->GetLifeParticlesCount());
    EXPECT_TRUE(Gone().empty());
    Advance(10.0f, 10.0f);
    EXPECT_EQ((std::vector<CellPos>{{0, 7}, {1, 7}, {2, 7}}), Gone());
}

TEST_F(DestroyMatchTest, TheSampleGamesBurnLoads)
{
    // The game's own description, from the sample data; a missing one would be reported.
    LoadGameEffectsSettings();
    ASSERT_NE(nullptr, effects::CDestroyMatch::GetGlowSystemBase());
    // The test above gets a base without any description, so a non-null pointer proves little; the
    // capacity shows that particles were really described.
    EXPECT_GT(effects::CDestroyMatch::GetGlowSystemBase()->GetCapacity(), 0u);
}

TEST_F(DestroyMatchTest, ReleasedSettingsLeaveMatchesBurningWithoutParticles)
{
    LoadMatchBlow();
    ASSERT_NE(nullptr, effects::CDestroyMatch::GetGlowSystemBase());
    // Released after a successful load, so the null base below comes from the release and not from
    // settings that were never read.
    effects::ReleaseEffectsSettings();
    EXPECT_EQ(nullptr, effects::CDestroyMatch::GetGlowSystemBase());

    CGameField& field = MakeField();
    Put(3, 3);
    auto* effect = new effects::CDestroyMatch({field.GetCell(3, 3)}, &field, false, field.GetTimer());
    field.AddEffect(effect);
    // With no base there is nothing to make systems from, unlike the missing description, which
    // leaves empty ones. The burn's length does not depend on them: the cap still goes by 750 ms.
    EXPECT_TRUE(effect->GetParticleSystems().empty());
    Advance(750.0f, 10.0f);
    EXPECT_EQ((std::vector<CellPos>{{3, 3}}), Gone());
}

}  // namespace
