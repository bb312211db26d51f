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

private:
    lua_State* m_State;
    std::unique_ptr<CHost> m_Host;
};

}  // namespace tether::test
