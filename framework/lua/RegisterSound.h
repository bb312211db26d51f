// The sound unit of the framework's script API: the class "CAudioManager" in "oxel.sound".
#pragma once

namespace tether { class CHost; }

namespace oxel::sound {

// Scripts get the one manager from the application's GetAudioManager; the unit makes none.
void RegisterLuaApi(tether::CHost& _host);

}  // namespace oxel::sound
