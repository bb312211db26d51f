// The registry table of the shares that script records hold.
#include "framework/lua/ScriptShare.h"

#include "binding/CallGuard.h"
#include "binding/Registry.h"

#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <new>

namespace oxel::lua::impl {

namespace {

using Share = std::shared_ptr<const void>;

// A share's userdata. The mark tells it from any other userdata that a script hands the
// shares' finaliser (it can reach it through the debug library). The share lives on the heap
// from the start, so that letting it go after a call needs no allocation.
struct ShareBox
{
    static constexpr uint64_t ShareMark = 0x5348415245u;   // never an object's address: odd
    uint64_t Mark = ShareMark;
    Share* Value = nullptr;             // owned; null once let go
    const void* Identity = nullptr;     // the object as calls on it are known (CallGuard)
};

// Lets a share go: now, or when the outermost call on its object returns, so that the object
// (when this was its last share) is not deleted under a call on it.
void LetGo(ShareBox& _box)
{
    Share* held = _box.Value;
    _box.Value = nullptr;
    if (held)
        tether::impl::ReleaseAfterCalls(_box.Identity, held, [](void* _held) { delete static_cast<Share*>(_held); });
}

ShareBox* ShareAt(lua_State* _state, int _index)
{
    auto* box = static_cast<ShareBox*>(lua_touserdata(_state, _index));
    if (box == nullptr || lua_objlen(_state, _index) != sizeof(ShareBox) || box->Mark != ShareBox::ShareMark)
        return nullptr;
    return box;
}

const char SharesKey = 0;               // registry key of the table: object address -> share
const char ShareMetatableKey = 0;       // registry key of the shares' metatable

// A share is let go at most once: by its record's finaliser or, at the state's end, by its own.
int ReleaseShare(lua_State* _state)
{
    if (ShareBox* box = ShareAt(_state, 1))
        LetGo(*box);
    return 0;
}

// The table of shares, and the metatable of each share.
void PushShares(lua_State* _state)
{
    tether::impl::PushRegistryTable(_state, &SharesKey, [_state] { lua_newtable(_state); });
}

void PushShareMetatable(lua_State* _state)
{
    tether::impl::PushRegistryTable(_state, &ShareMetatableKey, [_state] {
        lua_createtable(_state, 0, 1);
        lua_pushcfunction(_state, &ReleaseShare);
        lua_setfield(_state, -2, "__gc");
    });
}

}  // namespace

void KeepScriptShare(lua_State* _state, const void* _object, const void* _identity, std::shared_ptr<const void> _share)
{
    // Held here until Lua has made the userdata: a failed allocation raises, and the share goes.
    auto held = std::make_unique<Share>(std::move(_share));
    PushShares(_state);
    lua_pushlightuserdata(_state, const_cast<void*>(_object));
    void* memory = lua_newuserdata(_state, sizeof(ShareBox));
    PushShareMetatable(_state);
    auto* box = new (memory) ShareBox();
    lua_setmetatable(_state, -2);
    box->Value = held.release();
    box->Identity = _identity;
    lua_rawset(_state, -3);
    lua_pop(_state, 1);
}

bool DropScriptShare(lua_State* _state, const void* _object)
{
    PushShares(_state);
    lua_pushlightuserdata(_state, const_cast<void*>(_object));
    lua_rawget(_state, -2);
    ShareBox* box = ShareAt(_state, -1);
    if (box == nullptr)
    {
        lua_pop(_state, 2);
        return false;
    }
    LetGo(*box);
    lua_pop(_state, 1);
    lua_pushlightuserdata(_state, const_cast<void*>(_object));
    lua_pushnil(_state);
    lua_rawset(_state, -3);
    lua_pop(_state, 1);
    return true;                        // the object goes here when no holder keeps it
}

}  // namespace oxel::lua::impl
