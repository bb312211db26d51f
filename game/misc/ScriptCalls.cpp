// What the game's script-bound calls share: refusals reported to the scripts.
#include "game/misc/ScriptCalls.h"

#include "framework/lua/Lua.h"
#include "framework/misc/Assert.h"

namespace brim::misc {

void ReportToScripts(const std::string& _text)
{
    if (oxel::lua::CLua* lua = oxel::lua::GetLua(L"main"))
        lua->ReportError("%s", _text.c_str());
    else
        OXEL_ASSERT(false && "a script's call was refused");
}

}  // namespace brim::misc
