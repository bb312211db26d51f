// The misc unit of the framework's script API: "std", the global text functions, and
// "oxel.misc" with the value types.
#pragma once

namespace tether { class CHost; }

namespace oxel::misc {

// Inserts the unit's declarations into the host; run once per host, in the entry's order.
void RegisterLuaApi(tether::CHost& _host);

// The standard strings and math in "std"; the misc unit runs it first.
void RegisterStdLuaApi(tether::CHost& _host);

}  // namespace oxel::misc
