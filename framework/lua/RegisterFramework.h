// The framework's script API: registers the framework's classes into a binding host.
#pragma once

namespace tether { class CHost; }

namespace oxel::lua {

// Runs the units in their fixed order: core, graphics, misc (with "std" and the global text
// functions), lua, gui, sound. Run once per host, before any script that uses them; the
// application object must exist by then (oxel.core.g_Application is copied in).
void RegisterFrameworkApi(tether::CHost& _host);

}  // namespace oxel::lua
