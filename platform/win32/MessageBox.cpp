// Message boxes that never block a run without a person.
#include "platform/win32/MessageBox.h"

#include "platform/win32/Text.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Unset, empty and exactly "0" count as off; other text counts as on, even "false".
bool IsSet(const char* _name)
{
    const char* value = std::getenv(_name);
    return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

namespace platform {

bool CanShowMessageBox()
{
    if (IsSet("CI") || IsSet("OXEL_NO_MESSAGE_BOX"))
        return false;
    // These two SDL drivers show nothing, so nobody could close a box even where DISPLAY is set.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return false;
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

}  // namespace platform

// Null text or caption is taken as empty. IDOK is the only answer, so callers cannot learn whether
// a box was shown.
int MessageBoxW(HWND, const wchar_t* _text, const wchar_t* _caption, UINT _type)
{
    const std::string text = platform::ToUtf8(_text ? _text : L"");
    const std::string caption = platform::ToUtf8(_caption ? _caption : L"");
    if (platform::CanShowMessageBox())
    {
        const Uint32 flags = (_type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) == 0)
            return IDOK;
    }
    // Also reached when SDL fails to show the box, so the message is not lost.
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    return IDOK;
}
