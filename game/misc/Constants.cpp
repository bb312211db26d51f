// The game's "Constants" settings group.
#include "game/misc/Constants.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"

namespace brim::misc {

// Looks the group up afresh on each call, and tests the application first because the lookup goes
// through it.
const oxel::core::CSettingsGroup& GetConstants()
{
    if (!oxel::core::g_Application)
        return oxel::core::CSettingsGroup::GetEmptyGroup();
    return oxel::core::g_Application->GetSettings().GetChild(L"Constants");
}

}  // namespace brim::misc
