// The application's sounds and timers for widgets.
#include "framework/gui/WidgetServices.h"

#include "framework/core/Application.h"
#include "framework/core/TimeManager.h"
#include "framework/sound/AudioManager.h"

#include <cstdint>

namespace oxel::gui {

namespace {

constexpr float SoundDefault = -2.0f;           // keeps the sound type's own value
constexpr int32_t SoundDefaultInt = -2;

}  // namespace

void PlayWidgetSound(const std::wstring& _type)
{
    sound::CAudioManager* audio = core::g_Application ? core::g_Application->GetAudioManager() : nullptr;
    if (audio != nullptr)
        audio->Play(_type, SoundDefault, SoundDefault, SoundDefaultInt, SoundDefaultInt, SoundDefault);
}

core::CTimer* AttachWidgetTimer()
{
    if (core::g_Application == nullptr)
        return nullptr;
    core::CTimeManager& times = core::g_Application->GetTimeManager();
    return times.AttachTimer(std::wstring(), times.GetRoot());
}

}  // namespace oxel::gui
