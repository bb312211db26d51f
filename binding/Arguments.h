// Per-type glue of bound calls: what a parameter type is, how its argument is fetched from Lua
// and how a result is pushed. Everything of substance is in Signature.cpp and Dispatch.cpp;
// these templates only pick the right non-template routine for a type.
#pragma once

#include "binding/Dispatch.h"
#include "binding/GenericClass.h"
#include "binding/Host.h"
#include "binding/Pins.h"
#include "binding/Records.h"
#include "binding/Scoring.h"
#include "binding/Signature.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace tether::impl {

template <class A>
using Bare = std::remove_cv_t<std::remove_reference_t<A>>;

template <class B>
constexpr bool IsNarrowText = std::is_pointer_v<B> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<B>>, char>;
template <class B>
constexpr bool IsWideText = std::is_pointer_v<B> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<B>>, wchar_t>;

template <class A>
constexpr ParamKind KindOf()
{
    using B = Bare<A>;
    if constexpr (std::is_same_v<B, bool>)
        return ParamKind::ParamBool;
    else if constexpr (std::is_same_v<B, char>)
        return ParamKind::ParamChar;
    else if constexpr (std::is_same_v<B, wchar_t>)
        return ParamKind::ParamWChar;
    else if constexpr (IsNarrowText<B>)
        return ParamKind::ParamString;
    else if constexpr (IsWideText<B>)
        return ParamKind::ParamWString;
    else if constexpr (std::is_enum_v<B> || (std::is_integral_v<B> && std::is_signed_v<B>))
        return ParamKind::ParamInteger;
    else if constexpr (std::is_integral_v<B>)
        return ParamKind::ParamUnsigned;
    else if constexpr (std::is_same_v<B, float>)
        return ParamKind::ParamFloat;
    else if constexpr (std::is_floating_point_v<B>)
        return ParamKind::ParamDouble;
    else
        return ParamKind::ParamClass;
}

// The class behind a class parameter (T, T&, const T&, T*, const T*).
template <class A>
using ClassOf = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<A>>>;

template <class A>
constexpr ParamInfo MakeParamInfo()
{
    constexpr ParamKind kind = KindOf<A>();
    if constexpr (kind != ParamKind::ParamClass)
        return ParamInfo{kind, false, true, false, false, nullptr};
    else
    {
        using NoRef = std::remove_reference_t<A>;
        constexpr bool pointer = std::is_pointer_v<NoRef>;
        constexpr bool reference = std::is_reference_v<A>;
        constexpr bool declared_const = pointer ? std::is_const_v<std::remove_pointer_t<NoRef>> : std::is_const_v<NoRef>;
        constexpr bool by_value = !pointer && !reference;
        // A value is a copy; a non-const reference of either kind (T&& is moved from) could
        // change the object, so a const record never reaches one.
        constexpr bool accepts_const = declared_const || by_value;
        return ParamInfo{kind, declared_const, accepts_const, pointer, reference, &typeid(ClassOf<A>)};
    }
}

// The parameter table of one argument list, shared by every binding with that list.
// Constant data, so that no start-up code is made per argument list.
template <class... A>
struct ArgPack
{
    static constexpr ParamInfo Params[sizeof...(A) + 1] = {MakeParamInfo<A>()..., ParamInfo{}};
    static constexpr Signature Sig = {Params, static_cast<int>(sizeof...(A)),
                                      ((KindOf<A>() == ParamKind::ParamClass) || ... || false)};
};

// Numeric conversions of arguments; a boolean reads as 0 or 1.
inline double ToNumber(lua_State* _state, int _index)
{
    const double value = lua_tonumber(_state, _index);
    // lua_tonumber gives 0 for a boolean, so only a zero needs a second look.
    if (value == 0.0 && lua_type(_state, _index) == LUA_TBOOLEAN)
        return lua_toboolean(_state, _index) ? 1.0 : 0.0;
    return value;
}

// The integer type an integer parameter stands for: an enumeration's underlying type.
template <class B, bool IsEnum = std::is_enum_v<B>>
struct IntegerOf
{
    using Type = B;
};
template <class B>
struct IntegerOf<B, true>
{
    using Type = std::underlying_type_t<B>;
};

// A number as a 64-bit integer: truncated toward zero; not-a-number gives 0 and a number beyond
// the 64-bit range the nearest limit, so the cast is never out of range.
inline std::int64_t Int64FromNumber(double _number)
{
    constexpr double beyond = 9223372036854775808.0;   // 2^63, exact in a double
    if (!(_number == _number))
        return 0;
    if (_number >= beyond)
        return std::numeric_limits<std::int64_t>::max();
    if (_number < -beyond)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(_number);
}

