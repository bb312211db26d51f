// Records read off the stack and the one check of their tokens, and the record factory's parts
// that the constructor dispatcher shares. Private to the binding.
#pragma once

#include "binding/CustomLuaVariable.h"

#include <lua.hpp>

#include <cstddef>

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
    return !(_record.IsTethered() || _record.IsDestroyed()) || CheckAliveOrMarkGone(_host, _record);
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

}  // namespace impl
}  // namespace tether
