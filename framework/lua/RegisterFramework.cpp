// The framework's script API: its units, run in their fixed order.
#include "framework/lua/RegisterFramework.h"

#include "framework/lua/RegisterCore.h"
#include "framework/lua/RegisterGraphics.h"
#include "framework/lua/RegisterGui.h"
#include "framework/lua/RegisterLuaHost.h"
#include "framework/lua/RegisterMisc.h"
#include "framework/lua/RegisterSound.h"

namespace oxel::lua {

void RegisterFrameworkApi(tether::CHost& _host)
{
    core::RegisterLuaApi(_host);
    graphics::RegisterLuaApi(_host);
    misc::RegisterLuaApi(_host);
    lua::RegisterLuaApi(_host);
    gui::RegisterLuaApi(_host);
    sound::RegisterLuaApi(_host);
}

}  // namespace oxel::lua
