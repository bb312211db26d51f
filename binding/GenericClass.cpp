// Bound classes: registration tables, ancestors, pointer casts and implicit construction.
#include "binding/GenericClass.h"

#include "binding/CustomLuaVariable.h"
#include "binding/Host.h"
#include "binding/Policy.h"
#include "binding/Records.h"
#include "binding/Signature.h"

#include <lua.hpp>

namespace tether::impl {

// Holds what is registered for a bound class and converts pointers between it and related classes.
// PrepareAncestors flattens the direct base adapters into a table of shortest chains, which
// UpCastPointer and CastPointer replay one adapter at a time. It reads the bases' own tables, so a
// base must be prepared before the classes that derive from it. Implicit construction takes a
// one-argument constructor whose signature fits the Lua value, and AddRoute stores the results of
// name lookups with their direct methods.
GenericClass* ClassUpCastConvertAdapter::GetTargetGenericClass(CHost& _host)
{
    // Only a class that was found is cached. After a miss the next call looks again, so a base
    // inserted in the meantime is picked up.
    if (!m_Target)
    {
        m_Target = _host.FindClassByType(m_BaseType);
        // Met first while classes are inserted, from compiled code: no script call to raise into.
        if (!m_Target)
            _host.Report("ClassUpCastConvertAdapter::GetTargetGenericClass: panic - can't find generic class for %s!\n",
                         RuntimeTypeName(m_BaseType).c_str());
    }
    return m_Target;
}

// A null or empty Lua name falls back to the runtime type name.
GenericClass::GenericClass(const char* _lua_name, Finaliser _finaliser, TypeId _type, HolderMaker _make_holder)
    : DeclaratedClass(_lua_name && *_lua_name ? NameString(_lua_name) : NameString(RuntimeTypeName(_type).c_str())),
      m_Type(_type), m_Finaliser(_finaliser), m_MakeHolder(_make_holder), m_RuntimeName(RuntimeTypeName(_type))
{
}

// The classes named in the ancestor chains are not owned here, so they are left alone.
GenericClass::~GenericClass()
{
    for (auto& [name, overloads] : m_Methods)
    {
        for (GenericMethod* method : overloads)
            delete method;
    }
    for (MethodList& handlers : m_Operators)
    {
        for (GenericMethod* handler : handlers)
            delete handler;
    }
    for (ConstructorDescriptor* constructor : m_Constructors)
        delete constructor;
    for (auto& [name, property] : m_Properties)
        delete property;
    for (auto& [name, constant] : m_Constants)
        delete constant;
    for (ClassConvertAdapter* adapter : m_Bases)
        delete adapter;
}

void GenericClass::AddMethod(GenericMethod* _method)
{
    m_Methods[_method->GetName()].push_back(_method);
}

// The last registration of a name wins and the earlier property is deleted. For a new name the
// slot starts as null, which delete ignores.
void GenericClass::AddProperty(const char* _name, GenericMember* _property)
{
    GenericMember*& slot = m_Properties[NameString(_name)];
    delete slot;
    slot = _property;
}

void GenericClass::AddConstant(GenericConstant* _constant)
{
    GenericConstant*& slot = m_Constants[_constant->GetLuaName()];
    delete slot;
    slot = _constant;
}

void GenericClass::AddConstructor(ConstructorDescriptor* _constructor)
{
    m_Constructors.push_back(_constructor);
    // This condition must stay the same as the one in FindImplicitConstructor, which returns at
    // once while the count is zero.
    if (_constructor->Arity == 1 && !_constructor->Explicit)
        ++m_ImplicitConstructors;
}

// Takes ownership in every case: a handler with an index outside 0 to OperatorCount - 1 is
// deleted, not stored.
void GenericClass::AddOperator(int _index, GenericMethod* _handler)
{
    if (_index < 0 || _index >= OperatorCount)
    {
        delete _handler;
        return;
    }
    _handler->SetName(GetOperatorName(_index));
    m_Operators[_index].push_back(_handler);
}

// Here the first registration wins: a second adapter for the same base type is deleted, so
// FindBase has one answer per type.
void GenericClass::AddBase(ClassConvertAdapter* _adapter)
{
    if (FindBase(_adapter->GetBaseType()))
    {
        delete _adapter;
        return;
    }
    m_Bases.push_back(_adapter);
}

// True for the class's own type too, and for bases reached through a plain conversion, not just
// through inheritance.
bool GenericClass::IsDerivedFrom(TypeId _type) const
{
    return _type == m_Type || m_Ancestors.count(_type) != 0;
}

ClassConvertAdapter* GenericClass::FindBase(TypeId _type) const
{
    for (ClassConvertAdapter* adapter : m_Bases)
    {
        if (adapter->GetBaseType() == _type)
            return adapter;
    }
    return nullptr;
}

namespace {

// The binding of a route for records of that constness, with its direct methods.
MethodBinding BindingOf(const MethodRoute* _route, bool _const)
{
    MethodBinding binding{_route, _const, {}};
    // A self-first method counts one argument more than its signature, so one of arity 1 competes
    // with a plain overload of arity 2, though it is never called directly itself. Without any
    // methods, Direct stays all null.
    if (_route->Methods)
        FindDirectOverloads(
            *_route->Methods, binding.Direct,
            [](const GenericMethod& _method) { return _method.GetSignature().Arity + (_method.IsSelfFirst() ? 1 : 0); },
            [_const](const GenericMethod& _method) {
                return !_method.GetPolicy() && !_method.IsSelfFirst() && (_method.IsConst() || !_const);
            });
    return binding;
}

}  // namespace

const MethodRoute* GenericClass::AddRoute(const void* _key, MethodRoute _route)
{
    // The route moves to its heap address first, because both bindings keep a pointer to it.
    // Growth of the store then moves only the owning pointers.
    m_RouteStore.push_back(std::make_unique<MethodRoute>(std::move(_route)));
    MethodRoute* route = m_RouteStore.back().get();
    route->Bindings[0] = BindingOf(route, false);
    route->Bindings[1] = BindingOf(route, true);
    m_Routes.Set(_key, route);
    return route;
}

// The address returned stays valid while other names are added, since a std::map does not move its
// elements.
const MethodList* GenericClass::FindMethods(const char* _name, size_t _length) const
{
    const auto found = m_Methods.find(NameView{_name, _length});
    return found == m_Methods.end() ? nullptr : &found->second;
}

GenericMember* GenericClass::FindProperty(const char* _name, size_t _length) const
{
    const auto found = m_Properties.find(NameView{_name, _length});
    return found == m_Properties.end() ? nullptr : found->second;
}

GenericConstant* GenericClass::FindConstant(const char* _name, size_t _length) const
{
    const auto found = m_Constants.find(NameView{_name, _length});
    return found == m_Constants.end() ? nullptr : found->second;
}

const ConstructorDescriptor* GenericClass::FindImplicitConstructor(CHost& _host, lua_State* _state, int _index) const
{
    if (m_ImplicitConstructors == 0)
        return nullptr;
    for (const ConstructorDescriptor* constructor : m_Constructors)
    {
        if (constructor->Arity != 1 || constructor->Explicit)
            continue;
        // The first constructor in registration order that can take the value wins; costs are not
        // compared among them.
        if (MatchSignature(_host, _state, constructor->Sig, _index, 1, false) < CostImpossible)
            return constructor;
    }
    return nullptr;
}

bool GenericClass::CanConstructFrom(CHost& _host, lua_State* _state, int _index) const
{
    return FindImplicitConstructor(_host, _state, _index) != nullptr;
}

bool GenericClass::ReachesByInheritance(const GenericClass& _class, TypeId _ancestor)
{
    if (_class.m_Type == _ancestor)
        return true;
    const auto found = _class.m_Ancestors.find(_ancestor);
    if (found == _class.m_Ancestors.end())
        return false;
    const GenericClass* current = &_class;
    // One step that is not inheritance is enough for false: with the chain {T, Base} from a
    // holder, the step to T already ends the walk.
    for (const GenericClass* next : found->second)
    {
        const ClassConvertAdapter* adapter = current->FindBase(next->GetType());
        if (!adapter || !adapter->IsInheritance())
            return false;
        current = next;
    }
    return true;
}

void* GenericClass::ConstructObjectFrom(CHost& _host, lua_State* _state, int _index)
{
    const ConstructorDescriptor* constructor = FindImplicitConstructor(_host, _state, _index);
    if (!constructor)
    {
        _host.ReportError("GenericClass::ConstructObjectFrom: panic - can't find constructor to impicity create object '%s'",
                          GetFullName().c_str());
        return nullptr;
    }
    // The policy concerns the converted value, not what stands at the caller's argument 1. It
    // takes over only the object itself: a holder that reaches it through its pointee keeps its
    // own share, and Lua still owns the holder.
    const GenericMethodPolicy* policy = constructor->Policy.Get();
    const CustomLuaVariable* record = GetRecord(_state, _index);
    const bool takes_object = policy && record && record->GetClass() &&
                              ReachesByInheritance(*record->GetClass(), constructor->Sig.Params[0].Type);
    // A refusal by the policy returns null before anything is created.
    if (takes_object && !policy->RunAllowsConversion(_host, _state, _index))
        return nullptr;
    void* object = constructor->Create(_state, _host, _index);
    // Runs only once the object exists, so a failed construction does not reach this step.
    if (object && takes_object)
        policy->RunBeforeConversion(_host, _state, _index);
    return object;
}

void GenericClass::PrepareAncestors(CHost& _host)
{
    // The first pass enters every direct base with a chain of one, before any longer path is
    // considered. An unknown base gets an empty chain, which the second pass erases when the
    // adapter finds no class either.
    m_Ancestors.clear();
    for (ClassConvertAdapter* adapter : m_Bases)
    {
        GenericClass* base = _host.FindClassByType(adapter->GetBaseType());
        m_Ancestors.emplace(adapter->GetBaseType(), std::vector<GenericClass*>{});
        if (base)
            m_Ancestors[adapter->GetBaseType()] = {base};
    }
    for (ClassConvertAdapter* adapter : m_Bases)
    {
        GenericClass* base = adapter->GetTargetGenericClass(_host);
        if (!base)
        {
            m_Ancestors.erase(adapter->GetBaseType());   // skipped: no chain leads through it
            continue;
        }
        for (const auto& [type, chain] : base->m_Ancestors)
        {
            auto mine = m_Ancestors.find(type);
            // A path through this base costs one step more than the base's own chain. A known
            // chain of 3 gives way to 1 + 1 = 2, while a tie keeps the path of the base registered
            // earlier.
            if (mine == m_Ancestors.end() || mine->second.size() > chain.size() + 1)
            {
                std::vector<GenericClass*> longer{base};
                longer.insert(longer.end(), chain.begin(), chain.end());
                m_Ancestors[type] = std::move(longer);
            }
        }
    }
}

// Returns null for a type that is no ancestor and when a step yields null before the chain ends.
void* GenericClass::UpCastPointer(TypeId _ancestor, void* _object) const
{
    if (_ancestor == m_Type)
        return _object;
    const auto found = m_Ancestors.find(_ancestor);
    if (found == m_Ancestors.end())
        return nullptr;
    const GenericClass* current = this;
    for (const GenericClass* next : found->second)
    {
        // Each adapter belongs to the class reached so far, since a step may change the address
        // and the next one needs the changed pointer.
        const ClassConvertAdapter* adapter = current->FindBase(next->GetType());
        if (!adapter || !_object)
            return nullptr;
        _object = adapter->UpCast(_object);
        current = next;
    }
    return _object;
}

// Tries the ancestors first, then a down-cast to a class derived from this one, then the same
// search from each base. For an ancestor the up-cast's result is final, even when null.
void* GenericClass::CastPointer(CHost& _host, TypeId _target, void* _object) const
{
    if (_target == m_Type)
        return _object;
    if (m_Ancestors.count(_target))
        return UpCastPointer(_target, _object);
    if (const GenericClass* target = _host.FindClassByType(_target))
    {
        const auto chain = target->m_Ancestors.find(m_Type);
        if (chain != target->m_Ancestors.end())
        {
            // The path from the target down to us, walked from our end upwards to the target.
            std::vector<const GenericClass*> path{target};
            path.insert(path.end(), chain->second.begin(), chain->second.end());
            void* object = _object;
            // For a target D with the chain {B, A} to this class A, the path is {D, B, A}: i = 2
            // casts A down to B with B's adapter, i = 1 casts B down to D with D's. A step that
            // cannot cast down leaves null, which ends the loop and lets the bases be tried.
            for (size_t i = path.size() - 1; i > 0 && object; --i)
            {
                const ClassConvertAdapter* adapter = path[i - 1]->FindBase(path[i]->GetType());
                object = adapter && adapter->CanDownCast() ? adapter->DownCast(object) : nullptr;
            }
            if (object)
                return object;
        }
    }
    // This reaches classes beside this one: if both this class and the target derive from B, the
    // object goes up to B and from there down to the target. The first base that gives a pointer
    // wins.
    for (ClassConvertAdapter* adapter : m_Bases)
    {
        GenericClass* base = adapter->GetTargetGenericClass(_host);
        if (!base || !_object)
            continue;
        if (void* object = base->CastPointer(_host, _target, adapter->UpCast(_object)))
            return object;
    }
    return nullptr;
}

}  // namespace tether::impl
