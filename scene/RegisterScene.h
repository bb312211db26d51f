// The scene engine's script API: the table "zorn".
#pragma once

namespace tether {
class CHost;
}

namespace zorn {

// Declares the scene engine into the host under "zorn"; the framework's API must be there
// first, for the widget and timer classes the scene classes build on.
void RegisterLuaBindings(tether::CHost& _host);

}  // namespace zorn
