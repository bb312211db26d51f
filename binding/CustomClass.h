// Registration of compiled classes, functions and constants. Each item is a thin template over
// the bound signature; scoring, dispatch and reports live in the non-template core.
#pragma once

#include "binding/Arguments.h"
#include "binding/CallGuard.h"
#include "binding/CustomLuaVariable.h"
#include "binding/GenericClass.h"
#include "binding/Host.h"
#include "binding/Items.h"
#include "binding/Policy.h"

#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace tether {

namespace impl {

// The finaliser of T's records. It finalises a record of T alone (a script that reached
// another class's "__gc" through the debug library gets nothing done), and a record once: its
// object is let go of and forgotten.
template <class T>
int Finalise(lua_State* _state)
{
    CustomLuaVariable* record = GetRecord(_state, 1);
    if (!record || record->GetClass()->GetType() != &typeid(T))
        return 0;
    if (record->IsOwned() && record->GetObject())
    {
        T* object = static_cast<T*>(record->GetObject());
        record->SetObject(nullptr);
        record->SetOwnedAndShown(false);
        // A container's iterators and element records go, and the counts on its elements.
        if constexpr (IsContainer<T>)
        {
            if (CHost* host = HostOfRecord(_state, *record))
                host->ContainerGone(object);
        }
        // The record of a counted object holds a count, which it gives back. Either waits for
        // the calls that run on the object (a finaliser reached through the debug library).
        if constexpr (IsCounted<T>::value)
            tether::ReleaseAfterCalls(object);
        else if constexpr (std::is_destructible_v<T>)
            tether::DeleteAfterCalls(object);
    }
    return 0;
}

// The object's most derived address, which names it in the calls that run on it.
template <class T>
const void* IdentityOfObject(const void* _object)
{
    return Identity(static_cast<const T*>(_object));
}

template <class T>
std::weak_ptr<const void> LivenessOf(const void* _object)
{
    return TetherLiveness(static_cast<const T*>(_object));
}

// A temporary container that a call filled gives back the counts on its elements as it goes.
template <class T>
class PinningImplicitCreatedHolder final : public ConcreteImplicitCreatedHolder<T>
{
public:
    PinningImplicitCreatedHolder(CHost& _host, T* _object) : ConcreteImplicitCreatedHolder<T>(_object), m_Host(_host)
    {
    }
    ~PinningImplicitCreatedHolder() override { m_Host.ContainerGone(this->GetObject()); }

private:
    CHost& m_Host;
};

template <class T>
ImplicitCreatedHolder* MakeImplicitHolder([[maybe_unused]] CHost& _host, void* _object)
{
    if constexpr (PinsElements<T>)
        return new PinningImplicitCreatedHolder<T>(_host, static_cast<T*>(_object));
    else if constexpr (std::is_destructible_v<T>)
        return new ConcreteImplicitCreatedHolder<T>(static_cast<T*>(_object));
    else
        return new ImplicitCreatedHolder();
}

// What a function pointer or member function pointer is.
template <class F>
struct FunctionTraits;

template <class R, class... A>
struct FunctionTraits<R (*)(A...)>
{
    static constexpr bool IsMember = false;
    using Pointer = R (*)(A...);
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R (*)(A...)>
{
};
template <class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...)>
{
    static constexpr bool IsMember = true;
    static constexpr bool IsConst = false;
    using Pointer = R (C::*)(A...);
};
template <class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...) const>
{
    static constexpr bool IsMember = true;
    static constexpr bool IsConst = true;
    using Pointer = R (C::*)(A...) const;
};
template <class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : FunctionTraits<R (C::*)(A...)>
{
};
template <class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : FunctionTraits<R (C::*)(A...) const>
{
};

// A bound callee (a function or member function pointer) kept as bytes, so that the classes
// holding it need no template: only the small callers and invokers below are instantiated,
// the invokers once per argument list rather than once per bound function.
struct CalleeStorage
{
    alignas(void*) unsigned char Bytes[2 * sizeof(void*)];
};

template <class P>
CalleeStorage StoreCallee(P _callee)
{
    static_assert(sizeof(P) <= sizeof(CalleeStorage::Bytes), "a callee too large to store");
    CalleeStorage storage{};
    std::memcpy(storage.Bytes, &_callee, sizeof(P));
    return storage;
}

template <class P>
P LoadCallee(const CalleeStorage& _storage)
{
    P callee;
    std::memcpy(&callee, _storage.Bytes, sizeof(P));
    return callee;
}

