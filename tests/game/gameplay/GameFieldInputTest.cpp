// The player's input on the field: selection, click and drag moves, the judgement of a swap and
// the selector that never outlives its cap.
#include "game/gameplay/GameField.h"

#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/ClipObject.h"
#include "game/effects/CapsMove.h"
#include "game/effects/cap/Selector.h"
#include "game/gameplay/FieldCap.h"
#include "tests/game/support/MoveFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace brim;

namespace {

// No ready match; (3, 3) is type 2 and its neighbours (4, 3), (3, 4) make no match with it.
const std::vector<std::string> Plain = {
    "0 1 2 3 4 5 6 0",
    "2 3 4 5 6 0 1 2",
    "4 5 6 0 1 2 3 4",
    "6 0 1 2 3 4 5 6",
    "1 2 3 4 5 6 0 1",
    "3 4 5 6 0 1 2 3",
    "5 6 0 1 2 3 4 5",
    "0 1 2 3 4 5 6 0",
};

// (3, 3) type 2 swapped with (4, 3) type 3 makes a row of 3 through the source (the older group)
// and a column of 2 through the target; (0, 0) with (1, 0) makes nothing.
const std::vector<std::string> BothWays = {
    "0 1 2 3 4 5 6 0",
    "2 3 4 5 6 0 1 2",
    "4 5 6 0 1 2 3 4",
    "6 3 3 2 3 4 5 6",
    "1 2 3 4 2 6 0 1",
    "3 4 5 6 2 1 2 3",
    "5 6 0 1 6 3 4 5",
    "0 1 2 3 4 5 6 0",
};

// One cell of a field replaced.
std::vector<std::string> With(std::vector<std::string> _rows, int _x, int _y, const std::string& _token)
{
    std::istringstream in(_rows[_y]);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;)
        tokens.push_back(token);
    tokens[_x] = _token;
    std::string row;
    for (const std::string& token : tokens)
        row += (row.empty() ? "" : " ") + token;
    _rows[_y] = row;
    return _rows;
}

std::string Repeat(const std::string& _text, int _times)
{
    std::string all;
    for (int i = 0; i < _times; ++i)
        all += _text;
    return all;
}

const std::string BadMove = "click 0 0; click 1 0; run 1200; ";

class GameFieldInput : public test::CMoveFixture
{
protected:
    // Steps separated by ";": "click x y" (press on the cell's centre and release), "press X Y"
    // and "middle X Y" (field pixels), "drag x y" (to the cell's centre), "release",
    // "lock x y", "run ms" (frames of 20 ms).
    void Act(const std::string& _steps)
    {
        std::istringstream steps(_steps);
        for (std::string step; std::getline(steps, step, ';');)
        {
            std::istringstream in(step);
            std::string verb;
            int a = 0;
            int b = 0;
            if (!(in >> verb))
                continue;
            in >> a >> b;
            if (verb == "click")
                Click(a, b);
            else if (verb == "press")
                Press(a, b);
            else if (verb == "middle")
                Field().OnMouseDown(oxel::misc::Vector<int>(a, b), 2);
            else if (verb == "drag")
                Drag(a * 83 + 41, b * 83 + 41);
            else if (verb == "release")
                Field().OnMouseUp();
            else if (verb == "lock")
                Field().GetCell(a, b)->AddLock();
            else if (verb == "run")
                Advance(static_cast<float>(a), 20.0f);
            else
                ADD_FAILURE() << "unknown step " << verb;
        }
    }

    // The calls of the hooks the judgement of a move makes, each ending its line.
    std::string MoveCalls()
    {
        std::istringstream lines(Calls());
        std::string kept;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("avatar_widget.ChangeMood(bad_moves", 0) == 0 || line.rfind("game.OnPlayerDestroyMatch", 0) == 0)
                kept += line + "\n";
        return kept;
    }

    static std::string Name(const CFieldCell* _cell)
    {
        if (!_cell)
            return "-";
        return std::to_string(_cell->GetCellPos().X) + " " + std::to_string(_cell->GetCellPos().Y);
    }
};

