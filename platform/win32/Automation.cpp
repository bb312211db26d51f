// Switches for runs without a person, and the test hooks that feed synthetic input into SDL.
#include "platform/win32/Automation.h"

#include "platform/bass/AudioPump.h"
#include "platform/win32/InputScript.h"
#include "platform/win32/KeyTable.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Text.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowState.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>

using namespace platform::detail;

namespace {

// Runs without a person are steered by environment switches, each read at first use and then kept,
// so later changes to the environment have no effect. OnFramePresented is the hub: it logs times,
// advances the frame counter, pumps audio, plays the input script and at the set limit asks the
// window to close. The same counter drives the game clock in ReadFrameClock. The Inject functions
// fill a zeroed SDL event, stamp it with the main window's id and queue it through Push.
bool g_HasWorkAreaOverride = false;
RECT g_WorkAreaOverride{0, 0, 0, 0};
// Read by the game clock of OXEL_FRAME_CLOCK, on whatever thread reads the time.
std::atomic<uint64_t> g_PresentedFrames{0};
// Set through SetInputHeld and handed to the input script with each frame number; atomic, so the
// setter may run on another thread.
std::atomic<bool> g_InputHeld{false};

// The whole value must be a number: "120" gives 120, while "120x", "-5" and an empty value give 0,
// which means no limit.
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

// A whole number above 0 from the variable _name; 0 without it or for anything else.
unsigned long PositiveSwitch(const char* _name)
{
    const char* value = std::getenv(_name);
    if (!value || !*value)
        return 0;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(value, &end, 10);
    // strtoul accepts a minus sign and wraps, so "-1" would become the largest unsigned long; the
    // test of the first character turns it into 0.
    return end && *end == '\0' && value[0] != '-' ? parsed : 0;
}

uint64_t MonotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Parts of a microsecond are dropped: 2 s and 5500 ns give 2000005.
    return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}

// The OXEL_FRAME_CLOCK step in milliseconds; 0 without it.
unsigned long FrameClockStep()
{
    static const unsigned long step = PositiveSwitch("OXEL_FRAME_CLOCK");
    return step;
}

// The OXEL_FRAME_TIMES file, opened at the first frame; null without the switch.
FILE* FrameTimesFile()
{
    static FILE* const file = [] {
        const char* path = std::getenv("OXEL_FRAME_TIMES");
        // Mode "w" empties the file of an earlier run. A failed open is kept as null, so it counts
        // as no switch and is not tried again.
        return path && *path ? std::fopen(path, "w") : nullptr;
    }();
    return file;
}

// Start of the current frame in microseconds; 0 until OnFrameStarted first runs with the times
// file open.
uint64_t g_FrameStarted = 0;

Uint32 WindowId()
{
    CWindowRecord* window = State().Window;
    return window ? window->SdlId : 0;
}

// The event queue needs SDL's video started. When that fails the event is dropped silently, and
// InjectKey still returns true. SDL copies the event, so callers may pass a local.
void Push(SDL_Event& _event)
{
    if (!EnsureVideo())
        return;
    SDL_PushEvent(&_event);
}

}  // namespace

namespace platform {

void OnFrameStarted()
{
    if (FrameTimesFile())
        g_FrameStarted = MonotonicMicroseconds();
}

void NoteFrameMark(const char* _mark)
{
    if (FILE* file = FrameTimesFile())
    {
        std::fprintf(file, "# %s\n", _mark);
        std::fflush(file);
    }
}

void OnFramePresented()
{
    if (FILE* file = FrameTimesFile())
    {
        // Flushed each frame: the program may end at any frame.
        const uint64_t presented = MonotonicMicroseconds();
        // Without a recorded start the presenting time stands in for it, giving a frame of zero
        // length rather than one that began at 0.
        std::fprintf(file, "%llu %llu\n", static_cast<unsigned long long>(g_FrameStarted ? g_FrameStarted : presented),
                     static_cast<unsigned long long>(presented));
        std::fflush(file);
    }
    // Counted before the script plays, so the script sees the first presented frame as 1, while
    // the clock reads 0 until then.
    ++g_PresentedFrames;
    bass::PumpFrameToFile(static_cast<uint32_t>(FrameClockStep()));
    detail::PlayInputScript(g_PresentedFrames.load(), g_InputHeld.load());
    const long limit = FramesBeforeClose();
    if (limit <= 0)
        return;
    // Equality rather than >= posts a single WM_CLOSE; frames presented after the limit do not ask
    // again.
    if (g_PresentedFrames.load() == static_cast<uint64_t>(limit))
        if (HWND window = GetMainWindowHandle())
            PostMessageW(window, WM_CLOSE, 0, 0);
}

void SetInputHeld(bool _held)
{
    g_InputHeld = _held;
}

bool ReadFrameClock(double& _ms)
{
    const unsigned long step = FrameClockStep();
    if (step == 0)
        return false;
    // With a step of 10, the clock reads 60 after six frames. It stands still between two
    // presents, however often it is read.
    _ms = static_cast<double>(g_PresentedFrames.load()) * static_cast<double>(step);
    return true;
}

bool ReadTestSeed(uint32_t& _seed)
{
    static const char* const value = std::getenv("OXEL_SEED");
    if (!value || !*value)
        return false;
    // 0 is a seed like any other, so the return value, not the number, tells whether one was
    // given.
    _seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    return true;
}

void SetWorkAreaOverride(const RECT* _area)
{
    g_HasWorkAreaOverride = _area != nullptr;
    if (_area)
        g_WorkAreaOverride = *_area;
}

bool GetWorkAreaOverride(RECT& _area)
{
    // Without an override _area is left untouched.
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
    // The scancode is looked up from the key code in SDL's current layout, so both fields name the
    // same key.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key->Sdl);
    Uint16 mod = KMOD_NONE;
    // Modifiers only label this event, as left-hand keys: 3 gives left Shift with left Ctrl. No
    // press of the modifier key itself is queued.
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
    // One event holds a short text only, and the copy stops one byte before the end. strncpy adds
    // no terminator when it fills that room; the zero from memset serves.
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
    // Relative motion and the held-button mask stay 0, so a drag is seen only by code that tracks
    // the button events itself.
    Push(event);
}

void InjectMouseWheel(int _steps, int _x, int _y)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = WindowId();
    event.wheel.y = _steps;
    // SDL carries the wheel step twice, whole and as a float; both are set so that readers of
    // either agree.
    event.wheel.preciseY = static_cast<float>(_steps);
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    event.wheel.mouseX = _x;
    event.wheel.mouseY = _y;
    Push(event);
}

// Only the notice is queued: the real window is not minimised, focused or closed by it.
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

// Unlike the Inject functions, this changes the real window, and SDL itself reports the new size.
void ResizeWindowFromOutside(int _width, int _height)
{
    CWindowRecord* window = State().Window;
    if (!window || _width <= 0 || _height <= 0)
        return;
    // SDL sizes a window whatever its flags, as a tiling window manager does.
    SDL_SetWindowSize(window->SdlWindow, _width, _height);
}

}  // namespace platform