using ErasedCaller = void (*)();
// Fetches the arguments from _first, calls, pushes the result; one per argument list.
using Invoker = int (*)(const Results& _out, int _first, void* _object, const CalleeStorage& _callee,
                        ErasedCaller _caller);

template <class R, class... A>
using Caller = R (*)(void* _object, const CalleeStorage& _callee, A... _arguments);

// Calls with the arguments read and pushes the result.
template <class R, class... A>
int CallWithSlots(const Results& _out, void* _object, const CalleeStorage& _callee, ErasedCaller _caller,
                  SlotsFor<A...>& _slots)
{
    const Caller<R, A...> caller = reinterpret_cast<Caller<R, A...>>(_caller);
    return CallAndPush<R>(_out, [&]() -> decltype(auto) {
        [[maybe_unused]] const PinRenewal<SlotsFor<A...>> renewal(_out.Host, _slots);
        return _slots.Apply([&](auto&&... _arguments) -> decltype(auto) {
            return caller(_object, _callee, std::forward<decltype(_arguments)>(_arguments)...);
        });
    });
}

template <class R, class... A>
int Invoke(const Results& _out, int _first, void* _object, const CalleeStorage& _callee, ErasedCaller _caller)
{
    SlotsFor<A...> slots;
    if (!slots.Fetch(_out.Host, _out.State, _first))
        return 0;
    return CallWithSlots<R, A...>(_out, _object, _callee, _caller, slots);
}

// Invoke for the only candidate of the call's argument count, the arguments checked as they
// are read: NotTaken when one is not taken as it stands.
template <class R, class... A>
int InvokeDirect(const Results& _out, int _first, void* _object, const CalleeStorage& _callee, ErasedCaller _caller)
{
    SlotsFor<A...> slots;
    if (!slots.Take(_out.Host, _out.State, _first))
        return NotTaken;
    return CallWithSlots<R, A...>(_out, _object, _callee, _caller, slots);
}

template <class R, class... A>
R CallFree(void*, const CalleeStorage& _callee, A... _arguments)
{
    return LoadCallee<R (*)(A...)>(_callee)(std::forward<A>(_arguments)...);
}

template <class T, class P, class R, class... A>
R CallMember(void* _object, const CalleeStorage& _callee, A... _arguments)
{
    return (static_cast<T*>(_object)->*LoadCallee<P>(_callee))(std::forward<A>(_arguments)...);
}

template <class T, class Self, class R, class... A>
R CallWithSelf(void* _object, const CalleeStorage& _callee, A... _arguments)
{
    const auto function = LoadCallee<R (*)(Self, A...)>(_callee);
    if constexpr (std::is_pointer_v<Self>)
        return function(static_cast<T*>(_object), std::forward<A>(_arguments)...);
    else
        return function(*static_cast<T*>(_object), std::forward<A>(_arguments)...);
}

// A bound free function.
class FunctionClass final : public GenericFunction
{
public:
    FunctionClass(const char* _name, const Signature& _signature, GenericMethodPolicy* _policy, Invoker _invoke,
                  Invoker _invoke_direct, const CalleeStorage& _callee, ErasedCaller _caller)
        : GenericFunction(_name, _signature, _policy), m_Invoke(_invoke), m_InvokeDirect(_invoke_direct),
          m_Callee(_callee), m_Caller(_caller)
    {
    }

    int Call(const Results& _out) override { return m_Invoke(_out, 1, nullptr, m_Callee, m_Caller); }
    int CallDirect(const Results& _out) override { return m_InvokeDirect(_out, 1, nullptr, m_Callee, m_Caller); }

private:
    Invoker m_Invoke;
    Invoker m_InvokeDirect;
    CalleeStorage m_Callee;
    ErasedCaller m_Caller;
};

// A bound member function, a free function bound as a method (the object first), or an operator
// handler over all operands (which needs no object).
class MethodClass final : public GenericMethod
{
public:
    MethodClass(const char* _name, bool _const, bool _self_first, bool _needs_object, const Signature& _signature,
                GenericMethodPolicy* _policy, Invoker _invoke, Invoker _invoke_direct, const CalleeStorage& _callee,
                ErasedCaller _caller)
        : GenericMethod(_name, _const, _self_first, _signature, _policy), m_NeedsObject(_needs_object),
          m_Invoke(_invoke), m_InvokeDirect(_invoke_direct), m_Callee(_callee), m_Caller(_caller)
    {
    }

