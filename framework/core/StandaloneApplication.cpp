// The shell of a program that owns its window.
#include "framework/core/StandaloneApplication.h"

#include "framework/core/Application.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/BaseWindow.h"
#include "platform/win32/Error.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

namespace oxel::core {

namespace {

// Shared by registration, window creation and unregistration, which find the class by this name.
constexpr const wchar_t* WindowClassName = L"OXELMainWindow";
// The styles build on each other: the fixed window adds a caption, system menu and minimise box to
// the fullscreen bits, and the resizable one adds a sizing border and maximise box to those. A bit
// added here therefore reaches all three.
constexpr uint32_t FullscreenStyle = WS_POPUP | WS_VISIBLE;
constexpr uint32_t FixedWindowStyle = FullscreenStyle | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr uint32_t ResizableWindowStyle = FixedWindowStyle | WS_THICKFRAME | WS_MAXIMIZEBOX;

// Guards against the WM_SIZE that following a resize may itself cause.
bool g_FollowingResize = false;

// Windows calls a plain function with no object, so messages reach the program through the global
// application.
LRESULT MainWindowProc(HWND _window, UINT _message, WPARAM _wparam, LPARAM _lparam)
{
    // Windows can send messages while no application object exists, and they still need a default
    // answer.
    if (!g_Application)
        return DefWindowProcW(_window, _message, _wparam, _lparam);
    return g_Application->WindowProc(_window, _message, _wparam, _lparam);
}

}  // namespace

CStandaloneApplication::CStandaloneApplication(bool _resizable, bool _fixed_source)
    : m_Instance(GetModuleHandleW(nullptr)), m_Resizable(_resizable), m_FixedSource(_fixed_source)
{
}

CStandaloneApplication::~CStandaloneApplication() = default;

bool CStandaloneApplication::Init()
{
    // The zeroed fields leave the background brush and the cursor null, so the system neither
    // erases the client area nor sets a pointer shape for it.
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = MainWindowProc;
    window_class.hInstance = m_Instance;
    window_class.hIcon = LoadIconW(m_Instance, L"IDI_MAIN_ICON");
    window_class.lpszClassName = WindowClassName;
    // The outcome is kept so that Release unregisters the class only if this call registered it.
    m_ClassRegistered = RegisterClassExW(&window_class) != 0;
    return m_ClassRegistered;
}

void CStandaloneApplication::Run()
{
    MessageLoop();
}

void CStandaloneApplication::Quit()
{
    // Only sets a flag: each running loop sees it before taking its next message or drawing its
    // next frame. Nothing here clears it, so a loop started later ends at once.
    m_Quit = true;
}

void CStandaloneApplication::Release()
{
    // The window goes before its class, because Windows refuses to unregister a class that still
    // has windows. Resetting both members makes a second call do nothing.
    if (m_Window)
        DestroyWindow(m_Window);
    m_Window = nullptr;
    if (m_ClassRegistered)
        UnregisterClassW(WindowClassName, m_Instance);
    m_ClassRegistered = false;
}

void CStandaloneApplication::RunNestedLoop()
{
    MessageLoop();
}

void CStandaloneApplication::StopLoop()
{
    // The loop tests this flag between frames, so the current round still empties the message
    // queue and draws. If no loop is running, the next one to start returns at once and clears the
    // flag.
    m_Stop = true;
}

uint32_t CStandaloneApplication::GetWindowStyle(bool _fullscreen)
{
    if (_fullscreen)
        return FullscreenStyle;
    return m_Resizable ? ResizableWindowStyle : FixedWindowStyle;
}

bool CStandaloneApplication::CreateOrResizeWindow(bool _fullscreen, bool, unsigned _width, unsigned _height)
{
    const uint32_t style = GetWindowStyle(_fullscreen);
    int width = static_cast<int>(_width);
    int height = static_cast<int>(_height);
    int x = 0;
    int y = 0;
    if (!_fullscreen)
    {
        // Grows the client size to the outer size for this style. If the borders make an 800x600
        // client 816x639, a 1920x1040 work area gives x = 960 - 408 = 552 and y = 520 - 319 = 201.
        RECT outer{0, 0, width, height};
        AdjustWindowRect(&outer, style, FALSE);
        width = outer.right - outer.left;
        height = outer.bottom - outer.top;
        RECT work{0, 0, 0, 0};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // Centred on the work area's size; its own origin is not added.
        x = (work.right - work.left) / 2 - width / 2;
        y = (work.bottom - work.top) / 2 - height / 2;
    }

    if (m_Window)
    {
        // Cleared first, since the test below would otherwise take an error left by an earlier
        // call for a failure of this one.
        SetLastError(0);
        if (SetWindowLongW(m_Window, GWL_STYLE, static_cast<LONG>(style)) == 0 || GetLastError() != 0)
            return false;
        graphics::CRenderer* renderer = g_Application ? g_Application->GetRenderer() : nullptr;
        // Relies on the renderer still reporting the old mode here. A resize within windowed mode
        // keeps the window where the user put it; leaving fullscreen applies the centred position.
        const bool leaving_fullscreen = !_fullscreen && renderer && renderer->IsFullscreen();
        return SetWindowPos(m_Window, _fullscreen ? HWND_TOPMOST : HWND_NOTOPMOST, x, y, width, height,
                            leaving_fullscreen ? 0 : SWP_NOMOVE) != FALSE;
    }

    HWND window = CreateWindowExW(0, WindowClassName, L"", style, x, y, width, height, nullptr, nullptr,
                                  m_Instance, nullptr);
    if (!window)
        return false;
    if (_fullscreen)
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (g_Application)
        SetWindowTextW(window, g_Application->GetWindowTitle().c_str());
    ShowWindow(window, SW_SHOW);
    // Set last: GetWindow stays null for messages sent during creation, and after a failure the
    // next call tries to create again.
    m_Window = window;
    return true;
}

void CStandaloneApplication::MessageLoop()
{
    // Each round empties the queue without waiting, then advances and draws one frame. A handler
    // or the frame itself may start another loop through RunNestedLoop, and that loop keeps the
    // application running in the same way.
    while (!m_Stop)
    {
        MSG msg;
        while (!m_Quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            // A quit for no window (a termination request before the window exists).
            if (msg.message == WM_QUIT && !msg.hwnd)
                m_Quit = true;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (m_Quit)
            break;
        if (g_Application)
        {
            g_Application->Update();
            g_Application->Render();
        }
    }
    // Clearing the flag on the way out lets the enclosing loop carry on after a nested one stops.
    // A quit is left set, so the enclosing loops end too.
    m_Stop = false;
}

LRESULT CStandaloneApplication::DefaultWindowProc(HWND _window, uint32_t _message, WPARAM _wparam, LPARAM _lparam)
{
    graphics::CRenderer* renderer = g_Application ? g_Application->GetRenderer() : nullptr;
    if (m_Resizable && renderer && !renderer->IsFullscreen() && _message == WM_SIZE && !m_FixedSource &&
        !g_FollowingResize)
    {
        // Any WM_SIZE sent during the calls below finds the flag set and goes to DefWindowProcW
        // instead of starting this sequence again.
        g_FollowingResize = true;
        RECT client{0, 0, 0, 0};
        GetClientRect(_window, &client);
        const auto width = static_cast<unsigned>(client.right - client.left);
        const auto height = static_cast<unsigned>(client.bottom - client.top);
        // The renderer takes the new size first, because the GUI viewport and the main window's
        // size are then read back from it. The layout is updated last, once the window has its
        // size.
        renderer->InitWindow(renderer->IsFullscreen(), renderer->Is32BPP(), width, height);
        renderer->SetSourceResolution(static_cast<int>(width), static_cast<int>(height));
        g_Application->GetGUI().SetViewport(renderer->GetActiveRect(), renderer->GetScale());
        if (const boost::intrusive_ptr<gui::CBaseWindow> main = g_Application->GetMainWindow())
        {
            main->SetSize(static_cast<float>(renderer->GetWidth()), static_cast<float>(renderer->GetHeight()));
            main->UpdateLayout();
        }
        g_FollowingResize = false;
        return 0;
    }
    return DefWindowProcW(_window, _message, _wparam, _lparam);
}

}  // namespace oxel::core
