// Dispatch from Lua: object records and their metatables, the function, constructor, method
// and operator dispatchers, member lookup and assignment, candidate selection and reports.
#include "binding/Dispatch.h"

#include "binding/CallGuard.h"
#include "binding/CallLuaFunction.h"
#include "binding/CustomLuaVariable.h"
#include "binding/GenericClass.h"
#include "binding/Host.h"
#include "binding/Policy.h"
#include "binding/Registry.h"
#include "binding/Scoring.h"

#include <lua.hpp>

#include <memory>
#include <new>
#include <string>

namespace tether::impl {

namespace {

// What a use of a record whose object went gives.
int PushNil(lua_State* _state)
{
    lua_pushnil(_state);
    return 1;
}

// The global in which scripts find each class's metatable by the class's full name. The binding
// reads only its own copy, in the registry under the class's address.
constexpr const char* MetatableStorageName = "__TETHER_LUAOPERATORCLOSURESSTORAGE";
constexpr int FunctionCandidateLimit = 19;
constexpr int OtherCandidateLimit = 49;
constexpr size_t FunctionListBytes = 4096;
constexpr size_t OtherListBytes = 65536;

// What a method closure reads on every call, in one userdata: its first upvalue. The second
// is the object's userdata, which the closure keeps alive while it lives (the cache alone does
// not: it belongs to the userdata).
struct MethodClosureData
{
    CustomLuaVariable* Record;
    const MethodBinding* Binding;
};

// Deletes the temporaries of one call when it ends, also when it ends in a Lua error.
class TemporariesGuard
{
public:
    explicit TemporariesGuard(CHost& _host) : m_Host(_host), m_Mark(_host.GetTemporaryCount()) {}
    ~TemporariesGuard()
    {
        if (m_Host.GetTemporaryCount() > m_Mark)
            m_Host.ReleaseTemporaries(m_Mark);
    }
    TemporariesGuard(const TemporariesGuard&) = delete;
    TemporariesGuard& operator=(const TemporariesGuard&) = delete;

private:
    CHost& m_Host;
    size_t m_Mark;
};

// A bound call that ran out of memory: a Lua error whose text names the call. Lua would take
// the exception through its own handler and leave no message as the error value. Formatted
// without the heap, which just failed.
[[noreturn]] [[gnu::noinline, gnu::cold]] void RaiseOutOfMemory(CHost& _host, const char* _owner, const char* _name)
{
    _host.RaiseError("%s%s%s: error - not enough memory for the call.", _owner, *_owner ? "." : "", _name);
}

// Runs an entry's work; when compiled code runs out of memory in it, _raise reports the call
// once the exception is gone (it calls RaiseOutOfMemory, which never returns).
template <class Work, class Raise>
[[gnu::always_inline]] inline int RaisingOutOfMemory(Work&& _work, Raise&& _raise)
{
    try
    {
        return _work();
    }
    catch (const std::bad_alloc&)
    {
    }
    _raise();
    __builtin_unreachable();
}

// The cheapest candidates: one wins only when it alone holds a cost below impossible.
struct Selection
{
    int32_t Best = CostImpossible;
    int Listed[OtherCandidateLimit];
    int Count = 0;