    int Call(const Results& _out, CustomLuaVariable* _record) override
    {
        void* object = _record ? _record->GetObject() : nullptr;
        if (m_NeedsObject && !object)
            return ReportNullObject(_out.Host, _record, GetName());
        return m_Invoke(_out, 1, object, m_Callee, m_Caller);
    }
    int CallDirect(const Results& _out, CustomLuaVariable* _record, int _first) override
    {
        void* object = _record ? _record->GetObject() : nullptr;
        if (m_NeedsObject && !object)
            return NotTaken;
        return m_InvokeDirect(_out, _first, object, m_Callee, m_Caller);
    }

private:
    bool m_NeedsObject;
    Invoker m_Invoke;
    Invoker m_InvokeDirect;
    CalleeStorage m_Callee;
    ErasedCaller m_Caller;
};

// A method with the result kind of its result type.
template <class R>
GenericMethod* WithResultKind(GenericMethod* _method)
{
    _method->SetResultKind(ResultKindOf<R>());
    return _method;
}

template <class R, class... A>
GenericFunction* MakeFunction(const char* _name, R (*_function)(A...), GenericMethodPolicy* _policy)
{
    auto* function = new FunctionClass(_name, ArgPack<A...>::Sig, _policy, &Invoke<R, A...>, &InvokeDirect<R, A...>,
                                       StoreCallee(_function), reinterpret_cast<ErasedCaller>(&CallFree<R, A...>));
    function->SetResultKind(ResultKindOf<R>());
    return function;
}

template <class T, class C, class R, class... A>
GenericMethod* MakeMethod(const char* _name, bool _self_first, R (C::*_method)(A...), GenericMethodPolicy* _policy)
{
    using P = R (T::*)(A...);   // a base's member applies to T directly
    return WithResultKind<R>(new MethodClass(_name, false, _self_first, true, ArgPack<A...>::Sig, _policy,
                                             &Invoke<R, A...>, &InvokeDirect<R, A...>, StoreCallee(P(_method)),
                                             reinterpret_cast<ErasedCaller>(&CallMember<T, P, R, A...>)));
}

template <class T, class C, class R, class... A>
GenericMethod* MakeMethod(const char* _name, bool _self_first, R (C::*_method)(A...) const,
                          GenericMethodPolicy* _policy)
{
    using P = R (T::*)(A...) const;
    return WithResultKind<R>(new MethodClass(_name, true, _self_first, true, ArgPack<A...>::Sig, _policy,
                                             &Invoke<R, A...>, &InvokeDirect<R, A...>, StoreCallee(P(_method)),
                                             reinterpret_cast<ErasedCaller>(&CallMember<T, P, R, A...>)));
}

template <class T, class R, class Self, class... A>
GenericMethod* MakeGlobalMethod(const char* _name, R (*_function)(Self, A...), GenericMethodPolicy* _policy)
{
    constexpr bool is_const = std::is_const_v<std::remove_pointer_t<std::remove_reference_t<Self>>>;
    return WithResultKind<R>(new MethodClass(_name, is_const, false, true, ArgPack<A...>::Sig, _policy,
                                             &Invoke<R, A...>, &InvokeDirect<R, A...>, StoreCallee(_function),
                                             reinterpret_cast<ErasedCaller>(&CallWithSelf<T, Self, R, A...>)));
}

// BinaryOperatorGenerator: a handler over every operand in Lua's order, the object usually first.
template <class R, class... A>
GenericMethod* MakeBinaryOperatorGenerator(R (*_function)(A...), GenericMethodPolicy* _policy)
{
    return WithResultKind<R>(new MethodClass("", true, false, false, ArgPack<A...>::Sig, _policy, &Invoke<R, A...>,
                                             &InvokeDirect<R, A...>, StoreCallee(_function),
                                             reinterpret_cast<ErasedCaller>(&CallFree<R, A...>)));
}

// Hands the value a script assigns at _index to _assign, converted as an argument of type V
// would be; a value that cannot be converted is reported and assigns nothing.
template <class V, class Assign>
void AssignFromScript(CHost& _host, lua_State* _state, int _index, const Assign& _assign)
{
    const ParamInfo& param = ArgPack<V>::Params[0];
    typename Arg<V>::Store store{};
    // A value taken as it stands needs no scoring.
    if (Arg<V>::Take(_host, _state, _index, store, param))
        return _assign(Arg<V>::Pass(store));
    if (CanAssignFrom(_host, _state, param, _index) && Arg<V>::Fetch(_host, _state, _index, store, param))
        _assign(Arg<V>::Pass(store));
}

