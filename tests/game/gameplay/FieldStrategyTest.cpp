// What the field asks of and tells an installed strategy: random numbers, selection, the
// player's matches, the frame, the possible moves, destroyed gems; a finished strategy is
// dropped, and one dropped from inside its own call lives until that call returns. And the
// smallest hint of a move: its cells and its end.
#include "framework/misc/animation/Clip.h"
#include "game/effects/visual/HintForMove.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/strategy/BaseFieldStrategy.h"
#include "tests/game/support/MoveFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace brim;

namespace {

class CRecordingStrategy : public strategy::CBaseFieldStrategy
{
public:
    explicit CRecordingStrategy(std::vector<std::string>& _log, bool* _alive = nullptr) : m_Log(_log), m_Alive(_alive)
    {
        if (m_Alive)
            *m_Alive = true;
    }
    ~CRecordingStrategy() override
    {
        if (m_Alive)
            *m_Alive = false;
    }

    void OnPlayerMatch(const std::vector<CFieldCell*>& _cells) override
    {
        m_Log.push_back("match " + std::to_string(_cells.size()));
    }
    void OnPossibleMoves(CMovesSearcher::MovesT& _moves) override
    {
        ++PossibleMovesCalls;
        if (KeepOneMove && !_moves.empty())
            _moves.resize(1);
    }
    bool CanSelectCell(int _x, int _y) const override { return !(_x == 0 && _y == 0); }
    void Update(float _dt) override
    {
        Elapsed += _dt;
        if (DropFieldStrategy)
            DropFieldStrategy();
    }
    void OnGemDestroyed() override { m_Log.push_back("gem"); }
    int RandomInt(int _n) override { return _n - 1; }
    float RandomFloat() override { return 1.0f; }

    int PossibleMovesCalls = 0;
    float Elapsed = 0.0f;
    bool KeepOneMove = false;
    std::function<void()> DropFieldStrategy;

private:
    std::vector<std::string>& m_Log;
    bool* m_Alive;
};

class FieldStrategyTest : public test::CMoveFixture
{
protected:
    FieldStrategyTest()
    {
        SetStartField(QuietRows());
        MakeField();
        // A move at the top left: (2, 1) up into (2, 0) lines up three 1s.
        SetCaps({"1 1 2 3", "4 5 1 0"});
        Calls();
    }