// An integer parameter of type B (an enumeration through its underlying type) takes the low bits
// of the number as a 64-bit integer: a 32-bit mask or colour built as a number keeps its bits
// (0xFF000000 reaches an int as -16777216), and -1 reaches an unsigned parameter with all bits
// set. The narrowing goes through the unsigned type, where it is arithmetic modulo 2^n.
template <class B>
B IntegerFromNumber(double _number)
{
    using I = typename IntegerOf<B>::Type;
    using Unsigned = std::make_unsigned_t<I>;
    const auto bits = static_cast<Unsigned>(static_cast<std::uint64_t>(Int64FromNumber(_number)));
    if constexpr (std::is_signed_v<I>)
    {
        // The top bit set stands for a negative value: two's complement, spelled out so that no
        // conversion to a signed type is ever out of its range.
        constexpr Unsigned top = static_cast<Unsigned>(std::numeric_limits<I>::max());
        if (bits > top)
            return static_cast<B>(static_cast<I>(static_cast<I>(bits - top - 1) + std::numeric_limits<I>::min()));
    }
    return static_cast<B>(static_cast<I>(bits));
}

template <class B>
B ToIntegerOf(lua_State* _state, int _index)
{
    return IntegerFromNumber<B>(ToNumber(_state, _index));
}

inline bool ToBool(lua_State* _state, int _index)
{
    if (lua_type(_state, _index) == LUA_TNUMBER)
        return std::fabs(lua_tonumber(_state, _index)) >= 1.0;   // non-zero once truncated toward zero
    return lua_toboolean(_state, _index) != 0;
}

// The number of an argument that a numeric or boolean parameter takes as it stands (a number,
// or a boolean as 0 or 1: what ToNumber reads), with the type read once.
inline bool TakeNumber(lua_State* _state, int _index, double& _number)
{
    const int type = lua_type(_state, _index);
    if (type == LUA_TNUMBER)
        _number = lua_tonumber(_state, _index);
    else if (type == LUA_TBOOLEAN)
        _number = lua_toboolean(_state, _index) ? 1.0 : 0.0;
    else
        return false;
    return true;
}

// The object of a class argument that is a record of the parameter's class (or of a class
// derived from it) and may be passed as it stands. Nil, implicit construction, a null object
// for a reference and every report are left to scoring and ExtractParam.
inline bool TakeObject(CHost& _host, lua_State* _state, const ParamInfo& _param, int _index, void*& _object)
{
    CustomLuaVariable* record = GetRecord(_state, _index);
    if (!record || !IsUsable(_host, *record) || (record->IsConst() && !_param.AcceptsConst))
        return false;
    const GenericClass* owner = record->GetClass();
    void* object = record->GetObject();
    if (owner->GetType() != _param.Type)
    {
        if (!owner->IsDerivedFrom(_param.Type))
            return false;
        object = owner->UpCastPointer(_param.Type, object);
    }
    if (!object && !_param.Pointer)
        return false;
    _object = object;
    return true;
}

struct WideArgument
{
    std::wstring Text;
    bool Null = true;
};

// Fetch: reads the argument at _index into a store (false after a report); Take: the same in
// one pass with the check, for a lone candidate (false, with no report, where scoring must
// decide); Pass: hands it on.
template <class A, ParamKind Kind = KindOf<A>()>
struct Arg
{
    using B = Bare<A>;
    using Store = B;
    static bool Fetch(CHost&, lua_State* _state, int _index, Store& _store, const ParamInfo&)
    {
        if constexpr (Kind == ParamKind::ParamBool)
            _store = ToBool(_state, _index);
        else if constexpr (Kind == ParamKind::ParamChar)
            _store = ToChar(_state, _index);
        else if constexpr (Kind == ParamKind::ParamWChar)
            _store = ToWChar(_state, _index);
        else if constexpr (Kind == ParamKind::ParamInteger || Kind == ParamKind::ParamUnsigned)
            _store = ToIntegerOf<B>(_state, _index);
        else
            _store = static_cast<B>(ToNumber(_state, _index));
        return true;
    }
    static bool Take(CHost& _host, lua_State* _state, int _index, Store& _store, const ParamInfo& _param)
    {
        if constexpr (Kind == ParamKind::ParamChar || Kind == ParamKind::ParamWChar)
        {
            if (OtherScalarCost(_state, _param, _index, lua_type(_state, _index)) >= CostImpossible)
                return false;
            return Fetch(_host, _state, _index, _store, _param);
        }
        else
        {
            // The cost table's numeric and boolean rows take exactly numbers and booleans.
            double number = 0;
            if (!TakeNumber(_state, _index, number))
                return false;
            if constexpr (Kind == ParamKind::ParamBool)
                _store = std::fabs(number) >= 1.0;
            else if constexpr (Kind == ParamKind::ParamInteger || Kind == ParamKind::ParamUnsigned)
                _store = IntegerFromNumber<B>(number);
            else
                _store = static_cast<B>(number);
            return true;
        }
    }
    static B& Pass(Store& _store) { return _store; }
};

