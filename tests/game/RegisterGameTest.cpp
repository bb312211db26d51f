// The game's script API against a field: cells and caps read and changed by scripts, the field
// as "game.field", and the main script's hooks called the way the field calls them.
#include "game/RegisterGame.h"

#include "game/effects/CapsMove.h"

#include "game/gameplay/FieldCap.h"
#include "game/gameplay/GameFieldWidget.h"
#include "game/levels/LevelInfo.h"
#include "game/profiles/BaseProfileData.h"
#include "tests/game/support/FieldFixture.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <lua.hpp>

#include <string>
#include <vector>

using namespace brim;

namespace {

// A start field without three of a kind in any line.
const std::vector<std::string> PlainField = {
    "0 1 2 3 4 5 6 0", "2 3 4 5 6 0 1 2", "4 5 6 0 1 2 3 4", "6 0 1 2 3 4 5 6",
    "1 2 3 4 5 6 0 1", "3 4 5 6 0 1 2 3", "5 6 0 1 2 3 4 5", "0 1 2 3 4 5 6 0",
};

class RegisterGameTest : public test::CFieldFixture
{
protected:
    // The fixture's host already has the game's script API.
    RegisterGameTest()
    {
        SetStartField(PlainField);
        MakeField();
        Calls();
    }

    // The text of a Lua expression, "<error>" when it does not run.
    std::string Evaluate(const std::string& _expression)
    {
        if (!Lua->Run("result = tostring(" + _expression + ")"))
            return "<error>";
        lua_State* state = Lua->GetLuaState();
        lua_getglobal(state, "result");
        const std::string value = lua_tostring(state, -1);
        lua_pop(state, 1);
        return value;
    }

