// Call policies: ownership moved across one call.
#include "binding/Policy.h"

#include "binding/CustomLuaVariable.h"
#include "binding/GenericClass.h"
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

namespace {

// Ownership moves only for objects that do not count their holders: a counted object's record
// keeps its count whoever else takes one, and only what it shows changes.
void SetOwnedUnlessCounted(CustomLuaVariable* _record, bool _owned)
{
    if (!_record)
        return;
    if (_record->GetClass()->IsCounted())
        _record->SetMadeByLua(_owned);
    else
        _record->SetOwned(_owned);
}

}  // namespace

void AdoptPolicy::BeforeCall(CHost&, lua_State* _state, CustomLuaVariable* _record, bool)
{
    if (m_Index == 0)
        SetOwnedUnlessCounted(_record, false);
    else if (m_Index >= 1 && lua_gettop(_state) >= m_Index)
        SetOwnedUnlessCounted(GetRecord(_state, m_Index), false);   // the compiled side takes the object over
}

int AdoptPolicy::AfterCall(CHost&, lua_State* _state, CustomLuaVariable*, bool, int _results)
{
    if (m_Index == -1 && _results == 1)
        SetOwnedUnlessCounted(GetRecord(_state, -1), true);
    return _results;
}

void AdoptPolicy::BeforeConversion(CHost&, lua_State* _state, int _index)
{
    if (m_Index == 1)
        SetOwnedUnlessCounted(GetRecord(_state, _index), false);
}

}  // namespace impl

impl::GenericMethodPolicy* Adopt(int32_t _index)
{
    return new impl::AdoptPolicy(_index);
}

}  // namespace tether
