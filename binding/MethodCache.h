// The method closures each record caches in a table of its own. Private to the binding.
#pragma once

struct lua_State;

namespace tether {

class CHost;

namespace impl {

class CustomLuaVariable;
struct MethodBinding;
struct MethodRoute;

// What a method closure reads on every call, in one userdata: its first upvalue. The second
// is the object's userdata, which the closure keeps alive while it lives (the cache alone does
// not: it belongs to the userdata).
struct MethodClosureData
{
    CustomLuaVariable* Record;
    const MethodBinding* Binding;
};

// Pushes the method closure for the record at index 1 (name at 2) and the route's overloads: a
// cached one while it points at the binding the record's class and const flag lead to now.
int PushMethodClosure(CHost& _host, lua_State* _state, const CustomLuaVariable& _record, const MethodRoute& _route);

}  // namespace impl
}  // namespace tether
