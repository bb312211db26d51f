// The field taking back the cells of a finished match or explosion: unlocking them, breaking
// chains and taking the other caps off.
#include "game/gameplay/GameField.h"

#include "framework/misc/Assert.h"
#include "game/effects/cap/BaseCapEffect.h"
#include "game/gameplay/FieldCap.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brim;

namespace {

// A cap effect without a clip, standing in for the chain's.
class CQuietCapEffect : public effects::cap::CBaseCapEffect
{
public:
    // Update and Draw are empty, so the effect never advances itself; when the test later finds it
    // finished, the field's call brought that about.
    explicit CQuietCapEffect(const std::string& _name) : CBaseCapEffect(_name, 15, nullptr) {}
    void Update() override {}
    void Draw(oxel::graphics::CRenderer* /*_renderer*/) override {}
};

class GameFieldMatchesTest : public test::CFieldFixture
{
};

TEST_F(GameFieldMatchesTest, AChainedCapOnlyLosesItsChainWhileTheOthersGo)
{
    // UnlockSounds is how many plays the call adds, Reports the exact number of assertion reports
    // it makes.
    struct Case { const char* Name; bool AsMatch; bool ChainEffect; int UnlockSounds; uint32_t Reports; };
    const Case cases[] = {
        {"match", true, true, 0, 0},
        {"explosion", false, true, 1, 0},
        {"chain without its effect", true, false, 0, 1},   // reported; the chain still breaks
    };
    EnableSounds({L"cap_unlock02"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> rows = QuietRows();
        // Row 0 puts a chained cap of type 0 at (0, 0), a steel cap at (1, 0) and a plain cap of
        // type 2 at (2, 0).
        rows[0] = "0c 7 2 3 4 5 0 1";
        SetStartField(rows);
        CGameField& field = MakeField();
        // Both counters stand at 1 before the call, so the zeros expected after it show that
        // breaking the chain and removing the steel cap each took one off.
        ASSERT_EQ(1, field.GetChainCount());
        ASSERT_EQ(1, field.GetSteelCount());
        CFieldCap* chained = field.GetCell(0, 0)->GetCap();
        ASSERT_TRUE(chained && chained->IsChain());
        if (c.ChainEffect)
            chained->AddEffect(new CQuietCapEffect("chain_effect"));
        const CGameField::CellsT cells = {field.GetCell(0, 0), field.GetCell(1, 0), field.GetCell(2, 0)};
        // Each cell gets one lock here, and the call has to take it off again for IsFree to hold
        // below.
        for (CFieldCell* cell : cells)
            cell->AddLock();
        // The counts of sounds and destroyed caps are read just before the call, so only what this
        // case adds is compared.
        const int sounds = CountSoundPlays(L"cap_unlock02");
        // The guard accepts whatever number comes, because the number differs by case and is
        // compared at the end of the loop.
        oxel::test::CExpectAssertReports reports{"chain_effect", oxel::test::CExpectAssertReports::AnyCount};
        const int destroyed = field.GetGameInfo().DestroyedCapsCount;

        field.OnMatchDestroyed(cells, c.AsMatch, false);
        ASSERT_EQ(chained, field.GetCell(0, 0)->GetCap()) << "the chained cap stays";
        EXPECT_FALSE(chained->IsChain());
        if (c.ChainEffect)
        {
            EXPECT_TRUE(chained->GetEffect("chain_effect")->IsFinished());
        }
        EXPECT_EQ(nullptr, field.GetCell(1, 0)->GetCap());
        EXPECT_EQ(nullptr, field.GetCell(2, 0)->GetCap());
        EXPECT_EQ(0, field.GetChainCount());
        EXPECT_EQ(0, field.GetSteelCount());
        // Of the three cells only the steel cap and the plain cap count as destroyed; the cap that
        // lost its chain does not.
        EXPECT_EQ(destroyed + 2, field.GetGameInfo().DestroyedCapsCount);
        for (const CFieldCell* cell : cells)
            EXPECT_TRUE(cell->IsFree());
        EXPECT_EQ(sounds + c.UnlockSounds, CountSoundPlays(L"cap_unlock02"));
        EXPECT_EQ(c.Reports, reports.Count());
    }
}

TEST_F(GameFieldMatchesTest, NoCellsChangeNothing)
{
    SetStartField(QuietRows());
    CGameField& field = MakeField();
    field.OnMatchDestroyed({}, true, true);
    EXPECT_EQ(QuietRows(), Rows());
    EXPECT_FALSE(field.IsEffectsOnField());
}

}  // namespace
