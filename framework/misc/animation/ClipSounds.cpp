// The clip objects' calls into the audio manager.
#include "framework/misc/animation/ClipSounds.h"

#include "framework/core/Application.h"
#include "framework/misc/StringConversions.h"
#include "framework/sound/AudioManager.h"

namespace oxel::misc::anim {

namespace {

// Passes the sound calls of clip objects on to the application's audio manager. The manager is
// looked up anew on each call, so no pointer to it is kept here. A started sound is known only by
// the handle that Play returns, which the caller hands back to the other calls.
constexpr float TypeValue = -2.0f;              // keeps the sound type's own value
constexpr int32_t TypeIntValue = -2;

sound::CAudioManager* GetAudio()
{
    return core::g_Application ? core::g_Application->GetAudioManager() : nullptr;
}

}  // namespace

// The name is widened with the system code page, and every setting is passed as -2.
uint32_t CClipSounds::Play(const std::string& _sound_id)
{
    sound::CAudioManager* audio = GetAudio();
    return audio ? audio->Play(misc::ToWide(_sound_id, misc::CodePageSystem), TypeValue, TypeValue, TypeIntValue, TypeIntValue,
                               TypeValue)
                 : 0;
}

bool CClipSounds::IsSound(uint32_t _handle)
{
    sound::CAudioManager* audio = GetAudio();
    return audio && audio->IsSound(_handle);
}

void CClipSounds::SetVolume(uint32_t _handle, float _volume)
{
    if (sound::CAudioManager* audio = GetAudio())
        audio->SetVolume(_handle, _volume, 0.0f, 0.0f);
}

float CClipSounds::GetTypeVolume(uint32_t _handle)
{
    sound::CAudioManager* audio = GetAudio();
    // A caller cannot tell this 0 from a type whose own volume is 0.
    return audio ? audio->GetTypeVolume(_handle) : 0.0f;
}

void CClipSounds::Stop(uint32_t _handle)
{
    if (sound::CAudioManager* audio = GetAudio())
        audio->Stop(_handle, 0.0f);
}

void CClipSounds::Pause(uint32_t _handle, bool _pause)
{
    if (sound::CAudioManager* audio = GetAudio())
        audio->Pause(_handle, _pause);
}

}  // namespace oxel::misc::anim
