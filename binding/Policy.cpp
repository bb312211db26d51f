// Call policies: ownership moved across one call.
#include "binding/Policy.h"

#include "binding/CustomLuaVariable.h"
#include "binding/Signature.h"

#include <lua.hpp>

namespace tether {

namespace impl {

void GenericMethodPolicy::BeforeCall(CHost&, lua_State*, CustomLuaVariable*, bool)
{
}

int GenericMethodPolicy::AfterCall(CHost&, lua_State*, CustomLuaVariable*, bool, int _results)
{
    return _results;
}

void GenericMethodPolicy::BeforeConversion(CHost&, lua_State*, int)
{
}

void GenericMethodPolicy::RunBefore(CHost& _host, lua_State* _state, CustomLuaVariable* _record, bool _const) const
{
    for (GenericMethodPolicy* policy : m_List)
        policy->BeforeCall(_host, _state, _record, _const);
}

int GenericMethodPolicy::RunAfter(CHost& _host, lua_State* _state, CustomLuaVariable* _record, bool _const,
                                  int _results) const
{
    for (GenericMethodPolicy* policy : m_List)
        _results = policy->AfterCall(_host, _state, _record, _const, _results);
    return _results;
}

void GenericMethodPolicy::RunBeforeConversion(CHost& _host, lua_State* _state, int _index) const
{
    for (GenericMethodPolicy* policy : m_List)
        policy->BeforeConversion(_host, _state, _index);
}

AdoptPolicy::AdoptPolicy(int32_t _index) : m_Index(_index)
{
    m_List.push_back(this);
}

void AdoptPolicy::BeforeCall(CHost&, lua_State* _state, CustomLuaVariable* _record, bool)
{
    if (m_Index == 0)
    {
        if (_record)
            _record->SetOwned(false);
        return;
    }
    if (m_Index >= 1 && lua_gettop(_state) >= m_Index)
    {
        if (CustomLuaVariable* argument = GetRecord(_state, m_Index))
            argument->SetOwned(false);   // the compiled side takes the object over
    }
}

int AdoptPolicy::AfterCall(CHost&, lua_State* _state, CustomLuaVariable*, bool, int _results)
{
    if (m_Index == -1 && _results == 1)
    {
        if (CustomLuaVariable* result = GetRecord(_state, -1))
            result->SetOwned(true);
    }
    return _results;
}

void AdoptPolicy::BeforeConversion(CHost&, lua_State* _state, int _index)
{
    if (m_Index != 1)
        return;
    if (CustomLuaVariable* argument = GetRecord(_state, _index))
        argument->SetOwned(false);
}

}  // namespace impl

impl::GenericMethodPolicy* Adopt(int32_t _index)
{
    return new impl::AdoptPolicy(_index);
}

}  // namespace tether
