// Bound calls whose object arguments must be present: a nil one (renderer, font, texture, path
// point) is reported and the call does nothing, so no compiled operation ever sees the null.
// Also: operators written as free functions of the left operand, bound as the class's own.
#pragma once

#include "binding/CustomClass.h"

#include <type_traits>
#include <utility>

namespace oxel::lua {

namespace impl {

// Reports the nil argument of a call; returns no results.
int ReportNilArgument(tether::CHost& _host, const char* _call);
// Reports a call refused for the reason given; returns no results.
int ReportRefusedCall(tether::CHost& _host, const char* _call, const char* _reason);

template <class A>
bool IsPresent(const A& _argument)
{
    if constexpr (std::is_pointer_v<A> && std::is_class_v<std::remove_pointer_t<A>>)
        return _argument != nullptr;
    else
        return true;
}

// A method with its own name at hand for reports.
// The checked calls of one signature: the arguments fetched from index 1, or taken as they
// stand from _first (NotTaken when one is not; null where every call is scored).
struct CheckedCalls
{
    using Function = int (*)(const tether::impl::Results&, void*, const char*);
    using DirectFunction = int (*)(const tether::impl::Results&, void*, const char*, int _first);

    Function Call;
    DirectFunction Direct = nullptr;
};

class CheckedMethod final : public tether::impl::GenericMethod
{
public:
    CheckedMethod(const char* _name, bool _const, const tether::impl::Signature& _signature, CheckedCalls _calls)
        : GenericMethod(_name, _const, false, _signature, nullptr), m_Calls(_calls)
    {
    }
    CheckedMethod(const char* _name, bool _const, const tether::impl::Signature& _signature,
                  CheckedCalls::Function _function)
        : CheckedMethod(_name, _const, _signature, CheckedCalls{_function})
    {
    }

    int Call(const tether::impl::Results& _out, tether::impl::CustomLuaVariable* _record) override
    {
        if (!_record->GetObject())
            return tether::impl::ReportNullObject(_out.Host, _record, GetName());
        return m_Calls.Call(_out, _record->GetObject(), GetName().c_str());
    }
    int CallDirect(const tether::impl::Results& _out, tether::impl::CustomLuaVariable* _record, int _first) override
    {
        if (!m_Calls.Direct || !_record->GetObject())
            return tether::impl::NotTaken;
        return m_Calls.Direct(_out, _record->GetObject(), GetName().c_str(), _first);
    }

private:
    CheckedCalls m_Calls;
};

class CheckedFunction final : public tether::impl::GenericFunction
{
public:
    CheckedFunction(const char* _name, const tether::impl::Signature& _signature, CheckedCalls _calls)
        : GenericFunction(_name, _signature, nullptr), m_Calls(_calls)
    {
    }