    CFieldCell& Cell(int _x, int _y) { return *Field().GetCell(_x, _y); }
};

TEST_F(RegisterGameTest, ScriptsReadCellsAndCapsThroughTheirMethods)
{
    SetCaps({"7 2c 5g . 3"});
    ASSERT_TRUE(Lua->Run(R"lua(
        function Inspect(cell, n)
            local cap = cell.GetCap()
            local pos, centre, offset = cell.GetCellPos(), cell.GetCapPos(true), cell.GetCellOffset()
            seen = string.format("%d,%d centre %g,%g offset %g,%g ", pos.X, pos.Y, centre.X, centre.Y,
                                 offset.X, offset.Y)
            if cap == nil then seen = seen .. "no cap" return end
            seen = seen .. string.format("type %d colored %s chain %s steel %s gem %s", cap.GetType(),
                                         tostring(cap.IsColored()), tostring(cap.IsChain()),
                                         tostring(cap.IsSteel()), tostring(cap.IsGem()))
        end
        function Seen() return seen end
    )lua"));
    struct Case
    {
        int X, Y;
        const char* Expected;
    };
    const Case cases[] = {
        {0, 0, "0,0 centre 41,41 offset 0,0 type 7 colored false chain false steel true gem false"},
        {1, 0, "1,0 centre 124,41 offset 83,0 type 2 colored true chain true steel false gem false"},
        {2, 0, "2,0 centre 207,41 offset 166,0 type 5 colored true chain false steel false gem true"},
        {3, 0, "3,0 centre 290,41 offset 249,0 no cap"},
        {2, 5, "2,5 centre 207,456 offset 166,415 type 5 colored true chain false steel false gem false"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
        Lua->CallLuaFunction("Inspect", &Cell(c.X, c.Y), 0);
        EXPECT_EQ(c.Expected, Lua->CallLuaFunction<std::string>("Seen"));
    }
    EXPECT_EQ(0, lua_gettop(Lua->GetLuaState()));
}

TEST_F(RegisterGameTest, TheFieldKeepsTheSettingsAScriptGaveItAndSeesTheScriptsLaterChanges)
{
    ASSERT_TRUE(Lua->Run(R"lua(
        function Give(widget, level, data)
            held = brim.GameplaySettings(level)
            held.SetGemTarget(3)
            widget.InitGameField(level, data, held, false)
        end
        function ChangeAndLetGo()
            held.SetGemTarget(9)
            held = nil
            collectgarbage()
            collectgarbage()
        end
    )lua"));
    const boost::intrusive_ptr<CGameFieldWidget> widget(new CGameFieldWidget());
    // The fixture's own level, which scripts take as a writable one.
    auto* level = const_cast<CMatchLevelInfo*>(Field().GetLevelInfo());
    tether::CallLuaFunction<void>(*Lua, "Give", 3, widget.get(), level, static_cast<CBaseProfileData*>(&ProfileData));
    ASSERT_NE(nullptr, widget->GetGameField());
    EXPECT_EQ(3, widget->GetGameField()->GetGemsCountToWin());
    tether::CallLuaFunction<void>(*Lua, "ChangeAndLetGo", 0);
    EXPECT_EQ(9, widget->GetGameField()->GetGemsCountToWin());
}

TEST_F(RegisterGameTest, ScriptsChangeTheProgramsOwnCellsAndCaps)
{
    // A cap read from its cell is read-only: its type changes through the field.
    ASSERT_TRUE(SetLuaGameField(*Lua, &Field()));
    ASSERT_TRUE(Lua->Run(R"lua(
        function Paint(cell, type) game.field.ChangeCapType(cell, type) cell.AddLock() end
        function Unlock(cell, n) for i = 1, n do cell.DecLock() end free = cell.IsFree() end
    )lua"));
    Lua->CallLuaFunction("Paint", &Cell(4, 4), static_cast<int>(CFieldCap::CapTypeViolet));
    EXPECT_EQ(CFieldCap::CapTypeViolet, Cell(4, 4).GetCap()->GetType());
    EXPECT_FALSE(Cell(4, 4).IsFree());
    Lua->CallLuaFunction("Unlock", &Cell(4, 4), 1);
    EXPECT_TRUE(Cell(4, 4).IsFree());
    EXPECT_EQ("true", Evaluate("free"));

    EXPECT_EQ("0 1 2 3 4 5 6", Evaluate("table.concat({brim.CFieldCap.CapTypeGreen, brim.CFieldCap.CapTypeYellow, "
                                        "brim.CFieldCap.CapTypeRed, brim.CFieldCap.CapTypeBlue, "
                                        "brim.CFieldCap.CapTypeOrange, brim.CFieldCap.CapTypeWhite, "
                                        "brim.CFieldCap.CapTypeViolet}, ' ')"));
    EXPECT_EQ("1.5 -2", Evaluate("oxel.misc.FloatVector(1.5, -2).X .. ' ' .. oxel.misc.FloatVector(1.5, -2).Y"));
    // The cap move's debug switch turns its overlay on and off.
    const bool before = effects::g_CapsMoveDebugDraw;
    EXPECT_EQ("true", Evaluate("pcall(brim.CahngeTestCapsCahngeDraw)"));
    EXPECT_NE(before, effects::g_CapsMoveDebugDraw);
    EXPECT_EQ("true", Evaluate("pcall(brim.CahngeTestCapsCahngeDraw)"));
    EXPECT_EQ(before, effects::g_CapsMoveDebugDraw);
    ASSERT_TRUE(SetLuaGameField(*Lua, nullptr));
}

// A cell's cap and the groups a settings lookup finds are given read-only, also from a writable
// record: a changing method is refused as on any read-only record and changes nothing, so a cap
// changes only through the field's operations.
TEST_F(RegisterGameTest, ACapAndTheGroupsOfSettingsLookupsAreReadOnly)
{
    ASSERT_TRUE(SetLuaGameField(*Lua, &Field()));
    ASSERT_TRUE(Lua->Run(R"lua(
        root = oxel.core.CSettingsGroup('root')
        first, second = oxel.core.CSettingsGroup('child'), oxel.core.CSettingsGroup('other')
        first.AddValue('id', 'x')
        root.AddChild(oxel.core.SettingsGroupPtrT(first), 'named')
        root.AddChild(oxel.core.SettingsGroupPtrT(second), '')
        cap_type = game.field.GetCell(0, 0).GetCap().GetType()
    )lua"));
    struct Row
    {
        const char* Read;                       // from a writable record
        const char* Class;
        const char* Change;                     // a changing method, called on what Read gave
        const char* Unchanged;                  // true when the change did not happen
    };
    const Row rows[] = {
        {"root.GetFirstChildRef()", "oxel.core.CSettingsGroup", "AddValue('k', 'v')", "not first.IsValue('k')"},
        {"root.GetChildRef('other', false)", "oxel.core.CSettingsGroup", "AddValue('k', 'v')",
         "not second.IsValue('k')"},
        {"root.GetChildByAttributeRef('child', 'id', 'x', true)", "oxel.core.CSettingsGroup",
         "AddChild(oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup('grandchild')), '')",
         "first.EnumChildren('') == 0"},
        {"root.GetNamedChildRef('named', false)", "oxel.core.CSettingsGroup", "RemoveChild(second)",
         "root.EnumChildren('') == 2"},
        {"first.GetNextSiblingRef()", "oxel.core.CSettingsGroup", "AddValue('k', 'v')", "not second.IsValue('k')"},
        {"game.field.GetCell(0, 0).GetCap()", "brim.CFieldCap", "SetType((cap_type + 1) % 7)",
         "game.field.GetCell(0, 0).GetCap().GetType() == cap_type"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.Read);
        const std::string change = row.Change;
        const std::string method = change.substr(0, change.find('('));
        EXPECT_EQ(std::string(row.Class) + " const", Evaluate("__get_typeex(" + std::string(row.Read) + ")"));
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Lua->Run("local read = " + std::string(row.Read) + " read." + change));
        const std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, reported.find("Can't match method to call '" + std::string(row.Class) + "." +
                                                   method + " const', candidates are:"))
            << reported;
        EXPECT_EQ("true", Evaluate(row.Unchanged));
    }
    ASSERT_TRUE(SetLuaGameField(*Lua, nullptr));
}

TEST_F(RegisterGameTest, TheFieldReachesScriptsAsGameFieldAndTakesDropsAndBonuses)
{
    ASSERT_TRUE(SetLuaGameField(*Lua, &Field()));
    EXPECT_EQ("brim.CGameField", Evaluate("__get_type(game.field)"));
    // The recording hooks the fixture put into "game" stay.
    EXPECT_EQ("function", Evaluate("type(game.OnNoMoves)"));

    ASSERT_FALSE(Field().IsEffectsOnField());
    ASSERT_TRUE(Lua->Run("dropped = game.field.DropField()"));
    EXPECT_EQ("boolean", Evaluate("type(dropped)"));
    // A drop that was taken shows as the field's effect.
    EXPECT_EQ(Field().IsEffectsOnField() ? "true" : "false", Evaluate("dropped"));

    ASSERT_TRUE(Lua->Run("function Place(cell, bonus) game.field.AddBonusToCell(cell, bonus, true, 2) end"));
    Lua->CallLuaFunction("Place", &Cell(3, 6), static_cast<int>(bonus::TypeTime));
    EXPECT_EQ(bonus::TypeTime, Cell(3, 6).GetCap()->GetBonus());
    EXPECT_EQ(2, Cell(3, 6).GetCap()->GetBonusForce());

    ASSERT_TRUE(SetLuaGameField(*Lua, nullptr));
    EXPECT_EQ("nil", Evaluate("game.field"));
    EXPECT_EQ(0, lua_gettop(Lua->GetLuaState()));
}

// A puzzle's hints through scripts: the field's hash is the key into a hint file, whose move
// comes back in two integer vectors; the field shows hints by type and by bonus time.
TEST_F(RegisterGameTest, ScriptsReadTheHashSetTheHintsAndAskAHintFile)
{
    ASSERT_TRUE(SetLuaGameField(*Lua, &Field()));
    const std::string hash = Field().GetHash();
    EXPECT_EQ(hash, Evaluate("game.field.GetHash()"));
    ASSERT_TRUE(Lua->Run("game.field.SetHintBonusTime(1500) game.field.SetHintCapType(3)"));
    EXPECT_EQ("1500", Evaluate("game.field.GetHintBonusTime()"));
    EXPECT_EQ(3, Field().GetHintCapType());

    // One record for the field's hash: the move byte 19, (1, 1) with its right neighbour.
    std::string file{'\x01', '\x01', '\x00', '\x00', '\x00'};
    for (size_t i = 0; i < hash.size(); i += 2)
        file += static_cast<char>(std::stoi(hash.substr(i, 2), nullptr, 16));
    file += std::string{'\x01', '\x13'};
    Folder.Write("level.hint", file);
    ASSERT_TRUE(Lua->Run(R"lua(
        loader = brim.puzzle.CHintLoader()
        loaded = loader.Load("level.hint")
        refused = loader.Load("missing.hint")
        from, to = oxel.misc.IntVector(-1, -1), oxel.misc.IntVector(-1, -1)
        found = loader.GetHintByHash(game.field.GetHash(), from, to)
        unknown = loader.GetHintByHash("00000000000000000000000000000000", from, to)
    )lua"));
    EXPECT_EQ("true false", Evaluate("tostring(loaded) .. ' ' .. tostring(refused)"));
    EXPECT_EQ("true false", Evaluate("tostring(found) .. ' ' .. tostring(unknown)"));
    EXPECT_EQ("1,1 2,1", Evaluate("from.X .. ',' .. from.Y .. ' ' .. to.X .. ',' .. to.Y"));
}

TEST_F(RegisterGameTest, TheFieldMakesTheGameTableWhenThereIsNoneAndReportsOneThatCannotTakeIt)
{
    ASSERT_TRUE(Lua->Run("game = nil"));
    EXPECT_TRUE(SetLuaGameField(*Lua, &Field()));
    EXPECT_EQ("table brim.CGameField", Evaluate("type(game) .. ' ' .. __get_type(game.field)"));

    ASSERT_TRUE(Lua->Run("game = 5"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SetLuaGameField(*Lua, &Field()));
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, output.find("index")) << output;
    EXPECT_EQ("5", Evaluate("game"));
    EXPECT_EQ(0, lua_gettop(Lua->GetLuaState()));
}

// The staged main script, loaded over the recording hooks, answers every hook the field calls.
TEST_F(RegisterGameTest, TheMainScriptDefinesEveryHookDropsTheFieldAndPlacesOfferedBonuses)
{
    testing::internal::CaptureStderr();
    Lua->LoadScript((CurrentDir.Previous() / "scripts" / "main.lua").wstring());
    ASSERT_TRUE(SetLuaGameField(*Lua, &Field()));
    const oxel::misc::Vector<float> position(120.0f, 340.0f);
    Lua->CallLuaFunction("game.OnAddScore");
    Lua->CallLuaFunction("game.OnPlayerDestroyMatch", 3);
    Lua->CallLuaFunction("game.OnAllGemsCollected");
    Lua->CallLuaFunction("game.OnNoEffects");
    EXPECT_FALSE(Lua->CallLuaFunction<bool>("game.IsLuaEffects"));
    Lua->CallLuaFunction("game.OnCreateSnapshot");
    Lua->CallLuaFunction("game.OnLoseGame");
    Lua->CallLuaFunction("avatar_widget.ChangeMood", std::string("row_destroy"));
    Lua->CallLuaFunction("effects_widget.AddFlyGem", 3, position);
    Lua->CallLuaFunction("effects_widget.AddTimeBonus", 5.0f, position);
    Lua->CallLuaFunction("effects_widget.AddMovesHint", 3000, position);
    EXPECT_FLOAT_EQ(3000.0f, Field().GetHintBonusTime()) << "a fired hint bonus shows the hints for its time";
    Lua->CallLuaFunction("achievements._ShowPopup", std::string("reactor"), 1, true);
    Lua->CallLuaFunction("effects_widget.AddBonusToCellByMatch", &Cell(5, 2), static_cast<int>(bonus::TypeDynamite));
    EXPECT_EQ(bonus::TypeDynamite, Cell(5, 2).GetCap()->GetBonus());
    EXPECT_EQ(0, Cell(5, 2).GetCap()->GetBonusForce());
    // The caps are shuffled: they glide to their new places.
    Lua->CallLuaFunction("game.OnNoMoves");
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(Field().IsEffectsOnField());

    // What "game.OnNoMoves" asks of the field, and that it asks nothing of a field that is gone.
    ASSERT_TRUE(Lua->Run("mixes = 0 game.field = {MixCaps = function() mixes = mixes + 1 end, "
                        "GetGameInfo = function() return {GetMovesCount = function() return mixes end} end}"));
    Lua->CallLuaFunction("game.OnNoMoves");
    EXPECT_EQ("1", Evaluate("mixes"));
    ASSERT_TRUE(SetLuaGameField(*Lua, nullptr));
    testing::internal::CaptureStderr();
    Lua->CallLuaFunction("game.OnNoMoves");
    Lua->CallLuaFunction("effects_widget.AddBonusToCellByMatch", &Cell(5, 3), static_cast<int>(bonus::TypeTime));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(0, lua_gettop(Lua->GetLuaState()));
}

}  // namespace
