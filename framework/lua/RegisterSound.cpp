// The sound unit of the framework's script API.
#include "framework/lua/RegisterSound.h"

#include "binding/Tether.h"
#include "framework/sound/AudioManager.h"

#include <cstdint>
#include <string>

namespace oxel::sound {

// Describes the manager class to the binding and inserts it once; the work stays in CAudioManager,
// and no wrapper stands between it and the script.
void RegisterLuaApi(tether::CHost& _host)
{
    using Manager = CAudioManager;
    auto* manager = new tether::impl::CustomClass<Manager>("CAudioManager");
    // The casts spell out a full signature because the address of an overloaded method is
    // ambiguous. Methods without a cast need one as soon as they gain an overload. SetVolume and
    // IsSound are offered in two forms, one taking a uint32_t, the kind of value Play returns, and
    // one taking wide text. GetVolume, GetPriority, GetRepeatCount, GetBalance and GetSpeed take
    // the number, and GetLength the text. C++ default arguments are not part of a method pointer's
    // type, so they do not carry over through these pointers.
    manager->Method("PauseAll", &Manager::PauseAll)
        ->Method("GetGlobalVolume", &Manager::GetGlobalVolume)
        ->Method("SetGlobalVolume", &Manager::SetGlobalVolume)
        ->Method("SetVolume", static_cast<bool (Manager::*)(uint32_t, float, float, float)>(&Manager::SetVolume))
        ->Method("SetVolume",
                 static_cast<bool (Manager::*)(const std::wstring&, float, float, float)>(&Manager::SetVolume))
        ->Method("GetVolume", static_cast<float (Manager::*)(uint32_t) const>(&Manager::GetVolume))
        ->Method("GetPriority", static_cast<int32_t (Manager::*)(uint32_t) const>(&Manager::GetPriority))
        ->Method("GetRepeatCount", static_cast<int32_t (Manager::*)(uint32_t) const>(&Manager::GetRepeatCount))
        ->Method("GetBalance", static_cast<float (Manager::*)(uint32_t) const>(&Manager::GetBalance))
        ->Method("GetSpeed", static_cast<float (Manager::*)(uint32_t) const>(&Manager::GetSpeed))
        ->Method("GetLength", static_cast<float (Manager::*)(const std::wstring&) const>(&Manager::GetLength))
        ->Method("Play", static_cast<uint32_t (Manager::*)(const std::wstring&, float, float, int32_t, int32_t, float)>(
                             &Manager::Play))
        ->Method("StopAll", &Manager::StopAll)
        ->Method("Stop", &Manager::Stop)
        ->Method("IsSound", static_cast<bool (Manager::*)(const std::wstring&) const>(&Manager::IsSound))
        ->Method("IsSound", static_cast<bool (Manager::*)(uint32_t) const>(&Manager::IsSound))
        ->Method("SetGroupVolume", &Manager::SetGroupVolume)
        ->Method("GetGroupVolume", &Manager::GetGroupVolume)
        ->Method("StopGroup", &Manager::StopGroup)
        ->Method("UnloadAllOnDemandSounds", &Manager::UnloadAllOnDemandSounds);
    // No constructor is declared above, so a script can call methods on a manager it is given but
    // cannot create one.
    _host.Insert(tether::Declare("oxel")->Merge(tether::Declare("sound")->AddClass(manager)));
}

}  // namespace oxel::sound
