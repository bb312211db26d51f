// Inside the window layer: the one window's record and the state shared by the window,
// message and input files. Not for callers outside platform/win32/.
#pragma once

#include "platform/win32/Messages.h"
#include "platform/win32/WindowHandle.h"

#include <deque>
#include <map>
#include <string>

namespace platform::detail {

struct WindowClass
{
    UINT Style = 0;
    WNDPROC Procedure = nullptr;
};

// The window behind a handle; the drawing devices see only its HWND__ part.
struct CWindowRecord : HWND__
{
    std::wstring ClassName;
    WindowClass Class;
    DWORD Style = 0;
    uint32_t SdlId = 0;
};

struct WindowSystem
{
    std::map<std::wstring, WindowClass> Classes;
    CWindowRecord* Window = nullptr;            // the one top-level window, owned here
    std::deque<MSG> Queue;                      // messages waiting for PeekMessage
    std::map<std::wstring, UINT> RegisteredMessages;
    UINT NextRegisteredMessage = 0xC000;

    // Input as the messages left it.
    uint32_t Modifiers = 0;                     // SDL key modifiers of the last key event
    uint32_t Buttons = 0;                       // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON held
    POINT CursorClient{0, 0};                   // last pointer position in client coordinates
    LPARAM LastKeyLParam = 0;                   // WM_CHAR from typed text carries it
    HWND Capture = nullptr;
    void* Cursor = nullptr;                     // the HCURSOR last set; null while hidden
    bool VideoReady = false;
};

WindowSystem& State();
// Starts SDL's video once; false when no video driver can start.
bool EnsureVideo();
// The record behind a handle of this layer, or null.
CWindowRecord* Record(HWND _window);
// The frame AdjustWindowRect adds for a style.
void FrameOf(DWORD _style, RECT& _frame);
// Drops the pointer clip and capture of a window that goes away.
void ForgetInput();

}  // namespace platform::detail
