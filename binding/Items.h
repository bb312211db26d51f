// The registered items: names, constants, free functions, methods, properties, constructors.
#pragma once

#include "binding/NameString.h"
#include "binding/Signature.h"

#include <cstdint>
#include <vector>

struct lua_State;

namespace tether {

class CHost;

namespace impl {

class CustomLuaVariable;
class GenericMethodPolicy;
struct Results;

// Base of every item with a Lua name. The full name gathers the declarators' prefixes.
class DeclaratedClass
{
public:
    explicit DeclaratedClass(const NameString& _lua_name) : m_LuaName(_lua_name), m_FullName(_lua_name) {}
    DeclaratedClass(const DeclaratedClass&) = delete;
    DeclaratedClass& operator=(const DeclaratedClass&) = delete;
    virtual ~DeclaratedClass() = default;

    const NameString& GetLuaName() const { return m_LuaName; }
    const NameString& GetFullName() const { return m_FullName; }
    void SetFullName(const NameString& _full_name) { m_FullName = _full_name; }

private:
    NameString m_LuaName;    // the key of the final field
    NameString m_FullName;   // the whole dotted path once registered
};

class GenericConstant : public DeclaratedClass
{
public:
    using DeclaratedClass::DeclaratedClass;
    virtual void Push(CHost& _host, lua_State* _state) const = 0;
    virtual ResultKind GetResultKind() const { return ResultKind::Unset; }
};

// Policies handed to items: an empty one is dropped, any other is kept and owned.
class PolicyHolder
{
public:
    explicit PolicyHolder(GenericMethodPolicy* _policy);
    PolicyHolder(const PolicyHolder&) = delete;
    PolicyHolder& operator=(const PolicyHolder&) = delete;
    ~PolicyHolder();
    const GenericMethodPolicy* Get() const { return m_Policy; }

private:
    GenericMethodPolicy* m_Policy = nullptr;   // owned; null for no policy
};

// What a direct call of an overload gives when an argument is not taken as it stands; the
// call then goes through scoring, which converts or reports.
constexpr int NotTaken = -1;
// Fills _direct, by argument count, with the only overload of that count (_count gives an
// overload's), where _direct_ok allows it; null where none or several have the count.
template <class Overload, class Count, class DirectOk>
void FindDirectOverloads(const std::vector<Overload*>& _overloads, Overload* (&_direct)[DirectCounts], Count _count,
                         DirectOk _direct_ok)
{
    bool shared[DirectCounts] = {};
    for (Overload*& direct : _direct)
        direct = nullptr;
    for (Overload* overload : _overloads)
    {
        const int count = _count(*overload);
        if (count < 0 || count >= DirectCounts)
            continue;
        shared[count] = shared[count] || _direct[count] != nullptr;
        _direct[count] = overload;
    }
    for (int count = 0; count < DirectCounts; ++count)
    {
        if (shared[count] || (_direct[count] && !_direct_ok(*_direct[count])))
            _direct[count] = nullptr;
    }
}

class GenericFunction : public DeclaratedClass
{
public:
    GenericFunction(const char* _name, const Signature& _signature, GenericMethodPolicy* _policy)
        : DeclaratedClass(_name), m_Signature(_signature), m_Policy(_policy)
    {
    }
    // Each call pushes its results through _out, made with this binding's result kind.
    virtual int Call(const Results& _out) = 0;
    // Call for the only overload of a name with as many parameters as the call has arguments
    // (the caller checked the count): the arguments checked as they are read, with NotTaken
    // (nothing reported) when one is not taken as it stands; the caller then scores.
    virtual int CallDirect(const Results& _out);

    const Signature& GetSignature() const { return m_Signature; }
    const GenericMethodPolicy* GetPolicy() const { return m_Policy.Get(); }
    ResultKind GetResultKind() const { return m_ResultKind; }
    void SetResultKind(ResultKind _kind) { m_ResultKind = _kind; }

private:
    Signature m_Signature;   // its parameter table is shared by every binding of the signature
    PolicyHolder m_Policy;
    ResultKind m_ResultKind = ResultKind::Unset;
};

class GenericMethod
{
public:
    GenericMethod(const char* _name, bool _const, bool _self_first, const Signature& _signature,
                  GenericMethodPolicy* _policy)
        : m_Const(_const), m_SelfFirst(_self_first), m_Name(_name), m_Signature(_signature), m_Policy(_policy)
    {
    }
    GenericMethod(const GenericMethod&) = delete;
    GenericMethod& operator=(const GenericMethod&) = delete;
    virtual ~GenericMethod() = default;

    // Arguments start at index 1 (the object of a self-first handler was moved above them).
    // Each call pushes its results through _out, made with this method's result kind.
    virtual int Call(const Results& _out, CustomLuaVariable* _record);
    // Call for the only method of a name with as many parameters as the call has arguments from
    // _first, checked as they are read (see GenericFunction::CallDirect); the stack is left as it
    // is when it gives NotTaken.
    virtual int CallDirect(const Results& _out, CustomLuaVariable* _record, int _first);

    bool IsConst() const { return m_Const; }
    bool IsSelfFirst() const { return m_SelfFirst; }
    const NameString& GetName() const { return m_Name; }
    void SetName(const NameString& _name) { m_Name = _name; }
    const Signature& GetSignature() const { return m_Signature; }
    const GenericMethodPolicy* GetPolicy() const { return m_Policy.Get(); }
    ResultKind GetResultKind() const { return m_ResultKind; }
    void SetResultKind(ResultKind _kind) { m_ResultKind = _kind; }

private:
    bool m_Const;                   // may be called on a const object
    bool m_SelfFirst;               // the first Lua argument is the object itself
    ResultKind m_ResultKind = ResultKind::Unset;
    NameString m_Name;
    Signature m_Signature;
    PolicyHolder m_Policy;
};

class GenericMember
{
public:
    GenericMember() = default;
    GenericMember(const GenericMember&) = delete;
    GenericMember& operator=(const GenericMember&) = delete;
    virtual ~GenericMember() = default;

    // Pushes the value through _out, made with this member's result kind.
    virtual int Get(const Results& _out, CustomLuaVariable* _record) = 0;
    virtual int Set(CHost& _host, lua_State* _state, CustomLuaVariable* _record, int _index) = 0;
    virtual bool CanSet() const { return true; }
    virtual ResultKind GetResultKind() const { return ResultKind::Unset; }
};

struct ConstructorDescriptor
{
    using CreateFunction = void* (*)(lua_State* _state, CHost& _host, int _first);

    ConstructorDescriptor(TypeId _type, const Signature& _signature, CreateFunction _create,
                          GenericMethodPolicy* _policy, bool _explicit)
        : Type(_type), Sig(_signature), Create(_create), Policy(_policy), Explicit(_explicit),
          Arity(_signature.Arity)
    {
    }

    TypeId Type;               // the class it constructs
    Signature Sig;
    CreateFunction Create;     // null after a failed extraction
    PolicyHolder Policy;
    bool Explicit;             // never used for implicit conversion
    int Arity;
};

}  // namespace impl
}  // namespace tether
