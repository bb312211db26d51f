// Destroying matched caps: scores with the combo, dust, chains, gems and bonuses.
#include "game/gameplay/GameField.h"

#include "framework/core/Settings.h"
#include "framework/misc/animation/Clip.h"
#include "game/effects/Explosion.h"
#include "game/effects/cap/CapEffects.h"
#include "game/effects/visual/CompositeParticleEffect.h"
#include "game/effects/visual/FlyScore.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/gameplay/NameTables.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/XmlTree.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace brim;

namespace {

// Hands chosen cells to the field as destroyed and checks the score, dust, combo, chains, gems,
// bonuses and recorded calls that follow. The caps of a test are laid over a start field, and
// Destroy locks their cells and calls OnMatchDestroyed. All tests but the dynamite one run
// GenerateField first for its counters and then lay the caps again, so that the match meets the
// intended row. In the start field the colour at (x, y) is (x + 2y) mod 7, so neighbours in a row
// or column differ and no match is there beforehand.
const std::vector<std::string> PlainField = {
    "0 1 2 3 4 5 6 0", "2 3 4 5 6 0 1 2", "4 5 6 0 1 2 3 4", "6 0 1 2 3 4 5 6",
    "1 2 3 4 5 6 0 1", "3 4 5 6 0 1 2 3", "5 6 0 1 2 3 4 5", "0 1 2 3 4 5 6 0",
};

class MatchDestroyTest : public test::CFieldFixture
{
protected:
    MatchDestroyTest()
    {
        SetStartField(PlainField);
        Settings().ScoreMulKoef = 2;
        Settings().ScoreMulText = L"x2";
        MakeField();
        Calls();
        // The chain's clip, as the game has it: a chained cap wears its chain effect.
        WriteFile("clips/chain.xml", R"(<Clip id="chain" x="-10" y="-10" w="20" h="20"><image id="o" vis="true" p="0 0" py="-5 -5 5 -5 5 5 -5 5"/></Clip>)");
        oxel::core::CSettingsGroup* constants = Application.GetSettings().GetChildRef(L"Constants");
        oxel::core::CSettingsGroup* caps = constants ? constants->GetChildRef(L"effects_on_caps") : nullptr;
        if (caps)
            for (const auto& entry : std::vector<boost::shared_ptr<oxel::core::CSettingsGroup>>(
                     m_Trees.Load(R"(<e><chain clip_id="chain"/></e>)").GetChildren()))
                caps->AddChild(entry);
        oxel::misc::anim::g_ClipLibrary.Load();
        effects::cap::CChain::LoadSettings();
    }

    ~MatchDestroyTest() override { effects::cap::CChain::ReleaseSettings(); }

    // The effects the field gives caps it places, for the chained caps set by hand.
    void GiveTheChainsTheirEffect()
    {
        for (int y = 0; y < CGameField::FieldSize; ++y)
            for (int x = 0; x < CGameField::FieldSize; ++x)
                if (CFieldCap* cap = Field().GetCell(x, y)->GetCap(); cap && cap->IsChain())
                    Field().CreateCapEffects(cap);
    }

    // Hands the cells to the field as a destroy effect would: locked once each.
    void Destroy(const std::vector<std::pair<int, int>>& _cells, bool _as_match = true, bool _by_player = false)
    {
        CGameField::CellsT cells;
        for (const auto& [x, y] : _cells)
        {
            cells.push_back(Field().GetCell(x, y));
            cells.back()->AddLock();
        }
        Field().OnMatchDestroyed(cells, _as_match, _by_player);
    }

    // The calls but the score's and the moods, which other tests pin.
    std::string HookCalls()
    {
        std::string kept;
        std::istringstream lines(Calls());
        // Searching backwards from position 0 can match only at the start of a line, so a line is
        // dropped for its prefix and not for a mention further on. The kept lines are joined
        // without a closing newline, like the expected texts.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("game.OnAddScore", 0) != 0 && line.rfind("avatar_widget", 0) != 0)
                kept += (kept.empty() ? "" : "\n") + line;
        return kept;
    }

