// Window messages: their ids and parameter packing, the queue and the window procedures.
// SDL events become these messages on the main thread when the queue is pumped.
#pragma once

#include "platform/win32/Types.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_SYSCOMMAND = 0x0112;

// System commands of WM_SYSCOMMAND; the low four bits of its WPARAM are the system's own.
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Mouse key flags in the WPARAM of the mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

constexpr LPARAM HTCLIENT = 1;
constexpr int WHEEL_DELTA = 120;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Posting to this handle reaches the top-level windows of every running program of the user.
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(uintptr_t(0xFFFF));

inline WORD LOWORD(uintptr_t _value) { return static_cast<WORD>(_value & 0xFFFF); }
inline WORD HIWORD(uintptr_t _value) { return static_cast<WORD>((_value >> 16) & 0xFFFF); }
inline int GET_X_LPARAM(LPARAM _value) { return static_cast<short>(LOWORD(static_cast<uintptr_t>(_value))); }
inline int GET_Y_LPARAM(LPARAM _value) { return static_cast<short>(HIWORD(static_cast<uintptr_t>(_value))); }
inline LPARAM MAKELPARAM(int _low, int _high)
{
    return static_cast<LPARAM>(static_cast<int32_t>((static_cast<uint32_t>(_high & 0xFFFF) << 16) | (_low & 0xFFFF)));
}
inline WPARAM MAKEWPARAM(int _low, int _high)
{
    return static_cast<WPARAM>((static_cast<uint32_t>(_high & 0xFFFF) << 16) | (_low & 0xFFFF));
}

// Takes the next message: pumps SDL first when the queue is empty. False when nothing waits.
// Only PM_REMOVE and PM_NOREMOVE are honoured; the window and range filters must be null and 0.
BOOL PeekMessageW(MSG* _msg, HWND _window, UINT _filter_min, UINT _filter_max, UINT _remove);
// Puts the WM_CHAR a key stands for in front of the queue (Backspace, Tab, Enter, Escape,
// Ctrl with a letter); text typed as characters arrives as WM_CHAR from SDL itself.
BOOL TranslateMessage(const MSG* _msg);
// Calls the window procedure of the message's window; 0 when the window has none.
LRESULT DispatchMessageW(const MSG* _msg);
// Appends a message to the queue. HWND_BROADCAST with a registered message also reaches the
// other running programs of this user that registered the same name.
BOOL PostMessageW(HWND _window, UINT _message, WPARAM _wparam, LPARAM _lparam);
// Calls the window procedure at once.
LRESULT SendMessageW(HWND _window, UINT _message, WPARAM _wparam, LPARAM _lparam);
// What the system does with a message the program passes on: nothing, result 0, but for the
// system commands SC_MINIMIZE, SC_MAXIMIZE and SC_RESTORE, which act on the window, and SC_CLOSE,
// which posts it WM_CLOSE; other system commands are logged. A close request in particular leaves
// the window alone.
LRESULT DefWindowProcW(HWND _window, UINT _message, WPARAM _wparam, LPARAM _lparam);
// Tests: the last system command DefWindowProcW acted on (its WPARAM without the low four bits),
// 0 before any. SDL's headless drivers never minimise a window, so tests read the request here.
WPARAM GetLastSystemCommand();
// One id per name, from 0xC000 up; 0 for an empty name.
UINT RegisterWindowMessageW(const wchar_t* _name);

struct PAINTSTRUCT
{
    BOOL fErase;
    RECT rcPaint;
};
HDC BeginPaint(HWND _window, PAINTSTRUCT* _paint);
BOOL EndPaint(HWND _window, const PAINTSTRUCT* _paint);