    void Offer(int _candidate, int32_t _cost, int _limit)
    {
        if (_cost < Best)
        {
            Best = _cost;
            Listed[0] = _candidate;
            Count = 1;
        }
        else if (_cost == Best && Count < _limit)
            Listed[Count++] = _candidate;
    }
    bool HasWinner() const { return Best < CostImpossible && Count == 1; }
    const char* Reason() const { return Best >= CostImpossible ? "no one can be used" : "ambiguity"; }
};

// Appends one candidate line while the list stays within its buffer; later ones are left out.
void AppendCandidate(std::string& _list, const std::string& _description, size_t _limit)
{
    if (_list.size() + _description.size() + 1 < _limit)
        _list += _description + "\n";
}

}  // namespace

// Lets go of the source the binding keeps for the record at the index.
void ForgetSource(lua_State* _state, int _record);

namespace {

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
        CHost* host = owner->GetHost() ? owner->GetHost() : CHost::FromState(_state);
        if (host)
            host->ExpireRecordToken(record);
    }
    // The source goes with this collection, not one later, when nothing else keeps it.
    if (record->HasKeptSource())
        ForgetSource(_state, 1);
    const bool tethered = record->IsTethered();
    const bool gone = tethered && !record->IsDestroyed() && !record->WatchedStands();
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

// Finds the first class of the hierarchy (depth first, bases in registration order) that has a
// method of that name, recording the up-casts on the way.
bool FindMethodRoute(CHost& _host, GenericClass* _class, const char* _name, size_t _length, MethodRoute& _route)
{
    if (const MethodList* methods = _class->FindMethods(_name, _length))
    {
        _route.Methods = methods;
        _route.Owner = _class;
        return true;
    }
    for (ClassConvertAdapter* adapter : _class->GetBases())
    {
        GenericClass* base = adapter->GetTargetGenericClass(_host);
        if (!base)
            continue;
        _route.Steps.push_back(adapter);
        if (FindMethodRoute(_host, base, _name, _length, _route))
            return true;
        _route.Steps.pop_back();
    }
    return false;
}

// Pushes a property's or a constant's value from the hierarchy; -1 when none has the name.
int ReadMember(CHost& _host, lua_State* _state, CustomLuaVariable& _record, const char* _name, size_t _length)
{
    GenericClass* owner = _record.GetClass();
    if (GenericMember* property = owner->FindProperty(_name, _length))
    {
        if (!_record.GetObject())
        {
            lua_pushnil(_state);
            return 1;
        }
        // The record read is at index 1; a borrowed value keeps it.
        return property->Get(Results{_host, _state, property->GetResultKind(), 1}, &_record);
    }
    if (GenericConstant* constant = owner->FindConstant(_name, _length))
    {
        constant->Push(_host, _state);
        return 1;
    }
    for (ClassConvertAdapter* adapter : owner->GetBases())
    {
        GenericClass* base = adapter->GetTargetGenericClass(_host);
        if (!base)
            continue;
        void* object = _record.GetObject() ? adapter->UpCast(_record.GetObject()) : nullptr;
        CustomLuaVariable base_record(false, _record.IsConst(), base, object);
        const int results = ReadMember(_host, _state, base_record, _name, _length);
        if (results >= 0)
            return results;
    }
    return -1;
}

int WriteMember(CHost& _host, lua_State* _state, CustomLuaVariable& _record, const char* _name, size_t _length,
                int _value)
{
    GenericClass* owner = _record.GetClass();
    if (GenericMember* property = owner->FindProperty(_name, _length))
    {
        if (!property->CanSet() || !_record.GetObject())
            return -1;
        return property->Set(_host, _state, &_record, _value);
    }
    for (ClassConvertAdapter* adapter : owner->GetBases())
    {
        GenericClass* base = adapter->GetTargetGenericClass(_host);
        if (!base)
            continue;
        void* object = _record.GetObject() ? adapter->UpCast(_record.GetObject()) : nullptr;
        CustomLuaVariable base_record(false, _record.IsConst(), base, object);
        const int results = WriteMember(_host, _state, base_record, _name, _length, _value);
        if (results >= 0)
            return results;
    }
    return -1;
}

std::string DescribeMethod(CHost& _host, const GenericMethod& _method)
{
    std::string text = _method.GetName().c_str();
    text += "(" + DescribeParams(_host, _method.GetSignature()) + ")";
    if (_method.IsConst())
        text += " const";
    return text;
}

// The failure reports, kept out of the dispatchers so that a call that resolves pays nothing
// for them.
[[gnu::noinline]] int ReportFunctionMiss(CHost& _host, lua_State* _state,
                                         const std::vector<GenericFunction*>& _overloads, const Selection& _selection)
{
    std::string candidates;
    for (int i = 0; i < _selection.Count; ++i)
    {
        const GenericFunction& function = *_overloads[_selection.Listed[i]];
        AppendCandidate(candidates,
                        std::string(function.GetLuaName().c_str()) + "(" +
                            DescribeParams(_host, function.GetSignature()) + ")",
                        FunctionListBytes);
    }
    _host.ReportError("Can't match function to call %s, candidates are:\n%sParameters are:\n%sCaused by: %s.\n",
                      _overloads.front()->GetFullName().c_str(), candidates.c_str(),
                      DescribeArguments(_state, 1).c_str(), _selection.Reason());
    return 0;
}

[[gnu::noinline]] int ReportMethodMiss(CHost& _host, lua_State* _state, const CustomLuaVariable& _record,
                                       const MethodList& _overloads, const char* _name, const Selection& _selection)
{
    std::string candidates;
    for (int i = 0; i < _selection.Count; ++i)
        AppendCandidate(candidates, DescribeMethod(_host, *_overloads[_selection.Listed[i]]), OtherListBytes);
    const char* name = _name ? _name : _overloads.front()->GetName().c_str();
    _host.ReportError("Can't match method to call '%s.%s%s', candidates are:\n%sParameters are:\n%sCaused by: %s.\n",
                      _record.GetClass()->GetFullName().c_str(), name, _record.IsConst() ? " const" : "",
                      candidates.c_str(), DescribeArguments(_state, 1).c_str(), _selection.Reason());
    return 0;
}

[[gnu::noinline]] int ReportConstructorMiss(CHost& _host, lua_State* _state, const GenericClass& _class,
                                            const Selection& _selection)
{
    std::string candidates;
    for (int i = 0; i < _selection.Count; ++i)
    {
        const ConstructorDescriptor& constructor = *_class.GetConstructors()[_selection.Listed[i]];
        const GenericClass* made = _host.FindClassByType(constructor.Type);
        if (!made)
            _host.ReportError("CustomClass::Constructor panic - can't find GenericClass!\n");
        AppendCandidate(candidates,
                        std::string(made ? made->GetFullName().c_str() : "") + "(" +
                            DescribeParams(_host, constructor.Sig) + ")",
                        OtherListBytes);
    }
    _host.ReportError("Can't match constructor to create %s, candidates are:\n%sParameters are:\n%sCaused by: %s.",
                      _class.GetFullName().c_str(), candidates.c_str(), DescribeArguments(_state, 1).c_str(),
                      _selection.Reason());
    return 0;
}

[[gnu::noinline]] int ReportLoneConstructorMiss(CHost& _host, lua_State* _state, const GenericClass& _class,
                                                int32_t _cost)
{
    Selection selection;
    selection.Offer(0, _cost, OtherCandidateLimit);
    return ReportConstructorMiss(_host, _state, _class, selection);
}

// The one overload with as many parameters as the call gives arguments (_given), when no other
// has as many: scoring finds every other one impossible, so only it can be called.
template <class Overload, class Given>
Overload* OnlyOfArity(const std::vector<Overload*>& _overloads, Given _given)
{
    Overload* found = nullptr;
    for (Overload* overload : _overloads)
    {
        if (overload->GetSignature().Arity != _given(*overload))
            continue;
        if (found)
            return nullptr;
        found = overload;
    }
    return found;
}

// Where a free function's results go: a borrowed one keeps the first record among the
// arguments, the object it was read from.
inline Results FunctionResults(CHost& _host, lua_State* _state, const GenericFunction& _function)
{
    int source = 0;
    if (_function.GetResultKind() == ResultKind::Borrowed)
    {
        for (int index = 1, given = lua_gettop(_state); index <= given && source == 0; ++index)
            source = RecordAt(_state, index) ? index : 0;
    }
    return Results{_host, _state, _function.GetResultKind(), source};
}

[[gnu::always_inline]] inline int CallFunction(CHost& _host, lua_State* _state, GenericFunction& _function)
{
    const GenericMethodPolicy* policy = _function.GetPolicy();
    const Results out = FunctionResults(_host, _state, _function);
    // Only class arguments are ever built for a call; without them nothing is left to release.
    if (!policy && !_function.GetSignature().HasClass)
        return _function.Call(out);
    TemporariesGuard temporaries(_host);
    if (policy && !policy->RunBefore(_host, _state, nullptr, false))
        return 0;
    int results = _function.Call(out);
    if (policy)
        results = policy->RunAfter(_host, _state, nullptr, false, results);
    return results;
}

// Resolves among a function's overloads and calls the one chosen.
// _direct_tried: the caller already gave the call to the overload of its argument count.
[[gnu::always_inline]] inline int DispatchFunction(CHost& _host, lua_State* _state,
                                                   const std::vector<GenericFunction*>& _overloads,
                                                   bool _direct_tried)
{
    const int count = static_cast<int>(_overloads.size());
    // The only overload that can take the arguments, without a policy, checks them as it reads
    // them; only a call that it does not take is scored, to build an argument or to report.
    GenericFunction* candidate =
        _direct_tried ? nullptr
                      : OnlyOfArity(_overloads, [given = lua_gettop(_state)](const GenericFunction&) { return given; });
    if (candidate && !candidate->GetPolicy())
    {
        const int results = candidate->CallDirect(FunctionResults(_host, _state, *candidate));
        if (results != NotTaken)
            return results;
    }
    CallArguments arguments(_state);
    Selection selection;
    if (count == 1)
    {
        // One candidate: scored all the same, so that a miss is reported as always.
        GenericFunction& function = *_overloads[0];
        const int32_t cost = MatchArguments(_host, _state, function.GetSignature(), 1, 0, true, arguments);
        if (cost < CostImpossible)
            return CallFunction(_host, _state, function);
        selection.Offer(0, cost, FunctionCandidateLimit);
        return ReportFunctionMiss(_host, _state, _overloads, selection);
    }
    for (int i = 0; i < count; ++i)
        selection.Offer(i, MatchArguments(_host, _state, _overloads[i]->GetSignature(), 1, 0, true, arguments),
                        FunctionCandidateLimit);
    if (selection.HasWinner())
        return CallFunction(_host, _state, *_overloads[selection.Listed[0]]);
    return ReportFunctionMiss(_host, _state, _overloads, selection);
}

// A closure without its overloads: found by the full name in its first upvalue.
[[gnu::noinline]] int DispatchFunctionByName(lua_State* _state)
{
    CHost& host = HostOf(_state);
    StateScope scope(host, _state);
    const std::vector<GenericFunction*>* overloads = host.FindFunctions(_state, lua_upvalueindex(1));
    if (!overloads || overloads->empty())
    {
        const char* name = lua_tostring(_state, lua_upvalueindex(1));
        host.ReportError("LuaGlobalFunctionDispatcher: panic - can't find GenericFunction %s!\n", name ? name : "");
        return 0;
    }
    return RaisingOutOfMemory([&] { return DispatchFunction(host, _state, *overloads, false); },
                              [&] { RaiseOutOfMemory(host, "", overloads->front()->GetFullName().c_str()); });
}

// The cost of one method for the call: what the record allows, then its parameters.
[[gnu::always_inline]] inline int32_t ScoreMethod(CHost& _host, lua_State* _state, const CustomLuaVariable& _record,
                                                  const void* _self, const GenericMethod& _method,
                                                  CallArguments& _arguments)
{
    if (!_method.IsConst() && _record.IsConst())
        return CostImpossible;
    int first = 1;
    if (_method.IsSelfFirst())
    {
        if (!_self || lua_touserdata(_state, 1) != _self)
            return CostImpossible;
        first = 2;
    }
    int32_t cost = MatchArguments(_host, _state, _method.GetSignature(), first, 0, true, _arguments);
    if (_method.IsConst() && !_record.IsConst() && cost < CostImpossible)
        cost = cost * 2 < CostImpossible ? cost * 2 : CostImpossible;
    return cost;
}

// _source: the record a borrowed result keeps, where it is once the call ran (see SourceOfCall).
[[gnu::always_inline]] inline int CallMethod(CHost& _host, lua_State* _state, GenericMethod& _method,
                                             CustomLuaVariable& _record, CustomLuaVariable* _original, int _source)
{
    const Results out{_host, _state, _method.GetResultKind(), _source};
    if (_method.IsSelfFirst())
    {
        // The handler reads its arguments from the first slot: the object moves above them,
        // where it stays the source of a borrowed result (see SourceOfCall).
        lua_pushvalue(_state, 1);
        lua_remove(_state, 1);
    }
    const GenericMethodPolicy* policy = _method.GetPolicy();
    if (!policy && !_method.GetSignature().HasClass)
        return _method.Call(out, &_record);
    TemporariesGuard temporaries(_host);
    CustomLuaVariable* target = _original ? _original : &_record;
    if (policy && !policy->RunBefore(_host, _state, target, _method.IsConst()))
        return 0;
    int results = _method.Call(out, &_record);
    if (policy)
        results = policy->RunAfter(_host, _state, target, _method.IsConst(), results);
    return results;
}

// Finds where a member name leads from a class the first time it is read on this class.
[[gnu::noinline]] const MethodRoute* AddMethodRoute(CHost& _host, lua_State* _state, GenericClass* _class,
                                                    const char* _name, size_t _length)
{
    MethodRoute found;
    found.Generation = _host.GetGeneration();
    if (!FindMethodRoute(_host, _class, _name, _length, found))
        found.Steps.clear();
    found.Property = _class->FindProperty(_name, _length);
    found.PropertySettable = found.Property && found.Property->CanSet();
    _host.AnchorString(_state, 2);
    return _class->AddRoute(_name, std::move(found));
}

}  // namespace

