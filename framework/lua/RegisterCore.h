// The core unit of the framework's script API: "oxel.core", the application, its timers, settings,
// resources and log channels.
#pragma once

namespace tether { class CHost; }

namespace oxel::core {

// Inserts the unit's declarations into the host; run once per host, in the entry's order.
void RegisterLuaApi(tether::CHost& _host);

}  // namespace oxel::core