// A data member; class-typed members are read as owned copies.
template <class T, class C, class M>
class MemberClass final : public GenericMember
{
public:
    explicit MemberClass(M C::*_member) : m_Member(_member) {}

    int Get(const Results& _out, CustomLuaVariable* _record) override
    {
        C* object = static_cast<T*>(_record->GetObject());
        if constexpr (KindOf<M>() == ParamKind::ParamClass)
            return PushResult<std::remove_cv_t<M>>(_out, std::remove_cv_t<M>(object->*m_Member));
        else
            return PushResult<const M&>(_out, object->*m_Member);
    }

    int Set(CHost& _host, lua_State* _state, CustomLuaVariable* _record, int _index) override
    {
        if constexpr (CanAssign)
        {
            C* object = static_cast<T*>(_record->GetObject());
            AssignFromScript<const M&>(_host, _state, _index, [&](const M& _value) { object->*m_Member = _value; });
        }
        return 0;
    }

    bool CanSet() const override { return CanAssign; }
    // A class-typed member is read as a copy.
    ResultKind GetResultKind() const override { return ResultKindOf<std::remove_cv_t<M>>(); }

private:
    static constexpr bool CanAssign = !std::is_const_v<M> && std::is_copy_assignable_v<M>;
    M C::*m_Member;
};

// A property made of a getter and an optional setter, both free functions of the object.
template <class T, class R, class V>
class FreePropertyClass final : public GenericMember
{
public:
    FreePropertyClass(R (*_get)(const T&), void (*_set)(T&, V)) : m_Get(_get), m_Set(_set) {}

    int Get(const Results& _out, CustomLuaVariable* _record) override
    {
        const T& object = *static_cast<const T*>(_record->GetObject());
        return CallAndPush<R>(_out, [&]() -> decltype(auto) { return m_Get(object); });
    }

    int Set(CHost& _host, lua_State* _state, CustomLuaVariable* _record, int _index) override
    {
        if (m_Set)
            AssignFromScript<V>(_host, _state, _index,
                                [&](V _value) { m_Set(*static_cast<T*>(_record->GetObject()), std::forward<V>(_value)); });
        return 0;
    }

    bool CanSet() const override { return m_Set != nullptr; }
    ResultKind GetResultKind() const override { return ResultKindOf<R>(); }

private:
    R (*m_Get)(const T&);
    void (*m_Set)(T&, V);   // null for a read-only property
};

template <class V>
class CustomConstant final : public GenericConstant
{
public:
    CustomConstant(const char* _name, V _value) : GenericConstant(_name), m_Value(_value) {}

    void Push(CHost& _host, lua_State* _state) const override
    {
        if constexpr (std::is_pointer_v<V>)
        {
            using C = std::remove_pointer_t<V>;
            if (PushRecord(Results{_host, _state, GetResultKind(), 0}, &typeid(std::remove_cv_t<C>),
                           const_cast<std::remove_cv_t<C>*>(m_Value), std::is_const_v<C>) == 0)
                lua_pushnil(_state);   // keeps the pair for the table store complete
        }
        else
            lua_pushnumber(_state, static_cast<lua_Number>(m_Value));
    }

    // A pointer constant is an object the program keeps for the state's whole life.
    ResultKind GetResultKind() const override
    {
        return std::is_pointer_v<V> ? ResultKindOf<V>() : ResultKind::NoRecord;
    }

private:
    V m_Value;
};

template <class T, class... A>
void* CreateObject(lua_State* _state, CHost& _host, int _first)
{
    SlotsFor<A...> slots;
    if (!slots.Fetch(_host, _state, _first))
        return nullptr;
    [[maybe_unused]] const PinRenewal<SlotsFor<A...>> renewal(_host, slots);
    return slots.Apply([](auto&&... _arguments) -> void* {
        return new T(std::forward<decltype(_arguments)>(_arguments)...);
    });
}

template <class T, class B>
void* InheritanceUpCast(void* _object)
{
    return static_cast<B*>(static_cast<T*>(_object));
}

template <class T, class B>
void* InheritanceDownCast(void* _object)
{
    return dynamic_cast<T*>(static_cast<B*>(_object));
}

template <class T, class B>
void* PointeeUpCast(void* _object)
{
    return static_cast<B*>(static_cast<T*>(_object)->get());
}

