// The Lua-facing entries of the library and the record factory they share.
#pragma once

#include "binding/Host.h"
#include "binding/Signature.h"

#include <memory>

struct lua_State;

namespace tether {

class CHost;

namespace impl {

class CustomLuaVariable;
class GenericClass;
class NameString;

// How a new record stands to its object. The record of a counted object holds one count of
// it in every kind but Unsafe, and the object goes with its last count, not with Lua.
enum class RecordKind
{
    Owned,        // Lua deletes the object when the record is collected
    Reference,    // the compiled side owns the object
    Borrowed,     // as Reference, with room behind the record to watch the one it is read from
    CountTaken,   // a counted object whose count the caller already took for the record
    Unsafe,       // holds nothing, whatever the class
};

// Pushes a new record of the class with its metatable. A counted object whose destructor runs
// gets nil and a report instead (the result is then null).
CustomLuaVariable* CreateRecord(CHost& _host, lua_State* _state, GenericClass* _class, void* _object,
                                RecordKind _kind = RecordKind::Owned, bool _const = false);

// Where a bound call's results go. Every binding, typed or raw, pushes its records through
// one of these: a record is made as the binding's declared kind says, so the two cannot
// disagree, and a borrowed one keeps the record it was read from.
struct Results
{
    CHost& Host;
    lua_State* State;
    ResultKind Kind;   // what the binding gives
    int Source;        // the record a borrowed result is read from: an absolute or upvalue index, 0 for none
};

// Each pusher returns the number of values pushed; a null object is nil.
// A record of the object: an owner holds a count of its counted object, a borrowed one keeps
// _out's source, a checked one watches its object's own token. Any other kind is refused.
int PushRecord(const Results& _out, TypeId _type, void* _object, bool _const);
// A checked record of an object that a list owns, watched through _token (the list's, for an
// element without a token of its own): it reads nil, with one report, once the token expired.
int PushWatched(const Results& _out, TypeId _type, void* _object, bool _const, std::weak_ptr<const void> _token);
// A checked record of an element of the list whose record is _out's source, watched through
// _token (the element's, which the list's entry gives) and the token the list's record watches:
// it reads nil, with one report, once either expired. It does not keep the list: an element kept
// past its list reads nil.
int PushListElement(const Results& _out, TypeId _type, void* _element, bool _const, std::weak_ptr<const void> _token);
// The class for a value result, or null after the report; the caller then pushes nothing.
GenericClass* FindClassForValue(CHost& _host, TypeId _type);
// An owned record of a copy made for it (deleted on failure); a borrowed copy (a position
// that points into its source) keeps _out's source.
int PushCopy(const Results& _out, GenericClass* _class, void* _copy, bool _const);
// Reports a binding that pushes a _pushed result where it declares another kind; pushes nothing.
int RefuseResult(const Results& _out, ResultKind _pushed);

// Makes the registry tables the records need and the protected calls' entries, with the host:
// Lua 5.1 can lose a registry reference when the registry grows while it runs out of memory.
void MakeBindingTables(lua_State* _state);

// Makes the new record on top keep the value at _source (an absolute or upvalue index)
// reachable for as long as it lives: the record it points into.
void KeepSource(lua_State* _state, int _source);

int LuaGlobalFunctionDispatcher(lua_State* _state);
int MetaOperatorIndex(lua_State* _state);
int MetaOperatorNewIndex(lua_State* _state);

// Empties the method closures cached for the object at the index, or for every object, when
// the ones cached could be wrong: its const flag changed, or an insertion changed the routes.
void ForgetMethodClosures(lua_State* _state, int _index);
void ForgetAllMethodClosures(lua_State* _state);

// Reports a call on a record without an object; returns no results.
int ReportNullObject(CHost& _host, const CustomLuaVariable* _record, const NameString& _name);

// The host of a Lua entry; raises a Lua error when the state has none.
CHost& HostOf(lua_State* _state);
// The host a closure carries in an upvalue (made by this host, so it is the state's own).
CHost& HostOf(lua_State* _state, int _upvalue);

// The reflection globals.
int LuaGetRttiType(lua_State* _state);
int LuaGetType(lua_State* _state);
int LuaGetTypeEx(lua_State* _state);
int LuaCastUnsafe(lua_State* _state);
int LuaConst(lua_State* _state);
int LuaCast(lua_State* _state);

}  // namespace impl
}  // namespace tether
