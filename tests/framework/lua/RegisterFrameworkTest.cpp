// The framework's script API as scripts see it: where the classes land and how the strings, the
// vector and the widgets behave through it.
#include "framework/lua/RegisterFramework.h"

#include "framework/lua/Lua.h"
#include "tests/framework/lua/ApiTable.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <string>

namespace oxel::lua {
namespace {

// Runs Lua chunks against the registered framework API and compares the text that each leaves in
// the global "result". Each test gets a fixture of its own, with a new CLua that the constructor
// fills through RegisterFrameworkApi, so globals set by one test do not reach another. The tests
// first check where classes sit, then use their members, and finally load the game's main script
// and look for the functions it must define.
class RegisterFrameworkTest : public testing::Test
{
protected:
    RegisterFrameworkTest() : m_Lua(L"", false)
    {
        // A last argument other than 0 replaces a value already in the environment. The setting
        // belongs to the process, so it outlasts this fixture.
        setenv("OXEL_NO_MESSAGE_BOX", "1", 1);
        RegisterFrameworkApi(m_Lua);
    }

    // The text of a global after running the chunk, "<error>" when it failed.
    std::string Evaluate(const std::string& _chunk)
    {
        return test::EvaluateResult(m_Lua, _chunk);
    }

    CLua m_Lua;
};

TEST_F(RegisterFrameworkTest, ClassesLandAtTheirPlaces)
{
    const char* paths[] = {
        "std.string", "std.wstring", "oxel.core.CSettingsGroup", "oxel.misc.IntVector", "oxel.misc.FloatVector",
        "oxel.graphics.CRenderer", "oxel.gui.CBaseWidget", "oxel.gui.CWidget", "oxel.gui.CBaseWindow", "oxel.gui.CLuaWidget",
    };
    for (const char* path : paths)
    {
        SCOPED_TRACE(path);
        // A class table holds its full dotted name under this key, so a class put in the wrong
        // place gives another text. For "std.string" the chunk reads std.string's tag and must get
        // "std.string" back.
        EXPECT_EQ(path, Evaluate(std::string("result = ") + path + ".__TETHER_LUANAMESPACEDESCRIPTIONTAG"));
    }
}

TEST_F(RegisterFrameworkTest, ScriptsUseTheClassesThroughTheirMembers)
{
    struct Case { const char* Chunk; const char* Expected; };
    // The accented word is five bytes of UTF-8 but three characters, so a length of 3 shows that
    // the bytes were decoded. In the copied FloatVector only X changes, which gives 0.5 + 3 = 3.5.
    const Case cases[] = {
        {"result = std.string('abc').c_str()", "abc"},
        {"result = tostring(std.wstring('\xc3\xa9t\xc3\xa9').length())", "3"},
        {"result = tostring(std.string() == std.string(''))", "true"},
        {"result = tostring(std.string.npos)", "4294967295"},
        {"local v = oxel.misc.IntVector(3, -4) result = v.X .. ' ' .. v.Y", "3 -4"},
        {"local v = oxel.misc.FloatVector(1.5, -0.25) result = v.X .. ' ' .. v.Y", "1.5 -0.25"},
        {"local v = oxel.misc.FloatVector(oxel.misc.FloatVector(2, 3)) v.X = 0.5 result = v.X + v.Y", "3.5"},
        {"local w = oxel.gui.CLuaWidget('lw', 0, 0) w.SetOverloadTable('T') result = w.GetOverloadTable()", "T"},
        {"local w = oxel.gui.CWidget('w', 0, 0) w.SetLayer(oxel.gui.CWidget.LayerAlwaysOnTop) "
         "result = string.format('%d', w.GetLayer())", "4294967295"},
        {"local w = oxel.gui.CLuaWidget('lw', 0, 0) w.AddFlags(oxel.gui.CLuaWidget.FlagHidden) "
         "result = w.GetId().c_str() .. ' ' .. w.GetFlags()", "lw 1"},
        {"local w = oxel.gui.CWidget('w', 0, 0) result = tostring(w.GetParentWidget())", "nil"},
        {"local p = oxel.gui.CWidget('w', 0, 0).AdaptPos(oxel.misc.IntVector(2, 5)) result = p.X + p.Y", "7"},
        {"result = __get_type(oxel.gui.CBaseWindow('win'))", "oxel.gui.CBaseWindow"},
        {"result = oxel.graphics.CRenderer.BlendAdditive", "1"},
        {"local c = oxel.gui.g_Cursor.Instance() c.SetCursor(oxel.gui.CCursor.CursorHand) result = c.GetCursor()", "1"},
        // A child found by its id comes as a widget; a cast reaches its own class.
        {"local w = oxel.gui.CWidget('w', 0, 0) local bar = oxel.gui.CProgressBarWidget('bar', 0, 0) "
         "w.AddWidget(oxel.gui.CWidgetPtrT(bar)) local found = w.GetWidget('bar', false).get() "
         "result = __get_type(found) .. ' ' .. __get_type(__cast(found, oxel.gui.CProgressBarWidget))",
         "oxel.gui.CWidget oxel.gui.CProgressBarWidget"},
        {"result = oxel.gui.CButtonWidget.StateDisabled", "3"},
        {"local g = oxel.gui.CRadioButtonGroupWidget('a', 'b', nil, 'group', 0, 0) "
         "result = g.GetId().c_str() .. ' ' .. g.GetChecked()", "group -1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk));
    }
    // The chunks share one Lua state, so a single value left on the stack by any of them shows
    // here, though not which chunk left it.
    EXPECT_EQ(0, lua_gettop(m_Lua.GetLuaState()));
}

TEST_F(RegisterFrameworkTest, TheGamesMainScriptFindsTheApiItNeeds)
{
    // The tests run beside a copy of the game's data.
    testing::internal::CaptureStderr();
    m_Lua.LoadScript(L"scripts\\main.lua");
    // Fetching the text also ends the capture, so output from the lines below goes to the real
    // stderr again.
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ("function function function function",
              Evaluate("result = type(Init) .. ' ' .. type(Run) .. ' ' .. type(OnActivate) .. ' ' .. type(OnClose)"));
}

}  // namespace
}  // namespace oxel::lua
