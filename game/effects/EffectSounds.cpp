// The sounds of the field's effects.
#include "game/effects/EffectSounds.h"

#include "framework/core/Application.h"
#include "framework/sound/AudioManager.h"

#include <cstdint>

namespace brim::effects {

namespace {

constexpr float SoundDefault = -2.0f;           // keeps the sound type's own value
constexpr int32_t SoundDefaultInt = -2;

}  // namespace

void PlayEffectSound(const std::wstring& _type)
{
    oxel::core::CApplication* application = oxel::core::g_Application;
    oxel::sound::CAudioManager* audio = application ? application->GetAudioManager() : nullptr;
    if (audio)
        audio->Play(_type, SoundDefault, SoundDefault, SoundDefaultInt, SoundDefaultInt, SoundDefault);
}

}  // namespace brim::effects
