// What the game's script-bound calls share: values scripts set taken into range, and refusals
// reported to the scripts.
#include "game/misc/ScriptCalls.h"

#include "framework/lua/Lua.h"
#include "framework/misc/Assert.h"

#include <algorithm>
#include <limits>

namespace brim::misc {

int ClampToInt(int64_t _value)
{
    return static_cast<int>(std::clamp<int64_t>(_value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void ReportToScripts(const std::string& _text)
{
    if (oxel::lua::CLua* lua = oxel::lua::GetLua(L"main"))
        lua->ReportError("%s", _text.c_str());
    else
        OXEL_ASSERT(false && "a script's call was refused");
}

}  // namespace brim::misc
