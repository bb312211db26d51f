// Bound operations that need the host: they check their arguments first and, when one is
// refused, report it and give no result.
#pragma once

#include "binding/Containers.h"
#include "binding/CustomClass.h"

#include <type_traits>
#include <typeinfo>
#include <utility>

namespace oxel::lua {

// A body returns the number of results it pushed. One that gives no record (nothing, numbers,
// texts) is int (tether::CHost&, lua_State*, T& object, A... arguments); one that gives records
// pushes them through the results it is given: int (const tether::impl::Results&, T&, A...).
template <class T, auto Body, class... A>
int CallRaw(tether::CHost& _host, lua_State* _state, tether::impl::CustomLuaVariable* _record)
{
    tether::impl::SlotsFor<A...> slots;
    if (!slots.Fetch(_host, _state, 1))
        return 0;
    T& object = *static_cast<T*>(_record->GetObject());
    return slots.Apply([&](auto&&... _arguments) {
        return Body(_host, _state, object, std::forward<decltype(_arguments)>(_arguments)...);
    });
}

template <class T, auto Body, class... A>
int CallRawResults(const tether::impl::Results& _out, tether::impl::CustomLuaVariable* _record)
{
    tether::impl::SlotsFor<A...> slots;
    if (!slots.Fetch(_out.Host, _out.State, 1))
        return 0;
    T& object = *static_cast<T*>(_record->GetObject());
    return slots.Apply([&](auto&&... _arguments) {
        return Body(_out, object, std::forward<decltype(_arguments)>(_arguments)...);
    });
}

// A body that gives no record.
template <class T, auto Body, class... A>
void AddRaw(tether::impl::GenericClass* _class, const char* _name, bool _const)
{
    _class->AddMethod(new tether::impl::RawMethod(_name, _const, tether::impl::ArgPack<A...>::Sig,
                                                  &CallRaw<T, Body, A...>));
}

// A body that pushes records of _kind through its results.
template <class T, auto Body, class... A>
void AddRaw(tether::impl::GenericClass* _class, const char* _name, bool _const, tether::impl::ResultKind _kind)
{
    _class->AddMethod(new tether::impl::RawMethod(_name, _const, tether::impl::ArgPack<A...>::Sig,
                                                  &CallRawResults<T, Body, A...>, _kind));
}

// Pushes a new object made for the script in place of one that every miss of a lookup hands
// out (the one empty text or group), whatever kind the binding declares for what it finds: a
// record made writable with __const then writes into the script's own object, never into what
// the next lookup reads. Lua owns the object; the record is read-only, as the shared one was.
template <class T, class... Args>
int PushOwnInstead(const tether::impl::Results& _out, Args&&... _args)
{
    tether::impl::GenericClass* owner = tether::impl::FindClassForValue(_out.Host, &typeid(T));
    if (!owner)
        return 0;
    const tether::impl::Results owned{_out.Host, _out.State, tether::impl::ResultKind::Owner, 0};
    return tether::impl::PushCopy(owned, owner, new T(std::forward<Args>(_args)...), true);
}

}  // namespace oxel::lua