    // The offered cell is drawn at random.
    static std::string WithoutCellPositions(std::string _calls)
    {
        // Turns cell(3, 4) into cell(?). The next search starts one character on, so it cannot
        // find the same cell again. Expected texts that already have cell(?) pass through
        // unchanged.
        for (size_t at = _calls.find("cell("); at != std::string::npos; at = _calls.find("cell(", at + 1))
            _calls.replace(at + 5, _calls.find(')', at) - at - 5, "?");
        return _calls;
    }

    oxel::test::CXmlTree m_Trees;

    // Takes the first flying score in the list and so relies on the newest standing in front;
    // otherwise the text of an earlier match in the turn would come back. Empty if there is none.
    std::wstring NewestFlyText()
    {
        for (const auto* effect : Field().GetEffectLists().GetVisualEffects())
            if (const auto* score = dynamic_cast<const effects::visual::CFlyScore*>(effect))
                return score->GetText().Text;
        return L"";
    }
};

TEST_F(MatchDestroyTest, MatchesScoreWithTheComboAndFillTheDust)
{
    struct Case
    {
        const char* Label;
        const char* Row;            // row 0 before the match; the match takes x = 0.._count-1
        int Count;
        int CombosBefore;           // earlier matches of the turn
        bool Frenzy;
        const wchar_t* FlyText;
        int Score;
        float Dust;
        const char* Calls;          // the hooks, after the score's
    };
    // The scores fit 100 for three caps, 100 for each further one and 50 each for a gem and a
    // fired bonus, times the count of matches in the turn. The second case gives (100 + 2 * 100 +
    // 50 + 50) * 3 = 1200; the frenzy doubles that and adds no dust.
    const Case cases[] = {
        {"three plain caps", "1 1 1", 3, 0, false, L"100", 100, 0.1f, ""},
        {"five with a gem and a fired time bonus, the third match", "1 1g 1b5 1 1", 5, 2, false, L"1200", 1200,
         0.35f,
         "effects_widget.AddFlyGem(1, (124, 41))\neffects_widget.AddTimeBonus(7000, (207, 41))\n"
         "effects_widget.AddBonusToCellByMatch(cell(?), 2)"},
        {"the same in the frenzy", "1 1g 1b5 1 1", 5, 2, true, L"2400", 2400, 0.0f,
         "effects_widget.AddFlyGem(1, (124, 41))\neffects_widget.AddTimeBonus(7000, (207, 41))\n"
         "effects_widget.AddBonusToCellByMatch(cell(?), 2)"},
        {"a chained cap stays", "1 1c 1", 3, 0, false, L"100", 100, 0.1f, ""},
        {"a bonus without level or force is plain", "1 1b3 1", 3, 0, false, L"100", 100, 0.1f, ""},
        {"a score multiplier fires with its force", "1 1b3x1 1", 3, 0, false, L"150x2=300", 300, 0.15f, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        MakeField();
        Settings().ItemLevels[items::ItemTimeBonus] = 1;
        Settings().ItemLevels[items::ItemScoreMulBonus] = 0;
        Settings().BonusTimeCount = 7000.0f;
        // With one bonus in each list, only the cell is left to chance: the match of five offers
        // type 2, the dynamite, which is in the strong list alone.
        Settings().Bonuses[GameplaySettings::BonusesListWeak] = {bonus::TypeTime};
        Settings().Bonuses[GameplaySettings::BonusesListStrong] = {bonus::TypeDynamite};
        SetCaps({c.Row});
        // Counters as generation would have left them.
        Field().GenerateField(false, true, false);
        SetCaps({c.Row});
        GiveTheChainsTheirEffect();
        for (int i = 0; i < c.CombosBefore; ++i)
        {
            // The earlier matches are made in row 1, so the row under test keeps its caps. Two of
            // them bring the tested match to a combo of 3.
            SetCaps({"", "2 2 2"});
            Destroy({{0, 1}, {1, 1}, {2, 1}});
        }
        if (c.Frenzy)
            Field().RunScoreFrenzy();
        // Leaves out the calls of the set-up and of the earlier matches. Dust and score are noted
        // here for the same reason, as the profile's score runs on from case to case.
        Calls();
        const float dust = Field().GetGameInfo().DustCount;
        const int score = ProfileData.GetScore();
        std::vector<std::pair<int, int>> cells;
        for (int x = 0; x < c.Count; ++x)
            cells.push_back({x, 0});
        Destroy(cells);
        EXPECT_EQ(c.FlyText, NewestFlyText());
        EXPECT_EQ(c.Score, ProfileData.GetScore() - score);
        EXPECT_NEAR(c.Dust, Field().GetGameInfo().DustCount - dust, 1e-5f);
        EXPECT_EQ(c.CombosBefore + 1, Field().GetCombo());
        EXPECT_EQ(WithoutCellPositions(c.Calls), WithoutCellPositions(HookCalls()));
        // Free means that the lock taken in Destroy is gone, not that the cell is empty: in the
        // chained case the middle cap is still there.
        for (const auto& [x, y] : cells)
            EXPECT_TRUE(Field().GetCell(x, y)->IsFree());
    }
}

TEST_F(MatchDestroyTest, AChainedCapOnlyLosesItsChain)
{
    SetCaps({"1 1c 1"});
    Field().GenerateField(false, true, false);
    SetCaps({"1 1c 1"});
    GiveTheChainsTheirEffect();
    // This pointer is read again after the destroy, which relies on the effect being only marked
    // as finished by then and still owned by the cap that stays.
    const effects::cap::CBaseCapEffect* chain = Field().GetCell(1, 0)->GetCap()->GetEffect("chain_effect");
    ASSERT_NE(nullptr, chain);
    EXPECT_FALSE(chain->IsFinished());
    Destroy({{0, 0}, {1, 0}, {2, 0}});
    ASSERT_NE(nullptr, Field().GetCell(1, 0)->GetCap());
    EXPECT_FALSE(Field().GetCell(1, 0)->GetCap()->IsChain());
    EXPECT_TRUE(chain->IsFinished()) << "the chain's effect ends with it";
    EXPECT_EQ(nullptr, Field().GetCell(0, 0)->GetCap());
    EXPECT_EQ(nullptr, Field().GetCell(2, 0)->GetCap());
}

TEST_F(MatchDestroyTest, DynamiteAtItemLevelTwoBlowsWithForceThree)
{
    Settings().ItemLevels[items::ItemDynamiteBonus] = 2;
    SetCaps({"", "", "", "4 4b2 4"});
    Destroy({{0, 3}, {1, 3}, {2, 3}});
    bool found = false;
    // The effect's name carries the item level, 2, while the blast itself has force 3. Other
    // visual effects of the match share the list, so the search goes by type and name.
    for (const auto* effect : Field().GetEffectLists().GetVisualEffects())
        if (const auto* blow = dynamic_cast<const effects::visual::CCompositeParticleEffect*>(effect))
            found = found || blow->GetName() == "DynamiteBlow_2";
    EXPECT_TRUE(found);
    ASSERT_EQ(1, Field().GetEffectLists().GetEffectsCount());
    const auto* explosion = dynamic_cast<const effects::CExplosion*>(Field().GetEffectLists().GetEffects().front());
    ASSERT_NE(nullptr, explosion);
    EXPECT_EQ(9u, explosion->GetCells().size()) << "force 3: the square around (1, 3)";
}

TEST_F(MatchDestroyTest, CapsBlownOutsideAMatchScoreOnTheirOwn)
{
    SetCaps({"7 3g"});
    Field().GenerateField(false, true, false);
    SetCaps({"7 3g"});
    const int score = ProfileData.GetScore();
    // With _as_match false each cap scores by itself and the combo stays at 0, yet the gem still
    // counts as destroyed.
    Destroy({{0, 0}, {1, 0}}, false, false);
    EXPECT_EQ(50 + 100, ProfileData.GetScore() - score) << "steel 50, the gem 50 + 50";
    EXPECT_NEAR(0.05f, Field().GetGameInfo().DustCount, 1e-6f);
    EXPECT_EQ(0, Field().GetCombo());
    EXPECT_EQ(1, Field().GetGameInfo().DestroyedGems);
}

}  // namespace