    int Call(const tether::impl::Results& _out) override { return m_Calls.Call(_out, nullptr, GetLuaName().c_str()); }
    int CallDirect(const tether::impl::Results& _out) override
    {
        if (!m_Calls.Direct)
            return tether::impl::NotTaken;
        return m_Calls.Direct(_out, nullptr, GetLuaName().c_str(), 1);
    }

private:
    CheckedCalls m_Calls;
};

// Refuses nil objects among the arguments read, then calls Callee: a member function of T, a
// free function taking the T first (Self is T& or const T&), or, for T void, a free function of
// the arguments alone.
template <class T, auto Callee, class Self, class R, class... A>
int CallCheckedWith(const tether::impl::Results& _out, void* _object, const char* _name,
                    tether::impl::SlotsFor<A...>& _slots)
{
    return _slots.Apply([&](auto&&... _arguments) -> int {
        if (!(IsPresent(_arguments) && ...))
            return ReportNilArgument(_out.Host, _name);
        return tether::impl::CallAndPush<R>(_out, [&]() -> decltype(auto) {
            if constexpr (std::is_member_function_pointer_v<decltype(Callee)>)
                return (static_cast<T*>(_object)->*Callee)(std::forward<decltype(_arguments)>(_arguments)...);
            else if constexpr (std::is_void_v<T>)
                return Callee(std::forward<decltype(_arguments)>(_arguments)...);
            else
                return Callee(*static_cast<T*>(_object), std::forward<decltype(_arguments)>(_arguments)...);
        });
    });
}

template <class T, auto Callee, class Self, class R, class... A>
int CallChecked(const tether::impl::Results& _out, void* _object, const char* _name)
{
    tether::impl::SlotsFor<A...> slots;
    if (!slots.Fetch(_out.Host, _out.State, 1))
        return 0;
    return CallCheckedWith<T, Callee, Self, R, A...>(_out, _object, _name, slots);
}

template <class T, auto Callee, class Self, class R, class... A>
int CallCheckedDirect(const tether::impl::Results& _out, void* _object, const char* _name, int _first)
{
    tether::impl::SlotsFor<A...> slots;
    if (!slots.Take(_out.Host, _out.State, _first))
        return tether::impl::NotTaken;
    return CallCheckedWith<T, Callee, Self, R, A...>(_out, _object, _name, slots);
}

template <class T, auto Callee, class Self, class R, class... A>
constexpr CheckedCalls CheckedCallsOf{&CallChecked<T, Callee, Self, R, A...>,
                                      &CallCheckedDirect<T, Callee, Self, R, A...>};

template <class T, auto Callee, class C, class R, class... A>
tether::impl::GenericMethod* MakeChecked(const char* _name, bool _const, R (C::*)(A...))
{
    return tether::impl::WithResultKind<R>(
        new CheckedMethod(_name, _const, tether::impl::ArgPack<A...>::Sig, CheckedCallsOf<T, Callee, T&, R, A...>));
}

template <class T, auto Callee, class C, class R, class... A>
tether::impl::GenericMethod* MakeChecked(const char* _name, bool _const, R (C::*)(A...) const)
{
    return tether::impl::WithResultKind<R>(
        new CheckedMethod(_name, _const, tether::impl::ArgPack<A...>::Sig, CheckedCallsOf<T, Callee, T&, R, A...>));
}

template <class T, auto Callee, class Self, class R, class... A>
tether::impl::GenericMethod* MakeChecked(const char* _name, bool _const, R (*)(Self, A...))
{
    return tether::impl::WithResultKind<R>(new CheckedMethod(_name, _const, tether::impl::ArgPack<A...>::Sig,
                                                             CheckedCallsOf<T, Callee, Self, R, A...>));
}

template <auto Callee, class R, class... A>
tether::impl::GenericFunction* MakeCheckedFunction(const char* _name, R (*)(A...))
{
    auto* function =
        new CheckedFunction(_name, tether::impl::ArgPack<A...>::Sig, CheckedCallsOf<void, Callee, void, R, A...>);
    function->SetResultKind(tether::impl::ResultKindOf<R>());
    return function;
}

}  // namespace impl

// Adds a method whose pointer arguments must not be nil. _const is its constness for scripts
// (drawing is const there even where the compiled call changes the renderer's batch).
template <class T, auto Callee>
void AddChecked(tether::impl::GenericClass* _class, const char* _name, bool _const)
{
    _class->AddMethod(impl::MakeChecked<T, Callee>(_name, _const, Callee));
}

// A free function whose pointer arguments must not be nil.
template <auto Callee>
tether::impl::GenericFunction* CheckedFunction(const char* _name)
{
    return impl::MakeCheckedFunction<Callee>(_name, Callee);
}

// An operator handled by a free function of the left operand (the object) and the right one.
template <class T, class R, class Self, class A>
void AddOperator(tether::impl::GenericClass* _class, int _index, R (*_handler)(Self, A))
{
    using namespace tether::impl;
    _class->AddOperator(_index, WithResultKind<R>(new MethodClass(
                                    "", true, true, true, ArgPack<A>::Sig, nullptr, &Invoke<R, A>, &InvokeDirect<R, A>,
                                    StoreCallee(_handler), reinterpret_cast<ErasedCaller>(&CallWithSelf<T, Self, R, A>))));
}

}  // namespace oxel::lua
