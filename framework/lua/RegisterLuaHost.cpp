// The Lua host unit of the framework's script API: scripts find hosts by id, make new ones and
// run code in them.
#include "framework/lua/RegisterLuaHost.h"

#include "binding/Tether.h"
#include "framework/core/LogClient.h"
#include "framework/lua/Lua.h"
#include "framework/misc/StringConversions.h"

#include <string>

namespace oxel::lua {

namespace {

using tether::impl::CustomClass;

// A narrow path is in the system code page.
void LoadScriptNarrow(CLua& _lua, const char* _path)
{
    _lua.LoadScript(_path ? misc::Utf8ToWide(_path) : std::wstring());
}

const std::wstring& GetHostId(const CLua& _lua)
{
    return _lua.GetId();
}

}  // namespace

void RegisterLuaApi(tether::CHost& _host)
{
    auto* host = new CustomClass<CLua>("CLua");
    host->Constructor<const std::wstring&, bool>()
        ->GlobalMethod("LoadScript", &LoadScriptNarrow)
        ->Method("LoadScript", &CLua::LoadScript)
        ->Method("Run", static_cast<bool (CLua::*)(const std::wstring&)>(&CLua::Run))
        ->Method("Run", static_cast<bool (CLua::*)(const std::string&)>(&CLua::Run))
        ->Method("CheckFileChanges", &CLua::CheckFileChanges)
        ->GlobalMethod("GetId", &GetHostId);
    _host.Insert(tether::Declare("oxel")->Merge(
        tether::Declare("lua")
            ->AddClass(host)
            ->Merge(tether::Declare("CLua")->AddFunction(tether::Function("GetLua", &GetLua)))
            ->AddFunction(tether::Function("GetLog", &GetLog))));
}

}  // namespace oxel::lua
