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

// Pushes a new table with the given weak mode ("k": its keys keep nothing reachable, "v": its
// values are not kept by it).
inline void PushWeakTable(lua_State* _state, const char* _mode)
{
    lua_newtable(_state);
    lua_createtable(_state, 0, 1);
    lua_pushstring(_state, _mode);
    lua_setfield(_state, -2, "__mode");
    lua_setmetatable(_state, -2);
}

inline void PushWeakKeyedTable(lua_State* _state)
{
    PushWeakTable(_state, "k");
}

}  // namespace tether::impl