CHost& HostOf(lua_State* _state, int _upvalue)
{
    if (void* host = lua_touserdata(_state, lua_upvalueindex(_upvalue)))
        return *static_cast<CHost*>(host);
    return HostOf(_state);
}

CHost& HostOf(lua_State* _state)
{
    CHost* host = CHost::FromState(_state);
    if (!host)
    {
        lua_pushstring(_state, "tether: this Lua state has no binding host");
        lua_error(_state);
    }
    return *host;
}

namespace {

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
    void Hand() { m_Object = nullptr; }

private:
    CHost& m_Host;
    const GenericClass* m_Class;
    void* m_Object;                     // null: nothing to give back
    bool m_Counted;
};

// Whether a liveness token was given: an empty one (no list owns the object) is none, and an
// expired one still is one.
bool IsToken(const Liveness& _liveness)
{
    const Liveness none;
    return _liveness.owner_before(none) || none.owner_before(_liveness);
}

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

// A counted object whose destructor runs gets no record: it would outlive the object.
[[gnu::noinline, gnu::cold]] CustomLuaVariable* RefuseDestroyed(CHost& _host, lua_State* _state,
                                                                GenericClass* _class)
{
    _host.ReportError("%s given to a script while it is destroyed", _class->GetFullName().c_str());
    lua_pushnil(_state);
    return nullptr;
}

}  // namespace