template <class T>
class CustomClass : public GenericClass
{
public:
    explicit CustomClass(const char* _lua_name, Finaliser _finaliser = &Finalise<T>)
        : GenericClass(_lua_name, _finaliser, &typeid(T), &MakeImplicitHolder<T>)
    {
        SetIdentity(&IdentityOfObject<T>);
        if constexpr (HasLiveness<T>::value)
            SetLivenessGetter(&LivenessOf<T>);
        if constexpr (impl::IsCounted<T>::value)
            SetCounting(&AddRefOf<T>, &ReleaseOf<T>);
    }

    // Calling the class table with matching arguments builds a T that Lua owns (a counted T:
    // whose first count the record holds). An explicit constructor is never used for implicit
    // conversion.
    template <class... A>
    CustomClass* Constructor(GenericMethodPolicy* _policy = nullptr, bool _explicit = false)
    {
        AddConstructor(new ConstructorDescriptor(&typeid(T), ArgPack<A...>::Sig, &CreateObject<T, A...>, _policy,
                                                 _explicit));
        return this;
    }

    template <class F>
    CustomClass* Method(const char* _name, F _method, GenericMethodPolicy* _policy = nullptr)
    {
        static_assert(FunctionTraits<F>::IsMember, "Method takes a member function; use GlobalMethod");
        using Pointer = typename FunctionTraits<F>::Pointer;
        AddMethod(MakeMethod<T>(_name, false, Pointer(_method), _policy));
        return this;
    }

    template <class R, class Self, class... A>
    CustomClass* GlobalMethod(const char* _name, R (*_function)(Self, A...), GenericMethodPolicy* _policy = nullptr)
    {
        AddMethod(MakeGlobalMethod<T>(_name, _function, _policy));
        return this;
    }

    template <class C, class M>
    CustomClass* Property(const char* _name, M C::*_member)
    {
        AddProperty(_name, new MemberClass<T, C, M>(_member));
        return this;
    }

    template <class R>
    CustomClass* Property(const char* _name, R (*_get)(const T&))
    {
        AddProperty(_name, new FreePropertyClass<T, R, const R&>(_get, nullptr));
        return this;
    }

    template <class R, class V>
    CustomClass* Property(const char* _name, R (*_get)(const T&), void (*_set)(T&, V))
    {
        AddProperty(_name, new FreePropertyClass<T, R, V>(_get, _set));
        return this;
    }

    template <class V>
    CustomClass* Constant(const char* _name, V _value)
    {
        AddConstant(new CustomConstant<V>(_name, _value));
        return this;
    }

    // A member function handles the operator with the object first (removed before the call);
    // a free function receives every operand in Lua's order.
    template <class F>
    CustomClass* Operator(int _index, F _handler, GenericMethodPolicy* _policy = nullptr)
    {
        using Pointer = typename FunctionTraits<F>::Pointer;
        if constexpr (FunctionTraits<F>::IsMember)
            AddOperator(_index, MakeMethod<T>("", true, Pointer(_handler), _policy));
        else
            AddOperator(_index, MakeBinaryOperatorGenerator(Pointer(_handler), _policy));
        return this;
    }

    // A real base class: its members are found through it, casts go both ways, and its class
    // constants are copied into this class's table.
    template <class B>
    CustomClass* Base()
    {
        void* (*down)(void*) = nullptr;
        if constexpr (std::is_polymorphic_v<B>)
            down = &InheritanceDownCast<T, B>;
        AddBase(new ClassInheritanceConvertAdapter(&typeid(B), &InheritanceUpCast<T, B>, down));
        return this;
    }

    // A pointer holder converting to its pointee through get().
    template <class B>
    CustomClass* UpCast()
    {
        AddBase(new ClassUpCastConvertAdapter(&typeid(B), &PointeeUpCast<T, B>));
        return this;
    }

};

}  // namespace impl

// A free function for a declarator.
template <class F>
impl::GenericFunction* Function(const char* _name, F _function, impl::GenericMethodPolicy* _policy = nullptr)
{
    using Pointer = typename impl::FunctionTraits<F>::Pointer;
    return impl::MakeFunction(_name, Pointer(_function), _policy);
}

// A constant for a declarator: a number, or a pointer to an object of a registered class.
template <class V>
impl::GenericConstant* Constant(const char* _name, V _value)
{
    return new impl::CustomConstant<V>(_name, _value);
}

}  // namespace tether
