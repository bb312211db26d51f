// The shell of a program that owns its window: class registration, the window for each screen
// mode, the message loop that drives the frame loop, and following a resizable window.
#pragma once

#include "framework/core/SystemIntegration.h"

namespace oxel::core {

class CStandaloneApplication : public CSystemIntegration
{
public:
    // A resizable window gets a sizing border and a maximise box and, unless the source is
    // fixed, makes its new client size the virtual screen.
    CStandaloneApplication(bool _resizable, bool _fixed_source);
    ~CStandaloneApplication() override;

    bool Init() override;
    void Run() override;
    void Quit() override;
    void Release() override;
    HWND GetWindow() override { return m_Window; }
    void* GetInstance() override { return m_Instance; }
    void RunNestedLoop() override;
    void StopLoop() override;
    bool CreateOrResizeWindow(bool _fullscreen, bool _bpp32, unsigned _width, unsigned _height) override;
    uint32_t GetWindowStyle(bool _fullscreen) override;
    LRESULT DefaultWindowProc(HWND _window, uint32_t _message, WPARAM _wparam, LPARAM _lparam) override;
    void MessageLoop() override;

private:
    HWND m_Window = nullptr;
    void* m_Instance;                           // the program's module
    bool m_Quit = false;                        // ends every loop and stays set
    bool m_Stop = false;                        // ends the innermost loop, which clears it
    bool m_Resizable;
    bool m_FixedSource;
    bool m_ClassRegistered = false;
};

}  // namespace oxel::core
