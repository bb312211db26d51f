// Window classes and the one top-level window over SDL: creation, styles, placement, the work
// area, display modes and screen metrics.
#pragma once

#include "platform/win32/Messages.h"
#include "platform/win32/Types.h"

using HINSTANCE = void*;
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using HMENU = void*;
using ATOM = WORD;

constexpr UINT CS_DBLCLKS = 0x0008;

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;

constexpr int GWL_STYLE = -16;

inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t(-2));

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOACTIVATE = 0x0010;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

constexpr UINT SPI_GETWORKAREA = 0x0030;

constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFF;

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

struct WNDCLASSEXW
{
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const wchar_t* lpszMenuName;
    const wchar_t* lpszClassName;
    HICON hIconSm;
};

struct WINDOWPLACEMENT
{
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// The part of a display mode the callers read.
struct DEVMODEW
{
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFrequency;
};

// The program's module when null; "winhttp.dll" names the HTTP library, which counts as loaded
// (absent with OXEL_NO_WINHTTP=1); other names are not loaded.
HINSTANCE GetModuleHandleW(const wchar_t* _name);
// Icons are not resources here: every icon name gives null, so the window keeps SDL's icon.
HICON LoadIconW(HINSTANCE _instance, const wchar_t* _name);

ATOM RegisterClassExW(const WNDCLASSEXW* _class);
BOOL UnregisterClassW(const wchar_t* _class_name, HINSTANCE _instance);

// One top-level window at a time: (x, y, width, height) are the outer rectangle, the client
// area is that less the frame AdjustWindowRect adds for the style. The window is an OpenGL
// window, hidden until shown (WS_VISIBLE shows it at once).
HWND CreateWindowExW(DWORD _ex_style, const wchar_t* _class_name, const wchar_t* _title, DWORD _style,
                     int _x, int _y, int _width, int _height, HWND _parent, HMENU _menu,
                     HINSTANCE _instance, void* _param);
BOOL DestroyWindow(HWND _window);
BOOL IsWindow(HWND _window);

// GWL_STYLE only; returns the previous style.
LONG SetWindowLongW(HWND _window, int _index, LONG _value);
LONG GetWindowLongW(HWND _window, int _index);
BOOL SetWindowPos(HWND _window, HWND _insert_after, int _x, int _y, int _width, int _height, UINT _flags);
BOOL SetWindowTextW(HWND _window, const wchar_t* _text);
BOOL ShowWindow(HWND _window, int _command);
BOOL GetWindowPlacement(HWND _window, WINDOWPLACEMENT* _placement);
BOOL SetForegroundWindow(HWND _window);

BOOL GetClientRect(HWND _window, RECT* _rect);
BOOL GetWindowRect(HWND _window, RECT* _rect);
BOOL ClientToScreen(HWND _window, POINT* _point);
BOOL ScreenToClient(HWND _window, POINT* _point);

// Grows a client rectangle to the outer rectangle of a window of that style; exactly undone by
// window creation and SetWindowPos.
BOOL AdjustWindowRect(RECT* _rect, DWORD _style, BOOL _menu);

// SPI_GETWORKAREA: the usable part of the first display, in screen coordinates.
BOOL SystemParametersInfoW(UINT _action, UINT _param, void* _value, UINT _win_ini);

// ENUM_CURRENT_SETTINGS gives the desktop mode; 0, 1, ... the display's modes, all in 32 bits.
BOOL EnumDisplaySettingsW(const wchar_t* _device, DWORD _mode_index, DEVMODEW* _mode);

// Screen metrics: logical pixels per inch are always 96, since SDL reports sizes in the same
// pixels the program draws in.
HDC GetDC(HWND _window);
int ReleaseDC(HWND _window, HDC _dc);
int GetDeviceCaps(HDC _dc, int _index);

// The window of the program (the one top-level window), or null.
HWND GetMainWindowHandle();