template <class A>
struct Arg<A, ParamKind::ParamString>
{
    using Store = const char*;
    static bool Fetch(CHost&, lua_State* _state, int _index, Store& _store, const ParamInfo&)
    {
        _store = lua_isnil(_state, _index) ? nullptr : lua_tostring(_state, _index);
        return true;
    }
    static bool Take(CHost&, lua_State* _state, int _index, Store& _store, const ParamInfo&)
    {
        const int type = lua_type(_state, _index);
        if (type == LUA_TSTRING)
            _store = lua_tostring(_state, _index);
        else if (type == LUA_TNIL)
            _store = nullptr;
        else
            return false;
        return true;
    }
    static Bare<A> Pass(Store& _store) { return const_cast<Bare<A>>(_store); }
};

template <class A>
struct Arg<A, ParamKind::ParamWString>
{
    using Store = WideArgument;
    static bool Fetch(CHost&, lua_State* _state, int _index, Store& _store, const ParamInfo&)
    {
        _store.Null = lua_isnil(_state, _index);
        if (!_store.Null)
            _store.Text = ToWString(_state, _index);
        return true;
    }
    static bool Take(CHost& _host, lua_State* _state, int _index, Store& _store, const ParamInfo& _param)
    {
        const int type = lua_type(_state, _index);
        return (type == LUA_TSTRING || type == LUA_TNIL) && Fetch(_host, _state, _index, _store, _param);
    }
    static Bare<A> Pass(Store& _store) { return _store.Null ? nullptr : const_cast<Bare<A>>(_store.Text.c_str()); }
};

// A class argument's object as the parameter takes it: a pointer, a moved value or a reference.
template <class A>
decltype(auto) PassObject(void* _object)
{
    using C = std::remove_pointer_t<std::remove_reference_t<A>>;
    if constexpr (std::is_pointer_v<std::remove_reference_t<A>>)
        return static_cast<C*>(_object);
    else if constexpr (std::is_rvalue_reference_v<A>)
        return std::move(*static_cast<ClassOf<A>*>(_object));
    else
        return static_cast<std::remove_reference_t<A>&>(*static_cast<ClassOf<A>*>(_object));
}

template <class A>
struct ObjectArg
{
    using Store = void*;
    static bool Fetch(CHost& _host, lua_State* _state, int _index, Store& _store, const ParamInfo& _param)
    {
        return ParameterMatcher::ExtractParam(_host, _state, _param, _index, _store);
    }
    static bool Take(CHost& _host, lua_State* _state, int _index, Store& _store, const ParamInfo& _param)
    {
        return TakeObject(_host, _state, _param, _index, _store);
    }
    static decltype(auto) Pass(Store& _store) { return PassObject<A>(_store); }
};

// The argument of a text class parameter. A Lua string becomes the text that the class's
// implicit construction from chars makes, but in a text the host lends for the call, which
// keeps its buffer from call to call: no object, holder or buffer is made per call. Anything
// else goes as for any class.
template <class Text>
struct TextArgument
{
    TextArgument() = default;
    TextArgument(const TextArgument&) = delete;
    TextArgument& operator=(const TextArgument&) = delete;
    ~TextArgument()
    {
        if (Lender)
            Lender->GiveBack(Mark);
    }

    void* Object = nullptr;
    TextLender<Text>* Lender = nullptr;   // set while a lent text holds the argument
    size_t Mark = 0;
};

