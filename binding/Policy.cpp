// Call policies: ownership moved across one call.
#include "binding/Policy.h"

#include "binding/CustomLuaVariable.h"
#include "binding/Dispatch.h"
#include "binding/GenericClass.h"
#include "binding/Host.h"
#include "binding/Records.h"
#include "binding/Signature.h"

#include <lua.hpp>

namespace tether {

namespace impl {

bool GenericMethodPolicy::BeforeCall(CHost&, lua_State*, CustomLuaVariable*, bool)
{
    return true;
}

int GenericMethodPolicy::AfterCall(CHost&, lua_State*, CustomLuaVariable*, bool, int _results)
{
    return _results;
}

bool GenericMethodPolicy::AllowsConversion(CHost&, lua_State*, int) const
{
    return true;
}

void GenericMethodPolicy::BeforeConversion(CHost&, lua_State*, int)
{
}

bool GenericMethodPolicy::RunBefore(CHost& _host, lua_State* _state, CustomLuaVariable* _record, bool _const) const
{
    for (GenericMethodPolicy* policy : m_List)
        if (!policy->BeforeCall(_host, _state, _record, _const))
            return false;
    return true;
}

int GenericMethodPolicy::RunAfter(CHost& _host, lua_State* _state, CustomLuaVariable* _record, bool _const,
                                  int _results) const
{
    for (GenericMethodPolicy* policy : m_List)
        _results = policy->AfterCall(_host, _state, _record, _const, _results);
    return _results;
}

bool GenericMethodPolicy::RunAllowsConversion(CHost& _host, lua_State* _state, int _index) const
{
    for (const GenericMethodPolicy* policy : m_List)
        if (!policy->AllowsConversion(_host, _state, _index))
            return false;
    return true;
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
        _record->SetOwnedAndShown(_owned);
}

// A record that does not own its uncounted object cannot hand it over: the object's owner
// would delete it as well as the one taking it.
bool MayHandOver(CHost& _host, const CustomLuaVariable* _record)
{
    if (!_record || !_record->GetObject() || _record->GetClass()->IsCounted() || _record->IsOwned())
        return true;
    _host.ReportError("Adopt: error - the object is not the script's to hand over; the call is refused.\n");
    return false;
}

}  // namespace

bool AdoptPolicy::BeforeCall(CHost& _host, lua_State* _state, CustomLuaVariable* _record, bool)
{
    CustomLuaVariable* given = nullptr;
    if (m_Index == 0)
        given = _record;
    else if (m_Index >= 1 && lua_gettop(_state) >= m_Index)
        given = GetRecord(_state, m_Index);
    if (!MayHandOver(_host, given))
        return false;
    SetOwnedUnlessCounted(given, false);   // the compiled side takes the object over
    return true;
}

int AdoptPolicy::AfterCall(CHost&, lua_State* _state, CustomLuaVariable*, bool, int _results)
{
    if (m_Index == -1 && _results == 1)
        SetOwnedUnlessCounted(GetRecord(_state, -1), true);
    return _results;
}

bool AdoptPolicy::AllowsConversion(CHost& _host, lua_State* _state, int _index) const
{
    return m_Index != 1 || MayHandOver(_host, GetRecord(_state, _index));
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
