// The framework's script API: registers the framework's classes into a binding host.
#pragma once

namespace tether { class CHost; }

namespace oxel::lua {

// Registers, at their places in the tables "std" and "oxel", the standard strings, the integer
// and float vectors, the settings group, the renderer, fonts, the widget and window base
// classes with the Lua-scripted widget, labels, the tooltip helper, the framework window, the
// application (oxel.core.g_Application) and the audio manager (oxel.sound). Run once per host,
// before any script that uses them.
void RegisterFrameworkApi(tether::CHost& _host);

}  // namespace oxel::lua
