// The description of one bound class: methods, properties, constants, constructors, operators,
// bases with their convert adapters, and the table of ancestors used by casts.
#pragma once

#include "binding/Items.h"
#include "binding/Operators.h"
#include "binding/PointerMap.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace tether {

class CHost;

namespace impl {

class ImplicitCreatedHolder;

class ClassConvertAdapter
{
public:
    ClassConvertAdapter() = default;
    ClassConvertAdapter(const ClassConvertAdapter&) = delete;
    ClassConvertAdapter& operator=(const ClassConvertAdapter&) = delete;
    virtual ~ClassConvertAdapter() = default;

    virtual TypeId GetBaseType() const = 0;
    virtual GenericClass* GetTargetGenericClass(CHost& _host) = 0;
    virtual void* UpCast(void* _object) const = 0;
    virtual bool CanDownCast() const = 0;
    virtual void* DownCast(void* _object) const = 0;
    virtual bool IsInheritance() const = 0;
};

class ClassUpCastConvertAdapter : public ClassConvertAdapter
{
public:
    using CastFunction = void* (*)(void*);

    ClassUpCastConvertAdapter(TypeId _base_type, CastFunction _up_cast)
        : m_BaseType(_base_type), m_UpCast(_up_cast)
    {
    }

    TypeId GetBaseType() const override { return m_BaseType; }
    GenericClass* GetTargetGenericClass(CHost& _host) override;
    void* UpCast(void* _object) const override { return m_UpCast ? m_UpCast(_object) : nullptr; }
    bool CanDownCast() const override { return false; }
    void* DownCast(void*) const override { return nullptr; }
    bool IsInheritance() const override { return false; }

private:
    TypeId m_BaseType;
    GenericClass* m_Target = nullptr;   // filled on first use; classes live as long as the host
    CastFunction m_UpCast;
};

class ClassInheritanceConvertAdapter : public ClassUpCastConvertAdapter
{
public:
    ClassInheritanceConvertAdapter(TypeId _base_type, CastFunction _up_cast, CastFunction _down_cast)
        : ClassUpCastConvertAdapter(_base_type, _up_cast), m_DownCast(_down_cast)
    {
    }

    bool CanDownCast() const override { return m_DownCast != nullptr; }
    void* DownCast(void* _object) const override { return m_DownCast ? m_DownCast(_object) : nullptr; }
    bool IsInheritance() const override { return true; }

private:
    CastFunction m_DownCast;   // null when the base is not polymorphic
};

using MethodList = std::vector<GenericMethod*>;

struct MethodRoute;

// What a method closure carries besides the object's userdata: where the name led, whether
// the record was const when the method was looked up, and by argument count the method a call
// goes to directly: the only one of that count, when such a record may call it and it has no
// policy (else null).
struct MethodBinding
{
    const MethodRoute* Route;
    bool Const;
    GenericMethod* Direct[DirectCounts];
};

// Where a member name leads from a class: the overloads of the first class in the hierarchy
// that has such a method, and the up-casts that reach it from the object; and the class's own
// property of the name, which reads and assignments take before they search the bases.
struct MethodRoute
{
    const MethodList* Methods = nullptr;             // null when no class of the hierarchy has one
    std::vector<ClassConvertAdapter*> Steps;         // from the object's class to the owner
    GenericClass* Owner = nullptr;
    GenericMember* Property = nullptr;               // the class's own property of that name, or null
    bool PropertySettable = false;
    uint32_t Generation = 0;                         // the host's insertion count when found
    MethodBinding Bindings[2] = {};                  // for a record that is not const, and a const one
};

class GenericClass : public DeclaratedClass
{
public:
    using Finaliser = int (*)(lua_State*);
    using HolderMaker = ImplicitCreatedHolder* (*)(CHost&, void*);
    // The liveness token of an object that a list or manager owns (see CustomClass).
    using LivenessGetter = std::weak_ptr<const void> (*)(const void*);

    GenericClass(const char* _lua_name, Finaliser _finaliser, TypeId _type, HolderMaker _make_holder);
    ~GenericClass() override;

    // Registration.
    void AddMethod(GenericMethod* _method);
    void AddProperty(const char* _name, GenericMember* _property);
    void AddConstant(GenericConstant* _constant);
    void AddConstructor(ConstructorDescriptor* _constructor);
    void AddOperator(int _index, GenericMethod* _handler);
    void AddBase(ClassConvertAdapter* _adapter);

    // Queries.
    TypeId GetType() const { return m_Type; }
    const std::string& GetRuntimeName() const { return m_RuntimeName; }
    Finaliser GetFinaliser() const { return m_Finaliser; }
    bool IsDerivedFrom(TypeId _type) const;
    const std::vector<ClassConvertAdapter*>& GetBases() const { return m_Bases; }
    ClassConvertAdapter* FindBase(TypeId _type) const;
    const MethodList* FindMethods(const char* _name, size_t _length) const;
    GenericMember* FindProperty(const char* _name, size_t _length) const;
    GenericConstant* FindConstant(const char* _name, size_t _length) const;
    const std::map<NameString, GenericConstant*, NameLess>& GetConstants() const { return m_Constants; }
    const std::vector<ConstructorDescriptor*>& GetConstructors() const { return m_Constructors; }
    const std::map<NameString, MethodList, NameLess>& GetMethods() const { return m_Methods; }
    const std::map<NameString, GenericMember*, NameLess>& GetProperties() const { return m_Properties; }
    const MethodList& GetOperators(int _index) const { return m_Operators[_index]; }
    bool HasOperator(int _index) const { return !m_Operators[_index].empty(); }

