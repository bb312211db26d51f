// Character classes of the native locale for text fields: a UTF-8 character-type locale, so
// letters beyond ASCII count as graphic whatever the process's own locale says.
#pragma once

namespace platform {

// A letter, digit or punctuation mark of the native locale.
bool IsNativeGraphic(wchar_t _character);
// A white space or punctuation mark of the native locale.
bool IsNativeSpaceOrPunct(wchar_t _character);

}  // namespace platform
