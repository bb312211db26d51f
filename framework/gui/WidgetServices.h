// What widgets ask of the application: their sounds and their own timers; and the snapping of a
// tiled frame's size.
#pragma once

#include "framework/misc/Vector.h"

#include <string>

namespace oxel::core { class CTimer; }

namespace oxel::gui {

// Plays a sound type with its own balance, volume, priority, repeat count and speed; an empty
// or unknown name, or no audio manager, plays nothing. Main thread only.
void PlayWidgetSound(const std::wstring& _type);

// A new timer with an empty id under the time manager's root; null without an application.
core::CTimer* AttachWidgetTimer();

// A frame's size, less its border, rounded up to whole steps of the tiled middle (a step of 0
// leaves its side). True when that changed the size, which then holds both sides as whole
// numbers. A side whose snapped length is no exact float integer (past 2^24) is left as it is.
bool SnapToTiles(float& _width, float& _height, const misc::Vector<int>& _border, const misc::Vector<int>& _step);

}  // namespace oxel::gui
