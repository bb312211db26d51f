// Script texts made into functions.
#include "scene/ScriptText.h"

#include "framework/lua/Lua.h"

#include <lua.hpp>

namespace zorn {

bool DefineScriptFunction(oxel::lua::CLua& _lua, const std::string& _text, const std::string& _source)
{
    lua_State* state = _lua.GetLuaState();
    const int top = lua_gettop(state);
    // Compiled, never run, as a chunk of its own.
    if (luaL_loadbuffer(state, _text.data(), _text.size(), "=quest script") != 0)
    {
        _lua.ReportLastError();
        lua_settop(state, top);
        return false;
    }
    lua_settop(state, top);
    // Named by its own text, as the host names the chunks it runs.
    if (luaL_loadbuffer(state, _source.data(), _source.size(), _source.c_str()) != 0 ||
        lua_pcall(state, 0, 0, 0) != 0)
    {
        _lua.ReportLastError();
        lua_settop(state, top);
        return false;
    }
    lua_settop(state, top);
    return true;
}

}  // namespace zorn
