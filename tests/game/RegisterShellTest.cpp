// The game shell's script names: the options, the frame-rate counter and its switch, and new
// GUID texts.
#include "game/RegisterGame.h"

#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/Assert.h"
#include "game/GameOptions.h"
#include "game/shell/App.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

namespace {

// Runs small Lua expressions in a host that has the framework's and the game's names, and compares
// their results as text. Each test gets its own application and host from the fixture, and a chunk
// that fails to run becomes a text too, so a refused call can be expected like a value.
class RegisterShell : public testing::Test
{
protected:
    RegisterShell()
    {
        oxel::lua::RegisterFrameworkApi(m_Lua);
        brim::RegisterLuaApi(m_Lua);
    }

    // The text of a Lua expression, "<error>" when it does not run.
    std::string Evaluate(const std::string& _expression)
    {
        if (!m_Lua.Run("result = tostring(" + _expression + ")"))
            return "<error>";
        lua_State* state = m_Lua.GetLuaState();
        lua_getglobal(state, "result");
        // Copied before the pop, since Lua vouches for the pointer only while the string is on the
        // stack.
        const std::string value = lua_tostring(state, -1);
        lua_pop(state, 1);
        return value;
    }

    // Declared before the host, so it is built first and outlives the host.
    brim::CApp m_App;                           // the application the frame-rate functions reach
    oxel::lua::CLua m_Lua{L"", false};
};

TEST_F(RegisterShell, ScriptsSwitchAndReadTheApplicationsFrameRateCounter)
{
    // Two enables are matched by two disables; the third disable below is one too many and brings
    // the single expected report.
    EXPECT_EQ("true", Evaluate("brim.EnableFPSCounter(true)"));
    EXPECT_EQ("false", Evaluate("brim.EnableFPSCounter(true)"));
    EXPECT_EQ("false", Evaluate("brim.EnableFPSCounter(false)"));
    EXPECT_EQ("false", Evaluate("brim.EnableFPSCounter(false)"));
    oxel::test::CExpectAssertReports reports{"false && \"Warning! Wrong FPS counter using!\"", 1};
    EXPECT_EQ("false", Evaluate("brim.EnableFPSCounter(false)"));
    EXPECT_EQ(1u, reports.Count());
    // A called function makes several statements one expression, as Evaluate needs.
    EXPECT_EQ("-1 -1 0", Evaluate("(function() brim.DropFPSCounter(); local c = brim.GetFPSCounter(); "
                                  "return c.GetMaxFPS() .. ' ' .. c.GetMinFPS() .. ' ' .. c.GetAvrFPS() end)()"));
}

TEST_F(RegisterShell, ScriptsChangeTheOptionsButNotTheUndeclaredScreenMode)
{
    EXPECT_EQ("0.5", Evaluate("(function() local o = brim.g_GameOptions.Instance(); o.SetMusicVolume(0.5); "
                              "return o.GetMusicVolume() end)()"));
    // Read from C++ to show that the script changed the program's own instance; 0.5 is exact in a
    // float.
    EXPECT_EQ(0.5f, brim::CGameOptions::Instance().GetMusicVolume());
    EXPECT_EQ("true", Evaluate("(function() local o = brim.g_GameOptions.Instance(); o.SetUseCustomCursors(true); "
                               "return o.GetUseCustomCursors() end)()"));
    EXPECT_EQ("<error>", Evaluate("brim.g_GameOptions.Instance().GetScreenMode()"));
}

TEST_F(RegisterShell, NewGuidTextsHaveThirtyTwoDigits)
{
    const std::string text = Evaluate("brim.misc.CreateGUIDString()");
    EXPECT_EQ(32u, text.size()) << text;
    EXPECT_EQ(std::string::npos, text.find_first_not_of("0123456789abcdef")) << text;
}

}  // namespace