    // Implicit construction from the value at _index, by a one-argument constructor.
    bool CanConstructFrom(CHost& _host, lua_State* _state, int _index) const;
    void* ConstructObjectFrom(CHost& _host, lua_State* _state, int _index);
    ImplicitCreatedHolder* MakeHolder(CHost& _host, void* _object) const { return m_MakeHolder(_host, _object); }

    // The shortest chain of direct bases to an ancestor, or null.
    const std::vector<GenericClass*>* GetAncestorChain(TypeId _ancestor) const
    {
        const auto found = m_Ancestors.find(_ancestor);
        return found == m_Ancestors.end() ? nullptr : &found->second;
    }

    // Pointer conversions along the ancestors.
    void PrepareAncestors(CHost& _host);
    void* UpCastPointer(TypeId _ancestor, void* _object) const;
    void* CastPointer(CHost& _host, TypeId _target, void* _object) const;

    // Routes of member names, keyed by the address of the interned Lua name string (kept alive
    // by the host), so that a repeated lookup is an identity test.
    const MethodRoute* FindRoute(const void* _key, uint32_t _generation) const
    {
        const MethodRoute* route = m_Routes.Find(_key);
        return route && route->Generation == _generation ? route : nullptr;
    }
    const MethodRoute* AddRoute(const void* _key, MethodRoute _route);

    // Set for classes whose objects count their holders; null for the others. AddRef takes
    // no count of an object whose destructor runs, and says so with false.
    using AddRefFunction = bool (*)(void*);
    using ReleaseFunction = void (*)(void*);
    bool IsCounted() const { return m_AddRef != nullptr; }
    void SetCounting(AddRefFunction _add_ref, ReleaseFunction _release)
    {
        m_AddRef = _add_ref;
        m_Release = _release;
    }
    [[nodiscard]] bool AddRef(void* _object) const { return m_AddRef(_object); }
    void Release(void* _object) const { m_Release(_object); }

    // Set for classes whose objects tell their records when they go; null for the others.
    LivenessGetter GetLivenessGetter() const { return m_Liveness; }
    void SetLivenessGetter(LivenessGetter _liveness) { m_Liveness = _liveness; }
    // The most derived address of an object of the class, which names it to the call guards.
    using IdentityGetter = const void* (*)(const void*);
    const void* IdentityOf(const void* _object) const { return m_Identity ? m_Identity(_object) : _object; }
    void SetIdentity(IdentityGetter _identity) { m_Identity = _identity; }

    // The host that took the class in (null before), which its records' entries use.
    CHost* GetHost() const { return m_Host; }
    void SetHost(CHost* _host) { m_Host = _host; }

    // The Lua registry reference of this class's object metatable, or a negative value.
    int GetMetatableRef() const { return m_MetatableRef; }
    void SetMetatableRef(int _ref) { m_MetatableRef = _ref; }

    static int ConstructorCallDispatcher(lua_State* _state);
    static int LuaMethodCallProxieFunction(lua_State* _state);
    static int LuaOperatorCallProxieFunction(lua_State* _state);
    // The method closures' and the operators' dispatcher: resolves among the overloads and calls
    // the chosen one. _self: the userdata a self-first handler must receive first; a null _name
    // stands for the overloads' own name in reports; _direct_tried: the caller already offered
    // the call to the overload of its argument count; _source: the record a borrowed result
    // keeps. Defined inline in Dispatch.cpp, beside the two that call it.
    static inline int MethodCallDispatcher(CHost& _host, lua_State* _state, CustomLuaVariable& _record,
                                           CustomLuaVariable* _original, const void* _self,
                                           const MethodList& _overloads, const char* _name, bool _direct_tried,
                                           int _source);
    // Whether the class is the ancestor or derives from it, with no pointer holder's get() between:
    // a record of such a class holds the object itself, which a policy may hand over.
    static bool ReachesByInheritance(const GenericClass& _class, TypeId _ancestor);

private:
    // The constructor call's work, from the class table's removal on.
    int Construct(CHost& _host, lua_State* _state);
    const ConstructorDescriptor* FindImplicitConstructor(CHost& _host, lua_State* _state, int _index) const;

    std::vector<ClassConvertAdapter*> m_Bases;   // owned, in registration order, one per base type
    TypeId m_Type;
    Finaliser m_Finaliser;
    HolderMaker m_MakeHolder;
    std::string m_RuntimeName;
    std::map<NameString, MethodList, NameLess> m_Methods;            // owned
    std::vector<ConstructorDescriptor*> m_Constructors;              // owned
    int m_ImplicitConstructors = 0;                                  // of arity 1 and not explicit
    std::map<NameString, GenericMember*, NameLess> m_Properties;     // owned
    std::map<NameString, GenericConstant*, NameLess> m_Constants;    // owned
    MethodList m_Operators[OperatorCount];                           // owned
    std::map<TypeId, std::vector<GenericClass*>> m_Ancestors;        // shortest chains of direct bases
    PointerMap<const MethodRoute> m_Routes;
    // Every route made, also those a later insertion replaced: method closures point at them.
    std::vector<std::unique_ptr<MethodRoute>> m_RouteStore;
    LivenessGetter m_Liveness = nullptr;
    IdentityGetter m_Identity = nullptr;
    AddRefFunction m_AddRef = nullptr;
    ReleaseFunction m_Release = nullptr;
    CHost* m_Host = nullptr;
    int m_MetatableRef = -2;
};

}  // namespace impl
}  // namespace tether
