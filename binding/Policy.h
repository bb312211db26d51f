// Call policies (ownership across a call) and the holders of implicitly built arguments.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

struct lua_State;

namespace tether {

class CHost;

namespace impl {

class CustomLuaVariable;

// A default-constructed policy has an empty list and stands for "no policy".
class GenericMethodPolicy
{
public:
    GenericMethodPolicy() = default;
    GenericMethodPolicy(const GenericMethodPolicy&) = delete;
    GenericMethodPolicy& operator=(const GenericMethodPolicy&) = delete;
    virtual ~GenericMethodPolicy() = default;   // frees the list, not the policies in it

    // False, after a report, refuses the call: it is not made, and nothing has changed.
    virtual bool BeforeCall(CHost& _host, lua_State* _state, CustomLuaVariable* _record, bool _const);
    virtual int AfterCall(CHost& _host, lua_State* _state, CustomLuaVariable* _record, bool _const,
                          int _results);
    // For a one-argument constructor that converts the value at _index on its own: that value
    // is its argument 1, wherever it stands on the stack. AllowsConversion is asked before the
    // object is made (false, after a report, refuses it), BeforeConversion once it is made.
    virtual bool AllowsConversion(CHost& _host, lua_State* _state, int _index) const;
    virtual void BeforeConversion(CHost& _host, lua_State* _state, int _index);

    const std::vector<GenericMethodPolicy*>& GetList() const { return m_List; }
    bool IsEmpty() const { return m_List.empty(); }

    // Runs every policy of the list in order; false when one refused the call.
    bool RunBefore(CHost& _host, lua_State* _state, CustomLuaVariable* _record, bool _const) const;
    int RunAfter(CHost& _host, lua_State* _state, CustomLuaVariable* _record, bool _const,
                 int _results) const;
    bool RunAllowsConversion(CHost& _host, lua_State* _state, int _index) const;
    void RunBeforeConversion(CHost& _host, lua_State* _state, int _index) const;

protected:
    std::vector<GenericMethodPolicy*> m_List;   // not owned
};

// Index 0: the object itself; 1 and more: that argument goes to the compiled side;
// -1: the returned object becomes Lua's. Only a record that owns its object hands it over: a
// record that merely points at it (the object has an owner already) refuses the call.
class AdoptPolicy : public GenericMethodPolicy
{
public:
    explicit AdoptPolicy(int32_t _index);

    bool BeforeCall(CHost& _host, lua_State* _state, CustomLuaVariable* _record, bool _const) override;
    int AfterCall(CHost& _host, lua_State* _state, CustomLuaVariable* _record, bool _const,
                  int _results) override;
    bool AllowsConversion(CHost& _host, lua_State* _state, int _index) const override;
    void BeforeConversion(CHost& _host, lua_State* _state, int _index) override;

private:
    int32_t m_Index;
};

// A class whose objects count their holders: intrusive_ptr_add_ref and intrusive_ptr_release
// are found for a pointer to it. Such an object goes with its last count, never by Lua's hand.
template <class T, class = void>
struct IsCounted : std::false_type
{
};
template <class T>
struct IsCounted<T, std::void_t<decltype(intrusive_ptr_add_ref(std::declval<T*>())),
                                decltype(intrusive_ptr_release(std::declval<T*>()))>> : std::true_type
{
};

// An object built for one call; the host lets it go when the call returns.
class ImplicitCreatedHolder
{
public:
    virtual ~ImplicitCreatedHolder() = default;
    void* GetObject() const { return m_Object; }

protected:
    void* m_Object = nullptr;
};

template <class T>
class ConcreteImplicitCreatedHolder : public ImplicitCreatedHolder
{
public:
    explicit ConcreteImplicitCreatedHolder(T* _object)
    {
        m_Object = _object;
        if constexpr (IsCounted<T>::value)
            intrusive_ptr_add_ref(_object);
    }
    ~ConcreteImplicitCreatedHolder() override
    {
        // A counted object may have found another holder during the call.
        if constexpr (IsCounted<T>::value)
            intrusive_ptr_release(static_cast<T*>(m_Object));
        else
            delete static_cast<T*>(m_Object);
    }
};

}  // namespace impl

// A new adopt policy; the item it is given to at registration owns it.
impl::GenericMethodPolicy* Adopt(int32_t _index);

}  // namespace tether
