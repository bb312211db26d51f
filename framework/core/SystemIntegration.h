// The platform shell as the application sees it: the main window and the message loops.
#pragma once

#include "platform/win32/Types.h"

namespace oxel::core {

class CSystemIntegration
{
public:
    virtual ~CSystemIntegration() = default;

    // Registers the window class.
    virtual bool Init() = 0;
    // Runs the message loop until it ends.
    virtual void Run() = 0;
    // Ends every running message loop, for good.
    virtual void Quit() = 0;
    // Destroys the window and unregisters the class.
    virtual void Release() = 0;
    // Null before the window is made.
    virtual HWND GetWindow() = 0;
    virtual void* GetInstance() = 0;
    // A message loop inside a caller (modal windows); StopLoop ends the innermost one.
    virtual void RunNestedLoop() = 0;
    virtual void StopLoop() = 0;
    // Width and height are of the client area.
    virtual bool CreateOrResizeWindow(bool _fullscreen, bool _bpp32, unsigned _width, unsigned _height) = 0;
    virtual uint32_t GetWindowStyle(bool _fullscreen) = 0;
    virtual LRESULT DefaultWindowProc(HWND _window, uint32_t _message, WPARAM _wparam, LPARAM _lparam) = 0;
    virtual void MessageLoop() = 0;
};

}  // namespace oxel::core
