// The sounds of the field's effects, played through the application's audio manager.
#pragma once

#include <string>

namespace brim::effects {

// Plays the sound type with every optional value of the type's own; nothing without an audio
// manager or for a type it does not know.
void PlayEffectSound(const std::wstring& _type);

}  // namespace brim::effects
