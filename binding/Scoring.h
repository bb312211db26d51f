// The scoring of arguments against a signature, inline for the dispatchers: every call from Lua
// scores at least one candidate.
#pragma once

#include "binding/CustomLuaVariable.h"
#include "binding/Signature.h"

#include <lua.hpp>

#include <cstdint>

namespace tether::impl {

// Costs of the scalar kinds that look at nothing but the Lua type, by kind and by type + 1
// (none, nil, boolean, light userdata, number, string, table, function, userdata, thread).
extern const int32_t ScalarCosts[5][10];
constexpr int TypedKinds = 5;
static_assert(static_cast<int>(ParamKind::ParamBool) == TypedKinds - 1, "the rows follow the kinds");
static_assert(LUA_TNONE == -1 && LUA_TTHREAD == 8, "the columns follow Lua's types");

// The scalar kinds that look further than the type, and class parameters.
int32_t OtherScalarCost(lua_State* _state, const ParamInfo& _param, int _index, int _type);
int32_t ClassCost(CHost& _host, lua_State* _state, const ParamInfo& _param, int _index, int _type,
                  bool _allow_implicit);

inline int32_t ScalarCost(lua_State* _state, const ParamInfo& _param, int _index, int _type)
{
    const int kind = static_cast<int>(_param.Kind);
    if (kind < TypedKinds)
        return ScalarCosts[kind][_type + 1];   // lua_type gives LUA_TNONE to LUA_TTHREAD
    return OtherScalarCost(_state, _param, _index, _type);
}

inline CallArguments::CallArguments(lua_State* _state) : Top(lua_gettop(_state))
{
}

// The Lua type of a stack slot, read once per call.
inline int TypeAt(lua_State* _state, CallArguments& _arguments, int _index)
{
    if (_index < 0 || _index > CallArguments::Known)
        return lua_type(_state, _index);
    const uint32_t bit = uint32_t(1) << _index;
    if (!(_arguments.Read & bit))
    {
        _arguments.Types[_index] = static_cast<int8_t>(lua_type(_state, _index));
        _arguments.Read |= bit;
    }
    return _arguments.Types[_index];
}

// MatchSignature over arguments read once for all candidates.
inline int32_t MatchArguments(CHost& _host, lua_State* _state, const Signature& _signature, int _first, int _count,
                              bool _allow_implicit, CallArguments& _arguments)
{
    const int given = _arguments.Top - _first + 1;
    const int available = given > 0 ? given : 0;
    if (_signature.Arity == 0 && available == 0)
        return CostExact;
    if (_count == 0 ? available != _signature.Arity : (available < _count || _count < _signature.Arity))
        return CostImpossible;
    int64_t cost = CostExact;
    for (int i = 0; i < _signature.Arity; ++i)
    {
        const ParamInfo& param = _signature.Params[i];
        const int index = _first + i;
        const int type = TypeAt(_state, _arguments, index);
        const int32_t one = param.Kind == ParamKind::ParamClass
                                ? ClassCost(_host, _state, param, index, type, _allow_implicit)
                                : ScalarCost(_state, param, index, type);
        cost *= one;
        if (cost >= CostImpossible)
            return CostImpossible;
    }
    return static_cast<int32_t>(cost);
}

}  // namespace tether::impl
