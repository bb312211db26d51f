// The core unit as scripts see it: the application and its settings, logs and windows, reached
// through oxel.core.g_Application.
#include "framework/lua/RegisterFramework.h"

#include "framework/lua/Lua.h"
#include "tests/support/ResourceFixture.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

namespace oxel::lua {
namespace {

class RegisterCoreTest : public test::CResourceFixture
{
protected:
    void SetUp() override
    {
        test::CResourceFixture::SetUp();
        Lua = std::make_unique<CLua>(L"", false);
        RegisterFrameworkApi(*Lua);
    }

    void TearDown() override
    {
        Lua.reset();
        test::CResourceFixture::TearDown();
    }

    // The text of "result" after the chunk, "<error>" when it failed.
    std::string Evaluate(const std::string& _chunk)
    {
        if (!Lua->Run("result = nil local app = oxel.core.g_Application " + _chunk))
            return "<error>";
        lua_getglobal(Lua->GetLuaState(), "result");
        const char* text = lua_tostring(Lua->GetLuaState(), -1);
        std::string value = text ? text : "<nil>";
        lua_pop(Lua->GetLuaState(), 1);
        return value;
    }

    std::unique_ptr<CLua> Lua;
};

TEST_F(RegisterCoreTest, TheStartUpFindsItsWindowInTheSettingsAndLoadsIt)
{
    LoadSettings("<GUI><GUITemplates><window_template id='plain'/></GUITemplates>"
                 "<screens><window id='menu'/><window id='loading' window_template='plain'/></screens></GUI>");
    EXPECT_EQ("loading 0", Evaluate("local s = app.GetSettings() "
                                   "local e = s.GetChildByAttribute('window', 'id', 'loading', true) "
                                   "result = e.GetValue('id').c_str() .. ' ' .. s.GetChildByAttribute('window', "
                                   "'id', 'loading', false).EnumAttributes()"));
    EXPECT_EQ("loading", Evaluate("local s = app.GetSettings() "
                                  "local w = oxel.gui.CWindow() "
                                  "w.Load(s.GetChildByAttribute('window', 'id', 'loading', true), "
                                  "s.GetChild('GUITemplates', true)) "
                                  "app.SetMainWindow(oxel.gui.CBaseWindowPtrT(w)) result = w.GetId().c_str()"));
    EXPECT_EQ("<nil>", Evaluate("result = app.GetMainWindow().get()"));
    Application->GetGUI().Update();     // the window becomes the main one at the next frame
    EXPECT_EQ("loading loading oxel.gui.CBaseWindow",
              Evaluate("local w = app.GetMainWindow().get() result = w.GetId().c_str() .. ' ' .. "
                       "app.GetTopWindow().get().GetId().c_str() .. ' ' .. __get_type(w)"));
}

TEST_F(RegisterCoreTest, TheApplicationsGettersAndConstants)
{
    EXPECT_EQ("3 20 50", Evaluate("result = oxel.core.CApplication.DebugHeavy .. ' ' .. "
                                  "oxel.core.CLogClient.Warning .. ' ' .. oxel.core.CLogClient.Fatal"));
    EXPECT_EQ("2 2", Evaluate("app.SetDebugLevel(oxel.core.CApplication.DebugLight) "
                              "result = app.GetDebugLevel() .. ' ' .. oxel.core.g_Application.GetDebugLevel()"));
    EXPECT_EQ(2u, Application->GetDebugLevel());
    EXPECT_EQ("oxel.core.CSettings oxel.core.CTimeManager oxel.graphics.CRenderer",
              Evaluate("result = __get_type(app.GetSettings()) .. ' ' .. __get_type(app.GetTimeManager()) .. ' ' "
                       ".. __get_type(app.GetRenderer())"));
    EXPECT_EQ("true", Evaluate("result = tostring(app.GetRenderer() ~= nil and app.GetResourceManager() == nil)"));
}

TEST_F(RegisterCoreTest, ScriptRecordsGoToTheLuaChannelAndTheApplicationsToCore)
{
    ASSERT_EQ("true true true",
              Evaluate("result = tostring(oxel.core.GetLog().LogString(oxel.core.CLogClient.Warning, 'from core')) "
                       ".. ' ' .. tostring(app.GetLog().LogString(oxel.core.CLogClient.Info, 'from app')) .. ' ' .. "
                       "tostring(oxel.core.GetLog().LogString(30, std.wstring('wide')))"));
    test::CLogRecorder::Record record;
    ASSERT_TRUE(Log.WaitFor(L"from core", &record));
    EXPECT_EQ(L"lua", record.Channel);
    EXPECT_EQ(20u, record.Level);
    ASSERT_TRUE(Log.WaitFor(L"from app", &record));
    EXPECT_EQ(L"core", record.Channel);
    ASSERT_TRUE(Log.WaitFor(L"wide", &record));
    EXPECT_EQ(30u, record.Level);
}

}  // namespace
}  // namespace oxel::lua
