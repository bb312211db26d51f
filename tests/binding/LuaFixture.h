// A Lua state with the plain binding host (whose reports raise Lua errors) for binding tests.
#pragma once

#include "binding/Tether.h"

#include <lua.hpp>

#include <memory>
#include <string>

namespace tether::test {

class CLuaFixture
{
public:
    CLuaFixture() : m_State(luaL_newstate())
    {
        luaL_openlibs(m_State);
        m_Host = std::make_unique<CHost>(m_State);
    }
    ~CLuaFixture()
    {
        lua_close(m_State);   // finalisers still use the classes, so the host goes after
        m_Host.reset();
    }

    lua_State* State() const { return m_State; }
    CHost& Host() const { return *m_Host; }

    // Runs a chunk; returns the error message, or "" when it ran.
    std::string Run(const std::string& _code)
    {
        const int top = lua_gettop(m_State);
        std::string error;
        if (luaL_loadstring(m_State, _code.c_str()) != 0 || lua_pcall(m_State, 0, 0, 0) != 0)
        {
            const char* text = lua_tostring(m_State, -1);
            error = text ? text : "(error object)";
        }
        lua_settop(m_State, top);
        return error;
    }

    // A global read back after a run.
    std::string GlobalString(const char* _name)
    {
        lua_getglobal(m_State, _name);
        const char* text = lua_tostring(m_State, -1);
        std::string value = text ? text : "<nil>";
        lua_pop(m_State, 1);
        return value;
    }
    double GlobalNumber(const char* _name)
    {
        lua_getglobal(m_State, _name);
        const double value = lua_tonumber(m_State, -1);
        lua_pop(m_State, 1);
        return value;
    }

    // Inserts inside a protected call, since a report of the plain host raises; "" when no report.
    std::string ProtectedInsert(impl::Declarator* _declarator)
    {
        struct Call
        {
            CHost* Host;
            impl::Declarator* Declarator;
        } call{m_Host.get(), _declarator};
        const int status = lua_cpcall(
            m_State,
            [](lua_State* _state) -> int {
                Call* call = static_cast<Call*>(lua_touserdata(_state, 1));
                call->Host->Insert(call->Declarator);
                return 0;
            },
            &call);
        std::string error;
        if (status != 0)
        {
            const char* text = lua_tostring(m_State, -1);
            error = text ? text : "(error object)";
            lua_pop(m_State, 1);
        }
        return error;
    }

private:
    lua_State* m_State;
    std::unique_ptr<CHost> m_Host;
};

}  // namespace tether::test
