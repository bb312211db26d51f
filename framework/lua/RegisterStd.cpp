// The "std" part of the misc unit: the standard strings and math.
#include "framework/lua/RegisterMisc.h"

#include "binding/Tether.h"

#include <lua.hpp>

#include <cstdint>
#include <string>

namespace oxel::misc {

namespace {

using tether::impl::CustomClass;

// From chars: a nil makes an empty text rather than a text read through a null pointer (a
// script function that returns nothing is taken as text this way).
void* CreateNarrowFromChars(lua_State* _state, tether::CHost&, int _first)
{
    size_t length = 0;
    const char* text = lua_isnil(_state, _first) ? nullptr : lua_tolstring(_state, _first, &length);
    return text ? new std::string(text) : new std::string();
}

void* CreateWideFromChars(lua_State* _state, tether::CHost&, int _first)
{
    if (lua_isnil(_state, _first))
        return new std::wstring();
    return new std::wstring(tether::impl::ToWString(_state, _first));
}

template <class Text>
const typename Text::value_type* CStr(const Text& _text)
{
    return _text.c_str();
}

template <class Text>
uint32_t Length(const Text& _text)
{
    return static_cast<uint32_t>(_text.length());
}

template <class Text>
bool Empty(const Text& _text)
{
    return _text.empty();
}

template <class Text>
bool Equal(const Text& _left, const Text& _right)
{
    return _left == _right;
}

// The standard string classes: constructed empty, as copies and from chars (the implicit way
// from a Lua string to a string parameter), read as chars.
template <class Text>
CustomClass<Text>* DeclareText(const char* _name, tether::impl::ConstructorDescriptor::CreateFunction _from_chars)
{
    using Chars = const typename Text::value_type*;
    auto* text = new CustomClass<Text>(_name);
    text->template Constructor<>();
    text->template Constructor<const Text&>();
    text->AddConstructor(new tether::impl::ConstructorDescriptor(&typeid(Text), tether::impl::ArgPack<Chars>::Sig,
                                                                 _from_chars, nullptr, false));
    text->Constant("npos", static_cast<double>(static_cast<uint32_t>(-1)));
    text->GlobalMethod("c_str", &CStr<Text>);
    text->GlobalMethod("length", &Length<Text>);
    text->GlobalMethod("size", &Length<Text>);
    text->GlobalMethod("empty", &Empty<Text>);
    text->Operator(tether::impl::OperatorToString, &CStr<Text>);
    text->Operator(tether::impl::OperatorEq, &Equal<Text>);
    return text;
}

void RegisterStd(tether::CHost& _host)
{
    _host.Insert(tether::Declare("std")
                     ->AddClass(DeclareText<std::string>("string", &CreateNarrowFromChars))
                     ->AddClass(DeclareText<std::wstring>("wstring", &CreateWideFromChars)));
}

}  // namespace

void RegisterStdLuaApi(tether::CHost& _host)
{
    RegisterStd(_host);
}

}  // namespace oxel::misc
