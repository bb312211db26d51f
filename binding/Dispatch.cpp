// Dispatch from Lua: object records and their metatables, the function, constructor, method
// and operator dispatchers, member lookup and assignment, candidate selection and reports.
#include "binding/Dispatch.h"

#include "binding/CustomLuaVariable.h"
#include "binding/GenericClass.h"
#include "binding/Host.h"
#include "binding/Policy.h"

#include <lua.hpp>

#include <new>
#include <string>

namespace tether::impl {

namespace {

constexpr const char* MetatableStorageName = "__TETHER_LUAOPERATORCLOSURESSTORAGE";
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

void PushMetatable(CHost& _host, lua_State* _state, GenericClass* _class)
{
    if (_class->GetMetatableRef() >= 0)
    {
        lua_rawgeti(_state, LUA_REGISTRYINDEX, _class->GetMetatableRef());
        return;
    }
    lua_getfield(_state, LUA_GLOBALSINDEX, MetatableStorageName);
    if (!lua_istable(_state, -1))
    {
        lua_pop(_state, 1);
        lua_newtable(_state);
        lua_pushvalue(_state, -1);
        lua_setfield(_state, LUA_GLOBALSINDEX, MetatableStorageName);
    }
    lua_newtable(_state);
    lua_pushcfunction(_state, _class->GetFinaliser());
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
    lua_pushvalue(_state, -1);
    lua_setfield(_state, -3, _class->GetFullName().c_str());
    lua_remove(_state, -2);
    lua_pushvalue(_state, -1);
    _class->SetMetatableRef(luaL_ref(_state, LUA_REGISTRYINDEX));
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
        return property->Get(_host, _state, &_record);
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

CustomLuaVariable* CreateRecord(CHost& _host, lua_State* _state, GenericClass* _class, void* _object)
{
    void* memory = lua_newuserdata(_state, sizeof(CustomLuaVariable));
    CustomLuaVariable* record = new (memory) CustomLuaVariable(true, false, _class, _object);
    PushMetatable(_host, _state, _class);
    if (!lua_istable(_state, -1) || !lua_setmetatable(_state, -2))
    {
        lua_settop(_state, lua_gettop(_state) - (lua_istable(_state, -1) ? 1 : 0));
        _host.ReportError("can't set metatable!\n");
    }
    return record;
}

int PushObjectByPointer(CHost& _host, lua_State* _state, TypeId _type, void* _object, bool _const)
{
    if (!_object)
    {
        lua_pushnil(_state);
        return 1;
    }
    GenericClass* owner = _host.FindClassByType(_type);
    if (!owner)
    {
        _host.ReportError("CreateCustomLuaVariable<ByPtr> can't find GenericClass for %s!\n",
                          RuntimeTypeName(_type).c_str());
        return 0;
    }
    CustomLuaVariable* record = CreateRecord(_host, _state, owner, _object);
    record->SetOwned(false);
    record->SetConst(_const);
    return 1;
}

GenericClass* FindClassForValue(CHost& _host, TypeId _type)
{
    GenericClass* owner = _host.FindClassByType(_type);
    if (!owner)
        _host.ReportError("CreateCustomLuaVariable<ByVal> can't find GenericClass for %s!\n",
                          RuntimeTypeName(_type).c_str());
    return owner;
}

int PushObjectByValue(CHost& _host, lua_State* _state, GenericClass* _class, void* _copy, bool _const)
{
    CustomLuaVariable* record = CreateRecord(_host, _state, _class, _copy);
    record->SetConst(_const);
    return 1;
}

int LuaGlobalFunctionDispatcher(lua_State* _state)
{
    // The overloads and their host ride along as a second upvalue, so no call looks them up.
    const FunctionEntry* entry = static_cast<const FunctionEntry*>(lua_touserdata(_state, lua_upvalueindex(2)));
    CHost& host = entry ? *entry->Host : HostOf(_state);
    StateScope scope(host, _state);
    const std::vector<GenericFunction*>* overloads =
        entry ? &entry->Overloads : host.FindFunctions(_state, lua_upvalueindex(1));
    if (!overloads || overloads->empty())
    {
        const char* name = lua_tostring(_state, lua_upvalueindex(1));
        host.ReportError("LuaGlobalFunctionDispatcher: panic - can't find GenericFunction %s!\n", name ? name : "");
        return 0;
    }
    Selection selection;
    const int count = static_cast<int>(overloads->size());
    for (int i = 0; i < count; ++i)
        selection.Offer(i, MatchSignature(host, _state, (*overloads)[i]->GetSignature(), 1, 0, true),
                        FunctionCandidateLimit);
    if (selection.HasWinner())
    {
        GenericFunction* function = (*overloads)[selection.Listed[0]];
        TemporariesGuard temporaries(host);
        const GenericMethodPolicy* policy = function->GetPolicy();
        if (policy)
            policy->RunBefore(host, _state, nullptr, false);
        int results = function->Call(host, _state);
        if (policy)
            results = policy->RunAfter(host, _state, nullptr, false, results);
        return results;
    }
    std::string candidates;
    for (int i = 0; i < selection.Count; ++i)
    {
        const GenericFunction& function = *(*overloads)[selection.Listed[i]];
        AppendCandidate(candidates,
                        std::string(function.GetLuaName().c_str()) + "(" +
                            DescribeParams(host, function.GetSignature()) + ")",
                        FunctionListBytes);
    }
    host.ReportError("Can't match function to call %s, candidates are:\n%sParameters are:\n%sCaused by: %s.\n",
                     overloads->front()->GetFullName().c_str(), candidates.c_str(),
                     DescribeArguments(_state, 1).c_str(), selection.Reason());
    return 0;
}

int GenericClass::MethodCallDispatcher(CHost& _host, lua_State* _state, CustomLuaVariable& _record,
                                       CustomLuaVariable* _original, const void* _self, const MethodList& _overloads,
                                       const char* _name)
{
    Selection selection;
    const int count = static_cast<int>(_overloads.size());
    for (int i = 0; i < count; ++i)
    {
        const GenericMethod& method = *_overloads[i];
        int32_t cost = CostImpossible;
        if (method.IsConst() || !_record.IsConst())
        {
            int first = 1;
            if (method.IsSelfFirst())
                first = lua_touserdata(_state, 1) == _self && _self ? 2 : 0;
            if (first > 0)
            {
                cost = MatchSignature(_host, _state, method.GetSignature(), first, 0, true);
                if (method.IsConst() && !_record.IsConst() && cost < CostImpossible)
                    cost = cost * 2 < CostImpossible ? cost * 2 : CostImpossible;
            }
        }
        selection.Offer(i, cost, OtherCandidateLimit);
    }
    if (selection.HasWinner())
    {
        GenericMethod* method = _overloads[selection.Listed[0]];
        TemporariesGuard temporaries(_host);
        if (method->IsSelfFirst())
            lua_remove(_state, 1);
        CustomLuaVariable* target = _original ? _original : &_record;
        const GenericMethodPolicy* policy = method->GetPolicy();
        if (policy)
            policy->RunBefore(_host, _state, target, method->IsConst());
        int results = method->Call(_host, _state, &_record);
        if (policy)
            results = policy->RunAfter(_host, _state, target, method->IsConst(), results);
        return results;
    }
    std::string candidates;
    for (int i = 0; i < selection.Count; ++i)
        AppendCandidate(candidates, DescribeMethod(_host, *_overloads[selection.Listed[i]]), OtherListBytes);
    _host.ReportError("Can't match method to call '%s.%s%s', candidates are:\n%sParameters are:\n%sCaused by: %s.\n",
                      _record.GetClass()->GetFullName().c_str(), _name, _record.IsConst() ? " const" : "",
                      candidates.c_str(), DescribeArguments(_state, 1).c_str(), selection.Reason());
    return 0;
}

int GenericClass::LuaMethodCallProxieFunction(lua_State* _state)
{
    CustomLuaVariable* original = static_cast<CustomLuaVariable*>(lua_touserdata(_state, lua_upvalueindex(1)));
    CHost* owner_host = original->GetClass()->GetHost();
    CHost& host = owner_host ? *owner_host : HostOf(_state);
    StateScope scope(host, _state);
    const MethodList& overloads = *static_cast<const MethodList*>(lua_touserdata(_state, lua_upvalueindex(2)));
    const bool is_const = lua_toboolean(_state, lua_upvalueindex(3)) != 0;
    // The record as it was when the method was looked up: the object's own, or a base's.
    CustomLuaVariable record = lua_isnone(_state, lua_upvalueindex(4))
                                   ? CustomLuaVariable(false, is_const, original->GetClass(), original->GetObject())
                                   : CustomLuaVariable(false, is_const,
                                                       static_cast<GenericClass*>(lua_touserdata(_state, lua_upvalueindex(4))),
                                                       lua_touserdata(_state, lua_upvalueindex(5)));
    return MethodCallDispatcher(host, _state, record, original, original, overloads,
                                overloads.front()->GetName().c_str());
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
    const void* self = lua_touserdata(_state, owner_index);
    if (index == OperatorUnm && lua_gettop(_state) > 1)
        lua_settop(_state, lua_gettop(_state) - 1);   // Lua passes the operand twice
    CustomLuaVariable record = *owner;
    return MethodCallDispatcher(host, _state, record, owner, self, record.GetClass()->GetOperators(index),
                                GetOperatorName(index));
}

int GenericClass::ConstructorCallDispatcher(lua_State* _state)
{
    CHost& host = HostOf(_state, 2);
    StateScope scope(host, _state);
    GenericClass* owner = static_cast<GenericClass*>(lua_touserdata(_state, lua_upvalueindex(1)));
    lua_remove(_state, 1);   // the class table itself
    Selection selection;
    const int count = static_cast<int>(owner->m_Constructors.size());
    for (int i = 0; i < count; ++i)
        selection.Offer(i, MatchSignature(host, _state, owner->m_Constructors[i]->Sig, 1, 0, true),
                        OtherCandidateLimit);
    if (!selection.HasWinner())
    {
        std::string candidates;
        for (int i = 0; i < selection.Count; ++i)
        {
            const ConstructorDescriptor& constructor = *owner->m_Constructors[selection.Listed[i]];
            const GenericClass* made = host.FindClassByType(constructor.Type);
            if (!made)
                host.ReportError("CustomClass::Constructor panic - can't find GenericClass!\n");
            AppendCandidate(candidates,
                            std::string(made ? made->GetFullName().c_str() : "") + "(" +
                                DescribeParams(host, constructor.Sig) + ")",
                            OtherListBytes);
        }
        host.ReportError("Can't match constructor to create %s, candidates are:\n%sParameters are:\n%sCaused by: %s.",
                         owner->GetFullName().c_str(), candidates.c_str(), DescribeArguments(_state, 1).c_str(),
                         selection.Reason());
        return 0;
    }
    const ConstructorDescriptor& constructor = *owner->m_Constructors[selection.Listed[0]];
    GenericClass* made = host.FindClassByType(constructor.Type);
    if (!made)
    {
        host.ReportError("CustomClass::Constructor panic - can't find GenericClass!\n");
        return 0;
    }
    TemporariesGuard temporaries(host);
    const GenericMethodPolicy* policy = constructor.Policy.Get();
    const int arguments = lua_gettop(_state);
    if (policy)
        policy->RunBefore(host, _state, nullptr, false);
    void* object = constructor.Create(_state, host, 1);
    if (policy && constructor.Arity == 1)
        policy->RunAfter(host, _state, nullptr, false, 0);
    if (!object)
        return 0;
    lua_settop(_state, arguments);
    CreateRecord(host, _state, made, object);
    int results = 1;
    if (policy && constructor.Arity != 1)
        results = policy->RunAfter(host, _state, nullptr, false, results);
    return results;
}

int MetaOperatorIndex(lua_State* _state)
{
    CHost& host = HostOf(_state, 1);
    StateScope scope(host, _state);
    if (lua_type(_state, 2) != LUA_TSTRING)
    {
        host.ReportError("MetaOperatorIndex: panic - currently supports only string indexes.\n");
        return 0;
    }
    size_t length = 0;
    const char* name = lua_tolstring(_state, 2, &length);
    CustomLuaVariable* record = GetRecord(_state, 1);
    if (record)
    {
        GenericClass* owner = record->GetClass();
        const MethodRoute* route = owner->FindRoute(name, host.GetGeneration());
        if (!route)
        {
            MethodRoute found;
            found.Generation = host.GetGeneration();
            if (!FindMethodRoute(host, owner, name, length, found))
                found.Steps.clear();
            host.AnchorString(_state, 2);
            route = owner->AddRoute(name, std::move(found));
        }
        if (route->Methods)
        {
            lua_pushvalue(_state, 1);   // keeps the object's userdata alive while the closure lives
            lua_pushlightuserdata(_state, const_cast<MethodList*>(route->Methods));
            lua_pushboolean(_state, record->IsConst());
            if (route->Steps.empty())
            {
                lua_pushcclosure(_state, GenericClass::LuaMethodCallProxieFunction, 3);
                return 1;
            }
            // A base's method: the closure keeps a record for that base.
            void* object = record->GetObject();
            for (const ClassConvertAdapter* step : route->Steps)
                object = object ? step->UpCast(object) : nullptr;
            lua_pushlightuserdata(_state, route->Owner);
            lua_pushlightuserdata(_state, object);
            lua_pushcclosure(_state, GenericClass::LuaMethodCallProxieFunction, 5);
            return 1;
        }
        CustomLuaVariable copy = *record;
        const int results = ReadMember(host, _state, copy, name, length);
        if (results >= 0)
            return results;
    }
    host.ReportError("MetaOperatorIndex: error - unknown symbol %s.\n", name);
    return 0;
}

int MetaOperatorNewIndex(lua_State* _state)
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
    if (record && record->IsConst())
    {
        host.ReportError("MetaOperatorNewIndex: can't assign a value to a member '%s' of a const object.\n", name);
        return 0;
    }
    if (record)
    {
        CustomLuaVariable copy = *record;
        const int results = WriteMember(host, _state, copy, name, length, lua_gettop(_state));
        if (results >= 0)
            return results;
    }
    host.ReportError("MetaOperatorIndex: error - unknown symbol %s.\n", name);
    return 0;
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
