// Records: read off the stack, the one check of their tokens, and the record factory with its
// pushers, through which every binding gives its results to Lua.
#pragma once

#include "binding/CustomLuaVariable.h"
#include "binding/Signature.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>

namespace tether {

class CHost;

namespace impl {

// The record at _index, told from other userdata by its tag and size, or null when the slot
// holds no record of ours; inline for the entries that read a record on every call.
inline CustomLuaVariable* GetRecord(lua_State* _state, int _index)
{
    // Null for anything but userdata; a light userdata has no length.
    CustomLuaVariable* record = static_cast<CustomLuaVariable*>(lua_touserdata(_state, _index));
    if (!record)
        return nullptr;
    const size_t size = lua_objlen(_state, _index);
    if (size != CustomLuaVariable::PlainSize && size != CustomLuaVariable::TetheredSize &&
        size != CustomLuaVariable::ElementSize)
        return nullptr;
    return record->HasTag() ? record : nullptr;
}

// Checks the tokens a tethered record watches: true while its object stands; otherwise marks
// the record gone (it stands for nothing from then on) and reports the first use.
bool CheckAliveOrMarkGone(CHost& _host, CustomLuaVariable& _record);

// Whether the record's object may be used: always, unless the record is tethered and it went.
inline bool IsUsable(CHost& _host, CustomLuaVariable& _record)
{
    return !(_record.IsTethered() || _record.IsObjectGoneOrEnded()) || CheckAliveOrMarkGone(_host, _record);
}

// The host of the record's class, which a script cannot replace as it can the registry's entry
// (the debug library reaches it): a finaliser that ends what the host keeps finds it here.
CHost* HostOfRecord(lua_State* _state, const CustomLuaVariable& _record);

// Pushes the class's metatable, then a userdata of _size for a record above it; every
// allocation a record needs happens here, before the record holds anything.
void* PushRecordMemory(CHost& _host, lua_State* _state, GenericClass* _class, size_t _size);
// Gives the record on top the metatable that PushRecordMemory left beneath it; allocates nothing.
void SetRecordMetatable(lua_State* _state);
// A counted object whose destructor runs gets no record: pushes nil after the report.
CustomLuaVariable* RefuseDestroyed(CHost& _host, lua_State* _state, GenericClass* _class);

// How a new record stands to its object. The record of a counted object holds one count of
// it in every kind but Unsafe, and the object goes with its last count, not with Lua.
enum class RecordKind
{
    Owned,        // Lua deletes the object when the record is collected
    Reference,    // the compiled side owns the object
    Borrowed,     // as Reference, with room behind the record to watch the one it is read from
    CountTaken,   // a counted object whose count the caller already took for the record
    Unsafe,       // holds nothing, whatever the class (a record __cast_unsafe makes)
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

// What a watched record watches beside the token it is given.
enum class Watches : uint8_t
{
    Token,          // that token alone
    TokenAndList,   // also the token the record of its list (_out's source) watches
};

// Each pusher returns the number of values pushed. PushRecord gives nil for a null object;
// PushWatched and PushCopy make a record of the object they are given, whatever it is.
// A record of the object: an owner holds a count of its counted object, a borrowed one keeps
// _out's source, a checked one watches its object's own token. Any other kind is refused.
int PushRecord(const Results& _out, TypeId _type, void* _object, bool _const);
// A checked record of an object that a list owns, watched through _token (the object's own, the
// list's for an object without one, or, for an element of a list whose record is _out's source,
// the element's, which the list's entry gives, with TokenAndList): it reads nil, with one
// report, once what it watches expired. It keeps no list: an element kept past its list reads nil.
int PushWatched(const Results& _out, TypeId _type, void* _object, bool _const, Liveness _token,
                Watches _watches = Watches::Token);
// The class for a value result, or null after the report; the caller then pushes nothing.
GenericClass* FindClassForValue(CHost& _host, TypeId _type);
// An owned record of a copy made for it (deleted on failure); a borrowed copy (a position
// that points into its source) keeps _out's source.
int PushCopy(const Results& _out, GenericClass* _class, void* _copy, bool _const);
// Reports a binding that pushes a _pushed result where it declares another kind; pushes nothing.
int RefuseResult(const Results& _out, ResultKind _pushed);

// Makes the registry table the records keep their sources in, with the host: Lua 5.1 can lose
// a registry entry made while the registry grows as it runs out of memory.
void MakeRecordTables(lua_State* _state);

// Makes the new record on top keep the value at _source (an absolute or upvalue index)
// reachable for as long as it lives: the record it points into.
void KeepSource(lua_State* _state, int _source);

}  // namespace impl
}  // namespace tether
