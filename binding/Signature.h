// Type-erased signatures: what each parameter of a bound call accepts, how it is scored
// against a Lua argument and how it is described in reports. Shared by every binding.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>

struct lua_State;

namespace tether {

class CHost;

namespace impl {

class CustomLuaVariable;
class GenericClass;

// The identity of a compiled type; one per type in the program.
using TypeId = const std::type_info*;

// Argument costs; lower is better, the cost of a signature is the product over its parameters.
constexpr int32_t CostExact = 1;
constexpr int32_t CostConversion = 2;
constexpr int32_t CostImplicit = 3;
constexpr int32_t CostImpossible = 1000000;

enum class ParamKind : uint8_t
{
    ParamInteger,    // signed integers and enumerations
    ParamUnsigned,
    ParamFloat,
    ParamDouble,
    ParamBool,
    ParamChar,       // one narrow character
    ParamWChar,      // one wide character
    ParamString,     // narrow zero-terminated string
    ParamWString,    // wide zero-terminated string
    ParamClass,      // a registered class, by value, reference or pointer
};

struct ParamInfo
{
    ParamKind Kind;
    bool DeclaredConst;   // written const in the signature (class parameters)
    bool AcceptsConst;    // a const record may be passed (const references, pointers and values)
    bool Pointer;
    bool Reference;
    TypeId Type;          // the class of a class parameter
};

// What a bound call's result is in Lua: no record at all, or a record of one of three kinds,
// chosen from the result's type where the binding is made.
enum class ResultKind : uint8_t
{
    Unset,      // a binding that never said which; the registry refuses it
    NoRecord,   // nothing, a number, a boolean or a text
    Owner,      // holds its object: a count of a counted one, or a copy (or a made object) Lua deletes
    Borrowed,   // points into the record it came from, which it keeps reachable while it lives
    Checked,    // an object a list owns, read as nil once its liveness token expired
};

const char* ResultKindName(ResultKind _kind);

// Argument counts (0 to 5) for which a name keeps the overload that alone has as many
// parameters, so that a call of that count goes to it without looking at the others.
constexpr int DirectCounts = 6;

struct Signature
{
    const ParamInfo* Params;
    int Arity;
    bool HasClass;   // some parameter is a class, whose argument may be built for the call
};

// What the scoring of a call's candidates reads of its arguments, read once for all of them:
// the top of the stack and the Lua types of the first slots, each read when first needed.
struct CallArguments
{
    static constexpr int Known = 31;

    explicit CallArguments(lua_State* _state);

    int Top;
    uint32_t Read = 0;     // bit i: the type of slot i is known
    int8_t Types[Known + 1];
};

// Scores the arguments from _first against the signature (count 0: exactly arity arguments;
// count above 0: at least count arguments, and count must cover the arity).
int32_t MatchSignature(CHost& _host, lua_State* _state, const Signature& _signature, int _first,
                       int _count, bool _allow_implicit);
int32_t MatchSignature(CHost& _host, lua_State* _state, const Signature& _signature, int _first,
                       int _count, bool _allow_implicit, CallArguments& _arguments);

struct ParameterMatcherForClasses
{
    static int32_t MatchParam(CHost& _host, lua_State* _state, const ParamInfo& _param, int _index,
                              bool _allow_implicit);
};

// Whether the value at _index converts to _param for an assignment: reported when not, as an
// argument that scoring let through but no conversion takes is.
bool CanAssignFrom(CHost& _host, lua_State* _state, const ParamInfo& _param, int _index);

struct ParameterMatcher
{
    // The object for a class parameter, up-cast to the parameter's class or implicitly built
    // (then owned by the host's temporaries). False after a report; a nil pointer argument
    // gives true and null.
    static bool ExtractParam(CHost& _host, lua_State* _state, const ParamInfo& _param, int _index,
                             void*& _object);
};

// Conversions of arguments, as the cost table allows them (the numeric ones are in Arguments.h).
char ToChar(lua_State* _state, int _index);
wchar_t ToWChar(lua_State* _state, int _index);
std::wstring ToWString(lua_State* _state, int _index);

// Pushers of scalar results.
void PushWChar(lua_State* _state, wchar_t _value);
void PushChar(lua_State* _state, char _value);

// Texts of reports.
std::string RuntimeTypeName(TypeId _type);
std::string DescribeParam(CHost& _host, const ParamInfo& _param);
std::string DescribeParams(CHost& _host, const Signature& _signature);
std::string DescribeValue(lua_State* _state, int _index);
std::string DescribeArguments(lua_State* _state, int _start);

// The system code page is UTF-8.
std::string NarrowText(const wchar_t* _text, size_t _length);
std::wstring WidenText(const char* _text, size_t _length);
// The text a text class builds from the chars of a Lua string (widened for a wide one): up to
// the first zero character, into _text, whose buffer is kept.
void ConvertText(const char* _chars, size_t _length, std::string& _text);
void ConvertText(const char* _chars, size_t _length, std::wstring& _text);

}  // namespace impl
}  // namespace tether