    std::vector<std::string> Log;
};

TEST_F(FieldStrategyTest, TheInstalledStrategyDrawsTheFieldsNumbersAndDecidesTheSelection)
{
    auto* strategy = new CRecordingStrategy(Log);
    Field().SetStrategy(strategy);
    EXPECT_EQ(1.0f, Field().RandomFloat());
    EXPECT_EQ(6, Field().RandomInt(7));
    EXPECT_FALSE(Field().CanSelectCell(0, 0));
    EXPECT_TRUE(Field().CanSelectCell(1, 0));
    Field().SelectCell(Field().GetCell(0, 0));
    EXPECT_EQ(nullptr, Field().GetSelectedCell());
    Field().DropStrategy();
    EXPECT_TRUE(Field().CanSelectCell(0, 0));
}

TEST_F(FieldStrategyTest, TheFrameUpdatesTheStrategyHandsItTheMovesAndDropsItOnceFinished)
{
    bool alive = false;
    auto* strategy = new CRecordingStrategy(Log, &alive);
    strategy->KeepOneMove = true;
    Field().SetStrategy(strategy);
    Frame(16.0f);
    EXPECT_EQ(16.0f, strategy->Elapsed);
    EXPECT_EQ(1, strategy->PossibleMovesCalls);
    EXPECT_EQ(1u, Field().GetPossibleMoves().size()) << "the strategy rewrote the list";

    // Time stopped: no update, but the moves still.
    Field().StopGameTime();
    Frame(16.0f);
    EXPECT_EQ(16.0f, strategy->Elapsed);
    EXPECT_EQ(2, strategy->PossibleMovesCalls);

    strategy->SetFinished(true);
    Frame(16.0f);
    EXPECT_FALSE(alive);
    EXPECT_FALSE(Field().HasStrategy());
}

TEST_F(FieldStrategyTest, AStrategyDroppedFromItsOwnCallLivesUntilTheCallReturns)
{
    bool alive = false;
    auto* strategy = new CRecordingStrategy(Log, &alive);
    strategy->DropFieldStrategy = [this, strategy]() {
        Field().DropStrategy();
        // Still whole here: a script may drop the strategy from a hook the strategy called.
        strategy->Elapsed += 1.0f;
    };
    Field().SetStrategy(strategy);
    Frame(16.0f);
    EXPECT_FALSE(alive);
    EXPECT_FALSE(Field().HasStrategy());
}

TEST_F(FieldStrategyTest, ThePlayersMatchesAndDestroyedGemsReachTheStrategy)
{
    SetCaps({"", "4 5 1g 0"});
    Field().SetStrategy(new CRecordingStrategy(Log));
    Click(2, 1);
    Click(2, 0);
    Advance(2000.0f);
    ASSERT_FALSE(Log.empty());
    EXPECT_EQ("match 3", Log.front());
    EXPECT_NE(std::find(Log.begin(), Log.end(), "gem"), Log.end());
    // The cascade's own matches are no player's.
    EXPECT_EQ(1, std::count_if(Log.begin(), Log.end(), [](const std::string& _line) { return _line.rfind("match", 0) == 0; }));
}

TEST_F(FieldStrategyTest, AHintEndsAfterItsTimeOrOnceACellIsTakenOrLosesItsCap)
{
    struct Case
    {
        const char* Name;
        int Spoil;                      // 0 nothing, 1 a lock on a cell, 2 a cell's cap gone
        float FinishedAfter;
    };
    const Case cases[] = {{"its time", 0, 500.0f}, {"a lock", 1, 16.0f}, {"a cap gone", 2, 16.0f}};
    // The hint's clip: without one a hint ends at once.
    WriteFile("clips/hint_on_field.xml", R"(<Clip id="hint_on_field" x="-10" y="-10" w="20" h="20"/>)");
    oxel::misc::anim::g_ClipLibrary.Load();
    effects::visual::CHintForMove::LoadSettings();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        MakeField();
        SetCaps({"1 1 2 3", "4 5 1 0"});
        CFieldCell* a = Field().GetCell(3, 3);
        CFieldCell* b = Field().GetCell(4, 3);
        auto* hint = new effects::visual::CHintForMove(a, b, 500.0f, Field().GetTimer());
        ASSERT_FALSE(hint->IsFinished());
        EXPECT_EQ(oxel::misc::Vector<float>(3.5f * 83.0f + 41.0f, 3.0f * 83.0f + 41.0f), hint->GetCenter());
        Field().AddVisualEffect(hint);
        if (c.Spoil == 1)
            b->AddLock();
        if (c.Spoil == 2)
            b->SetCap(nullptr);
        Advance(c.FinishedAfter - 16.0f, 16.0f);
        bool present = false;
        for (const auto* effect : Field().GetEffectLists().GetVisualEffects())
            present = present || effect == hint;
        EXPECT_TRUE(present);
        Advance(16.0f);
        present = false;
        for (const auto* effect : Field().GetEffectLists().GetVisualEffects())
            present = present || effect == hint;
        EXPECT_FALSE(present);
        if (c.Spoil == 1)
            b->DecLock();
    }
    // Cells that fail at once give a finished hint.
    Field().GetCell(0, 0)->SetCap(nullptr);
    effects::visual::CHintForMove failed(Field().GetCell(0, 0), Field().GetCell(1, 0), 500.0f, Field().GetTimer());
    EXPECT_TRUE(failed.IsFinished());
    effects::visual::CHintForMove::ReleaseSettings();
}

}  // namespace
