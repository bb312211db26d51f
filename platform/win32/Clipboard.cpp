// The clipboard over SDL's, for text only.
#include "platform/win32/Clipboard.h"

#include "platform/win32/Text.h"
#include "platform/win32/WindowState.h"

#include <SDL.h>

using namespace platform::detail;

namespace {

bool g_Open = false;
// SDL has no empty text on its clipboard: an empty text we placed is remembered here until
// the clipboard is emptied or given other text. Main thread only.
bool g_EmptyTextPlaced = false;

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
    g_EmptyTextPlaced = false;
    return SDL_SetClipboardText("") == 0 ? TRUE : FALSE;
}

BOOL IsClipboardFormatAvailable(UINT _format)
{
    if (_format != CF_UNICODETEXT || !State().VideoReady)
        return FALSE;
    return (SDL_HasClipboardText() || g_EmptyTextPlaced) ? TRUE : FALSE;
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
    const std::string text = platform::ToUtf8(_text);
    if (SDL_SetClipboardText(text.c_str()) != 0)
        return false;
    g_EmptyTextPlaced = text.empty();
    return true;
}
