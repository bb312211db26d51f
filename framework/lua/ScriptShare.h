// Objects that a script makes and compiled holders share (textures, gameplay settings): the Lua
// constructor makes them under a share, the script's record holds it, and every holder takes
// its own, so the object lives while either holds it.
#pragma once

#include "binding/CustomClass.h"

#include <memory>
#include <utility>

namespace oxel::lua {

namespace impl {

// Keeps the share for the record of _object, in a table of the state's registry keyed by the
// object's address: the record itself stays the binding's plain owned record. _identity: the
// object as calls on it are known (tether::CallGuard).
void KeepScriptShare(lua_State* _state, const void* _object, const void* _identity, std::shared_ptr<const void> _share);
// Gives the record's share back, once no call runs on the object; false when the object was not
// made under one.
bool DropScriptShare(lua_State* _state, const void* _object);

}  // namespace impl

// The object a Lua constructor returns, made under the share its record will hold.
template <class T>
void* ShareWithRecord(lua_State* _state, std::shared_ptr<T> _made)
{
    T* object = _made.get();
    impl::KeepScriptShare(_state, object, tether::impl::Identity(object), std::move(_made));
    return object;
}

// The finaliser of such a class: an owned record gives its share back, or deletes an object
// that was made without one (a copy Lua owns outright); either waits for the calls on it.
template <class T>
int FinaliseShared(lua_State* _state)
{
    tether::impl::CustomLuaVariable* record = tether::impl::GetRecord(_state, 1);
    if (record == nullptr || !record->IsOwned() || record->GetObject() == nullptr)
        return 0;
    T* object = static_cast<T*>(record->GetObject());
    record->SetObject(nullptr);
    record->SetOwnedAndShown(false);
    if (!impl::DropScriptShare(_state, object))
        tether::DeleteAfterCalls(object);
    return 0;
}

}  // namespace oxel::lua
