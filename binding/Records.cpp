// Records: the classes' metatables, the record factory and its pushers, and the sources that
// borrowed records keep reachable.
#include "binding/Records.h"

#include "binding/Dispatch.h"
#include "binding/GenericClass.h"
#include "binding/Host.h"
#include "binding/Policy.h"
#include "binding/Registry.h"

#include <lua.hpp>

#include <memory>
#include <new>
#include <utility>

namespace tether::impl {

namespace {

// The global in which scripts find each class's metatable by the class's full name. The binding
// reads only its own copy, in the registry under the class's address.
constexpr const char* MetatableStorageName = "__TETHER_LUAOPERATORCLOSURESSTORAGE";
// Registry key of the table that keeps each borrowed record's source, keyed weakly by the record.
const char KeeperKey = 0;

// Lets go of the source the binding keeps for the record at the index.
void ForgetSource(lua_State* _state, int _record)
{
    lua_pushlightuserdata(_state, const_cast<char*>(&KeeperKey));
    lua_rawget(_state, LUA_REGISTRYINDEX);
    if (lua_istable(_state, -1))
    {
        lua_pushvalue(_state, _record);
        lua_pushnil(_state);
        lua_rawset(_state, -3);
    }
    lua_pop(_state, 1);
}

// The "__gc" of every class's metatable. It finalises a record of that class alone (the debug
// library can hand any value to any metatable's handlers) and a record once. A record of an
// object that went is not the record's to delete any more; a tethered record's token goes with
// it. From then on the record stands for nothing: a finaliser of another object that makes it
// reachable again finds nil there, reported at the first use when the object went first.
int FinaliseRecord(lua_State* _state)
{
    CustomLuaVariable* record = GetRecord(_state, 1);
    const auto* owner = static_cast<const GenericClass*>(lua_touserdata(_state, lua_upvalueindex(1)));
    if (!record || record->GetClass() != owner || record->IsFinalised())
        return 0;
    record->SetFinalised();
    // The records borrowed from this one read nil from now on.
    if (record->HasMadeToken())
    {
        if (CHost* host = HostOfRecord(_state, *record))
            host->ExpireRecordToken(record);
    }
    // The source goes with this collection, not one later, when nothing else keeps it.
    if (record->HasKeptSource())
        ForgetSource(_state, 1);
    const bool tethered = record->IsTethered();
    const bool gone = tethered && !record->IsObjectGoneOrEnded() && !record->WatchedStands();
    // An object that went with its token is not the record's to delete any more; a copy that
    // the record owns beside the source it was read from still is.
    if (gone && record->WatchesOwnToken())
        record->SetObject(nullptr);
    owner->GetFinaliser()(_state);
    if (tethered)
        record->DropLiveness(gone);
    record->SetObject(nullptr);
    return 0;
}

// What getmetatable gives for a record: the class's operators, so that a script may still
// call one by hand, but none of the handlers that reach the record's memory.
void PushPublicMetatable(lua_State* _state, int _metatable)
{
    lua_newtable(_state);
    for (int index = 0; index < OperatorCount; ++index)
    {
        lua_getfield(_state, _metatable, GetOperatorName(index));
        if (lua_isnil(_state, -1))
            lua_pop(_state, 1);
        else
            lua_setfield(_state, -2, GetOperatorName(index));
    }
}

void PushMetatable(CHost& _host, lua_State* _state, GenericClass* _class)
{
    // Kept under the class's address, not a registry number: Lua 5.1 can lose the registry's
    // numbered entries when the registry grows while it runs out of memory.
    if (_class->GetMetatableRef() >= 0)
    {
        lua_pushlightuserdata(_state, _class);
        lua_rawget(_state, LUA_REGISTRYINDEX);
        return;
    }
    lua_pushstring(_state, MetatableStorageName);
    lua_rawget(_state, LUA_GLOBALSINDEX);
    if (!lua_istable(_state, -1))
    {
        // Made again when a script took it away or put something else there.
        lua_pop(_state, 1);
        lua_newtable(_state);
        lua_pushstring(_state, MetatableStorageName);
        lua_pushvalue(_state, -2);
        lua_rawset(_state, LUA_GLOBALSINDEX);
    }
    lua_newtable(_state);
    lua_pushlightuserdata(_state, _class);
    lua_pushcclosure(_state, &FinaliseRecord, 1);
    lua_setfield(_state, -2, "__gc");
    // The handlers carry their host, so that a call needs no lookup of it.
    lua_pushlightuserdata(_state, &_host);
    lua_pushcclosure(_state, MetaOperatorIndex, 1);
    lua_setfield(_state, -2, "__index");
    lua_pushlightuserdata(_state, &_host);
    lua_pushcclosure(_state, MetaOperatorNewIndex, 1);
    lua_setfield(_state, -2, "__newindex");
    for (int index = 0; index < OperatorCount; ++index)
    {
        if (!_class->HasOperator(index))
            continue;
        lua_pushnumber(_state, index);
        lua_pushlightuserdata(_state, &_host);
        lua_pushcclosure(_state, GenericClass::LuaOperatorCallProxieFunction, 2);
        lua_setfield(_state, -2, GetOperatorName(index));
    }
    // The metatable is the binding's own: scripts get its public face.
    PushPublicMetatable(_state, lua_gettop(_state));
    lua_setfield(_state, -2, "__metatable");
    lua_pushlstring(_state, _class->GetFullName().c_str(), _class->GetFullName().length());
    lua_pushvalue(_state, -2);
    lua_rawset(_state, -4);
    lua_remove(_state, -2);
    lua_pushlightuserdata(_state, _class);
    lua_pushvalue(_state, -2);
    lua_rawset(_state, LUA_REGISTRYINDEX);
    _class->SetMetatableRef(0);
}

}  // namespace

CHost* HostOfRecord(lua_State* _state, const CustomLuaVariable& _record)
{
    CHost* host = _record.GetClass()->GetHost();
    return host ? host : CHost::FromState(_state);
}

// Pushes the class's metatable, then a userdata of _size for a record above it. Every
// allocation a record needs happens here, before the record holds anything: when Lua runs out
// of memory, no token or count is left in a userdata without a finaliser.
void* PushRecordMemory(CHost& _host, lua_State* _state, GenericClass* _class, size_t _size)
{
    PushMetatable(_host, _state, _class);
    if (!lua_istable(_state, -1))
    {
        lua_pop(_state, 1);
        lua_pushnil(_state);            // the record goes without one
        _host.ReportError("can't set metatable!\n");
    }
    return lua_newuserdata(_state, _size);
}

// Gives the record on top the metatable that PushRecordMemory left beneath it; allocates nothing.
void SetRecordMetatable(lua_State* _state)
{
    lua_insert(_state, -2);
    lua_setmetatable(_state, -2);
}

namespace {

// What a record is made to hold for Lua, given back when making it raises (Lua ran out of
// memory): the count taken for it, or the copy the binding made for it. An object a
// constructor made is not given back: it may be held elsewhere too (under a script share).
class HeldForRecord
{
public:
    HeldForRecord(CHost& _host, const GenericClass* _class, void* _object, bool _counted)
        : m_Host(_host), m_Class(_class), m_Object(_object), m_Counted(_counted)
    {
    }
    ~HeldForRecord()
    {
        if (!m_Object)
            return;
        if (m_Counted)
            m_Class->Release(m_Object);
        else
        {
            // The class's holder is its deleter; with no memory left even for that, the object stays.
            try
            {
                delete m_Class->MakeHolder(m_Host, m_Object);
            }
            catch (const std::bad_alloc&)
            {
            }
        }
    }
    HeldForRecord(const HeldForRecord&) = delete;
    HeldForRecord& operator=(const HeldForRecord&) = delete;

