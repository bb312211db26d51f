// Window classes and the one top-level window over SDL.
#include "platform/win32/Window.h"

#include "platform/win32/Automation.h"
#include "platform/win32/Library.h"
#include "platform/win32/Text.h"
#include "platform/win32/WindowState.h"
#include "platform/winhttp/WinHttp.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace platform::detail {

// Serves Win32-style window calls from a single SDL window. A class is registered first;
// CreateWindowExW then looks it up, makes the SDL window and stores its record in the shared
// state, which is built on first use. Calls that act on the window turn the handle back into that
// record and fail when it does not match. Callers give outer rectangles while SDL works with the
// client area, so FrameOf's margins are taken off on the way in and added on the way out.
WindowSystem& State()
{
    static WindowSystem state;
    return state;
}

// A failed start is not remembered, so the next call that needs video tries again.
bool EnsureVideo()
{
    WindowSystem& state = State();
    if (state.VideoReady)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        SDL_Log("video could not start: %s", SDL_GetError());
        return false;
    }
    state.VideoReady = true;
    return true;
}

// The handle is compared, never dereferenced, so a handle kept after DestroyWindow gives null
// instead of a read of freed memory.
CWindowRecord* Record(HWND _window)
{
    CWindowRecord* window = State().Window;
    return (_window && window && _window == window) ? window : nullptr;
}

// A caption with a sizing border gives left 8, top 31, right 8, bottom 8; a caption alone gives 3,
// 26, 3, 3. Creation, SetWindowPos, GetWindowRect and AdjustWindowRect must all use these same
// margins, or sizes would drift at each round trip.
void FrameOf(DWORD _style, RECT& _frame)
{
    _frame = RECT{0, 0, 0, 0};
    // WS_CAPTION is two bits, and both must be set; testing for non-zero would also accept a style
    // with one of them.
    if ((_style & WS_CAPTION) != WS_CAPTION)
        return;
    // Fixed metrics of our own: a sizing border is wider than a plain one.
    const LONG border = (_style & WS_THICKFRAME) ? 8 : 3;
    constexpr LONG CaptionHeight = 23;
    _frame = RECT{border, border + CaptionHeight, border, border};
}

}  // namespace platform::detail

using namespace platform::detail;

