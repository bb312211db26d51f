// The non-template steps of calling Lua functions from compiled code.
#include "binding/CallLuaFunction.h"

#include "binding/Registry.h"

#include "binding/Signature.h"

#include <cmath>
#include <cstring>

namespace tether::impl {

namespace {

constexpr const char* ConversionFailed = "CallLuaFunction: return value can't be converted to desired type.";

bool IsText(lua_State* _state, int _index)
{
    const int type = lua_type(_state, _index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// Answers whether the path names a value and, if so, the value. Run protected: a script's
// table may have an "__index" that raises, which outside a protected call ends the program.
int LookUpByPath(lua_State* _state)
{
    size_t length = 0;
    const char* path = lua_tolstring(_state, 1, &length);
    if (!path || !GetGlobalByPath(_state, std::string(path, length)))
    {
        lua_pushboolean(_state, 0);
        lua_pushnil(_state);
        return 2;
    }
    lua_pushboolean(_state, 1);
    lua_insert(_state, -2);
    return 2;
}

// Registry keys: the addresses are unique, and light userdata keys cost no allocation.
const char MessageHandlerKey = 0;
const char ProtectedEntryKey = 0;
const char ReportedMissingKey = 0;
const char MissingTablesKey = 0;

// The message handler: a text error gains the traceback of debug.traceback, whose first line is
// the error itself; anything else, or a state without the debug library, keeps the error as it is.
int AddTraceback(lua_State* _state)
{
    if (!IsText(_state, 1))
        return 1;
    lua_getfield(_state, LUA_GLOBALSINDEX, "debug");
    if (!lua_istable(_state, -1))
    {
        lua_settop(_state, 1);
        return 1;
    }
    lua_getfield(_state, -1, "traceback");
    if (!lua_isfunction(_state, -1))
    {
        lua_settop(_state, 1);
        return 1;
    }
    lua_pushvalue(_state, 1);
    lua_pushinteger(_state, 2);                 // from the function that raised, not this handler
    lua_call(_state, 2, 1);
    return 1;
}

// Pushes the table at the dotted path by plain reads and returns true; false, with nothing
// pushed, when a part is missing or is no table (the protected lookup then decides, since a
// metatable may answer for it).
bool PushTableRaw(lua_State* _state, const std::string& _path)
{
    lua_pushvalue(_state, LUA_GLOBALSINDEX);
    const char* part = _path.c_str();
    const char* const end = part + _path.size();
    for (;;)
    {
        const char* dot = static_cast<const char*>(std::memchr(part, '.', static_cast<size_t>(end - part)));
        if (!dot)
            dot = end;
        lua_pushlstring(_state, part, static_cast<size_t>(dot - part));
        lua_rawget(_state, -2);
        lua_remove(_state, -2);
        if (!lua_istable(_state, -1))
        {
            lua_pop(_state, 1);
            return false;
        }
        if (dot == end)
            return true;
        part = dot + 1;
    }
}

// Run protected: the table on top's field by an ordinary read, which a metatable may answer.
int ReadField(lua_State* _state)
{
    lua_gettable(_state, 1);
    return 1;
}

// Pushes the field of the table at _index as an ordinary read gives it, nil included, and
// returns true, when plain reads can find it: the table's own field, else along a chain of
// "__index" tables. False, with nothing pushed, where the read would run a function (an
// "__index" function, a userdata's metatable), which only a protected read may run.
bool PushFieldFast(lua_State* _state, int _index, const char* _name)
{
    constexpr int MaxChain = 100;               // Lua's own reads end a longer chain as a loop
    lua_pushstring(_state, _name);
    const int key = lua_gettop(_state);
    lua_pushvalue(_state, _index);
    for (int step = 0; step < MaxChain && lua_istable(_state, -1); ++step)
    {
        lua_pushvalue(_state, key);
        lua_rawget(_state, -2);
        if (!lua_isnil(_state, -1) || !lua_getmetatable(_state, -2))
        {
            lua_replace(_state, key);
            lua_settop(_state, key);
            return true;
        }
        lua_pushliteral(_state, "__index");
        lua_rawget(_state, -2);
        if (lua_isnil(_state, -1))
        {
            lua_replace(_state, key);           // no "__index": the read gives nil
            lua_settop(_state, key);
            return true;
        }
        lua_replace(_state, key + 1);           // on along the chain
        lua_settop(_state, key + 1);
    }
    lua_settop(_state, key - 1);
    return false;
}

// Pushes the field of the table at _index by an ordinary read in protected mode and returns
// true; false, with nothing pushed, when the read raised (reported).
bool PushFieldProtected(CHost& _host, lua_State* _state, int _index, const char* _name)
{
    lua_pushcfunction(_state, &ReadField);
    lua_pushvalue(_state, _index);
    lua_pushstring(_state, _name);
    const int status = lua_pcall(_state, 2, 1, 0);
    if (status == 0)
        return true;
    SettleCall(_host, _state, status, false);
    return false;
}

// Looks the path up as a script would, metamethods and all, in a protected call: pushes whether
// it was found and the value; false, with nothing pushed, when the lookup raised (reported).
bool LookUpProtected(CHost& _host, lua_State* _state, const std::string& _path)
{
    lua_pushcfunction(_state, &LookUpByPath);
    lua_pushlstring(_state, _path.data(), _path.size());
    const int status = lua_pcall(_state, 1, 2, 0);
    if (status == 0)
        return true;
    SettleCall(_host, _state, status, false);
    return false;
}

// Reports the missing function the first time for the key that _push_key pushes: the names
// already reported are kept by that key in the registry table _key, which _make makes.
template <class Make, class PushKey>
void ReportMissingOnce(CHost& _host, lua_State* _state, const void* _key, Make _make, PushKey _push_key,
                       const std::string& _table, const char* _name)
{
    PushRegistryTable(_state, _key, _make);
    _push_key();
    lua_rawget(_state, -2);
    if (!lua_istable(_state, -1))
    {
        lua_pop(_state, 1);
        lua_newtable(_state);
        _push_key();
        lua_pushvalue(_state, -2);
        lua_rawset(_state, -4);
    }
    lua_getfield(_state, -1, _name);
    const bool reported = lua_toboolean(_state, -1) != 0;
    lua_pop(_state, 1);
    if (reported)
        return;
    lua_pushboolean(_state, 1);
    lua_setfield(_state, -2, _name);
    _host.Report("CallLuaFunction: error - can't find function %s.", (_table + "." + _name).c_str());
}

int RunErasedCallable(lua_State* _state)
{
    const auto* callable = static_cast<const ErasedCallable*>(lua_touserdata(_state, 1));
    callable->Run(callable->Function, _state);
    return 0;
}

// Pushes the C function kept in the registry under _key; made with the host, and again only when
// it is missing or a script replaced it there. Pushing it costs no allocation.
void PushKeptFunction(lua_State* _state, const char* _key, lua_CFunction _function)
{
    lua_pushlightuserdata(_state, const_cast<char*>(_key));
    lua_rawget(_state, LUA_REGISTRYINDEX);
    if (lua_tocfunction(_state, -1) == _function)
        return;
    lua_pop(_state, 1);
    lua_pushcfunction(_state, _function);
    lua_pushlightuserdata(_state, const_cast<char*>(_key));
    lua_pushvalue(_state, -2);
    lua_rawset(_state, LUA_REGISTRYINDEX);
}

}  // namespace

void PushProtectedEntry(lua_State* _state)
{
    PushKeptFunction(_state, &ProtectedEntryKey, &RunErasedCallable);
}

void PushMessageHandler(lua_State* _state)
{
    PushKeptFunction(_state, &MessageHandlerKey, &AddTraceback);
}

void MakeCallEntries(lua_State* _state)
{
    PushProtectedEntry(_state);
    PushMessageHandler(_state);
    lua_pop(_state, 2);
}

bool PushHook(CHost& _host, lua_State* _state, const std::string& _table, const char* _name)
{
    const int top = lua_gettop(_state);
    if (!PushTableRaw(_state, _table))
    {
        // Not found by plain reads: the full lookup, which may run metamethods.
        if (!LookUpProtected(_host, _state, _table))
        {
            lua_settop(_state, top);
            return false;
        }
        const int type = lua_type(_state, -1);
        if (!lua_toboolean(_state, -2) || (type != LUA_TTABLE && type != LUA_TUSERDATA))
        {
            // No table: its missing functions are remembered by the table's name.
            lua_settop(_state, top);
            ReportMissingOnce(
                _host, _state, &MissingTablesKey, [_state] { lua_newtable(_state); },
                [&] { lua_pushlstring(_state, _table.data(), _table.size()); }, _table, _name);
            lua_settop(_state, top);
            return false;
        }
        lua_remove(_state, -2);
    }
    const int table = lua_gettop(_state);

    // Looked up afresh at every call: Lua tells nothing when a table or its metatables change,
    // so a method replaced or defined since the last call is the one called now.
    if (!PushFieldFast(_state, table, _name) && !PushFieldProtected(_host, _state, table, _name))
    {
        lua_settop(_state, top);
        return false;
    }
    if (lua_isnil(_state, -1))
    {
        // Reported once for this table and name; the record goes with the table.
        lua_pop(_state, 1);
        ReportMissingOnce(
            _host, _state, &ReportedMissingKey, [_state] { PushWeakKeyedTable(_state); },
            [_state, table] { lua_pushvalue(_state, table); }, _table, _name);
        lua_settop(_state, top);
        return false;
    }
    lua_replace(_state, top + 1);
    lua_settop(_state, top + 1);
    return true;
}

bool PushLuaFunction(CHost& _host, lua_State* _state, const std::string& _name)
{
    if (!LookUpProtected(_host, _state, _name))
        return false;
    if (!lua_toboolean(_state, -2))
    {
        lua_pop(_state, 2);
        _host.Report("CallLuaFunction: error - can't find function %s.", _name.c_str());
        return false;
    }
    lua_remove(_state, -2);
    return true;
}

bool SettleCall(CHost& _host, lua_State* _state, int _status, bool _keep_error_object)
{
    if (_status == 0)
        return true;
    if (IsText(_state, -1))
    {
        size_t length = 0;
        const char* message = lua_tolstring(_state, -1, &length);
        const std::string text(message, length);
        lua_pop(_state, 1);
        _host.ReportText(text.data(), text.size());
        return false;
    }
    if (_keep_error_object)
        return true;
    lua_pop(_state, 1);
    return false;
}

bool TakeBoolResult(CHost& _host, lua_State* _state)
{
    bool result = false;
    switch (lua_type(_state, -1))
    {
    case LUA_TBOOLEAN:
        result = lua_toboolean(_state, -1) != 0;
        break;
    case LUA_TNUMBER:
        result = std::trunc(lua_tonumber(_state, -1)) != 0;
        break;
    default:
        lua_pop(_state, 1);
        _host.Report("%s", ConversionFailed);
        return false;
    }
    lua_pop(_state, 1);
    return result;
}

std::string TakeStringResult(CHost& _host, lua_State* _state)
{
    const ParamInfo text_param = MakeParamInfo<const std::string&>();
    const int index = lua_gettop(_state);
    const size_t mark = _host.GetTemporaryCount();
    std::string result;
    bool converted = false;
    if (ParameterMatcherForClasses::MatchParam(_host, _state, text_param, index, true) < CostImpossible)
    {
        void* object = nullptr;
        if (ParameterMatcher::ExtractParam(_host, _state, text_param, index, object) && object)
        {
            result = *static_cast<const std::string*>(object);
            converted = true;
        }
    }
    _host.ReleaseTemporaries(mark);     // the text built from a Lua string for this call
    lua_pop(_state, 1);
    if (!converted)
        _host.Report("%s", ConversionFailed);
    return result;
}

}  // namespace tether::impl

namespace tether {

void CollectGarbage(CHost& _host)
{
    // Each failed run leaves the finaliser that raised behind it (Lua takes a finaliser off its
    // list before it calls it), so the runs end; a bound keeps a finaliser that makes more
    // failing objects from holding the caller forever.
    for (int run = 0; run < 1000; ++run)
    {
        if (RunProtected(_host, [](lua_State* _state) { lua_gc(_state, LUA_GCCOLLECT, 0); }))
            return;
    }
}

}  // namespace tether