    // The record holds it now.
    void HandToRecord() { m_Object = nullptr; }

private:
    CHost& m_Host;
    const GenericClass* m_Class;
    void* m_Object;                     // null: nothing to give back
    bool m_Counted;
};

}  // namespace

namespace {

// A record of an object that a list owns takes its liveness token when it is made; an object
// that gives none (no list owns it) gets an ordinary record.
[[gnu::noinline]] CustomLuaVariable* CreateTetheredRecord(CHost& _host, lua_State* _state, GenericClass* _class,
                                                          void* _object, bool _owned, bool _const, bool _made_by_lua)
{
    Liveness liveness = _class->GetLivenessGetter()(_object);
    const bool given = IsToken(liveness);
    void* memory = PushRecordMemory(_host, _state, _class,
                                    given ? CustomLuaVariable::TetheredSize : CustomLuaVariable::PlainSize);
    CustomLuaVariable* record = new (memory) CustomLuaVariable(_owned, _const, _class, _object, _made_by_lua);
    if (given)
    {
        new (&record->GetLiveness()) Liveness(std::move(liveness));
        record->SetTethered();
    }
    SetRecordMetatable(_state);
    return record;
}

}  // namespace

// A counted object whose destructor runs gets no record: it would outlive the object.
[[gnu::noinline, gnu::cold]] CustomLuaVariable* RefuseDestroyed(CHost& _host, lua_State* _state,
                                                                GenericClass* _class)
{
    _host.ReportError("%s given to a script while it is destroyed", _class->GetFullName().c_str());
    lua_pushnil(_state);
    return nullptr;
}

bool CheckAliveOrMarkGone(CHost& _host, CustomLuaVariable& _record)
{
    if (_record.HasNothingToReport())
        return false;
    // A record whose object went before its finaliser ran is only reported here.
    if (!_record.IsObjectGoneOrEnded())
    {
        if (_record.WatchedStands())
            return true;
        // The address may already hold another object: the record forgets it for good, unless
        // it is the record's own copy beside its source, which its finaliser deletes.
        if (!_record.IsOwned() || _record.WatchesOwnToken())
            _record.SetObject(nullptr);
        if (_record.IsTethered())
        {
            _record.GetLiveness().reset();
            if (_record.WatchesList())
                _record.GetListLiveness().reset();
        }
    }
    _record.MarkGoneReported();
    _host.ReportError("%s used after it was destroyed", _record.GetClass()->GetFullName().c_str());
    return false;
}

CustomLuaVariable* CreateRecord(CHost& _host, lua_State* _state, GenericClass* _class, void* _object,
                                RecordKind _kind, bool _const)
{
    bool owned = _kind == RecordKind::Owned;
    bool counted = false;
    if (_object && _class->IsCounted() && _kind != RecordKind::Unsafe)
    {
        // Taken before the userdata is allocated: a collection step there may drop another count.
        if (_kind != RecordKind::CountTaken && !_class->AddRef(_object))
            return RefuseDestroyed(_host, _state, _class);
        owned = true;
        counted = true;
    }
    HeldForRecord held(_host, _class, counted ? _object : nullptr, true);
    const bool made_by_lua = _kind == RecordKind::Owned || _kind == RecordKind::CountTaken;
    CustomLuaVariable* record;
    if (_object && _class->GetLivenessGetter())
        record = CreateTetheredRecord(_host, _state, _class, _object, owned, _const, made_by_lua);
    else
    {
        void* memory = PushRecordMemory(_host, _state, _class,
                                        _kind == RecordKind::Borrowed ? CustomLuaVariable::TetheredSize
                                                                      : CustomLuaVariable::PlainSize);
        record = new (memory) CustomLuaVariable(owned, _const, _class, _object, made_by_lua);
        SetRecordMetatable(_state);
    }
    held.HandToRecord();
    return record;
}

namespace {

// A record of the object as it is: each push makes one, so flags a script sets on one record
// (its const flag, its metatable or environment) are never seen through another.
int PushWholeRecord(const Results& _out, GenericClass* _class, void* _object, bool _const)
{
    const RecordKind kind = _out.Kind == ResultKind::Borrowed ? RecordKind::Borrowed : RecordKind::Reference;
    CreateRecord(_out.Host, _out.State, _class, _object, kind, _const);
    return 1;
}

// The class of a pushed object, or null after the report; _how: "ByPtr" or "ByVal".
GenericClass* FindClassFor(CHost& _host, TypeId _type, const char* _how = "ByPtr")
{
    GenericClass* owner = _host.FindClassByType(_type);
    if (!owner)
        _host.ReportError("CreateCustomLuaVariable<%s> can't find GenericClass for %s!\n", _how,
                          RuntimeTypeName(_type).c_str());
    return owner;
}

// A borrowed result just pushed keeps the record it was read from.
inline int KeepResultSource(const Results& _out)
{
    if (_out.Source != 0)
        KeepSource(_out.State, _out.Source);
    return 1;
}

}  // namespace

int PushRecord(const Results& _out, TypeId _type, void* _object, bool _const)
{
    if (!_object)
    {
        lua_pushnil(_out.State);
        return 1;
    }
    GenericClass* owner = FindClassFor(_out.Host, _type);
    if (!owner)
        return 0;
    switch (_out.Kind)
    {
    case ResultKind::Owner:
        // An object that Lua can hold: a counted one, whose record takes a count.
        if (!owner->IsCounted())
            break;
        return PushWholeRecord(_out, owner, _object, _const);
    case ResultKind::Borrowed:
        // Read from no record: the object as it is.
        if (_out.Source == 0)
            return PushWholeRecord(_out, owner, _object, _const);
        return CreateRecord(_out.Host, _out.State, owner, _object, RecordKind::Borrowed, _const)
                   ? KeepResultSource(_out)
                   : 1;
    case ResultKind::Checked:
        // Its own token, or a count: nothing else is checked.
        if (!owner->GetLivenessGetter() && !owner->IsCounted())
            break;
        CreateRecord(_out.Host, _out.State, owner, _object, RecordKind::Reference, _const);
        return 1;
    case ResultKind::NoRecord:
    case ResultKind::Unset:
        break;
    }
    return RefuseResult(_out, owner->IsCounted()        ? ResultKind::Owner
                              : owner->GetLivenessGetter() ? ResultKind::Checked
                                                           : ResultKind::Borrowed);
}

GenericClass* FindClassForValue(CHost& _host, TypeId _type)
{
    return FindClassFor(_host, _type, "ByVal");
}

int PushWatched(const Results& _out, TypeId _type, void* _object, bool _const, Liveness _token, Watches _watches)
{
    if (_out.Kind != ResultKind::Checked)
        return RefuseResult(_out, ResultKind::Checked);
    GenericClass* owner = FindClassFor(_out.Host, _type);
    if (!owner)
        return 0;
    const bool element = _watches == Watches::TokenAndList;
    CustomLuaVariable* list = element && _out.Source != 0 ? GetRecord(_out.State, _out.Source) : nullptr;
    void* memory = PushRecordMemory(_out.Host, _out.State, owner,
                                    element ? CustomLuaVariable::ElementSize : CustomLuaVariable::TetheredSize);
    CustomLuaVariable* record = new (memory) CustomLuaVariable(false, _const, owner, _object, false);
    new (&record->GetLiveness()) Liveness(std::move(_token));
    if (element)
    {
        // What ends the list ends its elements: the token its record watches (its object's, or
        // its source's), else only the entry's end, which the element's own token says.
        new (&record->GetListLiveness()) Liveness(list && list->IsTethered() ? list->GetLiveness() : Liveness());
        record->SetTetheredToElement();
    }
    else
        record->SetTethered();
    SetRecordMetatable(_out.State);
    return 1;
}

int PushCopy(const Results& _out, GenericClass* _class, void* _copy, bool _const)
{
    // A counted copy goes with the count its record took.
    HeldForRecord held(_out.Host, _class, _class->IsCounted() ? nullptr : _copy, false);
    if (_out.Kind != ResultKind::Owner && _out.Kind != ResultKind::Borrowed)
    {
        if (_class->IsCounted() && _class->AddRef(_copy))
            _class->Release(_copy);     // its only count: the copy goes with it
        return RefuseResult(_out, ResultKind::Owner);
    }
    CreateRecord(_out.Host, _out.State, _class, _copy, RecordKind::Owned, _const);
    held.HandToRecord();
    return _out.Kind == ResultKind::Borrowed ? KeepResultSource(_out) : 1;
}

int RefuseResult(const Results& _out, ResultKind _pushed)
{
    _out.Host.ReportError("Tether: error - a binding gave %s '%s' record where it declares '%s'; it gives nothing.\n",
                          _pushed == ResultKind::Owner ? "an" : "a", ResultKindName(_pushed), ResultKindName(_out.Kind));
    return 0;
}

namespace {

// Makes a borrowed record watch the token of its source: the source's own (its object's, or
// the one it copied from its own source), or one the source makes now and expires in its
// finaliser. The record's object is a part of the source's, so it stands while that token does.
void WatchLikeSource(CHost& _host, CustomLuaVariable& _record, CustomLuaVariable& _source)
{
    if (_source.WatchesList())
    {
        // A part of an element watches what its element watches, both tokens.
        new (&_record.GetLiveness()) Liveness(_source.GetLiveness());
        new (&_record.GetListLiveness()) Liveness(_source.GetListLiveness());
        _record.SetTetheredToElement();
        return;
    }
    if (_source.IsTethered())
        new (&_record.GetLiveness()) Liveness(_source.GetLiveness());
    else if (_source.IsFinalised())
        new (&_record.GetLiveness()) Liveness();       // nothing stands there any more
    else
    {
        new (&_record.GetLiveness()) Liveness(_host.MakeRecordToken(&_source));
        _source.SetMadeToken();
    }
    _record.SetTethered(true);
}

// Replaces the record on top by a copy with room behind it for what it watches; the first
// record stands for nothing from then on. Results pushed as borrowed have the room already.
[[gnu::noinline]] CustomLuaVariable* MakeRoomToWatch(lua_State* _state, CustomLuaVariable& _record, size_t _size)
{
    void* memory = lua_newuserdata(_state, _size);
    CustomLuaVariable* roomy = new (memory) CustomLuaVariable(_record);
    lua_getmetatable(_state, -2);
    lua_setmetatable(_state, -2);
    _record.SetFinalised();
    _record.SetObject(nullptr);
    lua_replace(_state, -2);
    return roomy;
}

}  // namespace

void MakeRecordTables(lua_State* _state)
{
    PushRegistryTable(_state, &KeeperKey, [_state] { PushWeakKeyedTable(_state); });
    lua_pop(_state, 1);
}

namespace {

// Below the record on top, a counted record of the object that the smart pointer _source holds;
// false, pushing nothing, when _source is no such pointer or holds nothing.
bool PushPointeeBelow(CHost& _host, lua_State* _state, const CustomLuaVariable& _source)
{
    if (!_source.GetObject())
        return false;
    for (ClassConvertAdapter* adapter : _source.GetClass()->GetBases())
    {
        if (adapter->IsInheritance())
            continue;
        GenericClass* pointee = adapter->GetTargetGenericClass(_host);
        void* object = adapter->UpCast(_source.GetObject());
        if (!pointee || !pointee->IsCounted() || !object)
            return false;
        if (!CreateRecord(_host, _state, pointee, object, RecordKind::Reference, true))
        {
            lua_pop(_state, 1);
            return false;
        }
        lua_insert(_state, -2);
        return true;
    }
    return false;
}

}  // namespace

void KeepSource(lua_State* _state, int _source)
{
    CustomLuaVariable* record = GetRecord(_state, -1);
    if (!record)
        return;
    CustomLuaVariable* source = GetRecord(_state, _source);
    // A part read through a smart pointer is a part of the object it points to, which the pointer
    // may let go of while the part lives (swap): the part keeps that object's own record, which
    // holds a count on it. A record of the pointer itself (a cast) keeps the pointer's record.
    bool through_pointer = false;
    if (source && record->GetObject() != source->GetObject())
    {
        CHost* host = source->GetClass()->GetHost();
        if (_source < 0 && _source > LUA_REGISTRYINDEX)
            _source = lua_gettop(_state) + _source + 1;
        through_pointer = PushPointeeBelow(host ? *host : HostOf(_state), _state, *source);
        if (through_pointer)
        {
            _source = lua_gettop(_state) - 1;
            source = GetRecord(_state, _source);
            record = GetRecord(_state, -1);
        }
    }
    if (!record->IsTethered() && source)
    {
        // A copy that the record owns (a position in a container) checks its container itself.
        if (source->IsTethered() || !record->IsOwned())
        {
            CHost* host = source->GetClass()->GetHost();
            if (!host)
                host = &HostOf(_state);
            const size_t room =
                source->WatchesList() ? CustomLuaVariable::ElementSize : CustomLuaVariable::TetheredSize;
            if (lua_objlen(_state, -1) != room)
                record = MakeRoomToWatch(_state, *record, room);
            WatchLikeSource(*host, *record, *source);
        }
    }
    // The source stays reachable while the record does, in a table of the binding's own keyed
    // weakly by the record: no table is made per record, and the record's environment, which
    // scripts reach, holds nothing the record needs.
    if (_source < 0 && _source > LUA_REGISTRYINDEX)
        _source = lua_gettop(_state) + _source + 1;
    PushRegistryTable(_state, &KeeperKey, [_state] { PushWeakKeyedTable(_state); });
    lua_pushvalue(_state, -2);
    lua_pushvalue(_state, _source);
    lua_rawset(_state, -3);
    lua_pop(_state, 1);
    record->SetKeptSource();
    if (through_pointer)
        lua_remove(_state, -2);
}

}  // namespace tether::impl
