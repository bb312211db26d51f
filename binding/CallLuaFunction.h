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
    else
    {
        // A class value goes as a copy that Lua owns, pushed as a result is.
        return PushUnbound<B>(_host, _state, B(_argument));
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

namespace impl {

// Pushes the message handler of protected calls: it adds Lua's standard traceback (the debug
// library's) to a text error, so that a report names the calls that led there. Kept in the
// registry, so that pushing it costs no allocation.
void PushMessageHandler(lua_State* _state);

// Calls the function pushed on top of _top with the first _count of the arguments under the
// message handler, reports a failure, takes the result and leaves the stack at _top.
template <class R, class... A>
R CallPushedFunction(CHost& _host, lua_State* _state, int _top, int _count, const A&... _arguments)
{
    PushMessageHandler(_state);
    lua_insert(_state, _top + 1);
    const int pushed = PushCallArguments(_host, _state, _count, std::forward_as_tuple(_arguments...),
                                         std::index_sequence_for<A...>());
    const int status = lua_pcall(_state, pushed, std::is_void_v<R> ? 0 : 1, _top + 1);
    const bool has_result = SettleCall(_host, _state, status, !std::is_void_v<R>);
    if constexpr (std::is_void_v<R>)
    {
        (void)has_result;
        lua_settop(_state, _top);
    }
    else
    {
        R result{};
        if (has_result)
        {
            if constexpr (std::is_same_v<R, bool>)
                result = TakeBoolResult(_host, _state);
            else
                result = TakeStringResult(_host, _state);
        }
        lua_settop(_state, _top);
        return result;
    }
}

// Pushes the function _name of the table at the dotted path _table and returns true, or pushes
// nothing and returns false; a missing function is reported once per table and name.
bool PushHook(CHost& _host, lua_State* _state, const std::string& _table, const char* _name);

}  // namespace impl

namespace impl {

// A compiled callable, for the protected entry: a C function made once per state and kept in
// its registry, so that a protected run allocates nothing (lua_cpcall makes a closure each time).
struct ErasedCallable
{
    void (*Run)(void* _function, lua_State* _state);
    void* Function;
};

template <class F>
void RunErased(void* _function, lua_State* _state)
{
    (*static_cast<F*>(_function))(_state);
}

// Pushes the protected entry, which runs the ErasedCallable given as its light userdata argument.
void PushProtectedEntry(lua_State* _state);

// Makes the protected entry and the message handler with the host: Lua 5.1 can lose a registry
// entry made while the registry grows as it runs out of memory.
void MakeCallEntries(lua_State* _state);

}  // namespace impl

// Runs _function(lua_State*) inside a protected call on the host's state: what it does in Lua
// (allocations, collection steps that run finalisers, metamethods) may raise, and an error is
// reported once through the host instead of ending the program. False after an error.
template <class F>
bool RunProtected(CHost& _host, F&& _function)
{
    lua_State* state = _host.GetLuaState();
    const int top = lua_gettop(state);
    impl::ErasedCallable callable{&impl::RunErased<std::remove_reference_t<F>>, &_function};
    impl::PushProtectedEntry(state);
    lua_pushlightuserdata(state, &callable);
    const int status = lua_pcall(state, 1, 0, 0);
    if (status != 0)
        impl::SettleCall(_host, state, status, false);
    lua_settop(state, top);
    return status == 0;
}

// A full collection from compiled code, protected: a finaliser that raises is reported once and
// the collection goes on with the others.
void CollectGarbage(CHost& _host);

namespace impl {

// Pushes a function with _push (false: nothing to call, reported) and calls it. The lookup and
// the arguments allocate before the call's own protection: all of it runs protected.
template <class R, class Push, class... A>
R CallProtected(CHost& _host, const Push& _push, int _count, const A&... _arguments)
{
    static_assert(sizeof...(A) <= MaxLuaCallArguments, "at most ten arguments");
    static_assert(std::is_void_v<R> || std::is_same_v<R, bool> || std::is_same_v<R, std::string>,
                  "the result is void, bool or std::string");
    std::conditional_t<std::is_void_v<R>, bool, R> result{};
    RunProtected(_host, [&](lua_State* _state) {
        const int top = lua_gettop(_state);
        if (!_push(_state))
            return;
        if constexpr (std::is_void_v<R>)
            CallPushedFunction<R>(_host, _state, top, _count, _arguments...);
        else
            result = CallPushedFunction<R>(_host, _state, top, _count, _arguments...);
    });
    if constexpr (!std::is_void_v<R>)
        return result;
}

}  // namespace impl

// Calls the function at the dotted global path _name with the first _count of the arguments.
// R is void, bool or std::string. Failures are reported through the host; the bool form then
// gives false and the string form an empty text. The stack is left as it was found.
template <class R = void, class... A>
R CallLuaFunction(CHost& _host, const std::string& _name, int _count, const A&... _arguments)
{
    return impl::CallProtected<R>(
        _host, [&](lua_State* _state) { return impl::PushLuaFunction(_host, _state, _name); }, _count,
        _arguments...);
}

// CallLuaFunction for the handlers of a script table that compiled code calls again and again
// (a window's or a widget's events): the function _name of the table at the dotted path
// _table, found without building its dotted name. A function the table lacks is reported the
// first time only, and the call then gives false or an empty text as any failed call.
template <class R = void, class... A>
R CallLuaHook(CHost& _host, const std::string& _table, const char* _name, int _count, const A&... _arguments)
{
    return impl::CallProtected<R>(
        _host, [&](lua_State* _state) { return impl::PushHook(_host, _state, _table, _name); }, _count,
        _arguments...);
}

}  // namespace tether