template <class A>
struct TextArg
{
    using Text = ClassOf<A>;
    using Store = TextArgument<Text>;
    static bool Fetch(CHost& _host, lua_State* _state, int _index, Store& _store, const ParamInfo& _param)
    {
        return TakeText(_host, _state, _index, _store, _param) ||
               ParameterMatcher::ExtractParam(_host, _state, _param, _index, _store.Object);
    }
    static bool Take(CHost& _host, lua_State* _state, int _index, Store& _store, const ParamInfo& _param)
    {
        return TakeText(_host, _state, _index, _store, _param) ||
               TakeObject(_host, _state, _param, _index, _store.Object);
    }
    static decltype(auto) Pass(Store& _store) { return PassObject<A>(_store.Object); }

private:
    // A Lua string, when the host knows the class (else scoring reports it as for any class).
    static bool TakeText(CHost& _host, lua_State* _state, int _index, Store& _store, const ParamInfo& _param)
    {
        if (lua_type(_state, _index) != LUA_TSTRING || !_host.FindClassByType(_param.Type))
            return false;
        size_t length = 0;
        const char* chars = lua_tolstring(_state, _index, &length);
        TextLender<Text>& lender = _host.Texts<Text>();
        _store.Mark = lender.GetLent();
        Text& text = lender.Lend();
        _store.Lender = &lender;
        ConvertText(chars, length, text);
        _store.Object = &text;
        return true;
    }
};

template <class A>
struct Arg<A, ParamKind::ParamClass> : std::conditional_t<IsTextClass<ClassOf<A>>, TextArg<A>, ObjectArg<A>>
{
};

template <size_t I, class A>
struct Slot
{
    typename Arg<A>::Store Value{};
};

template <class Sequence, class... A>
struct Slots;

template <size_t... I, class... A>
struct Slots<std::index_sequence<I...>, A...> : Slot<I, A>...
{
    bool Fetch([[maybe_unused]] CHost& _host, [[maybe_unused]] lua_State* _state, [[maybe_unused]] int _first)
    {
        return (Arg<A>::Fetch(_host, _state, _first + static_cast<int>(I), static_cast<Slot<I, A>&>(*this).Value,
                              ArgPack<A...>::Params[I]) &&
                ...);
    }
    // Fetch for the only candidate of the call's argument count (the caller checked the count):
    // each argument taken as it stands; false, with nothing reported, leaves the call to scoring.
    bool Take([[maybe_unused]] CHost& _host, [[maybe_unused]] lua_State* _state, [[maybe_unused]] int _first)
    {
        return (Arg<A>::Take(_host, _state, _first + static_cast<int>(I), static_cast<Slot<I, A>&>(*this).Value,
                             ArgPack<A...>::Params[I]) &&
                ...);
    }
    template <class F>
    decltype(auto) Apply(F&& _function)
    {
        return _function(Arg<A>::Pass(static_cast<Slot<I, A>&>(*this).Value)...);
    }

    // Whether a call may change a container argument whose elements its records pin.
    static constexpr bool ChangesPins = (ChangesPinnedContainer<A> || ... || false);

    // Renews the pins of each such container argument once the call has run.
    void RenewPins([[maybe_unused]] CHost& _host)
    {
        (RenewPinsOf<A>(_host, static_cast<Slot<I, A>&>(*this).Value), ...);
    }

private:
    template <class B, class S>
    static void RenewPinsOf([[maybe_unused]] CHost& _host, [[maybe_unused]] const S& _store)
    {
        if constexpr (ChangesPinnedContainer<B>)
        {
            if (_store)
                PinElements(_host, *static_cast<const ClassOf<B>*>(_store));
        }
    }
};

template <class... A>
using SlotsFor = Slots<std::index_sequence_for<A...>, A...>;

// Renews the pins of the container arguments that a call could change as it goes out of scope:
// after the call returns, before its result is pushed. Nothing at all for a call that takes no
// such container.
template <class S, bool = S::ChangesPins>
class PinRenewal
{
public:
    PinRenewal(CHost&, S&) {}
};

template <class S>
class PinRenewal<S, true>
{
public:
    PinRenewal(CHost& _host, S& _slots) : m_Host(_host), m_Slots(_slots) {}
    PinRenewal(const PinRenewal&) = delete;
    PinRenewal& operator=(const PinRenewal&) = delete;
    ~PinRenewal() { m_Slots.RenewPins(m_Host); }

private:
    CHost& m_Host;
    S& m_Slots;
};

// A class whose objects a list or manager owns declares, beside the class, a free function
// std::weak_ptr<const void> TetherLiveness(const T*) that expires when the object goes; its
// records check it on every use. Found by argument-dependent lookup. It is the one protocol of
// checked handles, whatever the token behind it (a life token, a shared owner's weak count, the
// host's alive token).
template <class T, class = void>
struct HasLiveness : std::false_type
{
};
template <class T>
struct HasLiveness<T, std::void_t<decltype(TetherLiveness(std::declval<const T*>()))>> : std::true_type
{
};

