// Calling a Lua function by its dotted global name from compiled code, with up to ten typed
// arguments, without a result or with a bool or narrow string result.
#pragma once

#include "binding/Arguments.h"
#include "binding/Host.h"

#include <lua.hpp>

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tether {

namespace impl {

constexpr int MaxLuaCallArguments = 10;

// Pushes the function found at the dotted path and returns true, or reports the missing
// function through the host and pushes nothing.
bool PushLuaFunction(CHost& _host, lua_State* _state, const std::string& _name);

// After lua_pcall with the given status: reports a text error and pops it, returning false.
// With _keep_error_object, an error value that is no text stays as the "result" (true);
// otherwise it is popped (false).
bool SettleCall(CHost& _host, lua_State* _state, int _status, bool _keep_error_object);

// Take the value on top as the result of the call, pop it and report a value that does not
// convert.
bool TakeBoolResult(CHost& _host, lua_State* _state);
std::string TakeStringResult(CHost& _host, lua_State* _state);

// Pushes one argument by its type; returns the number of values pushed (0 after a report).
template <class A>
int PushCallArgument(CHost& _host, lua_State* _state, const A& _argument)
{
    using B = std::decay_t<A>;
    if constexpr (std::is_same_v<B, std::string>)
    {
        // Narrow text goes to Lua as a string.
        lua_pushlstring(_state, _argument.data(), _argument.size());
        return 1;
    }
    else if constexpr (std::is_pointer_v<B> || std::is_arithmetic_v<B> || std::is_enum_v<B>)
        return PushResult<B>(_host, _state, B(_argument));
    else
    {
        // A class value goes as a copy that Lua owns.
        GenericClass* owner = FindClassForValue(_host, &typeid(B));
        if (!owner)
            return 0;
        return PushObjectByValue(_host, _state, owner, new B(_argument), false);
    }
}

template <class Tuple, size_t... I>
int PushCallArguments([[maybe_unused]] CHost& _host, [[maybe_unused]] lua_State* _state,
                      [[maybe_unused]] int _count, [[maybe_unused]] const Tuple& _arguments,
                      std::index_sequence<I...>)
{
    int pushed = 0;
    ((static_cast<int>(I) < _count ? (pushed += PushCallArgument(_host, _state, std::get<I>(_arguments))) : 0),
     ...);
    return pushed;
}

}  // namespace impl

// Calls the function at the dotted global path _name with the first _count of the arguments.
// R is void, bool or std::string. Failures are reported through the host; the bool form then
// gives false and the string form an empty text. The stack is left as it was found.
template <class R = void, class... A>
R CallLuaFunction(CHost& _host, const std::string& _name, int _count, const A&... _arguments)
{
    static_assert(sizeof...(A) <= impl::MaxLuaCallArguments, "at most ten arguments");
    static_assert(std::is_void_v<R> || std::is_same_v<R, bool> || std::is_same_v<R, std::string>,
                  "the result is void, bool or std::string");
    lua_State* state = _host.GetLuaState();
    const int top = lua_gettop(state);
    const auto restore = [state, top] { lua_settop(state, top); };

    if (!impl::PushLuaFunction(_host, state, _name))
    {
        restore();
        if constexpr (!std::is_void_v<R>)
            return R();
        else
            return;
    }
    const int pushed = impl::PushCallArguments(_host, state, _count, std::forward_as_tuple(_arguments...),
                                               std::index_sequence_for<A...>());
    const int status = lua_pcall(state, pushed, std::is_void_v<R> ? 0 : 1, 0);
    const bool has_result = impl::SettleCall(_host, state, status, !std::is_void_v<R>);
    if constexpr (std::is_void_v<R>)
    {
        (void)has_result;
        restore();
    }
    else
    {
        R result{};
        if (has_result)
        {
            if constexpr (std::is_same_v<R, bool>)
                result = impl::TakeBoolResult(_host, state);
            else
                result = impl::TakeStringResult(_host, state);
        }
        restore();
        return result;
    }
}

}  // namespace tether
