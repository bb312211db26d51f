// The clipboard over SDL's, for text only.
#include "platform/win32/Clipboard.h"

#include "platform/win32/Text.h"
#include "platform/win32/WindowState.h"

#include <SDL.h>

using namespace platform::detail;

namespace {

bool g_Open = false;

}  // namespace

BOOL OpenClipboard(HWND _owner)
{
    if (g_Open || !Record(_owner))
        return FALSE;
    g_Open = true;
    return TRUE;
}

BOOL CloseClipboard()
{
    const bool was_open = g_Open;
    g_Open = false;
    return was_open ? TRUE : FALSE;
}

BOOL EmptyClipboard()
{
    if (!g_Open)
        return FALSE;
    return SDL_SetClipboardText("") == 0 ? TRUE : FALSE;
}

BOOL IsClipboardFormatAvailable(UINT _format)
{
    return (_format == CF_UNICODETEXT && State().VideoReady && SDL_HasClipboardText()) ? TRUE : FALSE;
}

bool GetClipboardUnicodeText(std::wstring& _text)
{
    _text.clear();
    if (!g_Open)
        return false;
    char* bytes = SDL_GetClipboardText();
    if (!bytes)
        return false;
    _text = platform::FromUtf8(std::string(bytes));
    SDL_free(bytes);
    return true;
}

bool SetClipboardUnicodeText(const std::wstring& _text)
{
    if (!g_Open)
        return false;
    return SDL_SetClipboardText(platform::ToUtf8(_text).c_str()) == 0;
}
