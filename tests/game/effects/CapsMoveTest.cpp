// The swap of two caps: the eased travel, the judgement with both cells free, the way back of a
// move without a match, and the linger before the effect goes.
#include "game/effects/CapsMove.h"

#include "framework/lua/Lua.h"
#include "framework/misc/Assert.h"
#include "game/effects/DestroyMatch.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "tests/game/support/MoveFixture.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

using namespace brim;
using effects::CCapsMove;

namespace {

// No ready match; (3, 3) with (4, 3) makes none either.
const std::vector<std::string> Plain = {
    "0 1 2 3 4 5 6 0", "2 3 4 5 6 0 1 2", "4 5 6 0 1 2 3 4", "6 0 1 2 3 4 5 6",
    "1 2 3 4 5 6 0 1", "3 4 5 6 0 1 2 3", "5 6 0 1 2 3 4 5", "0 1 2 3 4 5 6 0",
};

// (3, 3) with (4, 3) makes a row through the source and a column through the target; (0, 0)
// with (1, 0) makes nothing.
const std::vector<std::string> Matching = {
    "0 1 2 3 4 5 6 0", "2 3 4 5 6 0 1 2", "4 5 6 0 1 2 3 4", "6 3 3 2 3 4 5 6",
    "1 2 3 4 2 6 0 1", "3 4 5 6 2 1 2 3", "5 6 0 1 6 3 4 5", "0 1 2 3 4 5 6 0",
};

// The offset of a cap a quarter of the way through 400 ms, with the easing's 3.1415:
// 83 × (1 − cos(3.1415 / 2)) / 2. The full pi would give 41.5.
constexpr float HalfwayPx = 41.498f;
constexpr float OffsetTolerancePx = 0.0005f;
// At the end of a way the easing's 3.1415 leaves a few millionths of a pixel.
constexpr float ArrivedTolerancePx = 0.0001f;

// The lock counts of the watched cells, taken by the hooks the field calls while it judges.
std::vector<std::pair<CFieldCell*, CFieldCell*>> g_Watched;
std::vector<std::string> g_Probes;

int Locks(CFieldCell& _cell)
{
    int count = 0;
    while (!_cell.IsFree())
    {
        _cell.DecLock();
        ++count;
    }
    for (int i = 0; i < count; ++i)
        _cell.AddLock();
    return count;
}

int ProbeLocks(lua_State* /*_state*/)
{
    for (auto& [a, b] : g_Watched)
        g_Probes.push_back(std::to_string(Locks(*a)) + " " + std::to_string(Locks(*b)));
    return 0;
}

class CapsMoveTest : public test::CMoveFixture
{
protected:
    ~CapsMoveTest() override
    {
        g_Watched.clear();
        g_Probes.clear();
    }

    CFieldCell& Cell(int _x, int _y) { return *Field().GetCell(_x, _y); }

    // The player clicks the first cell, then the second.
    CCapsMove* StartMove(int _x1, int _y1, int _x2, int _y2)
    {
        Click(_x1, _y1);
        Click(_x2, _y2);
        return Move();
    }

    // One frame longer than the root timer's step: the game timer runs faster for it.
    void LongFrame(float _ms)
    {
        GameTimer->SetK(_ms / 200.0f);
        Frame(200.0f);
        GameTimer->SetK(1.0f);
    }

    // The burns on the field: their cells ("x y" joined by ", ") and "player" or "cascade".
    std::vector<std::string> Burns()
    {
        std::vector<std::string> burns;
        for (effects::CBaseFieldEffect* effect : Field().GetEffectLists().GetEffects())
            if (auto* burn = dynamic_cast<effects::CDestroyMatch*>(effect))
            {
                std::string text;
                for (const CFieldCell* cell : burn->GetCells())
                    text += std::to_string(cell->GetCellPos().X) + " " + std::to_string(cell->GetCellPos().Y) + ", ";
                burns.push_back(text + (burn->IsPlayerMatch() ? "player" : "cascade"));
            }
        return burns;
    }

    // A ready row at the bottom right that no move makes, held by a lock until the test lets go.
    void HoldBottomRow()
    {
        SetCaps({"", "", "", "", "", "", "", "0 1 2 3 4 5 5 5"});
        for (int x = 5; x < 8; ++x)
            Cell(x, 7).AddLock();
    }
    void ReleaseBottomRow()
    {
        for (int x = 5; x < 8; ++x)
            Cell(x, 7).DecLock();
    }