TEST_F(GameFieldInput, SelectsAndMovesAsThePlayerPressesAndDrags)
{
    struct Case
    {
        const char* Name;
        std::vector<std::string> Rows;
        std::string Steps;
        const char* Selected;                   // "x y" or "-"
        bool ButtonDown;
        const char* Move;                       // "x y > x y" of the move on the field, or "-"
        int Clicks;                             // plays of "cap_click"
        int SteelClicks;                        // plays of "cap_steel_select"
        int BadMoves;
        std::string Calls;                      // the judgement's hooks called after the field was made
    };
    const std::string bad_mood = "avatar_widget.ChangeMood(bad_moves)\n";
    const Case cases[] = {
        {"a click selects and holds the button", Plain, "press 290 290", "3 3", true, "-", 1, 0, 0, ""},
        {"the release lets the button go", Plain, "click 3 3", "3 3", false, "-", 1, 0, 0, ""},
        {"a click off the neighbours selects that cell", Plain, "click 3 3; click 4 4", "4 4", false, "-", 2, 0, 0, ""},
        {"the selected cell clicked again is selected anew", Plain, "click 3 3; click 3 3", "3 3", false, "-", 2, 0, 0, ""},
        {"a click on a neighbour moves", Plain, "click 3 3; click 4 3", "-", false, "3 3 > 4 3", 1, 0, 0, ""},
        {"press and drag onto a neighbour moves", Plain, "press 290 290; drag 3 4", "-", false, "3 3 > 3 4", 1, 0, 0, ""},
        {"a drag after the release does not move", Plain, "click 3 3; drag 3 4", "3 3", false, "-", 1, 0, 0, ""},
        {"a drag onto a cell that is no neighbour does not move", Plain, "press 290 290; drag 4 4", "3 3", true, "-", 1, 0, 0, ""},
        {"left of the field truncates to column 0", Plain, "press -40 100", "0 1", true, "-", 1, 0, 0, ""},
        {"further left is no cell", Plain, "press -90 100", "-", false, "-", 0, 0, 0, ""},
        {"below the field is no cell", Plain, "press 100 664", "-", false, "-", 0, 0, 0, ""},
        {"the middle button does nothing", Plain, "middle 290 290", "-", false, "-", 0, 0, 0, ""},
        {"a locked cell is not selected", Plain, "lock 3 3; click 3 3", "-", false, "-", 0, 0, 0, ""},
        {"a locked neighbour is no move", Plain, "click 3 3; lock 4 3; click 4 3", "3 3", false, "-", 1, 0, 0, ""},
        {"an empty cell is not selected", With(Plain, 3, 3, "."), "click 3 3", "-", false, "-", 0, 0, 0, ""},
        {"an empty neighbour is no move", With(Plain, 3, 3, "."), "click 3 4; click 3 3", "3 4", false, "-", 1, 0, 0, ""},
        {"a chained cap is not selected", With(Plain, 3, 3, "2c"), "click 3 3", "-", false, "-", 0, 0, 0, ""},
        {"a chained neighbour is no move", With(Plain, 3, 3, "2c"), "click 4 3; click 3 3", "4 3", false, "-", 1, 0, 0, ""},
        {"steel is selected with its own sound", With(Plain, 3, 3, "7"), "click 3 3", "3 3", false, "-", 0, 1, 0, ""},
        {"steel moves", With(Plain, 3, 3, "7"), "click 3 3; click 3 4", "-", false, "3 3 > 3 4", 0, 1, 0, ""},
        {"two bad moves leave the mood alone", BothWays, Repeat(BadMove, 2), "-", false, "-", 2, 0, 2, ""},
        {"the third bad move in a row sours the mood", BothWays, Repeat(BadMove, 3), "-", false, "-", 3, 0, 3, bad_mood},
        {"so does every further one", BothWays, Repeat(BadMove, 4), "-", false, "-", 4, 0, 4, bad_mood + bad_mood},
        {"a match through both cells counts the target's type", BothWays, "click 3 3; click 4 3; run 400", "-", false,
         "3 3 > 4 3", 1, 0, 0, "game.OnPlayerDestroyMatch(2)\n"},
        {"the other way round the target is the other cell", BothWays, "click 4 3; click 3 3; run 400", "-", false,
         "4 3 > 3 3", 1, 0, 0, "game.OnPlayerDestroyMatch(3)\n"},
        {"a good move after four bad ones keeps the mood", BothWays, Repeat(BadMove, 4) + "click 3 3; click 4 3; run 400",
         "-", false, "3 3 > 4 3", 5, 0, 0, bad_mood + bad_mood + "game.OnPlayerDestroyMatch(2)\n"},
        {"a good move after five bad ones lifts the mood", BothWays, Repeat(BadMove, 5) + "click 3 3; click 4 3; run 400",
         "-", false, "3 3 > 4 3", 6, 0, 0,
         bad_mood + bad_mood + bad_mood + "game.OnPlayerDestroyMatch(2)\navatar_widget.ChangeMood(bad_moves_turn_off)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        SetStartField(c.Rows);
        MakeField();
        Calls();
        const int clicks = CountSoundPlays(L"cap_click");
        const int steel_clicks = CountSoundPlays(L"cap_steel_select");
        Act(c.Steps);

        EXPECT_EQ(c.Selected, Name(Field().GetSelectedCell()));
        EXPECT_EQ(c.ButtonDown, Field().IsButtonDown());
        const effects::CCapsMove* move = Move();
        EXPECT_EQ(c.Move, move ? Name(move->GetSourceCell()) + " > " + Name(move->GetTargetCell()) : "-");
        EXPECT_EQ(c.Clicks, CountSoundPlays(L"cap_click") - clicks);
        EXPECT_EQ(c.SteelClicks, CountSoundPlays(L"cap_steel_select") - steel_clicks);
        EXPECT_EQ(c.BadMoves, Field().GetBadMoves());
        EXPECT_EQ(c.Calls, MoveCalls());
        // A selection always carries exactly one live selector.
        if (Field().GetSelectedCell())
        {
            EXPECT_NE(nullptr, Field().FindSelector());
        }
    }
}

TEST_F(GameFieldInput, AGoodMoveCountsAsAMoveAndABadOneDoesNot)
{
    SetStartField(BothWays);
    MakeField();
    Act("click 0 0; click 1 0; run 400");
    EXPECT_EQ(0, Field().GetGameInfo().GetMovesCount()) << "a bad move is no move";
    Act("run 800; click 3 3; click 4 3; run 400");
    EXPECT_EQ(1, Field().GetGameInfo().GetMovesCount());
    // The caps stay exchanged.
    EXPECT_EQ("6 3 3 3 2 4 5 6", Rows()[3]);
}

TEST_F(GameFieldInput, TheSelectorFollowsTheSelectionAndIsNeverLeftBehind)
{
    SetStartField(Plain);
    MakeField();
    CFieldCell& a = *Field().GetCell(3, 3);
    CFieldCell& b = *Field().GetCell(5, 5);

    Click(3, 3);
    ASSERT_EQ(1, Selectors(a));
    effects::cap::CBaseCapEffect* selector = Field().FindSelector();
    ASSERT_NE(nullptr, selector);
    EXPECT_EQ(15, selector->GetLayer());

    // Another selection ends the old selector, which its cap drops at its next update.
    Click(5, 5);
    EXPECT_TRUE(selector->IsFinished());
    EXPECT_EQ(1, Selectors(b));
    Advance(20, 20);
    EXPECT_EQ(0, Selectors(a));
    EXPECT_EQ(1, Selectors(b));

    // The selected cap loses its effects (a mix, a level start): the selection goes on without
    // a selector, and ending it touches nothing that was freed.
    b.ClearCapEffects();
    EXPECT_EQ(nullptr, Field().FindSelector());
    Click(3, 3);
    EXPECT_EQ(1, Selectors(a));
    EXPECT_EQ(0, Selectors(b));

    // The selected cap is replaced: the new cap has no selector to end.
    a.SetCap(new CFieldCap(*b.GetCap()));
    EXPECT_EQ(nullptr, Field().FindSelector());
    a.AddLock();
    Field().ValidateSelection();
    EXPECT_EQ(nullptr, Field().GetSelectedCell());
    a.DecLock();

    // A selection dropped because its cell got locked ends its selector.
    Click(4, 4);
    CFieldCell& c = *Field().GetCell(4, 4);
    c.AddLock();
    Field().ValidateSelection();
    EXPECT_EQ(nullptr, Field().GetSelectedCell());
    ASSERT_EQ(1, Selectors(c));
    EXPECT_TRUE(c.GetCap()->GetEffect("selector")->IsFinished());
    c.DecLock();

    // A move drops the selection and its selector.
    Click(3, 3);
    Click(3, 4);
    EXPECT_EQ(nullptr, Field().GetSelectedCell());
    Advance(20, 20);
    EXPECT_EQ(0, Selectors(a) + Selectors(*Field().GetCell(3, 4)));
}

// A cap selected above a match falls in the refill: its selector goes down with it while the
// selection stays on its cell. However the selection ends, no selector is left on the field.
TEST_F(GameFieldInput, AFallingSelectedCapTakesNoSelectorPastTheSelection)
{
    const auto live_selectors = [&] {
        int count = 0;
        for (int x = 0; x < CGameField::FieldSize; ++x)
            for (int y = 0; y < CGameField::FieldSize; ++y)
            {
                const CFieldCap* cap = Field().GetCell(x, y)->GetCap();
                for (int i = 0; cap && i < cap->GetEffectsCount(); ++i)
                    count += cap->GetEffectAt(i)->GetName() == "selector" && !cap->GetEffectAt(i)->IsFinished();
            }
        return count;
    };
    int selected_in_the_burn = 0;
    for (int delay = 400; delay <= 1000; delay += 100)
    {
        SCOPED_TRACE(testing::Message() << "pressed " << delay << " ms after the swap began");
        SetStartField(BothWays);
        MakeField();
        Act("click 3 3; click 4 3; run " + std::to_string(delay) + "; click 2 1");
        selected_in_the_burn += Field().GetSelectedCell() != nullptr;
        Act("run 5000");
        EXPECT_EQ(Field().GetSelectedCell() ? 1 : 0, live_selectors()) << "at rest";
        Act("click 6 6");
        EXPECT_EQ(1, live_selectors()) << "after selecting elsewhere";
        Field().ClearSelection();
        EXPECT_EQ(0, live_selectors()) << "after clearing";
    }
    EXPECT_GT(selected_in_the_burn, 0) << "no press selected a cap during the burn";
}

TEST_F(GameFieldInput, TheSelectorPlaysItsClipFromTheStart)
{
    SetStartField(Plain);
    MakeField();
    ASSERT_NE(nullptr, effects::cap::CSelector::GetPrototype());
    ASSERT_EQ(1u, effects::cap::CSelector::GetPrototype()->GetObjects().size());
    Advance(300, 20);

    Click(3, 3);
    effects::cap::CBaseCapEffect* selector = Field().FindSelector();
    ASSERT_NE(nullptr, selector);
    EXPECT_EQ("selector", selector->GetName());
    ASSERT_NE(nullptr, selector->GetClip());
    ASSERT_EQ(1u, selector->GetClip()->GetObjects().size());
    EXPECT_EQ(0u, selector->GetClip()->GetObjects()[0]->GetTime());
    EXPECT_EQ(oxel::misc::anim::CClipObject::AnimationStatePlaying,
              selector->GetClip()->GetObjects()[0]->GetAnimationState());
    Advance(100, 20);
    ASSERT_EQ(1u, selector->GetClip()->GetObjects().size());
    EXPECT_EQ(100u, selector->GetClip()->GetObjects()[0]->GetTime());
}

TEST_F(GameFieldInput, AHoveredFreeCapTremblesUpToItsLimit)
{
    SetStartField(With(Plain, 5, 5, "2c"));
    MakeField();
    CFieldCell& cell = *Field().GetCell(3, 3);
    Drag(3 * 83 + 41, 3 * 83 + 41);
    EXPECT_EQ(&cell, Field().GetHoveredCell());
    Field().UpdateHover(250.0f);
    EXPECT_FLOAT_EQ(0.6f, cell.GetWobble());
    Field().UpdateHover(250.0f);
    EXPECT_FLOAT_EQ(1.0f, cell.GetWobble());

    struct Case
    {
        const char* Name;
        int X, Y;
        bool Lock;
    };
    const Case still[] = {{"a chained cap", 5, 5, false}, {"a locked cell", 4, 4, true}};
    for (const Case& c : still)
    {
        SCOPED_TRACE(c.Name);
        CFieldCell& other = *Field().GetCell(c.X, c.Y);
        if (c.Lock)
            other.AddLock();
        Drag(c.X * 83 + 41, c.Y * 83 + 41);
        Field().UpdateHover(250.0f);
        EXPECT_EQ(0.0f, other.GetWobble());
    }
    Field().OnMouseMove(oxel::misc::Vector<int>(700, 100));
    EXPECT_EQ(nullptr, Field().GetHoveredCell());
}

}  // namespace
