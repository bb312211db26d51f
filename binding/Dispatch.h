// The Lua-facing entries of the library: global functions, member lookups, reflection.
#pragma once

struct lua_State;

namespace tether {

class CHost;

namespace impl {

class CustomLuaVariable;
class NameString;

int LuaGlobalFunctionDispatcher(lua_State* _state);
int MetaOperatorIndex(lua_State* _state);
int MetaOperatorNewIndex(lua_State* _state);

// Empties the method closures cached for the object at the index, or for every object, when
// the ones cached could be wrong: its const flag changed, or an insertion changed the routes.
void ForgetMethodClosures(lua_State* _state, int _index);
void ForgetAllMethodClosures(lua_State* _state);

// Reports a call on a record without an object; returns no results.
int ReportNullObject(CHost& _host, const CustomLuaVariable* _record, const NameString& _name);

// The host of a Lua entry; raises a Lua error when the state has none.
CHost& HostOf(lua_State* _state);
// The host a closure carries in an upvalue (made by this host, so it is the state's own).
CHost& HostOf(lua_State* _state, int _upvalue);

// The reflection globals.
int LuaGetRttiType(lua_State* _state);
int LuaGetType(lua_State* _state);
int LuaGetTypeEx(lua_State* _state);
int LuaCastUnsafe(lua_State* _state);
int LuaConst(lua_State* _state);
int LuaCast(lua_State* _state);

}  // namespace impl
}  // namespace tether
