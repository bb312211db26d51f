// Keyboard state, the mouse cursor, capture and cursor clipping over SDL.
#pragma once

#include "platform/win32/Types.h"

using HCURSOR = void*;
using HINSTANCE = void*;

// Virtual-key codes. Letters and digits are their upper-case characters ('A' 65, '0' 48).
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_OEM_1 = 0xBA;                  // ;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;                  // /
constexpr int VK_OEM_3 = 0xC0;                  // `
constexpr int VK_OEM_4 = 0xDB;                  // [
constexpr int VK_OEM_5 = 0xDC;                  // backslash
constexpr int VK_OEM_6 = 0xDD;                  // ]
constexpr int VK_OEM_7 = 0xDE;                  // '

// The sign bit is set while the key is held, as the last keyboard message left it.
short GetAsyncKeyState(int _key);

// Screen coordinates of the pointer as the last mouse message left it.
BOOL GetCursorPos(POINT* _point);
// Moves the pointer (within the window) and queues the mouse move it causes.
BOOL SetCursorPos(int _x, int _y);

HWND SetCapture(HWND _window);
BOOL ReleaseCapture();
HWND GetCapture();

// Confines the pointer to a screen rectangle inside the window; null frees it.
BOOL ClipCursor(const RECT* _rect);

// System cursors; every other name gives null.
inline const wchar_t* const IDC_ARROW = reinterpret_cast<const wchar_t*>(uintptr_t(32512));
inline const wchar_t* const IDC_IBEAM = reinterpret_cast<const wchar_t*>(uintptr_t(32513));
inline const wchar_t* const IDC_WAIT = reinterpret_cast<const wchar_t*>(uintptr_t(32514));
inline const wchar_t* const IDC_HAND = reinterpret_cast<const wchar_t*>(uintptr_t(32649));
HCURSOR LoadCursorW(HINSTANCE _instance, const wchar_t* _name);
// Null hides the pointer; returns the previous cursor. Only handles from LoadCursorW.
HCURSOR SetCursor(HCURSOR _cursor);

constexpr DWORD CURSOR_SHOWING = 0x1;
struct CURSORINFO
{
    DWORD cbSize;
    DWORD flags;                                // CURSOR_SHOWING while a cursor is set
    HCURSOR hCursor;                            // the cursor last set, null while hidden
    POINT ptScreenPos;
};
BOOL GetCursorInfo(CURSORINFO* _info);
