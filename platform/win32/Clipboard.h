// The clipboard over SDL's, for text only.
#pragma once

#include "platform/win32/Types.h"

#include <string>

constexpr UINT CF_UNICODETEXT = 13;

// The clipboard opens for a window of the program; without one it stays shut.
BOOL OpenClipboard(HWND _owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT _format);

// In place of the global memory blocks: the text itself. Both need the clipboard open.
bool GetClipboardUnicodeText(std::wstring& _text);
bool SetClipboardUnicodeText(const std::wstring& _text);
