// The GUI unit of the framework's script API: "oxel.gui".
#pragma once

namespace tether { class CHost; }

namespace oxel::gui {

// Inserts the unit's declarations into the host; run once per host, in the entry's order.
void RegisterLuaApi(tether::CHost& _host);

}  // namespace oxel::gui
