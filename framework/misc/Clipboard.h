// Text on the system clipboard, through the main window.
#pragma once

#include <string>

namespace oxel::misc {

// Clears the output first; false when the clipboard holds no text or cannot be opened for the
// main window (there is none yet, for example).
bool GetClipboardText(std::wstring& _text);
// False when the clipboard cannot be opened for the main window; it is closed again in every case.
bool SetClipboardText(const std::wstring& _text);

}  // namespace oxel::misc
