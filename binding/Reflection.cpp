// The reflection globals that scripts call: type names, const flags and casts.
#include "binding/CustomLuaVariable.h"
#include "binding/Dispatch.h"
#include "binding/GenericClass.h"
#include "binding/Host.h"
#include "binding/Records.h"

#include <lua.hpp>

#include <string>

namespace tether::impl {

namespace {

// Each reflection global reads its arguments straight from the Lua stack and returns the number of
// values it pushed. The type queries share one helper and differ just in the text they build for a
// record, while the two casts share the lookup of the target class, by name string or by class
// table. A checked cast goes through the source's class and keeps the source reachable; the
// unchecked one relabels the pointer as it stands and keeps nothing. In both, a source that is
// read-only for good passes that on, so a cast cannot be used to shed it.
constexpr const char* ClassTagName = "__TETHER_LUANAMESPACEDESCRIPTIONTAG";

// Pushes the text of the last argument's type; _describe gives the text of a record.
template <class Describe>
int PushTypeText(lua_State* _state, Describe _describe)
{
    // The last argument sits at the top index, so a call with several values describes the final
    // one. With no arguments, index 0 would not be a valid slot, hence the early answer below.
    const int top = lua_gettop(_state);
    if (top == 0)
    {
        lua_pushstring(_state, "nil");
        return 1;
    }
    const int type = lua_type(_state, top);
    if (type == LUA_TLIGHTUSERDATA)
        lua_pushstring(_state, "raw pointer");
    else if (type == LUA_TUSERDATA)
    {
        // Userdata of another library gives null here and falls back to Lua's own word,
        // "userdata".
        const CustomLuaVariable* record = GetRecord(_state, top);
        if (record)
        {
            const std::string text = _describe(*record);
            lua_pushlstring(_state, text.data(), text.size());
        }
        else
            lua_pushstring(_state, lua_typename(_state, type));
    }
    else
        lua_pushstring(_state, lua_typename(_state, type));
    return 1;
}

// The full class name a cast names: a string, or a class table's tag. Null when there is none.
const char* TargetName(lua_State* _state, int _index)
{
    // Tests the exact type rather than lua_isstring, which also accepts numbers; lua_tostring
    // would then turn the number into a string in its stack slot.
    if (lua_type(_state, _index) == LUA_TSTRING)
        return lua_tostring(_state, _index);
    if (lua_istable(_state, _index))
    {
        // The push shifts negative indices, so _index must be absolute; both casts pass 2. The raw
        // get keeps a metamethod of the table from running or supplying a name.
        lua_pushstring(_state, ClassTagName);
        lua_rawget(_state, _index);
        const char* name = lua_type(_state, -1) == LUA_TSTRING ? lua_tostring(_state, -1) : nullptr;
        lua_pop(_state, 1);   // the string stays alive in the class table
        return name;
    }
    return nullptr;
}

}  // namespace

int LuaGetRttiType(lua_State* _state)
{
    return PushTypeText(_state, [](const CustomLuaVariable& _record) { return _record.GetClass()->GetRuntimeName(); });
}

int LuaGetType(lua_State* _state)
{
    return PushTypeText(_state, [](const CustomLuaVariable& _record) {
        return std::string(_record.GetClass()->GetFullName().c_str());
    });
}

int LuaGetTypeEx(lua_State* _state)
{
    // The suffixes come in a fixed order: a class Foo that is both reads "Foo const owned".
    return PushTypeText(_state, [](const CustomLuaVariable& _record) {
        std::string text = _record.GetClass()->GetFullName().c_str();
        if (_record.IsConst())
            text += " const";
        if (_record.IsShownOwned())
            text += " owned";
        return text;
    });
}

// Changes the record in place and returns the same value, so other Lua references to that record
// see the new flag too. A value that is not a record comes back unchanged.
int LuaConst(lua_State* _state)
{
    const int top = lua_gettop(_state);
    if (top == 0)
    {
        lua_pushnil(_state);
        return 1;
    }
    if (CustomLuaVariable* record = GetRecord(_state, 1))
    {
        // One argument means const. A second one follows Lua's truth rules: false and an explicit
        // nil clear the flag, while 0 sets it.
        const bool make_const = top < 2 || lua_toboolean(_state, 2);
        if (!make_const && record->IsConstForGood())
            HostOf(_state).ReportError("__const: error - the record reads storage that others share; it stays "
                                       "read-only.\n");
        else
        {
            record->SetConst(make_const);
            ForgetMethodClosures(_state, 1);
        }
    }
    lua_pushvalue(_state, 1);
    return 1;
}

// Bad arguments or an unknown class are reported and return no value at all; a cast that merely
// does not apply returns nil without a report from here.
int LuaCast(lua_State* _state)
{
    CHost& host = HostOf(_state);
    StateScope scope(host, _state);
    CustomLuaVariable* source = lua_gettop(_state) >= 2 ? GetRecord(_state, 1) : nullptr;
    if (!source)
    {
        host.ReportError("LuaCast: missings parameters");
        return 0;
    }
    const char* name = TargetName(_state, 2);
    if (!name)
    {
        host.ReportError("LuaCast: can't retreive target type name");
        return 0;
    }
    GenericClass* target = host.FindClassByName(name);
    if (!target)
    {
        host.ReportError("LuaCast: can't target generic class for %s", name);
        return 0;
    }
    // IsUsable has to run before GetObject is trusted, because it is what checks the tokens of a
    // tethered record and marks it gone. The source's class then does the conversion, and a null
    // from it means the cast failed.
    void* object = IsUsable(host, *source) && source->GetObject()
                       ? source->GetClass()->CastPointer(host, target->GetType(), source->GetObject())
                       : nullptr;
    if (!object)
    {
        lua_pushnil(_state);
        return 1;
    }
    // Read before the new record is pushed and handed to CreateRecord, so the result starts out as
    // const as its source.
    const bool is_const = source->IsConst();
    // A record of the same object under another class: it keeps its source, whose object it
    // may point into (a counted object's record holds a count of its own anyway), and a
    // source's read-only for good.
    if (CustomLuaVariable* made = CreateRecord(host, _state, target, object, RecordKind::Reference, is_const))
    {
        // The const flag alone could be cleared again through LuaConst; this mark is what makes
        // that call refuse.
        if (source->IsConstForGood())
            made->SetConstForGood();
        // Needs the new record on top of the stack, so nothing may be pushed between CreateRecord
        // and this call.
        KeepSource(_state, 1);
    }
    // When CreateRecord refused the object it has already pushed nil, so one value is returned
    // either way.
    return 1;
}

int LuaCastUnsafe(lua_State* _state)
{
    CHost& host = HostOf(_state);
    StateScope scope(host, _state);
    // With no arguments this gives LUA_TNONE, which the test below rejects along with the missing
    // target.
    const int type = lua_type(_state, 1);
    if (lua_gettop(_state) < 2 || (type != LUA_TUSERDATA && type != LUA_TLIGHTUSERDATA))
    {
        host.ReportError("LuaCastUnsafe: missings parameters");
        return 0;
    }
    const char* name = TargetName(_state, 2);
    if (!name)
    {
        host.ReportError("LuaCastUnsafe: can't retreive target type name");
        return 0;
    }
    GenericClass* target = host.FindClassByName(name);
    if (!target)
    {
        lua_pushnil(_state);
        return 1;
    }
    void* object = nullptr;
    bool is_const = false;
    // A raw pointer carries no class or const flag, so the result is mutable and its type rests on
    // the script's word alone.
    if (type == LUA_TLIGHTUSERDATA)
        object = lua_touserdata(_state, 1);
    else if (CustomLuaVariable* source = GetRecord(_state, 1))
    {
        if (!IsUsable(host, *source))
        {
            lua_pushnil(_state);
            return 1;
        }
        // No CastPointer here: the address is taken unadjusted, even where the target is a base at
        // another offset in the object.
        object = source->GetObject();
        is_const = source->IsConst();
    }
    else
    {
        // A userdata of some other library holds no object of ours.
        host.ReportError("LuaCastUnsafe: missings parameters");
        return 0;
    }
    // GetRecord cannot give null at this point, since a userdata without a record has already
    // returned above.
    const bool for_good = type == LUA_TUSERDATA && GetRecord(_state, 1)->IsConstForGood();
    CustomLuaVariable* made = CreateRecord(host, _state, target, object, RecordKind::Unsafe, is_const);
    if (made && for_good)
        made->SetConstForGood();
    return 1;
}

}  // namespace tether::impl
