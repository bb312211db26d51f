// Keyboard state, the mouse cursor, capture and cursor clipping over SDL.
#include "platform/win32/Input.h"

#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowState.h"

#include <SDL.h>

#include <map>

using namespace platform::detail;

namespace platform::detail {

// Answers the Win32 keyboard and mouse calls from the shared WindowSystem record returned by
// State() and passes changes on to SDL. Modifiers, mouse buttons and the pointer position are read
// from that record, while letters and digits come from SDL's own key array. Capture and the
// current cursor are remembered in the record, because the calls hand the previous one back.
// ForgetInput undoes clipping and capture and needs the SDL window still alive, as it frees the
// pointer through it.
void ForgetInput()
{
    WindowSystem& state = State();
    if (state.Window)
        SDL_SetWindowMouseRect(state.Window->SdlWindow, nullptr);
    if (state.Capture)
        SDL_CaptureMouse(SDL_FALSE);
    state.Capture = nullptr;
}

}  // namespace platform::detail

namespace {

constexpr short KeyHeld = static_cast<short>(0x8000);

// A system cursor's handle points at its record. A video driver without cursors (headless)
// makes no SDL cursor, yet the handles still tell the kinds apart.
struct SystemCursor
{
    SDL_Cursor* Sdl = nullptr;
};

// LoadCursorW hands out addresses of these records. A map keeps its elements in place when others
// are added, which a vector would not.
std::map<uintptr_t, SystemCursor>& Cursors()
{
    static std::map<uintptr_t, SystemCursor> cursors;   // system cursors live as long as the program
    return cursors;
}

}  // namespace

short GetAsyncKeyState(int _key)
{
    const WindowSystem& state = State();
    switch (_key)
    {
    case VK_SHIFT: return (state.Modifiers & KMOD_SHIFT) ? KeyHeld : 0;
    case VK_CONTROL: return (state.Modifiers & KMOD_CTRL) ? KeyHeld : 0;
    case VK_MENU: return (state.Modifiers & KMOD_ALT) ? KeyHeld : 0;
    case VK_LBUTTON: return (state.Buttons & MK_LBUTTON) ? KeyHeld : 0;
    case VK_RBUTTON: return (state.Buttons & MK_RBUTTON) ? KeyHeld : 0;
    case VK_MBUTTON: return (state.Buttons & MK_MBUTTON) ? KeyHeld : 0;
    default: break;
    }
    if (!state.VideoReady)
        return 0;
    // Other keys: SDL's own keyboard state.
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    // Scancodes for letters follow the alphabet: 'C' is 67, 2 past 'A', and gives SDL_SCANCODE_C.
    // SDL places 0 after 9, so '0' needs its own case below.
    if (_key >= 'A' && _key <= 'Z')
        scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (_key - 'A'));
    else if (_key >= '1' && _key <= '9')
        scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (_key - '1'));
    else if (_key == '0')
        scancode = SDL_SCANCODE_0;
    return (scancode != SDL_SCANCODE_UNKNOWN && scancode < count && keys[scancode]) ? KeyHeld : 0;
}

BOOL GetCursorPos(POINT* _point)
{
    if (!_point)
        return FALSE;
    const WindowSystem& state = State();
    *_point = state.CursorClient;
    // The stored point is relative to the client area. Without a window there is nothing to
    // convert by and it is returned as it is.
    if (state.Window)
        ClientToScreen(state.Window, _point);
    return TRUE;
}

BOOL SetCursorPos(int _x, int _y)
{
    WindowSystem& state = State();
    if (!state.Window)
        return FALSE;
    POINT point{_x, _y};
    ScreenToClient(state.Window, &point);
    // Stored at once, so that GetCursorPos gives the new place before SDL reports the move.
    state.CursorClient = point;
    SDL_WarpMouseInWindow(state.Window->SdlWindow, point.x, point.y);
    return TRUE;
}

HWND SetCapture(HWND _window)
{
    WindowSystem& state = State();
    const HWND previous = state.Capture;
    // Null or a dead window changes nothing: the present capture stays and is returned.
    if (!IsWindow(_window))
        return previous;
    state.Capture = _window;
    SDL_CaptureMouse(SDL_TRUE);
    return previous;
}

BOOL ReleaseCapture()
{
    WindowSystem& state = State();
    if (state.Capture)
        SDL_CaptureMouse(SDL_FALSE);
    state.Capture = nullptr;
    return TRUE;
}

HWND GetCapture()
{
    return State().Capture;
}

BOOL ClipCursor(const RECT* _rect)
{
    WindowSystem& state = State();
    // With no window the pointer is not confined, so freeing it succeeds and confining it fails.
    if (!state.Window)
        return _rect ? FALSE : TRUE;
    if (!_rect)
    {
        SDL_SetWindowMouseRect(state.Window->SdlWindow, nullptr);
        return TRUE;
    }
    POINT top_left{_rect->left, _rect->top};
    ScreenToClient(state.Window, &top_left);
    // SDL wants a corner and a size, not two corners: a rectangle from 100,50 to 300,200 becomes
    // 200 by 150 at the converted corner.
    const SDL_Rect area{top_left.x, top_left.y, _rect->right - _rect->left, _rect->bottom - _rect->top};
    return SDL_SetWindowMouseRect(state.Window->SdlWindow, &area) == 0 ? TRUE : FALSE;
}

HCURSOR LoadCursorW(HINSTANCE, const wchar_t* _name)
{
    // The names are small numbers dressed as pointers, so they are compared and used as keys by
    // value and must not be read as text.
    const uintptr_t id = reinterpret_cast<uintptr_t>(_name);
    SDL_SystemCursor kind;
    if (_name == IDC_ARROW)
        kind = SDL_SYSTEM_CURSOR_ARROW;
    else if (_name == IDC_IBEAM)
        kind = SDL_SYSTEM_CURSOR_IBEAM;
    else if (_name == IDC_WAIT)
        kind = SDL_SYSTEM_CURSOR_WAIT;
    else if (_name == IDC_HAND)
        kind = SDL_SYSTEM_CURSOR_HAND;
    else
        return nullptr;
    if (!EnsureVideo())
        return nullptr;
    auto found = Cursors().find(id);
    // Each kind is created once, and loading it again gives the same handle. The record is kept
    // even when SDL returns no cursor.
    if (found == Cursors().end())
        found = Cursors().emplace(id, SystemCursor{SDL_CreateSystemCursor(kind)}).first;
    return &found->second;
}

HCURSOR SetCursor(HCURSOR _cursor)
{
    WindowSystem& state = State();
    if (!state.VideoReady)
        return nullptr;
    HCURSOR previous = state.Cursor;
    state.Cursor = _cursor;
    if (_cursor)
    {
        // A record without an SDL cursor leaves the picture alone, but the handle is still
        // remembered and the pointer is still shown.
        if (SDL_Cursor* cursor = static_cast<SystemCursor*>(_cursor)->Sdl)
            SDL_SetCursor(cursor);
        SDL_ShowCursor(SDL_ENABLE);
    }
    else
        SDL_ShowCursor(SDL_DISABLE);
    return previous;
}

BOOL GetCursorInfo(CURSORINFO* _info)
{
    if (!_info)
        return FALSE;
    const WindowSystem& state = State();
    // Showing as SDL has it: a device cursor picture shows without a system cursor handle.
    _info->flags = state.VideoReady && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE ? CURSOR_SHOWING : 0;
    _info->hCursor = state.Cursor;
    GetCursorPos(&_info->ptScreenPos);
    return TRUE;
}
