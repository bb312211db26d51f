// The record factory's parts that the constructor dispatcher shares, and the sources that
// borrowed records keep. Private to the binding.
#pragma once

#include "binding/CustomLuaVariable.h"

#include <cstddef>

struct lua_State;

namespace tether {

class CHost;

namespace impl {

// Pushes the class's metatable, then a userdata of _size for a record above it; every
// allocation a record needs happens here, before the record holds anything.
void* PushRecordMemory(CHost& _host, lua_State* _state, GenericClass* _class, size_t _size);
// Gives the record on top the metatable that PushRecordMemory left beneath it; allocates nothing.
void SetRecordMetatable(lua_State* _state);
// A counted object whose destructor runs gets no record: pushes nil after the report.
CustomLuaVariable* RefuseDestroyed(CHost& _host, lua_State* _state, GenericClass* _class);

}  // namespace impl
}  // namespace tether