bool StillAlive(CHost& _host, CustomLuaVariable& _record)
{
    if (_record.IsReported())
        return false;
    // A record whose object went before its finaliser ran is only reported here.
    if (!_record.IsDestroyed())
    {
        if (_record.WatchedStands())
            return true;
        // The address may already hold another object: the record forgets it for good, unless
        // it is the record's own copy beside its source, which its finaliser deletes.
        if (!_record.IsOwned() || _record.WatchesOwnToken())
            _record.SetObject(nullptr);
        if (_record.WatchesToken())
            _record.GetLiveness().reset();
    }
    _record.SetDestroyed();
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
    held.Hand();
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

GenericClass* FindClassForPointer(CHost& _host, TypeId _type)
{
    GenericClass* owner = _host.FindClassByType(_type);
    if (!owner)
        _host.ReportError("CreateCustomLuaVariable<ByPtr> can't find GenericClass for %s!\n",
                          RuntimeTypeName(_type).c_str());
    return owner;
}

// A borrowed result just pushed keeps the record it was read from.
inline int Kept(const Results& _out)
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
    GenericClass* owner = FindClassForPointer(_out.Host, _type);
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
        return CreateRecord(_out.Host, _out.State, owner, _object, RecordKind::Borrowed, _const) ? Kept(_out) : 1;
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
    GenericClass* owner = _host.FindClassByType(_type);
    if (!owner)
        _host.ReportError("CreateCustomLuaVariable<ByVal> can't find GenericClass for %s!\n",
                          RuntimeTypeName(_type).c_str());
    return owner;
}

int PushWatched(const Results& _out, TypeId _type, void* _object, bool _const, std::weak_ptr<const void> _token)
{
    if (_out.Kind != ResultKind::Checked)
        return RefuseResult(_out, ResultKind::Checked);
    GenericClass* owner = FindClassForPointer(_out.Host, _type);
    if (!owner)
        return 0;
    void* memory = PushRecordMemory(_out.Host, _out.State, owner, CustomLuaVariable::TetheredSize);
    CustomLuaVariable* record = new (memory) CustomLuaVariable(false, _const, owner, _object, false);
    new (&record->GetLiveness()) Liveness(std::move(_token));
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
    held.Hand();
    return _out.Kind == ResultKind::Borrowed ? Kept(_out) : 1;
}

int RefuseResult(const Results& _out, ResultKind _pushed)
{
    _out.Host.ReportError("Tether: error - a binding gave %s '%s' record where it declares '%s'; it gives nothing.\n",
                          _pushed == ResultKind::Owner ? "an" : "a", ResultKindName(_pushed), ResultKindName(_out.Kind));
    return 0;
}

int LuaGlobalFunctionDispatcher(lua_State* _state)
{
    // The overloads and their host ride along as a second upvalue, so no call looks them up.
    const FunctionEntry* entry = static_cast<const FunctionEntry*>(lua_touserdata(_state, lua_upvalueindex(2)));
    if (!entry || entry->Overloads.empty())
        return DispatchFunctionByName(_state);
    CHost& host = *entry->Host;
    StateScope scope(host, _state);
    return RaisingOutOfMemory(
        [&] {
            const int given = lua_gettop(_state);
            if (given < DirectCounts && entry->Direct[given])
            {
                const int results =
                    entry->Direct[given]->CallDirect(FunctionResults(host, _state, *entry->Direct[given]));
                if (results != NotTaken)
                    return results;
            }
            return DispatchFunction(host, _state, entry->Overloads, true);
        },
        [&] { RaiseOutOfMemory(host, "", entry->Overloads.front()->GetFullName().c_str()); });
}

namespace {

// Where the source of a method's result is once CallMethod ran it, asked before the call: the
// object of a handler that takes it first, moved to the top, below the results (an upvalue
// stays where it is).
inline int SourceOfCall(lua_State* _state, const GenericMethod& _method, int _source)
{
    return _method.IsSelfFirst() && _source > 0 ? lua_gettop(_state) : _source;
}

// The method dispatcher, inline in the method closure that every method call runs.
[[gnu::always_inline]] inline int DispatchMethod(CHost& _host, lua_State* _state, CustomLuaVariable& _record,
                                                 CustomLuaVariable* _original, const void* _self,
                                                 const MethodList& _overloads, const char* _name, bool _direct_tried,
                                                 int _source)
{
    const int count = static_cast<int>(_overloads.size());
    // The only method that can take the arguments, without a policy and allowed by the record,
    // checks them as it reads them, as such a function does.
    GenericMethod* candidate =
        _direct_tried ? nullptr : OnlyOfArity(_overloads, [top = lua_gettop(_state)](const GenericMethod& _method) {
            return top - (_method.IsSelfFirst() ? 1 : 0);
        });
    if (candidate && !candidate->GetPolicy() && (candidate->IsConst() || !_record.IsConst()) &&
        (!candidate->IsSelfFirst() || (_self && lua_touserdata(_state, 1) == _self)))
    {
        const int results = candidate->CallDirect(Results{_host, _state, candidate->GetResultKind(), _source}, &_record,
                                                  candidate->IsSelfFirst() ? 2 : 1);
        if (results != NotTaken)
            return results;
    }
    CallArguments arguments(_state);
    Selection selection;
    if (count == 1)
    {
        // One candidate: scored all the same, so that a miss is reported as always.
        GenericMethod& method = *_overloads[0];
        const int32_t cost = ScoreMethod(_host, _state, _record, _self, method, arguments);
        if (cost < CostImpossible)
            return CallMethod(_host, _state, method, _record, _original, SourceOfCall(_state, method, _source));
        selection.Offer(0, cost, OtherCandidateLimit);
        return ReportMethodMiss(_host, _state, _record, _overloads, _name, selection);
    }
    for (int i = 0; i < count; ++i)
        selection.Offer(i, ScoreMethod(_host, _state, _record, _self, *_overloads[i], arguments), OtherCandidateLimit);
    if (selection.HasWinner())
    {
        GenericMethod& method = *_overloads[selection.Listed[0]];
        return CallMethod(_host, _state, method, _record, _original, SourceOfCall(_state, method, _source));
    }
    return ReportMethodMiss(_host, _state, _record, _overloads, _name, selection);
}

}  // namespace

