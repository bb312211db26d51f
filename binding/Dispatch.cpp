// Dispatch from Lua: the function, constructor, method and operator dispatchers, member lookup
// and assignment, candidate selection and its reports.
#include "binding/Dispatch.h"

#include "binding/CallGuard.h"
#include "binding/CustomLuaVariable.h"
#include "binding/GenericClass.h"
#include "binding/Host.h"
#include "binding/MethodCache.h"
#include "binding/Policy.h"
#include "binding/Records.h"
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

constexpr int FunctionCandidateLimit = 19;
constexpr int OtherCandidateLimit = 49;
constexpr size_t FunctionListBytes = 4096;
constexpr size_t OtherListBytes = 65536;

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

// What a member handler gives where the class at hand lacks the name: its bases are asked.
constexpr int NotHere = -2;

// Runs _member on the record, then, while it gives NotHere, on the record as each base sees it
// (depth first, bases in registration order); -1 when no class of the hierarchy takes the name.
template <class Member>
int RunOnClassAndBases(CHost& _host, CustomLuaVariable& _record, const Member& _member)
{
    const int results = _member(_record);
    if (results != NotHere)
        return results;
    for (ClassConvertAdapter* adapter : _record.GetClass()->GetBases())
    {
        GenericClass* base = adapter->GetTargetGenericClass(_host);
        if (!base)
            continue;
        void* object = _record.GetObject() ? adapter->UpCast(_record.GetObject()) : nullptr;
        CustomLuaVariable base_record(false, _record.IsConst(), base, object);
        const int found = RunOnClassAndBases(_host, base_record, _member);
        if (found >= 0)
            return found;
    }
    return -1;
}

// Reads a property of the record as the class at hand sees it, or assigns the value on top to
// it. The record read is at index 1; a borrowed value keeps it.
template <bool Assign>
int UseProperty(CHost& _host, lua_State* _state, GenericMember& _property, CustomLuaVariable& _record)
{
    if constexpr (Assign)
        return _property.Set(_host, _state, &_record, lua_gettop(_state));
    return _property.Get(Results{_host, _state, _property.GetResultKind(), 1}, &_record);
}

