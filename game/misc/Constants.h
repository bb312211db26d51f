// The game's "Constants" settings group.
#pragma once

namespace oxel::core {
class CSettingsGroup;
}

namespace brim::misc {

// The application settings' direct child "Constants", or the shared empty group when it or
// the application is missing.
const oxel::core::CSettingsGroup& GetConstants();

}  // namespace brim::misc