int GenericClass::MethodCallDispatcher(CHost& _host, lua_State* _state, CustomLuaVariable& _record,
                                       CustomLuaVariable* _original, const void* _self, const MethodList& _overloads,
                                       const char* _name)
{
    return DispatchMethod(_host, _state, _record, _original, _self, _overloads, _name, false, 0);
}

int GenericClass::LuaMethodCallProxieFunction(lua_State* _state)
{
    const auto& data = *static_cast<const MethodClosureData*>(lua_touserdata(_state, lua_upvalueindex(1)));
    CustomLuaVariable* original = data.Record;
    const MethodBinding* binding = data.Binding;
    CHost* owner_host = original->GetClass()->GetHost();
    CHost& host = owner_host ? *owner_host : HostOf(_state);
    StateScope scope(host, _state);
    if (!IsUsable(host, *original))
        return PushNil(_state);
    const MethodRoute& route = *binding->Route;
    // The record as the method sees it: the object's own, or a base's, reached by the route's
    // up-casts, with the const flag the record had when the method was looked up.
    void* object = original->GetObject();
    for (const ClassConvertAdapter* step : route.Steps)
        object = object ? step->UpCast(object) : nullptr;
    CustomLuaVariable record(false, binding->Const, route.Owner, object);
    // The name is the overloads' own; only a report reads it.
    return RaisingOutOfMemory(
        [&] {
            // The object is not deleted under the call, whoever lets it go meanwhile.
            const CallGuard guard(original->GetObject() ? original->GetClass()->IdentityOf(original->GetObject())
                                                        : nullptr);
            const int given = lua_gettop(_state);
            if (given < DirectCounts && binding->Direct[given])
            {
                GenericMethod& method = *binding->Direct[given];
                const int results =
                    method.CallDirect(Results{host, _state, method.GetResultKind(), lua_upvalueindex(2)}, &record, 1);
                if (results != NotTaken)
                    return results;
            }
            // The closure's second upvalue is the object's userdata: a borrowed result keeps it.
            return DispatchMethod(host, _state, record, original, original, *route.Methods, nullptr, true,
                                  lua_upvalueindex(2));
        },
        [&] {
            RaiseOutOfMemory(host, route.Owner->GetFullName().c_str(), route.Methods->front()->GetName().c_str());
        });
}

int GenericClass::LuaOperatorCallProxieFunction(lua_State* _state)
{
    CHost& host = HostOf(_state, 2);
    StateScope scope(host, _state);
    const int index = static_cast<int>(lua_tonumber(_state, lua_upvalueindex(1)));
    int owner_index = 0;
    CustomLuaVariable* owner = nullptr;
    for (int candidate = 1; candidate <= 2 && !owner; ++candidate)
    {
        CustomLuaVariable* record = GetRecord(_state, candidate);
        if (record && record->GetClass()->HasOperator(index))
        {
            owner = record;
            owner_index = candidate;
        }
    }
    if (!owner)
    {
        host.ReportError("GenericClass::LuaOperatorCallProxieFunction: panic - can't find a variable to call operator "
                         "handler for '%s'",
                         GetOperatorName(index));
        return 0;
    }
    if (!IsUsable(host, *owner))
        return PushNil(_state);
    const void* self = lua_touserdata(_state, owner_index);
    if (index == OperatorUnm && lua_gettop(_state) > 1)
        lua_settop(_state, lua_gettop(_state) - 1);   // Lua passes the operand twice
    CustomLuaVariable record = *owner;
    return RaisingOutOfMemory(
        [&] {
            const CallGuard guard(record.GetObject() ? record.GetClass()->IdentityOf(record.GetObject()) : nullptr);
            // A borrowed result keeps the owner's operand, also where a handler takes it first.
            return DispatchMethod(host, _state, record, owner, self, record.GetClass()->GetOperators(index),
                                  GetOperatorName(index), false, owner_index);
        },
        [&] { RaiseOutOfMemory(host, record.GetClass()->GetFullName().c_str(), GetOperatorName(index)); });
}

int GenericClass::ConstructorCallDispatcher(lua_State* _state)
{
    GenericClass* owner = static_cast<GenericClass*>(lua_touserdata(_state, lua_upvalueindex(1)));
    CHost* owner_host = owner->GetHost();
    CHost& host = owner_host ? *owner_host : HostOf(_state, 2);
    StateScope scope(host, _state);
    return RaisingOutOfMemory([&] { return owner->Construct(host, _state); },
                              [&] { RaiseOutOfMemory(host, "", owner->GetFullName().c_str()); });
}

