// The sounds of clip objects, played through the application's audio manager. Without an
// application or an audio manager every call does nothing and gives 0 or false.
#pragma once

#include <cstdint>
#include <string>

namespace oxel::misc::anim {

class CClipSounds
{
public:
    // Starts the sound type with its own settings; 0 when nothing plays.
    static uint32_t Play(const std::string& _sound_id);
    // True until the manager's update after the sound ended.
    static bool IsSound(uint32_t _handle);
    // At once.
    static void SetVolume(uint32_t _handle, float _volume);
    // The volume of the type the sound was started from.
    static float GetTypeVolume(uint32_t _handle);
    // At once.
    static void Stop(uint32_t _handle);
    static void Pause(uint32_t _handle, bool _pause);
};

}  // namespace oxel::misc::anim