    static void ExpectOffset(const CFieldCell& _cell, float _x, float _y, float _tolerance)
    {
        EXPECT_NEAR(_x, _cell.GetCapOffset().X, _tolerance);
        EXPECT_NEAR(_y, _cell.GetCapOffset().Y, _tolerance);
    }
};

TEST_F(CapsMoveTest, ABadMoveTravelsThereAndBackThenLingers)
{
    SetStartField(Plain);
    MakeField();
    CFieldCell& src = Cell(3, 3);
    CFieldCell& dst = Cell(4, 3);
    CCapsMove* move = StartMove(3, 3, 4, 3);
    ASSERT_NE(nullptr, move);
    EXPECT_EQ(1, Locks(src));
    EXPECT_EQ(1, Locks(dst));
    EXPECT_TRUE(src.IsMoving());
    EXPECT_FALSE(dst.IsMoving());

    Advance(200, 20);
    EXPECT_EQ(CCapsMove::StateSwap, move->GetState());
    ExpectOffset(src, HalfwayPx, 0, OffsetTolerancePx);
    ExpectOffset(dst, -HalfwayPx, 0, OffsetTolerancePx);
    EXPECT_EQ(1, Locks(src));
    EXPECT_EQ(1, Locks(dst));

    // The caps arrive, make nothing and go home at once, still drawn where they had got to.
    Advance(200, 20);
    EXPECT_EQ(CCapsMove::StateSwapBack, move->GetState());
    EXPECT_EQ(Plain, Rows());
    ExpectOffset(src, 83, 0, ArrivedTolerancePx);
    ExpectOffset(dst, -83, 0, ArrivedTolerancePx);
    EXPECT_FALSE(src.IsMoving());
    EXPECT_TRUE(dst.IsMoving());
    EXPECT_EQ(1, Locks(src));
    EXPECT_EQ(1, Locks(dst));
    EXPECT_EQ(1, Field().GetBadMoves());

    Advance(200, 20);
    ExpectOffset(src, HalfwayPx, 0, OffsetTolerancePx);
    ExpectOffset(dst, -HalfwayPx, 0, OffsetTolerancePx);

    Advance(200, 20);
    EXPECT_EQ(CCapsMove::StateEnd, move->GetState());
    EXPECT_EQ(CCapsMove::StateSwapBack, move->GetPreviousState());
    ExpectOffset(src, 0, 0, 0);
    ExpectOffset(dst, 0, 0, 0);
    EXPECT_EQ(0, Locks(src));
    EXPECT_EQ(0, Locks(dst));
    EXPECT_FALSE(src.IsMoving());
    EXPECT_FALSE(dst.IsMoving());
    EXPECT_EQ(Plain, Rows());

    // It lingers 360 ms without holding anything, then goes.
    Advance(360, 20);
    EXPECT_EQ(move, Move());
    Advance(20, 20);
    EXPECT_EQ(nullptr, Move());
    EXPECT_EQ(0, Field().GetEffectLists().GetEffectsCount());
}

TEST_F(CapsMoveTest, BackHomeTheMoveAsksForAFullMatchCheck)
{
    SetStartField(Plain);
    MakeField();
    HoldBottomRow();
    ASSERT_NE(nullptr, StartMove(3, 3, 4, 3));
    // The row is let go after the judgement, which so could not see it.
    Advance(420, 20);
    EXPECT_TRUE(Burns().empty());
    ReleaseBottomRow();
    Advance(360, 20);
    EXPECT_TRUE(Burns().empty());
    Advance(20, 20);
    EXPECT_EQ((std::vector<std::string>{"5 7, 6 7, 7 7, cascade"}), Burns());
}

TEST_F(CapsMoveTest, ABadMoveStillBurnsTheGroupsReadyAtItsJudgementAsThePlayers)
{
    SetStartField(Plain);
    MakeField();
    HoldBottomRow();
    ASSERT_NE(nullptr, StartMove(3, 3, 4, 3));
    Advance(300, 20);
    ReleaseBottomRow();
    Advance(100, 20);
    EXPECT_EQ(CCapsMove::StateSwapBack, Move()->GetState());
    EXPECT_EQ(1, Field().GetBadMoves());
    EXPECT_EQ((std::vector<std::string>{"5 7, 6 7, 7 7, player"}), Burns());
    EXPECT_EQ(std::string::npos, Calls().find("game.OnPlayerDestroyMatch"));
}

TEST_F(CapsMoveTest, AGoodMoveLeavesTheCapsExchangedAtRest)
{
    SetStartField(Matching);
    MakeField();
    CFieldCell& src = Cell(3, 3);
    CFieldCell& dst = Cell(4, 3);
    CCapsMove* move = StartMove(3, 3, 4, 3);
    ASSERT_NE(nullptr, move);
    Advance(400, 20);
    EXPECT_EQ(CCapsMove::StateEnd, move->GetState());
    EXPECT_EQ(CCapsMove::StateSwap, move->GetPreviousState());
    EXPECT_EQ("6 3 3 3 2 4 5 6", Rows()[3]);
    ExpectOffset(src, 0, 0, 0);
    ExpectOffset(dst, 0, 0, 0);
    EXPECT_FALSE(src.IsMoving());
    EXPECT_FALSE(dst.IsMoving());
    EXPECT_EQ(0, Field().GetBadMoves());
    // Both groups burn as the player's and hold their cells; the move holds none.
    EXPECT_EQ((std::vector<std::string>{"1 3, 2 3, 3 3, player", "4 3, 4 4, 4 5, player"}), Burns());
    EXPECT_EQ(1, Locks(src));
    EXPECT_EQ(1, Locks(dst));
}

TEST_F(CapsMoveTest, AGoodMoveAsksForNoMatchCheckOfItsOwn)
{
    SetStartField(Matching);
    MakeField();
    HoldBottomRow();
    ASSERT_NE(nullptr, StartMove(3, 3, 4, 3));
    Advance(420, 20);
    ReleaseBottomRow();
    // The move lingers and goes while the burns of its matches still run.
    Advance(360, 20);
    EXPECT_EQ(nullptr, Move());
    EXPECT_EQ(2u, Burns().size());
    for (const std::string& burn : Burns())
        EXPECT_EQ(std::string::npos, burn.find("5 7")) << burn;
}

TEST_F(CapsMoveTest, AFrameLongerThanTheWaySwapsAtOnce)
{
    struct Case
    {
        const char* Name;
        const std::vector<std::string>& Rows;
        int State;
        const char* Row3;                       // row 3 after the frame
        float SourceX;                          // the source cap's offset
    };
    const Case cases[] = {
        {"a move that matches ends", Matching, CCapsMove::StateEnd, "6 3 3 3 2 4 5 6", 0.0f},
        {"a move that does not turns back", Plain, CCapsMove::StateSwapBack, "6 0 1 2 3 4 5 6", 83.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        SetStartField(c.Rows);
        MakeField();
        CCapsMove* move = StartMove(3, 3, 4, 3);
        ASSERT_NE(nullptr, move);
        LongFrame(450.0f);
        EXPECT_EQ(c.State, move->GetState());
        EXPECT_EQ(c.Row3, Rows()[3]);
        ExpectOffset(Cell(3, 3), c.SourceX, 0, ArrivedTolerancePx);
    }
}

TEST_F(CapsMoveTest, TheTrembleOfBothCapsDiesOutOnTheWay)
{
    SetStartField(Plain);
    MakeField();
    CFieldCell& src = Cell(3, 3);
    CFieldCell& dst = Cell(3, 4);
    src.SetWobble(1.0f);
    dst.SetWobble(0.5f);
    ASSERT_NE(nullptr, StartMove(3, 3, 3, 4));
    Advance(200, 20);
    EXPECT_GT(src.GetWobble(), 0.0f);
    EXPECT_LT(src.GetWobble(), 0.5f);
    Advance(200, 20);
    EXPECT_EQ(0.0f, src.GetWobble());
    EXPECT_EQ(0.0f, dst.GetWobble());
}

TEST_F(CapsMoveTest, TheFieldJudgesTheMoveWithBothCellsFree)
{
    SetStartField(Matching);
    MakeField();
    ASSERT_NE(nullptr, Lua);
    lua_register(Lua->GetLuaState(), "ProbeLocks", &ProbeLocks);
    ASSERT_TRUE(Lua->Run(std::string("game.OnPlayerDestroyMatch = function() ProbeLocks() end\n"
                                     "avatar_widget.ChangeMood = function() ProbeLocks() end\n")));

    // A bad move: the third in a row tells the mood from inside the judgement.
    g_Watched = {{&Cell(0, 0), &Cell(1, 0)}};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(nullptr, StartMove(0, 0, 1, 0));
        Advance(1200, 20);
    }
    // A good move tells the scripts from inside the judgement.
    g_Watched = {{&Cell(3, 3), &Cell(4, 3)}};
    ASSERT_NE(nullptr, StartMove(3, 3, 4, 3));
    Advance(380, 20);
    EXPECT_EQ(1, Locks(Cell(3, 3)));
    EXPECT_EQ(1, Locks(Cell(4, 3)));
    Advance(20, 20);
    EXPECT_EQ((std::vector<std::string>{"0 0", "0 0"}), g_Probes);
}

}  // namespace
