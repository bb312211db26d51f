// The method closures each record caches, and the lookups the Lua VM serves from that cache.
#include "binding/MethodCache.h"

#include "binding/Dispatch.h"
#include "binding/GenericClass.h"
#include "binding/Host.h"
#include "binding/Records.h"
#include "binding/Registry.h"

#include <lua.hpp>

namespace tether::impl {

namespace {

// The key of a closure cache's own record, for the cache's misses.
const char CacheObjectKey = 0;
// Registry keys: the weak set of the caches that serve lookups without a C call, and the
// metatable that sends their misses back to the member lookup.
const char CacheSetKey = 0;
const char CacheMissMetaKey = 0;

// A record's closure cache is its environment table while that is the table the binding made
// for it, which the record itself remembers: a script may set any environment, or a key of
// any table, but not the record's memory.
bool IsClosureCache(lua_State* _state, const CustomLuaVariable& _record, int _table)
{
    return _record.GetCache() && lua_topointer(_state, _table) == _record.GetCache();
}

// Pushes the closure cache of the record at _index (absolute), or nil when it has none: its
// environment, or, once a script replaced that, the "__index" of the record's own metatable,
// where the VM goes on finding the cached closures.
void PushClosureCache(lua_State* _state, const CustomLuaVariable& _record, int _index)
{
    lua_getfenv(_state, _index);
    if (IsClosureCache(_state, _record, lua_gettop(_state)))
        return;
    lua_pop(_state, 1);
    if (_record.GetCache() && lua_getmetatable(_state, _index))
    {
        lua_pushliteral(_state, "__index");
        lua_rawget(_state, -2);
        lua_remove(_state, -2);
        if (IsClosureCache(_state, _record, lua_gettop(_state)))
            return;
        lua_pop(_state, 1);
    }
    lua_pushnil(_state);
}

// A miss of a cache that serves lookups itself: (cache, key) becomes (object, key) for the
// member lookup, which adds the closure to the cache. Whatever else it is given goes to the
// lookup as nothing, which reports it.
int CacheMiss(lua_State* _state)
{
    lua_settop(_state, 2);
    if (lua_istable(_state, 1))
    {
        lua_pushlightuserdata(_state, const_cast<char*>(&CacheObjectKey));
        lua_rawget(_state, 1);
    }
    else
        lua_pushnil(_state);
    lua_replace(_state, 1);
    return MetaOperatorIndex(_state);
}

// From the first lookup of a method on an object on, the object has a metatable of its own, a
// copy of its class's whose "__index" is the closure cache: the Lua VM then finds a cached
// closure by itself, without calling into C for the lookup. The cache's misses (members met for
// the first time, properties) reach the member lookup through the cache's metatable. The cache
// is emptied whenever a cached closure could have become wrong (ForgetMethodClosures).
void ServeLookupsFromCache(CHost& _host, lua_State* _state, int _cache)
{
    if (!lua_getmetatable(_state, 1))
        return;
    const int shared = lua_gettop(_state);
    lua_getfield(_state, shared, "__index");
    const bool served = lua_istable(_state, -1);
    lua_pop(_state, 1);
    if (served)
    {
        lua_pop(_state, 1);
        return;
    }
    lua_createtable(_state, 0, 8);
    const int own = lua_gettop(_state);
    lua_pushnil(_state);
    while (lua_next(_state, shared) != 0)
    {
        lua_pushvalue(_state, -2);
        lua_insert(_state, -2);
        lua_rawset(_state, own);
    }
    lua_pushvalue(_state, _cache);
    lua_setfield(_state, own, "__index");

    lua_pushlightuserdata(_state, const_cast<char*>(&CacheObjectKey));
    lua_pushvalue(_state, 1);
    lua_rawset(_state, _cache);
    PushRegistryTable(_state, &CacheMissMetaKey, [&] {
        lua_createtable(_state, 0, 1);
        lua_pushlightuserdata(_state, &_host);
        lua_pushcclosure(_state, CacheMiss, 1);
        lua_setfield(_state, -2, "__index");
    });
    lua_setmetatable(_state, _cache);
    PushRegistryTable(_state, &CacheSetKey, [&] { PushWeakKeyedTable(_state); });
    lua_pushvalue(_state, _cache);
    lua_pushboolean(_state, 1);
    lua_rawset(_state, -3);
    lua_pop(_state, 1);

    lua_setmetatable(_state, 1);
    lua_pop(_state, 1);
}

// Empties one closure cache of its closures; its marks stay.
void ClearCache(lua_State* _state, int _cache)
{
    lua_pushnil(_state);
    while (lua_next(_state, _cache) != 0)
    {
        lua_pop(_state, 1);
        if (lua_type(_state, -1) == LUA_TSTRING)
        {
            lua_pushvalue(_state, -1);
            lua_pushnil(_state);
            lua_rawset(_state, _cache);
        }
    }
}

// Pushes the method closure for the record and the route's overloads. Each record keeps the
// closures made for it in its environment table, by member name, so that a loop of obj.Method(x)
// makes one closure, not one per call; a cached closure serves while it points at the binding
// the record's class and const flag lead to now.
}  // namespace

int PushMethodClosure(CHost& _host, lua_State* _state, const CustomLuaVariable& _record, const MethodRoute& _route)
{
    auto* binding = const_cast<MethodBinding*>(&_route.Bindings[_record.IsConst() ? 1 : 0]);
    auto* own = static_cast<CustomLuaVariable*>(lua_touserdata(_state, 1));
    PushClosureCache(_state, *own, 1);
    const int cache = lua_gettop(_state);
    if (!lua_isnil(_state, cache))
    {
        lua_pushvalue(_state, 2);
        lua_rawget(_state, cache);
        if (lua_tocfunction(_state, -1) == GenericClass::LuaMethodCallProxieFunction &&
            lua_getupvalue(_state, -1, 1))
        {
            // Only a closure made for this record and the binding it leads to now serves.
            const auto* data = static_cast<const MethodClosureData*>(lua_touserdata(_state, -1));
            const bool current = data && lua_objlen(_state, -1) == sizeof(MethodClosureData) &&
                                 data->Binding == binding && data->Record == own;
            lua_pop(_state, 1);
            if (current)
            {
                lua_replace(_state, cache);
                return 1;
            }
        }
        lua_pop(_state, 1);
    }
    else
    {
        // The environment every userdata starts with is shared: the record gets a table of its own.
        lua_pop(_state, 1);
        lua_createtable(_state, 0, 2);
        lua_pushvalue(_state, -1);
        lua_setfenv(_state, 1);
        own->SetCache(lua_topointer(_state, -1));
    }
    auto* data = static_cast<MethodClosureData*>(lua_newuserdata(_state, sizeof(MethodClosureData)));
    data->Record = own;
    data->Binding = binding;
    lua_pushvalue(_state, 1);
    lua_pushcclosure(_state, GenericClass::LuaMethodCallProxieFunction, 2);
    lua_pushvalue(_state, 2);
    lua_pushvalue(_state, -2);
    lua_rawset(_state, cache);
    ServeLookupsFromCache(_host, _state, cache);
    lua_replace(_state, cache);
    return 1;
}

void ForgetMethodClosures(lua_State* _state, int _index)
{
    const CustomLuaVariable* record = GetRecord(_state, _index);
    if (!record)
        return;
    if (_index < 0 && _index > LUA_REGISTRYINDEX)
        _index = lua_gettop(_state) + _index + 1;
    PushClosureCache(_state, *record, _index);
    if (lua_istable(_state, -1))
        ClearCache(_state, lua_gettop(_state));
    lua_pop(_state, 1);
}

void ForgetAllMethodClosures(lua_State* _state)
{
    lua_pushlightuserdata(_state, const_cast<char*>(&CacheSetKey));
    lua_rawget(_state, LUA_REGISTRYINDEX);
    if (lua_istable(_state, -1))
    {
        const int set = lua_gettop(_state);
        lua_pushnil(_state);
        while (lua_next(_state, set) != 0)
        {
            lua_pop(_state, 1);
            ClearCache(_state, lua_gettop(_state));
        }
    }
    lua_pop(_state, 1);
}

}  // namespace tether::impl
