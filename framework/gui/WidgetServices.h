// What widgets ask of the application: their sounds and their own timers.
#pragma once

#include <string>

namespace oxel::core { class CTimer; }

namespace oxel::gui {

// Plays a sound type with its own balance, volume, priority, repeat count and speed; an empty
// or unknown name, or no audio manager, plays nothing. Main thread only.
void PlayWidgetSound(const std::wstring& _type);

// A new timer with an empty id under the time manager's root; null without an application.
core::CTimer* AttachWidgetTimer();

}  // namespace oxel::gui