int GenericClass::Construct(CHost& _host, lua_State* _state)
{
    lua_remove(_state, 1);   // the class table itself
    CallArguments arguments(_state);
    const int count = static_cast<int>(m_Constructors.size());
    int chosen = 0;
    if (count == 1)
    {
        // One candidate: scored all the same, so that a miss is reported as always.
        const int32_t cost = MatchArguments(_host, _state, m_Constructors[0]->Sig, 1, 0, true, arguments);
        if (cost >= CostImpossible)
            return ReportLoneConstructorMiss(_host, _state, *this, cost);
    }
    else
    {
        Selection selection;
        for (int i = 0; i < count; ++i)
            selection.Offer(i, MatchArguments(_host, _state, m_Constructors[i]->Sig, 1, 0, true, arguments),
                            OtherCandidateLimit);
        if (!selection.HasWinner())
            return ReportConstructorMiss(_host, _state, *this, selection);
        chosen = selection.Listed[0];
    }
    const ConstructorDescriptor& constructor = *m_Constructors[chosen];
    GenericClass* made = _host.FindClassByType(constructor.Type);
    if (!made)
    {
        _host.ReportError("CustomClass::Constructor panic - can't find GenericClass!\n");
        return 0;
    }
    TemporariesGuard temporaries(_host);
    const GenericMethodPolicy* policy = constructor.Policy.Get();
    if (policy && !policy->RunBefore(_host, _state, nullptr, false))
        return 0;
    // The record is made before its object: when Lua runs out of memory making it, no object
    // is there to give back. It stands for nothing until the object is in it.
    void* memory = PushRecordMemory(_host, _state, made, CustomLuaVariable::TetheredSize);
    CustomLuaVariable* record = new (memory) CustomLuaVariable(true, false, made, nullptr, true);
    SetRecordMetatable(_state);
    void* object = constructor.Create(_state, _host, 1);
    // A counted object's first count is its record's.
    const bool counted = object && made->IsCounted() && made->AddRef(object);
    if (policy && constructor.Arity == 1)
        policy->RunAfter(_host, _state, nullptr, false, 0);
    if (!object)
        return 0;
    if (made->IsCounted() && !counted)
    {
        lua_settop(_state, arguments.Top);
        RefuseDestroyed(_host, _state, made);
        return 1;
    }
    lua_settop(_state, arguments.Top + 1);
    if (made->GetLivenessGetter())
    {
        Liveness liveness = made->GetLivenessGetter()(object);
        if (IsToken(liveness))
        {
            new (&record->GetLiveness()) Liveness(std::move(liveness));
            record->SetTethered();
        }
    }
    record->SetObject(object);
    int results = 1;
    if (policy && constructor.Arity != 1)
        results = policy->RunAfter(_host, _state, nullptr, false, results);
    return results;
}

namespace {

// The key of a closure cache's own record, for the cache's misses.
const char CacheObjectKey = 0;
// Registry key of the table that keeps each borrowed record's source, keyed weakly by the record.
const char KeeperKey = 0;
// Registry keys: the weak set of the caches that serve lookups without a C call, and the
// metatable that sends their misses back to the member lookup.
const char CacheSetKey = 0;
const char CacheMissMetaKey = 0;

// A record's closure cache is its environment table while that is the table the binding made
// for it, which the record itself remembers: a script may set any environment, or a key of
// any table, but not the record's memory.
bool IsClosureCache(lua_State* _state, const CustomLuaVariable& _record, int _table)
{
    return _record.GetCache() && lua_topointer(_state, _table) == _record.GetCache();
}

// Pushes the closure cache of the record at _index (absolute), or nil when it has none: its
// environment, or, once a script replaced that, the "__index" of the record's own metatable,
// where the VM goes on finding the cached closures.
void PushClosureCache(lua_State* _state, const CustomLuaVariable& _record, int _index)
{
    lua_getfenv(_state, _index);
    if (IsClosureCache(_state, _record, lua_gettop(_state)))
        return;
    lua_pop(_state, 1);
    if (_record.GetCache() && lua_getmetatable(_state, _index))
    {
        lua_pushliteral(_state, "__index");
        lua_rawget(_state, -2);
        lua_remove(_state, -2);
        if (IsClosureCache(_state, _record, lua_gettop(_state)))
            return;
        lua_pop(_state, 1);
    }
    lua_pushnil(_state);
}

// A miss of a cache that serves lookups itself: (cache, key) becomes (object, key) for the
// member lookup, which adds the closure to the cache. Whatever else it is given goes to the
// lookup as nothing, which reports it.
int CacheMiss(lua_State* _state)
{
    lua_settop(_state, 2);
    if (lua_istable(_state, 1))
    {
        lua_pushlightuserdata(_state, const_cast<char*>(&CacheObjectKey));
        lua_rawget(_state, 1);
    }
    else
        lua_pushnil(_state);
    lua_replace(_state, 1);
    return MetaOperatorIndex(_state);
}

// From the first lookup of a method on an object on, the object has a metatable of its own, a
// copy of its class's whose "__index" is the closure cache: the Lua VM then finds a cached
// closure by itself, without calling into C for the lookup. The cache's misses (members met for
// the first time, properties) reach the member lookup through the cache's metatable. The cache
// is emptied whenever a cached closure could have become wrong (ForgetMethodClosures).
void ServeLookupsFromCache(CHost& _host, lua_State* _state, int _cache)
{
    if (!lua_getmetatable(_state, 1))
        return;
    const int shared = lua_gettop(_state);
    lua_getfield(_state, shared, "__index");
    const bool served = lua_istable(_state, -1);
    lua_pop(_state, 1);
    if (served)
    {
        lua_pop(_state, 1);
        return;
    }
    lua_createtable(_state, 0, 8);
    const int own = lua_gettop(_state);
    lua_pushnil(_state);
    while (lua_next(_state, shared) != 0)
    {
        lua_pushvalue(_state, -2);
        lua_insert(_state, -2);
        lua_rawset(_state, own);
    }
    lua_pushvalue(_state, _cache);
    lua_setfield(_state, own, "__index");

    lua_pushlightuserdata(_state, const_cast<char*>(&CacheObjectKey));
    lua_pushvalue(_state, 1);
    lua_rawset(_state, _cache);
    PushRegistryTable(_state, &CacheMissMetaKey, [&] {
        lua_createtable(_state, 0, 1);
        lua_pushlightuserdata(_state, &_host);
        lua_pushcclosure(_state, CacheMiss, 1);
        lua_setfield(_state, -2, "__index");
    });
    lua_setmetatable(_state, _cache);
    PushRegistryTable(_state, &CacheSetKey, [&] { PushWeakKeyedTable(_state); });
    lua_pushvalue(_state, _cache);
    lua_pushboolean(_state, 1);
    lua_rawset(_state, -3);
    lua_pop(_state, 1);

    lua_setmetatable(_state, 1);
    lua_pop(_state, 1);
}

// Empties one closure cache of its closures; its marks stay.
void ClearCache(lua_State* _state, int _cache)
{
    lua_pushnil(_state);
    while (lua_next(_state, _cache) != 0)
    {
        lua_pop(_state, 1);
        if (lua_type(_state, -1) == LUA_TSTRING)
        {
            lua_pushvalue(_state, -1);
            lua_pushnil(_state);
            lua_rawset(_state, _cache);
        }
    }
}

// Pushes the method closure for the record and the route's overloads. Each record keeps the
// closures made for it in its environment table, by member name, so that a loop of obj.Method(x)
// makes one closure, not one per call; a cached closure serves while it points at the binding
// the record's class and const flag lead to now.
[[gnu::always_inline]] inline int PushMethodClosure(CHost& _host, lua_State* _state, const CustomLuaVariable& _record,
                                                    const MethodRoute& _route)
{
    auto* binding = const_cast<MethodBinding*>(&_route.Bindings[_record.IsConst() ? 1 : 0]);
    auto* own = static_cast<CustomLuaVariable*>(lua_touserdata(_state, 1));
    PushClosureCache(_state, *own, 1);
    const int cache = lua_gettop(_state);
    if (!lua_isnil(_state, cache))
    {
        lua_pushvalue(_state, 2);
        lua_rawget(_state, cache);
        if (lua_tocfunction(_state, -1) == GenericClass::LuaMethodCallProxieFunction &&
            lua_getupvalue(_state, -1, 1))
        {
            // Only a closure made for this record and the binding it leads to now serves.
            const auto* data = static_cast<const MethodClosureData*>(lua_touserdata(_state, -1));
            const bool current = data && lua_objlen(_state, -1) == sizeof(MethodClosureData) &&
                                 data->Binding == binding && data->Record == own;
            lua_pop(_state, 1);
            if (current)
            {
                lua_replace(_state, cache);
                return 1;
            }
        }
        lua_pop(_state, 1);
    }
    else
    {
        // The environment every userdata starts with is shared: the record gets a table of its own.
        lua_pop(_state, 1);
        lua_createtable(_state, 0, 2);
        lua_pushvalue(_state, -1);
        lua_setfenv(_state, 1);
        own->SetCache(lua_topointer(_state, -1));
    }
    auto* data = static_cast<MethodClosureData*>(lua_newuserdata(_state, sizeof(MethodClosureData)));
    data->Record = own;
    data->Binding = binding;
    lua_pushvalue(_state, 1);
    lua_pushcclosure(_state, GenericClass::LuaMethodCallProxieFunction, 2);
    lua_pushvalue(_state, 2);
    lua_pushvalue(_state, -2);
    lua_rawset(_state, cache);
    ServeLookupsFromCache(_host, _state, cache);
    lua_replace(_state, cache);
    return 1;
}

}  // namespace

