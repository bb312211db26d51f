// The non-template steps of calling Lua functions from compiled code.
#include "binding/CallLuaFunction.h"

#include "binding/Signature.h"

#include <cmath>

namespace tether::impl {

namespace {

constexpr const char* ConversionFailed = "CallLuaFunction: return value can't be converted to desired type.";

bool IsText(lua_State* _state, int _index)
{
    const int type = lua_type(_state, _index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

}  // namespace

bool PushLuaFunction(CHost& _host, lua_State* _state, const std::string& _name)
{
    if (GetGlobalByPath(_state, _name))
        return true;
    _host.ReportError("CallLuaFunction: error - can't find function %s.", _name.c_str());
    return false;
}

bool SettleCall(CHost& _host, lua_State* _state, int _status, bool _keep_error_object)
{
    if (_status == 0)
        return true;
    if (IsText(_state, -1))
    {
        size_t length = 0;
        const char* message = lua_tolstring(_state, -1, &length);
        const std::string text(message, length);
        lua_pop(_state, 1);
        _host.ReportError("%s", text.c_str());
        return false;
    }
    if (_keep_error_object)
        return true;
    lua_pop(_state, 1);
    return false;
}

bool TakeBoolResult(CHost& _host, lua_State* _state)
{
    bool result = false;
    switch (lua_type(_state, -1))
    {
    case LUA_TBOOLEAN:
        result = lua_toboolean(_state, -1) != 0;
        break;
    case LUA_TNUMBER:
        result = std::trunc(lua_tonumber(_state, -1)) != 0;
        break;
    default:
        lua_pop(_state, 1);
        _host.ReportError("%s", ConversionFailed);
        return false;
    }
    lua_pop(_state, 1);
    return result;
}

std::string TakeStringResult(CHost& _host, lua_State* _state)
{
    const ParamInfo text_param = MakeParamInfo<const std::string&>();
    const int index = lua_gettop(_state);
    const size_t mark = _host.GetTemporaryCount();
    std::string result;
    bool converted = false;
    if (ParameterMatcherForClasses::MatchParam(_host, _state, text_param, index, true) < CostImpossible)
    {
        void* object = nullptr;
        if (ParameterMatcher::ExtractParam(_host, _state, text_param, index, object) && object)
        {
            result = *static_cast<const std::string*>(object);
            converted = true;
        }
    }
    _host.ReleaseTemporaries(mark);     // the text built from a Lua string for this call
    lua_pop(_state, 1);
    if (!converted)
        _host.ReportError("%s", ConversionFailed);
    return result;
}

}  // namespace tether::impl