// Reads a property or a constant of the hierarchy, or assigns a property; -1 when no class has
// the name, or the first that has it cannot take the assignment.
template <bool Assign>
int UseMember(CHost& _host, lua_State* _state, CustomLuaVariable& _record, const char* _name, size_t _length)
{
    return RunOnClassAndBases(_host, _record, [&](CustomLuaVariable& _here) {
        GenericClass* owner = _here.GetClass();
        if (GenericMember* property = owner->FindProperty(_name, _length))
        {
            if (!_here.GetObject() || (Assign && !property->CanSet()))
                return Assign ? -1 : PushNil(_state);
            return UseProperty<Assign>(_host, _state, *property, _here);
        }
        if (GenericConstant* constant = Assign ? nullptr : owner->FindConstant(_name, _length))
        {
            constant->Push(_host, _state);
            return 1;
        }
        return NotHere;
    });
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
            source = GetRecord(_state, index) ? index : 0;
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

// Whether a class of the hierarchy has a property or a constant of the name.
bool HasValueMember(CHost& _host, const GenericClass& _class, const char* _name, size_t _length)
{
    if (_class.FindProperty(_name, _length) || _class.FindConstant(_name, _length))
        return true;
    for (ClassConvertAdapter* adapter : _class.GetBases())
    {
        const GenericClass* base = adapter->GetTargetGenericClass(_host);
        if (base && HasValueMember(_host, *base, _name, _length))
            return true;
    }
    return false;
}

// Finds where a member name leads from a class the first time it is read on this class. Only a
// name that some class of the hierarchy has is kept, with its route; for any other name, null:
// a script reading ever new names keeps nothing of them.
[[gnu::noinline]] const MethodRoute* AddMethodRoute(CHost& _host, lua_State* _state, GenericClass* _class,
                                                    const char* _name, size_t _length)
{
    MethodRoute found;
    found.Generation = _host.GetGeneration();
    if (!FindMethodRoute(_host, _class, _name, _length, found))
        found.Steps.clear();
    found.Property = _class->FindProperty(_name, _length);
    found.PropertySettable = found.Property && found.Property->CanSet();
    if (!found.Methods && !found.Property && !HasValueMember(_host, *_class, _name, _length))
        return nullptr;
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

}  // namespace

// Inline in the method closure that every method call runs.
[[gnu::always_inline]] inline int GenericClass::MethodCallDispatcher(CHost& _host, lua_State* _state,
                                                                     CustomLuaVariable& _record,
                                                                     CustomLuaVariable* _original, const void* _self,
                                                                     const MethodList& _overloads, const char* _name,
                                                                     bool _direct_tried, int _source)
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
            return MethodCallDispatcher(host, _state, record, original, original, *route.Methods, nullptr, true,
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
            return MethodCallDispatcher(host, _state, record, owner, self, record.GetClass()->GetOperators(index),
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
    // As in a conversion (ConstructObjectFrom): the policy concerns the object the constructor
    // takes. A record that reaches it only through its pointee (a holder made from a holder) or
    // by a conversion keeps its own share, and its script still owns it.
    if (policy && constructor.Arity == 1)
    {
        const CustomLuaVariable* given = GetRecord(_state, 1);
        if (given && given->GetClass() && constructor.Sig.Params[0].Kind == ParamKind::ParamClass &&
            !GenericClass::ReachesByInheritance(*given->GetClass(), constructor.Sig.Params[0].Type))
            policy = nullptr;
    }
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

// Runs _use on a copy of the record once the record is known usable: when its object went, a
// read gives nil and an assignment nothing. What an assignment built for the value goes with it.
template <bool Assign, class Use>
[[gnu::always_inline]] inline int OnUsable(CHost& _host, lua_State* _state, CustomLuaVariable& _record, const Use& _use)
{
    StateScope scope(_host, _state);
    if (!IsUsable(_host, _record))
        return Assign ? 0 : PushNil(_state);
    CustomLuaVariable copy = _record;
    if constexpr (Assign)
    {
        TemporariesGuard temporaries(_host);
        return _use(copy);
    }
    return _use(copy);
}

// Every other member access: a name met for the first time on this class, a member of a base,
// and the reports.
template <bool Assign>
[[gnu::noinline]] int AccessMemberOfHierarchy(lua_State* _state, CustomLuaVariable* _record)
{
    CHost* record_host = _record ? _record->GetClass()->GetHost() : nullptr;
    CHost& host = record_host ? *record_host : HostOf(_state, 1);
    StateScope scope(host, _state);
    if (lua_type(_state, 2) != LUA_TSTRING)
    {
        host.ReportError(Assign ? "MetaOperatorNewIndex: panic - currently supports only string indexes.\n"
                                : "MetaOperatorIndex: panic - currently supports only string indexes.\n");
        return 0;
    }
    size_t length = 0;
    const char* name = lua_tolstring(_state, 2, &length);
    if (_record)
    {
        // The next access of the name on this class finds its route.
        const MethodRoute* route = _record->GetClass()->FindRoute(name, host.GetGeneration());
        if (!route)
            route = AddMethodRoute(host, _state, _record->GetClass(), name, length);
        if (!Assign && route && route->Methods)
            return PushMethodClosure(host, _state, *_record, *route);
        const int results = OnUsable<Assign>(host, _state, *_record, [&](CustomLuaVariable& _copy) {
            if (Assign && _copy.IsConst())
            {
                host.ReportError("MetaOperatorNewIndex: can't assign a value to a member '%s' of a const object.\n",
                                 name);
                return 0;
            }
            return UseMember<Assign>(host, _state, _copy, name, length);
        });
        if (results >= 0)
            return results;
    }
    host.ReportError("MetaOperatorIndex: error - unknown symbol %s.\n", name);
    return 0;
}

// A member read or assignment: the record at 1, the key at 2, the value to assign on top. A name
// already met on the object's class needs no more than its route: a method, or a property of
// the class itself.
template <bool Assign>
[[gnu::always_inline]] inline int AccessMember(lua_State* _state)
{
    CustomLuaVariable* record = GetRecord(_state, 1);
    CHost* host = record && lua_type(_state, 2) == LUA_TSTRING ? record->GetClass()->GetHost() : nullptr;
    const MethodRoute* route =
        host ? record->GetClass()->FindRoute(lua_tolstring(_state, 2, nullptr), host->GetGeneration()) : nullptr;
    if (route && !Assign && route->Methods)
        return PushMethodClosure(*host, _state, *record, *route);
    if (route && record->GetObject() &&
        (Assign ? route->PropertySettable && !record->IsConst() : route->Property != nullptr))
        return OnUsable<Assign>(*host, _state, *record, [&](CustomLuaVariable& _copy) {
            return UseProperty<Assign>(*host, _state, *route->Property, _copy);
        });
    return AccessMemberOfHierarchy<Assign>(_state, record);
}

}  // namespace

// A member read or assignment that runs out of memory in compiled code raises as a call does.
int MetaOperatorIndex(lua_State* _state)
{
    return RaisingOutOfMemory([&] { return AccessMember<false>(_state); },
                              [&] { RaiseOutOfMemory(HostOf(_state), "", "MetaOperatorIndex"); });
}

int MetaOperatorNewIndex(lua_State* _state)
{
    return RaisingOutOfMemory([&] { return AccessMember<true>(_state); },
                              [&] { RaiseOutOfMemory(HostOf(_state), "", "MetaOperatorNewIndex"); });
}

int ReportNullObject(CHost& _host, const CustomLuaVariable* _record, const NameString& _name)
{
    _host.ReportError("GenericClass::MethodCallDispatcher: panic - the object of '%s.%s' is null.\n",
                      _record && _record->GetClass() ? _record->GetClass()->GetFullName().c_str() : "",
                      _name.c_str());
    return 0;
}

}  // namespace tether::impl