void ForgetMethodClosures(lua_State* _state, int _index)
{
    const CustomLuaVariable* record = RecordAt(_state, _index);
    if (!record)
        return;
    if (_index < 0 && _index > LUA_REGISTRYINDEX)
        _index = lua_gettop(_state) + _index + 1;
    PushClosureCache(_state, *record, _index);
    if (lua_istable(_state, -1))
        ClearCache(_state, lua_gettop(_state));
    lua_pop(_state, 1);
}

void ForgetAllMethodClosures(lua_State* _state)
{
    lua_pushlightuserdata(_state, const_cast<char*>(&CacheSetKey));
    lua_rawget(_state, LUA_REGISTRYINDEX);
    if (lua_istable(_state, -1))
    {
        const int set = lua_gettop(_state);
        lua_pushnil(_state);
        while (lua_next(_state, set) != 0)
        {
            lua_pop(_state, 1);
            ClearCache(_state, lua_gettop(_state));
        }
    }
    lua_pop(_state, 1);
}

namespace {

// Makes a borrowed record watch the token of its source: the source's own (its object's, or
// the one it copied from its own source), or one the source makes now and expires in its
// finaliser. The record's object is a part of the source's, so it stands while that token does.
void WatchLikeSource(CHost& _host, CustomLuaVariable& _record, CustomLuaVariable& _source)
{
    if (_source.WatchesToken())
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
[[gnu::noinline]] CustomLuaVariable* MakeRoomToWatch(lua_State* _state, CustomLuaVariable& _record)
{
    void* memory = lua_newuserdata(_state, CustomLuaVariable::TetheredSize);
    CustomLuaVariable* roomy = new (memory) CustomLuaVariable(_record);
    lua_getmetatable(_state, -2);
    lua_setmetatable(_state, -2);
    _record.SetFinalised();
    _record.SetObject(nullptr);
    lua_replace(_state, -2);
    return roomy;
}

}  // namespace

void MakeBindingTables(lua_State* _state)
{
    PushRegistryTable(_state, &KeeperKey, [_state] { PushWeakKeyedTable(_state); });
    PushProtectedEntry(_state);
    PushMessageHandler(_state);
    lua_pop(_state, 3);
}

void KeepSource(lua_State* _state, int _source)
{
    CustomLuaVariable* record = RecordAt(_state, -1);
    if (!record)
        return;
    CustomLuaVariable* source = RecordAt(_state, _source);
    if (!record->IsTethered() && source)
    {
        // A copy that the record owns (a position in a container) checks its container itself.
        if (source->WatchesToken() || !record->IsOwned())
        {
            CHost* host = source->GetClass()->GetHost();
            if (!host)
                host = &HostOf(_state);
            if (lua_objlen(_state, -1) != CustomLuaVariable::TetheredSize)
                record = MakeRoomToWatch(_state, *record);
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
}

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

namespace {

// Every other member read: a name met for the first time on this class, a property or a
// constant, and the reports.
[[gnu::noinline]] int IndexMember(lua_State* _state, CustomLuaVariable* _record)
{
    CHost* record_host = _record ? _record->GetClass()->GetHost() : nullptr;
    CHost& host = record_host ? *record_host : HostOf(_state, 1);
    StateScope scope(host, _state);
    if (lua_type(_state, 2) != LUA_TSTRING)
    {
        host.ReportError("MetaOperatorIndex: panic - currently supports only string indexes.\n");
        return 0;
    }
    size_t length = 0;
    const char* name = lua_tolstring(_state, 2, &length);
    if (_record)
    {
        GenericClass* owner = _record->GetClass();
        const MethodRoute* route = owner->FindRoute(name, host.GetGeneration());
        if (!route)
            route = AddMethodRoute(host, _state, owner, name, length);
        if (route->Methods)
            return PushMethodClosure(host, _state, *_record, *route);
        if (!IsUsable(host, *_record))
            return PushNil(_state);
        CustomLuaVariable copy = *_record;
        const int results = ReadMember(host, _state, copy, name, length);
        if (results >= 0)
            return results;
    }
    host.ReportError("MetaOperatorIndex: error - unknown symbol %s.\n", name);
    return 0;
}

// The route of a record's member whose name the record's class has met already, with the host
// in _host; null for a key that is not text or a name not met yet.
inline const MethodRoute* KnownRoute(lua_State* _state, CustomLuaVariable* _record, CHost*& _host)
{
    if (!_record || lua_type(_state, 2) != LUA_TSTRING)
        return nullptr;
    GenericClass* owner = _record->GetClass();
    _host = owner->GetHost();
    return _host ? owner->FindRoute(lua_tolstring(_state, 2, nullptr), _host->GetGeneration()) : nullptr;
}

}  // namespace

namespace {

[[gnu::always_inline]] inline int IndexRecord(lua_State* _state)
{
    // A name already met on the object's class needs no more than its route: a method, or a
    // property of the class itself.
    CustomLuaVariable* record = RecordAt(_state, 1);
    CHost* host = nullptr;
    if (const MethodRoute* route = KnownRoute(_state, record, host))
    {
        if (route->Methods)
            return PushMethodClosure(*host, _state, *record, *route);
        if (route->Property && record->GetObject())
        {
            StateScope scope(*host, _state);
            if (!IsUsable(*host, *record))
                return PushNil(_state);
            CustomLuaVariable copy = *record;
            return route->Property->Get(Results{*host, _state, route->Property->GetResultKind(), 1}, &copy);
        }
    }
    return IndexMember(_state, record);
}

}  // namespace

// A member read or assignment that runs out of memory in compiled code raises as a call does.
int MetaOperatorIndex(lua_State* _state)
{
    return RaisingOutOfMemory([&] { return IndexRecord(_state); },
                              [&] { RaiseOutOfMemory(HostOf(_state), "", "MetaOperatorIndex"); });
}

namespace {

// Every other member assignment: a name met for the first time on this class, a property of a
// base, and the reports.
[[gnu::noinline]] int AssignMember(lua_State* _state)
{
    CHost& host = HostOf(_state, 1);
    StateScope scope(host, _state);
    if (lua_type(_state, 2) != LUA_TSTRING)
    {
        host.ReportError("MetaOperatorNewIndex: panic - currently supports only string indexes.\n");
        return 0;
    }
    size_t length = 0;
    const char* name = lua_tolstring(_state, 2, &length);
    CustomLuaVariable* record = GetRecord(_state, 1);
    if (record && !IsUsable(host, *record))
        return 0;
    if (record && record->IsConst())
    {
        host.ReportError("MetaOperatorNewIndex: can't assign a value to a member '%s' of a const object.\n", name);
        return 0;
    }
    if (record)
    {
        // The next assignment of the name finds the class's own property by its route.
        if (!record->GetClass()->FindRoute(name, host.GetGeneration()))
            AddMethodRoute(host, _state, record->GetClass(), name, length);
        // A value given as text, say, is built into an object for the assignment only.
        TemporariesGuard temporaries(host);
        CustomLuaVariable copy = *record;
        const int results = WriteMember(host, _state, copy, name, length, lua_gettop(_state));
        if (results >= 0)
            return results;
    }
    host.ReportError("MetaOperatorIndex: error - unknown symbol %s.\n", name);
    return 0;
}

}  // namespace

namespace {

[[gnu::always_inline]] inline int AssignRecord(lua_State* _state)
{
    // An assignable property of the object's own class, its name already met on the class, is
    // assigned through its route.
    CustomLuaVariable* record = RecordAt(_state, 1);
    CHost* host = nullptr;
    if (const MethodRoute* route = KnownRoute(_state, record, host))
    {
        if (route->PropertySettable && !record->IsConst() && record->GetObject())
        {
            StateScope scope(*host, _state);
            if (!IsUsable(*host, *record))
                return 0;
            TemporariesGuard temporaries(*host);
            CustomLuaVariable copy = *record;
            return route->Property->Set(*host, _state, &copy, lua_gettop(_state));
        }
    }
    return AssignMember(_state);
}

}  // namespace

int MetaOperatorNewIndex(lua_State* _state)
{
    return RaisingOutOfMemory([&] { return AssignRecord(_state); },
                              [&] { RaiseOutOfMemory(HostOf(_state), "", "MetaOperatorNewIndex"); });
}

}  // namespace tether::impl

namespace tether::impl {

int ReportNullObject(CHost& _host, const CustomLuaVariable* _record, const NameString& _name)
{
    _host.ReportError("GenericClass::MethodCallDispatcher: panic - the object of '%s.%s' is null.\n",
                      _record && _record->GetClass() ? _record->GetClass()->GetFullName().c_str() : "",
                      _name.c_str());
    return 0;
}

}  // namespace tether::impl
