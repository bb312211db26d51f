// Switches for runs without a person, and the test hooks that feed synthetic input into SDL.
#include "platform/win32/Automation.h"

#include "platform/win32/InputScript.h"
#include "platform/win32/KeyTable.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Text.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowState.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

using namespace platform::detail;

namespace {

bool g_HasWorkAreaOverride = false;
RECT g_WorkAreaOverride{0, 0, 0, 0};
uint64_t g_PresentedFrames = 0;

long FramesBeforeClose()
{
    static const long frames = [] {
        const char* value = std::getenv("OXEL_FRAMES");
        if (!value || !*value)
            return 0L;
        char* end = nullptr;
        const long parsed = std::strtol(value, &end, 10);
        return (end && *end == '\0' && parsed > 0) ? parsed : 0L;
    }();
    return frames;
}

Uint32 WindowId()
{
    CWindowRecord* window = State().Window;
    return window ? window->SdlId : 0;
}

void Push(SDL_Event& _event)
{
    if (!EnsureVideo())
        return;
    SDL_PushEvent(&_event);
}

}  // namespace

namespace platform {

void OnFramePresented()
{
    ++g_PresentedFrames;
    detail::PlayInputScript(g_PresentedFrames);
    const long limit = FramesBeforeClose();
    if (limit <= 0)
        return;
    if (g_PresentedFrames == static_cast<uint64_t>(limit))
        if (HWND window = GetMainWindowHandle())
            PostMessageW(window, WM_CLOSE, 0, 0);
}

void SetWorkAreaOverride(const RECT* _area)
{
    g_HasWorkAreaOverride = _area != nullptr;
    if (_area)
        g_WorkAreaOverride = *_area;
}

bool GetWorkAreaOverride(RECT& _area)
{
    if (g_HasWorkAreaOverride)
        _area = g_WorkAreaOverride;
    return g_HasWorkAreaOverride;
}

bool InjectKey(int _virtual_key, bool _down, uint32_t _modifiers, bool _repeat)
{
    const KeyEntry* key = detail::FindByVirtual(_virtual_key);
    if (!key)
        return false;
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = _down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = WindowId();
    event.key.state = _down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = _repeat ? 1 : 0;
    event.key.keysym.sym = key->Sdl;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key->Sdl);
    Uint16 mod = KMOD_NONE;
    if (_modifiers & InjectedShift)
        mod |= KMOD_LSHIFT;
    if (_modifiers & InjectedControl)
        mod |= KMOD_LCTRL;
    if (_modifiers & InjectedAlt)
        mod |= KMOD_LALT;
    event.key.keysym.mod = mod;
    Push(event);
    return true;
}

void InjectText(const std::wstring& _text)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_TEXTINPUT;
    event.text.windowID = WindowId();
    const std::string bytes = ToUtf8(_text);
    std::strncpy(event.text.text, bytes.c_str(), sizeof(event.text.text) - 1);
    Push(event);
}

void InjectMouseButton(int _button, bool _down, int _clicks, int _x, int _y)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = _down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = WindowId();
    event.button.button = static_cast<Uint8>(_button);
    event.button.state = _down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = static_cast<Uint8>(_clicks);
    event.button.x = _x;
    event.button.y = _y;
    Push(event);
}

void InjectMouseMove(int _x, int _y)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = WindowId();
    event.motion.x = _x;
    event.motion.y = _y;
    Push(event);
}

void InjectMouseWheel(int _steps, int _x, int _y)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = WindowId();
    event.wheel.y = _steps;
    event.wheel.preciseY = static_cast<float>(_steps);
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    event.wheel.mouseX = _x;
    event.wheel.mouseY = _y;
    Push(event);
}

void InjectWindowEvent(InjectedWindowEvents _event)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId();
    switch (_event)
    {
    case InjectedMinimized: event.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
    case InjectedRestored: event.window.event = SDL_WINDOWEVENT_RESTORED; break;
    case InjectedFocusGained: event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
    case InjectedFocusLost: event.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
    case InjectedClose: event.window.event = SDL_WINDOWEVENT_CLOSE; break;
    case InjectedExposed: event.window.event = SDL_WINDOWEVENT_EXPOSED; break;
    }
    Push(event);
}

}  // namespace platform