namespace {

int g_ModuleAnchor = 0;                         // its address stands for the program's module

// The override comes first and needs no video. When neither source answers, the rectangle stays
// empty, which SystemParametersInfoW turns into FALSE.
RECT WorkArea()
{
    RECT area{0, 0, 0, 0};
    if (platform::GetWorkAreaOverride(area))
        return area;
    SDL_Rect bounds{0, 0, 0, 0};
    if (EnsureVideo() && SDL_GetDisplayUsableBounds(0, &bounds) == 0)
        area = RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    return area;
}

SDL_Window* SdlOf(HWND _window)
{
    CWindowRecord* window = Record(_window);
    return window ? window->SdlWindow : nullptr;
}

// Follows the same rule as the creation flags: without a caption the window has no border and
// cannot be resized, even with WS_THICKFRAME set.
void ApplyStyle(CWindowRecord& _window)
{
    const bool captioned = (_window.Style & WS_CAPTION) == WS_CAPTION;
    SDL_SetWindowBordered(_window.SdlWindow, captioned ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(_window.SdlWindow, (captioned && (_window.Style & WS_THICKFRAME)) ? SDL_TRUE : SDL_FALSE);
}

}  // namespace

HINSTANCE GetModuleHandleW(const wchar_t* _name)
{
    return _name ? platform::winhttp::ModuleHandle(_name) : &g_ModuleAnchor;
}

HICON LoadIconW(HINSTANCE, const wchar_t*)
{
    return nullptr;
}

// Keeps just the style and the procedure, under the class name. The result is never 0 on success,
// since 0 reports failure: the first class gets 0xC001.
ATOM RegisterClassExW(const WNDCLASSEXW* _class)
{
    if (!_class || !_class->lpszClassName || !*_class->lpszClassName || !_class->lpfnWndProc)
        return 0;
    if (!EnsureVideo())
        return 0;
    WindowSystem& state = State();
    if (state.Classes.count(_class->lpszClassName))
        return 0;                               // a name is registered once
    state.Classes[_class->lpszClassName] = WindowClass{_class->style, _class->lpfnWndProc};
    return static_cast<ATOM>(0xC000 + state.Classes.size());
}

BOOL UnregisterClassW(const wchar_t* _class_name, HINSTANCE)
{
    WindowSystem& state = State();
    if (!_class_name)
        return FALSE;
    if (state.Window && state.Window->ClassName == _class_name)
        return FALSE;                           // a window of the class still exists
    return state.Classes.erase(_class_name) ? TRUE : FALSE;
}

// Fails while another window exists or when the class is not registered. An 800 x 600 window at
// (100, 100) with a caption and sizing border becomes an SDL window of 784 x 561 at (108, 131).
HWND CreateWindowExW(DWORD, const wchar_t* _class_name, const wchar_t* _title, DWORD _style, int _x, int _y,
                     int _width, int _height, HWND, HMENU, HINSTANCE, void*)
{
    WindowSystem& state = State();
    if (!_class_name || state.Window || !EnsureVideo())
        return nullptr;
    const auto found = state.Classes.find(_class_name);
    if (found == state.Classes.end())
        return nullptr;

    RECT frame;
    FrameOf(_style, frame);
    // A size smaller than the frame still leaves a client area of one pixel.
    const int client_width = std::max(1, _width - frame.left - frame.right);
    const int client_height = std::max(1, _height - frame.top - frame.bottom);
    const std::string title = platform::ToUtf8(_title ? _title : L"");
    // OpenGL only where the Direct3D 9 module can draw: switched off, or refused by a driver
    // without it (SDL's dummy driver), the window is made without, and the DirectDraw device
    // shows its frames through the window surface.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if ((_style & WS_CAPTION) != WS_CAPTION)
        flags |= SDL_WINDOW_BORDERLESS;
    else if (_style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* sdl_window = nullptr;
    if (!platform::IsOpenGLSwitchedOff())
        sdl_window = SDL_CreateWindow(title.c_str(), _x + frame.left, _y + frame.top, client_width, client_height,
                                      flags | SDL_WINDOW_OPENGL);
    if (!sdl_window)
        sdl_window = SDL_CreateWindow(title.c_str(), _x + frame.left, _y + frame.top, client_width, client_height,
                                      flags);
    if (!sdl_window)
    {
        SDL_Log("the window could not be made: %s", SDL_GetError());
        return nullptr;
    }
    auto* window = new CWindowRecord;           // deleted by DestroyWindow
    window->SdlWindow = sdl_window;
    window->ClassName = _class_name;
    window->Class = found->second;
    // The visible bit is kept out of the record; SDL's own flag is asked whenever the style is
    // read, so the two cannot disagree.
    window->Style = _style & ~WS_VISIBLE;
    window->SdlId = SDL_GetWindowID(sdl_window);
    // Must be stored before ShowWindow below, which finds the window through this field.
    state.Window = window;
    // SDL reports typed text only while text input is on.
    SDL_StartTextInput();
    if (_style & WS_VISIBLE)
        ShowWindow(window, SW_SHOW);
    return window;
}

// Input state is dropped while the window still exists. The shared pointer is cleared before the
// record is deleted, so from then on Record refuses the handle.
BOOL DestroyWindow(HWND _window)
{
    WindowSystem& state = State();
    CWindowRecord* window = Record(_window);
    if (!window)
        return FALSE;
    ForgetInput();
    SDL_DestroyWindow(window->SdlWindow);
    state.Window = nullptr;
    // Messages still queued for it would reach a dangling handle.
    for (auto it = state.Queue.begin(); it != state.Queue.end();)
        it = (it->hwnd == _window) ? state.Queue.erase(it) : it + 1;
    delete window;
    return TRUE;
}

BOOL IsWindow(HWND _window)
{
    return Record(_window) ? TRUE : FALSE;
}

// Setting WS_VISIBLE shows the window; leaving it out does not hide it. The client area keeps its
// size, so a style with another frame changes what GetWindowRect reports.
LONG SetWindowLongW(HWND _window, int _index, LONG _value)
{
    CWindowRecord* window = Record(_window);
    if (!window || _index != GWL_STYLE)
        return 0;
    // The -1 changes nothing and just asks for visibility; it has to be read before the new style
    // may show the window.
    const LONG previous = static_cast<LONG>(window->Style | (ShowWindow(_window, -1) ? WS_VISIBLE : 0));
    window->Style = static_cast<DWORD>(_value) & ~WS_VISIBLE;
    ApplyStyle(*window);
    if (static_cast<DWORD>(_value) & WS_VISIBLE)
        SDL_ShowWindow(window->SdlWindow);
    return previous;
}

LONG GetWindowLongW(HWND _window, int _index)
{
    CWindowRecord* window = Record(_window);
    if (!window || _index != GWL_STYLE)
        return 0;
    const bool shown = (SDL_GetWindowFlags(window->SdlWindow) & SDL_WINDOW_SHOWN) != 0;
    return static_cast<LONG>(window->Style | (shown ? WS_VISIBLE : 0));
}

// Takes outer coordinates like creation does, with the margins of the current style. A style
// change that alters the frame should therefore come before the call that sets the size.
BOOL SetWindowPos(HWND _window, HWND _insert_after, int _x, int _y, int _width, int _height, UINT _flags)
{
    CWindowRecord* window = Record(_window);
    if (!window)
        return FALSE;
    RECT frame;
    FrameOf(window->Style, frame);
    if (!(_flags & SWP_NOSIZE))
    {
        const int client_width = std::max(1, _width - frame.left - frame.right);
        const int client_height = std::max(1, _height - frame.top - frame.bottom);
        SDL_SetWindowSize(window->SdlWindow, client_width, client_height);
    }
    if (!(_flags & SWP_NOMOVE))
        SDL_SetWindowPosition(window->SdlWindow, _x + frame.left, _y + frame.top);
    // The two special handles are compared as values and never looked up; other values leave the
    // stacking as it is.
    if (_insert_after == HWND_TOPMOST)
        SDL_SetWindowAlwaysOnTop(window->SdlWindow, SDL_TRUE);
    else if (_insert_after == HWND_NOTOPMOST)
        SDL_SetWindowAlwaysOnTop(window->SdlWindow, SDL_FALSE);
    return TRUE;
}

BOOL SetWindowTextW(HWND _window, const wchar_t* _text)
{
    SDL_Window* window = SdlOf(_window);
    if (!window)
        return FALSE;
    SDL_SetWindowTitle(window, platform::ToUtf8(_text ? _text : L"").c_str());
    return TRUE;
}

// A negative command only asks whether the window is visible.
BOOL ShowWindow(HWND _window, int _command)
{
    SDL_Window* window = SdlOf(_window);
    if (!window)
        return FALSE;
    // Read before the command runs, because the result tells the earlier visibility, not the
    // success of the command.
    const BOOL was_visible = (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
    switch (_command)
    {
    case SW_HIDE:
        SDL_HideWindow(window);
        break;
    case SW_SHOW:
        SDL_ShowWindow(window);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        // The window may still be hidden, so it is shown before it is minimized; the maximize and
        // restore cases do the same.
        SDL_ShowWindow(window);
        SDL_MinimizeWindow(window);
        break;
    case SW_MAXIMIZE:
        SDL_ShowWindow(window);
        SDL_MaximizeWindow(window);
        break;
    case SW_RESTORE:
        SDL_ShowWindow(window);
        SDL_RestoreWindow(window);
        break;
    // Unknown commands, and the negative query, change nothing.
    default:
        break;
    }
    return was_visible;
}

BOOL GetWindowPlacement(HWND _window, WINDOWPLACEMENT* _placement)
{
    SDL_Window* window = SdlOf(_window);
    if (!window || !_placement)
        return FALSE;
    const Uint32 flags = SDL_GetWindowFlags(window);
    _placement->flags = 0;
    // Minimized is tested first, so that state wins whether or not SDL also counts the window as
    // shown.
    _placement->showCmd = (flags & SDL_WINDOW_MINIMIZED) ? SW_SHOWMINIMIZED
                          : (flags & SDL_WINDOW_SHOWN)   ? 1u
                                                         : static_cast<UINT>(SW_HIDE);
    GetWindowRect(_window, &_placement->rcNormalPosition);
    _placement->ptMinPosition = POINT{-1, -1};
    _placement->ptMaxPosition = POINT{-1, -1};
    return TRUE;
}

BOOL SetForegroundWindow(HWND _window)
{
    SDL_Window* window = SdlOf(_window);
    if (!window)
        return FALSE;
    SDL_RaiseWindow(window);
    return TRUE;
}

BOOL GetClientRect(HWND _window, RECT* _rect)
{
    SDL_Window* window = SdlOf(_window);
    if (!window || !_rect)
        return FALSE;
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    *_rect = RECT{0, 0, width, height};
    return TRUE;
}

// Undoes the conversion made at creation: a client area of 784 x 561 at (108, 131) with a sizing
// frame gives back (100, 100, 900, 700).
BOOL GetWindowRect(HWND _window, RECT* _rect)
{
    CWindowRecord* window = Record(_window);
    if (!window || !_rect)
        return FALSE;
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(window->SdlWindow, &x, &y);
    SDL_GetWindowSize(window->SdlWindow, &width, &height);
    RECT frame;
    FrameOf(window->Style, frame);
    *_rect = RECT{x - frame.left, y - frame.top, x + width + frame.right, y + height + frame.bottom};
    return TRUE;
}

// Moves the point by the client area's screen position, times _sign (+1: to the screen, -1: back).
static BOOL OffsetByClientOrigin(HWND _window, POINT* _point, int _sign)
{
    SDL_Window* window = SdlOf(_window);
    if (!window || !_point)
        return FALSE;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    // Wide, and held at the ends of the range: a point far off the window stays far off.
    const auto moved = [_sign](LONG _coordinate, int _origin) {
        // In 32 bits, 2147483647 plus an origin of 100 would overflow; here the sum is held at
        // 2147483647.
        const int64_t sum = int64_t{_coordinate} + int64_t{_sign} * _origin;
        return static_cast<LONG>(std::clamp<int64_t>(sum, std::numeric_limits<LONG>::min(),
                                                     std::numeric_limits<LONG>::max()));
    };
    _point->x = moved(_point->x, x);
    _point->y = moved(_point->y, y);
    return TRUE;
}

BOOL ClientToScreen(HWND _window, POINT* _point)
{
    return OffsetByClientOrigin(_window, _point, 1);
}

BOOL ScreenToClient(HWND _window, POINT* _point)
{
    return OffsetByClientOrigin(_window, _point, -1);
}

// Uses the same margins as creation: (0, 0, 784, 561) with a caption and sizing border becomes
// (-8, -31, 792, 569), which is 800 x 600.
BOOL AdjustWindowRect(RECT* _rect, DWORD _style, BOOL)
{
    if (!_rect)
        return FALSE;
    RECT frame;
    FrameOf(_style, frame);
    _rect->left -= frame.left;
    _rect->top -= frame.top;
    _rect->right += frame.right;
    _rect->bottom += frame.bottom;
    return TRUE;
}

BOOL SystemParametersInfoW(UINT _action, UINT, void* _value, UINT)
{
    if (_action != SPI_GETWORKAREA || !_value)
        return FALSE;
    const RECT area = WorkArea();
    // An empty area means that no display could be asked; the caller's rectangle is then left
    // unwritten.
    if (area.right <= area.left || area.bottom <= area.top)
        return FALSE;
    *static_cast<RECT*>(_value) = area;
    return TRUE;
}

// The list is built anew at each call and indexed after filtering, so a caller can count up from 0
// until FALSE without meeting gaps.
BOOL EnumDisplaySettingsW(const wchar_t*, DWORD _mode_index, DEVMODEW* _mode)
{
    if (!_mode || !EnsureVideo())
        return FALSE;
    SDL_DisplayMode mode{};
    if (_mode_index == ENUM_CURRENT_SETTINGS)
    {
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return FALSE;
    }
    else
    {
        // Some drivers list a mode without a size (the offscreen one does); such entries are
        // left out, and a display that lists no real mode offers its desktop mode.
        std::vector<SDL_DisplayMode> modes;
        const int count = SDL_GetNumDisplayModes(0);
        for (int index = 0; index < count; ++index)
            if (SDL_GetDisplayMode(0, index, &mode) == 0 && mode.w > 0 && mode.h > 0)
                modes.push_back(mode);
        if (modes.empty() && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
            modes.push_back(mode);
        // This also ends the enumeration when the list stayed empty.
        if (_mode_index >= modes.size())
            return FALSE;
        mode = modes[_mode_index];
    }
    _mode->dmBitsPerPel = 32;
    _mode->dmPelsWidth = static_cast<DWORD>(mode.w);
    _mode->dmPelsHeight = static_cast<DWORD>(mode.h);
    _mode->dmDisplayFrequency = static_cast<DWORD>(mode.refresh_rate);
    return TRUE;
}

// The result is just a non-null token for GetDeviceCaps, which tests it for null and never reads
// through it; nothing has to be released.
HDC GetDC(HWND)
{
    return reinterpret_cast<HDC>(&g_ModuleAnchor);
}

int ReleaseDC(HWND, HDC)
{
    return 1;
}

// Other indexes give 0, as does a null context.
int GetDeviceCaps(HDC _dc, int _index)
{
    if (!_dc)
        return 0;
    return (_index == LOGPIXELSX || _index == LOGPIXELSY) ? 96 : 0;
}

HWND GetMainWindowHandle()
{
    return State().Window;
}