// A value class whose copies point into the object they came from (a position in a container)
// says so with a static constexpr bool PointsIntoSource = true.
template <class T, class = void>
struct PointsIntoSource : std::false_type
{
};
template <class T>
struct PointsIntoSource<T, std::void_t<decltype(T::PointsIntoSource)>> : std::bool_constant<T::PointsIntoSource>
{
};

// The kind of record a result of type R becomes. A pointer or reference into an object that
// is counted holds a count of its own; one that a list owns is checked through its token; any
// other keeps the record it came from (the dispatcher gives it that record).
template <class R>
constexpr ResultKind ResultKindOf()
{
    using B = Bare<R>;
    if constexpr (std::is_void_v<R> || KindOf<R>() != ParamKind::ParamClass)
        return ResultKind::NoRecord;
    else if constexpr (std::is_pointer_v<B> || std::is_lvalue_reference_v<R>)
    {
        using C = ClassOf<R>;
        if constexpr (IsCounted<C>::value)
            return ResultKind::Owner;
        else if constexpr (HasLiveness<C>::value)
            return ResultKind::Checked;
        else
            return ResultKind::Borrowed;
    }
    else if constexpr (PointsIntoSource<B>::value)
        return ResultKind::Borrowed;
    else
        return ResultKind::Owner;
}

// Pushes a result by its type through _out; returns the number of values pushed. A record
// whose kind is not the one _out's binding declares is refused, with a report.
template <class R>
int PushResult(const Results& _out, R&& _value)
{
    using B = Bare<R>;
    lua_State* const state = _out.State;
    if constexpr (std::is_same_v<B, bool>)
        lua_pushboolean(state, _value ? 1 : 0);
    else if constexpr (std::is_same_v<B, char>)
        PushChar(state, _value);
    else if constexpr (std::is_same_v<B, wchar_t>)
        PushWChar(state, _value);
    else if constexpr (IsNarrowText<B>)
        lua_pushstring(state, _value);
    else if constexpr (IsWideText<B>)
    {
        if (!_value)
            lua_pushnil(state);
        else
        {
            const std::string text = NarrowText(_value, std::wcslen(_value));
            lua_pushlstring(state, text.data(), text.size());
        }
    }
    else if constexpr (std::is_arithmetic_v<B> || std::is_enum_v<B>)
        lua_pushnumber(state, static_cast<lua_Number>(_value));
    else
    {
        constexpr ResultKind kind = ResultKindOf<R>();
        if (kind != _out.Kind)
            return RefuseResult(_out, kind);
        if constexpr (std::is_pointer_v<B>)
        {
            using C = std::remove_pointer_t<B>;
            return PushRecord(_out, &typeid(std::remove_cv_t<C>), const_cast<std::remove_cv_t<C>*>(_value),
                              std::is_const_v<C>);
        }
        else if constexpr (std::is_lvalue_reference_v<R>)
            return PushRecord(_out, &typeid(B), const_cast<B*>(&_value), std::is_const_v<std::remove_reference_t<R>>);
        else
        {
            GenericClass* owner = FindClassForValue(_out.Host, &typeid(B));
            if (!owner)
                return 0;
            B* copy = new B(std::forward<R>(_value));
            if constexpr (PinsElements<B>)
                PinElements(_out.Host, *copy);
            return PushCopy(_out, owner, copy, std::is_const_v<R>);
        }
    }
    return 1;
}

// Pushes a value that is no record (a number, a boolean, a text) for a binding that gives none.
template <class R>
int PushValue(CHost& _host, lua_State* _state, R&& _value)
{
    static_assert(KindOf<R>() != ParamKind::ParamClass, "a record goes through the binding's results");
    return PushResult<R>(Results{_host, _state, ResultKind::NoRecord, 0}, std::forward<R>(_value));
}

// Pushes a value that no bound call gives back (an argument for a Lua function, a value stored
// for scripts): its kind is its type's, and nothing is its source.
template <class R>
int PushUnbound(CHost& _host, lua_State* _state, R&& _value)
{
    return PushResult<R>(Results{_host, _state, ResultKindOf<R>(), 0}, std::forward<R>(_value));
}

// Calls and pushes; R is the declared result type, so a const value result stays const.
template <class R, class Call>
int CallAndPush(const Results& _out, Call&& _call)
{
    if constexpr (std::is_void_v<R>)
    {
        _call();
        return 0;
    }
    else if constexpr (std::is_reference_v<R>)
        return PushResult<R>(_out, _call());
    else
    {
        R value = _call();
        return PushResult<R>(_out, std::move(value));
    }
}

}  // namespace tether::impl
