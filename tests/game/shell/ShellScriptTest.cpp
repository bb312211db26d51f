// The script names of the music, the background and the system menu: each reaches the game's one
// object through its ".Instance".
#include "framework/core/Application.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/Assert.h"
#include "game/RegisterGame.h"
#include "game/shell/GameBackground.h"
#include "game/shell/SystemMenu.h"
#include "game/shell/TrackManager.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

namespace {

// Sets up a Lua state with the framework's and the game's names on a bare application. The scripts
// act on the process-wide objects behind Instance(), so what a test changes there outlasts it
// unless it is put back.
class ShellScripts : public testing::Test
{
protected:
    ShellScripts()
    {
        oxel::lua::RegisterFrameworkApi(m_Lua);
        brim::RegisterLuaApi(m_Lua);
    }

    // The script test leaves the shared background frozen; later tests in the same process should
    // find it using its clip.
    ~ShellScripts() override { brim::CGameBackground::Instance().SetUseClip(true); }

    // Whether the chunk runs.
    bool Run(const std::string& _chunk) { return m_Lua.Run(_chunk); }

    // The text of a Lua expression, "<error>" when it does not run.
    std::string Evaluate(const std::string& _expression)
    {
        // tostring turns nil and functions into text as well, so the global is always a string
        // once the chunk has run.
        if (!m_Lua.Run("result = tostring(" + _expression + ")"))
            return "<error>";
        lua_State* state = m_Lua.GetLuaState();
        lua_getglobal(state, "result");
        // Copied before the pop, since Lua may free the string once it is off the stack.
        const std::string value = lua_tostring(state, -1);
        lua_pop(state, 1);
        return value;
    }

    // Declared before the Lua state, so it is built first and destroyed last.
    oxel::core::CApplication m_Application;     // its settings hold no "Constants"
    oxel::lua::CLua m_Lua{L"", false};
};

TEST_F(ShellScripts, EveryNameOfTheThreeObjectsIsThere)
{
    struct Case { const char* Table; const char* Names; };
    const Case cases[] = {
        {"g_TrackManager", "LoadOptions UpdateCurrentTrack StopCurrentTrack"},
        {"g_GameBackground", "Init AdvanceLevel Draw Update DisableSounds LoadSettings SetUseClip"},
        {"g_SystemMenu", "Load"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Table);
        const std::string names = c.Names;
        for (size_t at = 0; at < names.size();)
        {
            // For the last name find() returns npos, which min() cuts to the string's length;
            // "Load" gives end = 4, and at = 5 ends the loop.
            const size_t end = std::min(names.find(' ', at), names.size());
            const std::string name = names.substr(at, end - at);
            EXPECT_EQ("function", Evaluate(std::string("type(brim.") + c.Table + ".Instance()." + name + ")")) << name;
            at = end + 1;
        }
    }
}

TEST_F(ShellScripts, ScriptsReachTheGamesOwnObjects)
{
    EXPECT_TRUE(Run("brim.g_GameBackground.Instance().SetUseClip(false)"));
    EXPECT_FALSE(brim::CGameBackground::Instance().IsUsingClip());

    oxel::test::CExpectAssertReports reports{"Unknown tracks group", 1};
    // The failed assertion is reported but raises no Lua error, so the chunk still counts as run.
    EXPECT_TRUE(Run("brim.g_TrackManager.Instance().UpdateCurrentTrack(\"nowhere\", true)"));
    EXPECT_EQ(1u, reports.Count()) << "an unknown group";
    EXPECT_TRUE(Run("brim.g_TrackManager.Instance().StopCurrentTrack()"));
    EXPECT_EQ(L"", brim::CTrackManager::Instance().GetCurrentGroup());

    EXPECT_TRUE(Run("brim.g_SystemMenu.Instance().Load()"));
    EXPECT_EQ(nullptr, brim::CSystemMenu::Instance().GetWidget(L"app_close", false)) << "no buttons without settings";
}

}  // namespace
