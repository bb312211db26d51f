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

// Answers whether the path names a value and, if so, the value. Run protected: a script's
// table may have an "__index" that raises, which outside a protected call ends the program.
int LookUpByPath(lua_State* _state)
{
    size_t length = 0;
    const char* path = lua_tolstring(_state, 1, &length);
    if (!path || !GetGlobalByPath(_state, std::string(path, length)))
    {
        lua_pushboolean(_state, 0);
        lua_pushnil(_state);
        return 2;
    }
    lua_pushboolean(_state, 1);
    lua_insert(_state, -2);
    return 2;
}

}  // namespace

bool PushLuaFunction(CHost& _host, lua_State* _state, const std::string& _name)
{
    lua_pushcfunction(_state, &LookUpByPath);
    lua_pushlstring(_state, _name.data(), _name.size());
    const int status = lua_pcall(_state, 1, 2, 0);
    if (status != 0)
    {
        SettleCall(_host, _state, status, false);
        return false;
    }
    if (!lua_toboolean(_state, -2))
    {
        lua_pop(_state, 2);
        _host.ReportError("CallLuaFunction: error - can't find function %s.", _name.c_str());
        return false;
    }
    lua_remove(_state, -2);
    return true;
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
        _host.ReportText(text.data(), text.size());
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
