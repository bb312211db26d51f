// The two ways a binding path tells of an error, through both kinds of host: a report, after
// which the script goes on, and a raise, whose text reaches the script's pcall.
#include "binding/Tether.h"
#include "tests/framework/lua/ReportingLua.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace oxel::lua {
namespace {

tether::CHost* g_Host = nullptr;                // the host the bound calls below call back into

// Compiled code calling into Lua: the report paths.
void CallHook(const char* _name)
{
    tether::CallLuaFunction(*g_Host, _name, 0);
}

// Bound calls that run out of memory: the raise paths.
int Allocate(int)
{
    throw std::bad_alloc();
}

struct CHungry
{
    explicit CHungry(int) { throw std::bad_alloc(); }
    CHungry() = default;
    int Grow(int) { throw std::bad_alloc(); }
};

tether::impl::Declarator* Bindings()
{
    auto* hungry = new tether::impl::CustomClass<CHungry>("CHungry");
    hungry->Constructor<>()->Constructor<int>()->Method("Grow", &CHungry::Grow);
    return tether::Declare("test")
        ->AddFunction(tether::Function("CallHook", &CallHook))
        ->AddFunction(tether::Function("Allocate", &Allocate))
        ->AddClass(hungry);
}

// One kind of host over its own state: what it showed, and the globals the script left.
class CHostUnderTest
{
public:
    virtual ~CHostUnderTest() = default;
    virtual tether::CHost& Host() = 0;
    // Runs the chunk unprotected by the test's own means: the chunk's pcall is what is tested.
    virtual bool Run(const std::string& _code) = 0;
    // The reports shown while _work ran, one text each.
    virtual std::vector<std::string> Shown(const std::function<void()>& _work) = 0;

    std::string Global(const char* _name)
    {
        lua_State* state = Host().GetLuaState();
        lua_getglobal(state, _name);
        const char* text = lua_tostring(state, -1);
        std::string value = text ? text : "<nil>";
        lua_pop(state, 1);
        return value;
    }
};

// The plain binding host: its own error operation raises; what returns goes to standard error.
class CPlainHost : public CHostUnderTest
{
public:
    CPlainHost() : m_State(luaL_newstate())
    {
        luaL_openlibs(m_State);
        m_Host = std::make_unique<tether::CHost>(m_State);
    }
    ~CPlainHost() override
    {
        lua_close(m_State);
        m_Host.reset();
    }
    tether::CHost& Host() override { return *m_Host; }
    bool Run(const std::string& _code) override
    {
        if (luaL_dostring(m_State, _code.c_str()) == 0)
            return true;
        lua_setglobal(m_State, "message");      // shown by the failure
        return false;
    }
    std::vector<std::string> Shown(const std::function<void()>& _work) override
    {
        testing::internal::CaptureStderr();
        _work();
        const std::string output = testing::internal::GetCapturedStderr();
        return output.empty() ? std::vector<std::string>{} : std::vector<std::string>{output};
    }

private:
    lua_State* m_State;
    std::unique_ptr<tether::CHost> m_Host;
};

// The Lua host, whose reports show and return; kept instead of shown.
class CLuaHost : public CHostUnderTest
{
public:
    tether::CHost& Host() override { return m_Lua; }
    bool Run(const std::string& _code) override { return m_Lua.Run(_code); }
    std::vector<std::string> Shown(const std::function<void()>& _work) override
    {
        m_Lua.Reports.clear();
        _work();
        return m_Lua.Reports;
    }

private:
    test::CTextReportingLua m_Lua;
};

TEST(HostErrors, AReportLetsTheScriptGoOnAndARaiseReachesItsPcallInEitherHost)
{
    struct Case
    {
        const char* Name;
        const char* Script;                     // sets "after" once it went on
        const char* Message;                    // the pcall's message, "" for none
        const char* Shown;                      // the one report shown, "" for none
    };
    const Case cases[] = {
        {"a missing hook is reported", "test.CallHook('hooks.Missing') after = 'on'", "",
         "CallLuaFunction: error - can't find function hooks.Missing."},
        {"a failing hook is reported", "hooks = {Broken = function() error('broken', 0) end} "
                                       "test.CallHook('hooks.Broken') after = 'on'", "", "broken"},
        {"a function out of memory raises", "local ok ok, message = pcall(test.Allocate, 1) result = tostring(ok) after = 'on'",
         "test.Allocate: error - not enough memory for the call.", ""},
        {"a constructor out of memory raises", "local ok ok, message = pcall(test.CHungry, 1) result = tostring(ok) after = 'on'",
         "test.CHungry: error - not enough memory for the call.", ""},
        {"a method out of memory raises",
         "local hungry = test.CHungry() local ok ok, message = pcall(hungry.Grow, 2) result = tostring(ok) after = 'on'",
         "test.CHungry.Grow: error - not enough memory for the call.", ""},
    };
    for (const bool plain : {true, false})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(plain ? "plain host: " : "Lua host: ") + c.Name);
            std::unique_ptr<CHostUnderTest> host;
            if (plain)
            {
                host = std::make_unique<CPlainHost>();
            }
            else
            {
                host = std::make_unique<CLuaHost>();
            }
            host->Host().Insert(Bindings());
            g_Host = &host->Host();
            bool ran = false;
            const std::vector<std::string> shown = host->Shown([&] { ran = host->Run(c.Script); });
            g_Host = nullptr;
            EXPECT_TRUE(ran) << host->Global("message");
            EXPECT_EQ("on", host->Global("after"));
            if (*c.Message)
            {
                EXPECT_EQ("false", host->Global("result"));
                EXPECT_EQ(c.Message, host->Global("message"));
            }
            // A hook's error comes with its traceback after the first line.
            ASSERT_EQ(*c.Shown ? 1u : 0u, shown.size()) << (shown.empty() ? "" : shown[0]);
            if (*c.Shown)
            {
                EXPECT_EQ(c.Shown, shown[0].substr(0, shown[0].find('\n')));
            }
        }
    }
}

}  // namespace
}  // namespace oxel::lua
