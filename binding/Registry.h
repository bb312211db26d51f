// Tables the binding and its users keep in the Lua registry under a static object's address.
#pragma once

#include <lua.hpp>

namespace tether::impl {

// Pushes the registry table under the key; _make pushes a new one the first time.
template <typename Make>
void PushRegistryTable(lua_State* _state, const void* _key, Make _make)
{
    lua_pushlightuserdata(_state, const_cast<void*>(_key));
    lua_rawget(_state, LUA_REGISTRYINDEX);
    if (lua_istable(_state, -1))
        return;
    lua_pop(_state, 1);
    _make();
    lua_pushlightuserdata(_state, const_cast<void*>(_key));
    lua_pushvalue(_state, -2);
    lua_rawset(_state, LUA_REGISTRYINDEX);
}

// Pushes a new table whose keys do not keep their values reachable.
inline void PushWeakKeyedTable(lua_State* _state)
{
    lua_newtable(_state);
    lua_createtable(_state, 0, 1);
    lua_pushliteral(_state, "k");
    lua_setfield(_state, -2, "__mode");
    lua_setmetatable(_state, -2);
}

}  // namespace tether::impl
