// The application object: start-up and shutdown, the frame loop, activation, the loading thread
// and the screen mode.
#include "framework/core/Application.h"

#include "framework/core/FpsLimiter.h"
#include "framework/core/LogClient.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/SystemIntegration.h"
#include "framework/graphics/Flash.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/dx/DX.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/Cursor.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "framework/misc/StringTable.h"
#include "framework/misc/SystemUtilities.h"
#include "framework/sound/AudioManager.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Automation.h"
#include "platform/win32/Error.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Input.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Process.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <vector>

namespace oxel::core {

// Takes the application from start-up to shutdown. Init reads the settings, turns away a second
// instance and makes the managers; Update then advances the timers, GUI and audio, while
// WindowProc answers window messages and draws on WM_PAINT. Resources load either on the caller's
// thread or on a loading thread, and the two threads meet in m_LoadingState: losing and regaining
// activity moves it between running and suspended, and finished or abort ends it. DeinitFramework
// stops the loader before it releases windows, renderer and shell, and acts only once however many
// paths reach it.
CApplication* g_Application = nullptr;

namespace {

constexpr DWORD InactiveSleepMs = 50;
constexpr DWORD LoadingPollMs = 50;
// Length of one wait in JoinLoadingThread: a join during play gives up after it, while the one at
// shutdown repeats it until the thread has ended.
constexpr DWORD LoadingJoinTimeoutMs = 1000;
constexpr uint32_t LetterboxColor = 0xFF000000;
// Windows gives letter keys the codes of their ASCII capitals, so these compare directly with the
// wParam of WM_KEYDOWN.
constexpr int KeyS = 83;
constexpr int KeyN = 78;
constexpr float DefaultDpi = 96.0f;
constexpr float WorkAreaMarginPx = 20.0f;
constexpr float AspectTolerance = 0.1f;

HANDLE g_LoadingThread = nullptr;               // main thread only; null once joined
bool g_DebugPause = false;                      // main thread only
// Set by the N key while paused; lets Update run one frame, which clears it again.
bool g_DebugStep = false;
// The order here is the loading order: TakeLoadingSettings walks this list first and the settings
// file second.
constexpr const wchar_t* LoadedGroups[] = {L"Sounds", L"Resources", L"Fonts"};

bool KeyHeld(int _key)
{
    // The high bit says the key is down at this moment; the low bit, which can tell of an earlier
    // press, is masked off.
    return (GetAsyncKeyState(_key) & 0x8000) != 0;
}

// The lowest processor of a mask: 1, doubled until it meets a bit; 0 past bit 31.
DWORD_PTR LowestProcessor(DWORD_PTR _mask)
{
    for (DWORD_PTR bit = 1; bit != (DWORD_PTR(1) << 32); bit <<= 1)
        if (_mask & bit)
            return bit;
    return 0;
}

// A window manager may resize even a window without a sizing border. A windowed renderer that was
// set up then takes the new client size, with the virtual screen fitted into it as at start, and
// the GUI reads the pointer through that same fit. True when the size changed.
bool FollowClientSize(CSystemIntegration* _shell, graphics::CRenderer* _renderer, gui::CGUIRoot& _gui)
{
    // A width of 0 means the renderer was never set up, so there is no mode to follow yet; a
    // full-screen size is left to ChangeScreenMode.
    if (!_shell || !_renderer || _renderer->IsFullscreen() || _renderer->GetWidth() == 0)
        return false;
    HWND window = _shell->GetWindow();
    RECT client{0, 0, 0, 0};
    if (!window || !GetClientRect(window, &client))
        return false;
    const LONG width = client.right - client.left;
    const LONG height = client.bottom - client.top;
    // A minimized window has an empty client area, which is no size to set a renderer up with.
    if (width <= 0 || height <= 0)
        return false;
    const auto new_width = static_cast<uint32_t>(width);
    const auto new_height = static_cast<uint32_t>(height);
    // Size messages also arrive when nothing changed for the renderer; leaving here spares it a
    // needless new set-up.
    if (new_width == _renderer->GetWidth() && new_height == _renderer->GetHeight())
        return false;
    if (!_renderer->InitWindow(false, _renderer->Is32BPP(), new_width, new_height))
        return false;
    // Done only after InitWindow succeeded, because the active rectangle and scale are results of
    // the new fit; with the old ones, pointer positions would no longer match what is drawn.
    _gui.SetViewport(_renderer->GetActiveRect(), _renderer->GetScale());
    return true;
}

}  // namespace

CApplication::CApplication()
{
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask))
    {
        // With a process mask of binary 1100 this gives 0100, the lowest processor the process may
        // use.
        const DWORD_PTR processor = LowestProcessor(process_mask);
        // A mask with none of its low 32 bits set gives 0, and the affinity then stays as it was.
        if (processor != 0)
        {
            // The process mask also holds for threads made later, so the loading thread shares
            // this one processor with the main thread.
            SetProcessAffinityMask(GetCurrentProcess(), processor);
            SetThreadAffinityMask(GetCurrentThread(), processor);
        }
    }
    uint32_t seed = 0;
    // A test seed, when there is one, makes the random sequence repeatable; otherwise the
    // milliseconds since system start vary it from run to run.
    misc::RuntimeSrand(platform::ReadTestSeed(seed) ? seed : GetTickCount());
    // The DPI awareness call does not exist here: sizes are already in the pixels drawn.
    g_Application = this;
}

CApplication::~CApplication()
{
    // Covers an application destroyed without Deinit; after an earlier shutdown the call returns
    // at once. It must come before the resets below, since it waits for a loader that still uses
    // the managers.
    CApplication::DeinitFramework();
    // The named mutex disappears with its last handle. An instance that Init turned away holds a
    // handle too, and gives it back here.
    if (m_Mutex)
        CloseHandle(m_Mutex);
    m_Mutex = nullptr;
    // The managers go in this order; the time manager and the GUI root follow as members.
    m_AudioManager.reset();
    m_Renderer.reset();
    m_ResourceManager.reset();
    // Cleared only while it still points here, so an application object made later keeps its
    // place.
    if (g_Application == this)
        g_Application = nullptr;
}

CSubSystemLogClient& CApplication::GetLog()
{
    return core::GetLog();
}

CSubSystemLogClient& CApplication::GetLogStatic()
{
    return core::GetLog();
}

bool CApplication::Init()
{
    gui::RegisterStandardWidgets();

    m_Settings.LoadXml(L"game.xml");
    const CSettingsGroup& settings = m_Settings.GetChild(L"settings", false);
    // Values missing from the settings leave the members at their defaults instead of overwriting
    // them.
    if (settings.IsValue(L"debug"))
        m_DebugLevel = static_cast<uint32_t>(settings.GetIntValue(L"debug"));
    if (settings.IsValue(L"version"))
        m_Version = static_cast<uint32_t>(settings.GetIntValue(L"version"));
    misc::CStringTable& strings = misc::CStringTable::Instance();
    m_Company = strings.FormatByStringsID(settings.GetStringValue(L"company"));
    m_Product = strings.FormatByStringsID(settings.GetStringValue(L"product"));
    m_WindowTitle = strings.FormatByStringsID(settings.GetStringValue(L"window_title"));
    settings.ReadValue(L"full_version", m_FullVersion);

    // Without a product name there is nothing to tell this program's mutex and message from
    // another's, so the single-instance check is left out.
    if (!m_Product.empty())
    {
        // Windows gives the same message number to each process that registers the same text,
        // which is how the first instance recognises the broadcast sent by a second one.
        m_NotifyMessage = RegisterWindowMessageW((L"Notify" + m_Product).c_str());
        m_Mutex = CreateMutexW(nullptr, TRUE, (m_Product + L"MutexOXEL").c_str());
        // CreateMutexW succeeds even when the name exists, so only the last error tells the two
        // cases apart. It has to be read before another system call replaces it.
        if (GetLastError() == ERROR_ALREADY_EXISTS)
        {
            // WindowProc of the running instance answers this by restoring its window and bringing
            // it to the front; this instance then fails Init.
            if (m_NotifyMessage != 0)
                PostMessageW(HWND_BROADCAST, m_NotifyMessage, 0, 0);
            return false;
        }
    }

    // Without a configured title the product name is followed by the full version text or, failing
    // that, by the number split at its hundreds: 123 gives "1.23".
    if (m_WindowTitle.empty())
    {
        m_WindowTitle = m_Product + L" ";
        if (!m_FullVersion.empty())
            m_WindowTitle += m_FullVersion;
        else
            m_WindowTitle += std::to_wstring(m_Version / 100) + L"." + std::to_wstring(m_Version % 100);
    }

    constexpr uint64_t Windows2000 = 6;
    if ((misc::GetOSVersion() & 0xFFFFFFFF) >= Windows2000)
    {
        wchar_t common[MAX_PATH] = {};
        SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common);
        m_AppDataFolder = misc::AppendPath(misc::AppendPath(common, m_Company), m_Product);
        if (!misc::CheckExistPath(m_AppDataFolder))
        {
            // Every level is made private to the user, and the access change lets only the
            // owner in: the saves in it stay the player's own.
            SHCreateDirectoryExW(nullptr, m_AppDataFolder.c_str(), nullptr);
            misc::SetNamedFullAccess(misc::AppendPath(common, m_Company), true);
        }
    }

    GetLog().LogString(CLogClient::Info, L"Initing...");
    // The managers are made only once the shell is up. After a failure here they stay null, which
    // is why later methods test them before use.
    if (!m_SystemIntegration || !m_SystemIntegration->Init())
    {
        GetLog().LogString(CLogClient::Error, L"An error occurs while m_SystemIntegration->Init()");
        return false;
    }
    m_ResourceManager = std::make_unique<CResourceManager>();
    m_Renderer = std::make_unique<graphics::CRenderer>(this);
    m_Renderer->SetSurfaceLoader(m_ResourceManager.get());
    // The audio manager runs on a timer attached to m_TimeManager, so it has to be freed before
    // that member is.
    m_AudioManager = std::make_unique<sound::CAudioManager>(m_TimeManager.AttachTimer(L"AudioManager", nullptr));
    GetLog().LogString(CLogClient::Info, L"Init finished...");
    return true;
}

void CApplication::Deinit()
{
    DeinitFramework();
}

void CApplication::DeinitFramework()
{
    // Deinit can be reached from Update, from WM_ENDSESSION and from outside, and the destructor
    // comes here as well; only the first pass does the work.
    if (m_ShutDown)
        return;
    if (g_LoadingThread)
    {
        // Stored before the join because a suspended loader sleeps until the state changes:
        // without the abort the wait below would never end. The loader's own last step leaves an
        // abort in place.
        m_LoadingState = LoadingAbort;
        JoinLoadingThread(true);
    }
    GetLog().LogString(CLogClient::Info, L"Shutting down...");
    // The windows go while the renderer still exists, and the renderer lets go of its device
    // before the shell is released.
    m_GUI.ReleaseWindows();
    if (m_Renderer)
        m_Renderer->ReleaseDDraw(false);
    if (m_SystemIntegration)
    {
        m_SystemIntegration->Quit();
        // The clip is a system-wide setting, so it is lifted explicitly to give the pointer the
        // whole screen again.
        ClipCursor(nullptr);
        m_SystemIntegration->Release();
    }
    else
        ClipCursor(nullptr);
    g_FpsLimiter.SetFps(0);
    // From here on Render draws nothing and WindowProc passes each message to the default
    // procedure.
    m_ShutDown = true;
    GetLog().LogString(CLogClient::Info, L"Shutdown complete");
}

void CApplication::JoinLoadingThread(bool _until_done)
{
    if (!g_LoadingThread)
        return;
    // At shutdown the loader must be gone before the managers it uses are freed, so the wait
    // goes on past the usual second, with a warning each time.
    // A loader still running after the usual second is kept and joined later: closing its
    // handle would forget a thread that still uses the managers.
    while (WaitForSingleObject(g_LoadingThread, LoadingJoinTimeoutMs) == WAIT_TIMEOUT)
    {
        if (!_until_done)
            return;
        GetLog().LogString(CLogClient::Warning, L"Waiting for the loading thread to stop...");
    }
    // Reached only when the wait ended without a timeout. Clearing the variable is what lets
    // StartLoading and Load begin again.
    CloseHandle(g_LoadingThread);
    g_LoadingThread = nullptr;
}

void CApplication::SetMainWindow(const boost::intrusive_ptr<gui::CBaseWindow>& _window)
{
    m_GUI.SetMainWindow(_window);
}

boost::intrusive_ptr<gui::CBaseWindow> CApplication::GetMainWindow() const
{
    return m_GUI.GetMainWindow();
}

boost::intrusive_ptr<gui::CBaseWindow> CApplication::GetTopWindow() const
{
    boost::intrusive_ptr<gui::CBaseWindow> window = m_GUI.GetMainWindow();
    // Follows the chain of child windows to its last one. Without a main window the result is
    // null.
    while (window && window->GetChildWindow())
        window = window->GetChildWindow();
    return window;
}

void CApplication::Run()
{
    if (m_SystemIntegration)
        m_SystemIntegration->Run();
}

void CApplication::LimitFPS(int _fps)
{
    // Negative limits become 0; a plain cast would turn -1 into 4294967295 frames per second.
    g_FpsLimiter.SetFps(_fps < 0 ? 0u : static_cast<uint32_t>(_fps));
}

bool CApplication::OnChangeScreenMode(bool, bool, unsigned, unsigned)
{
    return true;
}

void CApplication::OnActivate(bool)
{
}

void CApplication::Draw(graphics::CRenderer* _renderer)
{
    m_GUI.Draw(_renderer);
}

void CApplication::OnUpdate()
{
}

void CApplication::Update()
{
    if (!IsActive())
    {
        // Gives the processor away while in the background. With no loading under way the frame
        // ends here; during loading it goes on at a slower pace, so that progress is shown and the
        // finished thread gets joined.
        Sleep(InactiveSleepMs);
        const uint32_t state = m_LoadingState;
        if (state != LoadingRunning && state != LoadingSuspended)
            return;
    }
    const uint32_t state = m_LoadingState;
    // In an end state the loader has at most its last few steps left, so this short join normally
    // returns at once; if it does not, the next frame tries again.
    if (g_LoadingThread && (state == LoadingFinished || state == LoadingAbort))
        JoinLoadingThread(false);

    g_FpsLimiter.Wait();
    platform::OnFrameStarted();

    // The debug pause holds back timers, GUI, audio and OnUpdate together. A pending step lets one
    // such frame through, and the cursor and quit handling below run either way.
    if (!(m_DebugLevel >= DebugLight && g_DebugPause && !g_DebugStep))
    {
        m_TimeManager.Update();
        m_GUI.Update();
        if (m_AudioManager)
            m_AudioManager->Update();
        OnUpdate();
        g_DebugStep = false;
    }

    if (m_SystemIntegration && m_SystemIntegration->GetWindow())
    {
        HWND window = m_SystemIntegration->GetWindow();
        POINT cursor{0, 0};
        RECT client{0, 0, 0, 0};
        GetCursorPos(&cursor);
        ScreenToClient(window, &cursor);
        GetClientRect(window, &client);
        // The client rectangle excludes its right and bottom edges: in a client area 800 wide, x =
        // 799 is inside and x = 800 is not.
        if (cursor.x >= client.left && cursor.x < client.right && cursor.y >= client.top && cursor.y < client.bottom)
            gui::CCursor::Instance().Update();
    }

    // Left to the end of the frame, so that nothing above works on windows or a renderer already
    // released.
    if (m_QuitRequested)
        Deinit();
}

void CApplication::Render()
{
    if (m_ShutDown || m_Minimized || !m_Renderer)
        return;
    // EndScene belongs to a scene that began, so a failed start leaves before both drawing and
    // EndScene.
    if (!m_Renderer->BeginScene())
    {
        GetLog().LogString(CLogClient::Warning, L"BeginScene failed!");
        return;
    }
    Draw(m_Renderer.get());
    if (IsActive())
        gui::CCursor::Instance().Draw(m_Renderer.get());
    // Drawn after everything else, so the bars cover whatever reached beyond the virtual screen.
    DrawLetterbox(m_Renderer.get());
    m_Renderer->EndScene();
    // What a resize left in the surface pool once a frame at the new size has remade what
    // follows the window's size: a pool that grows with every resize shows here.
    if (m_PoolFiguresDue && m_ResourceManager)
    {
        m_PoolFiguresDue = false;
        const CResourceManager::PoolFigures pool = m_ResourceManager->GetPoolFigures();
        GetLog().LogFormat(CLogClient::Trace, L"Surface pool at %ux%u: %u records, %u render targets of %llu bytes",
                           m_Renderer->GetWidth(), m_Renderer->GetHeight(), pool.Records, pool.RenderTargets,
                           static_cast<unsigned long long>(pool.RenderTargetBytes));
    }
}

void CApplication::DrawLetterbox(graphics::CRenderer* _renderer)
{
    const graphics::Color bars(LetterboxColor);
    const misc::Vector<float> origin = _renderer->GetActiveRectOffset();
    const misc::Vector<float>& scale = _renderer->GetScale();
    const misc::Vector<int> source = _renderer->GetSourceResolution();
    const auto width = static_cast<float>(source.X);
    const auto height = static_cast<float>(source.Y);
    // The offset is in window pixels and the bars are drawn in virtual units, hence the division
    // by the scale. With an offset of 240 and a scale of 1.5 each bar is 160 units wide: one from
    // -160 to 0, the other from the virtual width onward. A zero offset on both axes draws none.
    if (origin.X > 0.0f)
    {
        const float w = origin.X / scale.X;
        _renderer->RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(-w, 0.0f, w, height)), bars);
        _renderer->RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(width, 0.0f, w, height)), bars);
    }
    else if (origin.Y > 0.0f)
    {
        const float h = origin.Y / scale.Y;
        _renderer->RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(0.0f, -h, width, h)), bars);
        _renderer->RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(0.0f, height, width, h)), bars);
    }
}

void CApplication::PauseSounds(bool _pause)
{
    // Minimizing and losing activity both ask for a pause, often for the same event; the
    // remembered state passes on only real changes.
    if (_pause == m_SoundsPaused)
        return;
    if (m_AudioManager)
        m_AudioManager->PauseAll(_pause);
    graphics::CFlash::PauseAll(_pause);
    m_SoundsPaused = _pause;
}

void CApplication::UpdateActivity()
{
    const bool activity = IsActive();
    // Called from several messages and from ChangeScreenMode; only a change of activity goes
    // further, so OnActivate runs once per change.
    if (activity == m_Activity)
        return;
    m_Activity = activity;
    if (!activity)
    {
        // While loading, the timers run on: the loading window's progress must keep moving.
        if (m_LoadingState != LoadingRunning)
            m_TimeManager.Pause(true);
    }
    else
        m_TimeManager.Pause(false);

    if (activity)
    {
        uint32_t suspended = LoadingSuspended;
        // Exchanged only if the state is still suspended, so a loading that finished or was
        // aborted meanwhile is not set running again.
        m_LoadingState.compare_exchange_strong(suspended, LoadingRunning);
        UpdateMouseClip();
        PauseSounds(false);
    }
    else
    {
        if (m_Renderer && m_Renderer->IsFullscreen())
        {
            uint32_t running = LoadingRunning;
            // Only a full-screen loss of activity suspends the loader; in a window it goes on in
            // the background. The exchange leaves a finished or aborted state alone.
            m_LoadingState.compare_exchange_strong(running, LoadingSuspended);
        }
        m_GUI.ReleaseMouseCapture();
        ClipCursor(nullptr);
        PauseSounds(true);
    }
    OnActivate(activity);
}

void CApplication::UpdateMouseClip()
{
    if (!m_MouseClipEnabled || !m_Renderer || !m_SystemIntegration || !m_SystemIntegration->GetWindow())
        return;
    // The clip rectangle is kept in virtual units and converted at each call, so a resize or move
    // needs only another call. With scale 1.5 and offset 240, a rectangle at X 100 and 200 wide
    // covers client pixels 390 to 690.
    const misc::Vector<float>& scale = m_Renderer->GetScale();
    const misc::Vector<float> origin = m_Renderer->GetActiveRectOffset();
    POINT top_left{static_cast<LONG>(m_MouseClipRect.X * scale.X + origin.X),
                   static_cast<LONG>(m_MouseClipRect.Y * scale.Y + origin.Y)};
    POINT bottom_right{static_cast<LONG>((m_MouseClipRect.X + m_MouseClipRect.Width) * scale.X + origin.X),
                       static_cast<LONG>((m_MouseClipRect.Y + m_MouseClipRect.Height) * scale.Y + origin.Y)};
    HWND window = m_SystemIntegration->GetWindow();
    // ClipCursor takes screen coordinates, so both corners are moved from client to screen; this
    // is why WM_MOVE calls here again.
    ClientToScreen(window, &top_left);
    ClientToScreen(window, &bottom_right);
    const RECT clip{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
    ClipCursor(&clip);
}

void CApplication::SetMouseClip(bool _enabled, const misc::Rect<int>& _rect)
{
    m_MouseClipEnabled = _enabled;
    m_MouseClipRect = _rect;
    if (_enabled)
        UpdateMouseClip();
    else
        ClipCursor(nullptr);
}

LRESULT CApplication::WindowProc(HWND _window, uint32_t _message, WPARAM _wparam, LPARAM _lparam)
{
    // Messages for another window, before the shell has one, or after shutdown must not touch the
    // members used below.
    if (m_ShutDown || !_window || !m_SystemIntegration || _window != m_SystemIntegration->GetWindow())
        return DefWindowProcW(_window, _message, _wparam, _lparam);

    if (m_NotifyMessage != 0 && _message == m_NotifyMessage)
    {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        GetWindowPlacement(_window, &placement);
        // Restored only when minimized, since SW_RESTORE would also shrink a maximized window.
        if (placement.showCmd == SW_SHOWMINIMIZED)
            ShowWindow(_window, SW_RESTORE);
        SetForegroundWindow(_window);
    }

    if (m_DebugLevel >= DebugLight && _message == WM_KEYDOWN)
    {
        if (KeyHeld(VK_MENU) && KeyHeld(VK_SHIFT) && KeyHeld(VK_CONTROL) && _wparam == KeyS)
        {
            // A step left over from an earlier pause is dropped, so a new pause begins without
            // running an extra frame.
            g_DebugPause = !g_DebugPause;
            g_DebugStep = false;
            return 1;
        }
        if (g_DebugPause && _wparam == KeyN)
        {
            g_DebugStep = true;
            return 1;
        }
    }

    switch (_message)
    {
    case WM_MOVE:
        if (!m_Renderer || !m_Renderer->IsFullscreen())
            UpdateMouseClip();
        break;
    case WM_SIZE:
    {
        const bool minimized = _wparam == SIZE_MINIMIZED;
        if (minimized != m_Minimized)
        {
            m_Minimized = minimized;
            PauseSounds(minimized);
        }
        UpdateActivity();
        // A minimized window keeps the renderer's old size, ready for its return. After a real
        // change the clip is computed again with the new scale.
        if (!minimized && FollowClientSize(m_SystemIntegration, m_Renderer.get(), m_GUI))
        {
            UpdateMouseClip();
            m_PoolFiguresDue = true;
        }
        break;
    }
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        // BeginPaint marks the area as drawn. Without the pair Windows would keep sending
        // WM_PAINT, even when Render returns early.
        BeginPaint(_window, &paint);
        Render();
        EndPaint(_window, &paint);
        return 0;
    }
    case WM_CLOSE:
    case WM_QUIT:
        // Returning 0 keeps the default procedure from destroying the window at once; the shell is
        // asked to quit instead.
        m_SystemIntegration->Quit();
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, so Windows does not paint it between two frames and
        // cause flicker.
        return 1;
    case WM_ENDSESSION:
        // Windows may end the process once this message is answered, so shutdown cannot wait for
        // the next frame.
        Deinit();
        break;
    case WM_ACTIVATEAPP:
        m_Active = _wparam != 0;
        UpdateActivity();
        break;
    case WM_SETCURSOR:
        gui::CCursor::Instance().OnSetCursor();
        // A nonzero answer stops the default handling, which would put the window class's cursor
        // back.
        return 1;
    default:
        break;
    }

    // Cases that left the switch by break also reach the GUI, but only while active; those that
    // returned above never do.
    if (IsActive())
        m_GUI.HandleMessage(_window, _message, _wparam, _lparam);
    // Deinit may have run above and released the shell's window.
    if (!m_SystemIntegration)
        return DefWindowProcW(_window, _message, _wparam, _lparam);
    return m_SystemIntegration->DefaultWindowProc(_window, _message, _wparam, _lparam);
}

void CApplication::StartLoading()
{
    if (g_LoadingThread)
    {
        const uint32_t state = m_LoadingState;
        if (state == LoadingFinished || state == LoadingAbort)
            JoinLoadingThread(false);          // done, only not joined yet
    }
    // Read again because the join may have just cleared the handle. If the thread outlived that
    // join, its handle still refuses a new loading.
    uint32_t state = m_LoadingState;
    if (g_LoadingThread || state == LoadingRunning || state == LoadingSuspended)
    {
        // A second loader would walk the same groups and race the first on the managers.
        GetLog().LogString(CLogClient::Warning, L"StartLoading ignored: resources are already loading");
        return;
    }
    // Only after the checks above: a running loader walks m_LoadingSettings, and replacing it
    // would free the groups under it.
    TakeLoadingSettings();
    // Running before the thread exists: until the loader ends, the main thread never reads the
    // end state of an earlier loading and joins or forgets this one.
    if (!m_LoadingState.compare_exchange_strong(state, LoadingRunning))
        return;
    g_LoadingThread = CreateThread(nullptr, 0, &CApplication::LoadingThreadProc, this, 0, nullptr);
    if (!g_LoadingThread)
    {
        GetLog().LogString(CLogClient::Error, L"StartLoading: the loading thread could not be created");
        // Without this the state would stay at running with no thread to end it, and each later
        // StartLoading would be refused.
        m_LoadingState = LoadingFinished;
    }
}

DWORD CApplication::LoadingThreadProc(void* _application)
{
    static_cast<CApplication*>(_application)->RunLoading();
    return 0;
}

void CApplication::Load()
{
    if (g_LoadingThread)
    {
        GetLog().LogString(CLogClient::Warning, L"Load ignored: resources are loading on the loading thread");
        return;
    }
    TakeLoadingSettings();
    m_LoadingState = LoadingRunning;
    // The same work as on the loading thread, but on the caller's, which is held until the last
    // resource is done.
    RunLoading();
}

void CApplication::TakeLoadingSettings()
{
    // The loader reads this private copy, so the main thread can go on using m_Settings meanwhile.
    // Groups come out by name and, within a name, in file order: Fonts, Sounds A, Sounds B becomes
    // Sounds A, Sounds B, Fonts.
    auto copy = std::make_unique<CSettingsGroup>();
    for (const wchar_t* name : LoadedGroups)
        for (const CSettingsGroup* group = m_Settings.GetFirstChildRef(); group; group = group->GetNextSiblingRef())
            if (group->GetName() == name)
            {
                boost::shared_ptr<CSettingsGroup> child(new CSettingsGroup());
                group->CopyTo(*child);
                copy->AddChild(child);
            }
    m_LoadingSettings = std::move(copy);
}

void CApplication::RunLoading()
{
    GetLog().LogString(CLogClient::Trace, "Start load...");
    LoadResources();
    // Finished, unless an abort was asked for meanwhile.
    uint32_t state = m_LoadingState;
    // A failed exchange reloads the state, so the loop ends either by writing finished or by
    // seeing the abort. A loader suspended during its last resource also becomes finished, and a
    // later activation leaves that as it is.
    while (state != LoadingAbort && !m_LoadingState.compare_exchange_weak(state, LoadingFinished))
    {
    }
    GetLog().LogString(CLogClient::Trace, "... end load");
}

bool CApplication::WaitWhileSuspended()
{
    // Polls, so a resume or an abort is noticed within about 50 ms. False means abort and nothing
    // else.
    while (m_LoadingState == LoadingSuspended)
        Sleep(LoadingPollMs);
    return m_LoadingState != LoadingAbort;
}

void CApplication::WalkResources(const CSettingsGroup& _group)
{
    _group.VisitBelow([this](const CSettingsGroup& _child) {
        // Asked before each resource, so a suspension or abort takes effect between two resources
        // and never in the middle of one.
        if (!WaitWhileSuspended())
            return false;
        if (m_ResourceManager)
            m_ResourceManager->AddResource(_child);
        return true;
    });
}

void CApplication::LoadResources()
{
    // The copy holds the groups in the order they are loaded in.
    for (const CSettingsGroup* group = m_LoadingSettings->GetFirstChildRef(); group;
         group = group->GetNextSiblingRef())
    {
        WalkResources(*group);
        // The walk reports nothing back, so the state is read again to keep an abort in one group
        // from starting the next.
        if (m_LoadingState == LoadingAbort)
            return;
    }
}

// Answers whether the mode really differs from before: false after a failure, but also after a
// successful call that changed nothing.
bool CApplication::ChangeScreenMode(bool _fullscreen, bool _bpp32, unsigned _width, unsigned _height)
{
    if (!m_Renderer || !m_SystemIntegration)
        return false;
    const uint32_t old_width = m_Renderer->GetWidth();
    const uint32_t old_height = m_Renderer->GetHeight();
    const bool old_bpp32 = m_Renderer->Is32BPP();
    const bool old_fullscreen = m_Renderer->IsFullscreen();

    DEVMODEW desktop{};
    const bool have_desktop = EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &desktop) != FALSE;
    // A zero width or height asks for the desktop's own size, always in full screen at 32 bits.
    if (_width == 0 || _height == 0)
    {
        _width = desktop.dmPelsWidth;
        _height = desktop.dmPelsHeight;
        _bpp32 = true;
        _fullscreen = true;
    }

    if (_fullscreen)
    {
        std::vector<graphics::CRenderer::Resolution> modes;
        m_Renderer->GetAvailableResolutions(modes);
        bool size_found = false;
        bool exact_found = false;
        for (const auto& mode : modes)
        {
            if (mode.Width == _width && mode.Height == _height)
            {
                size_found = true;
                exact_found = exact_found || mode.Bpp32 == _bpp32;
            }
        }
        // The size exists only at the other colour depth, so the depth gives way: 800x600 asked at
        // 16 bits becomes 32 bits if the list has it only so.
        if (size_found && !exact_found)
            _bpp32 = !_bpp32;
        else if (!size_found && !modes.empty())
        {
            // An unlisted size falls back to the last listed mode, with that mode's depth.
            _width = modes.back().Width;
            _height = modes.back().Height;
            _bpp32 = modes.back().Bpp32;
        }
        else if (!size_found && have_desktop)
        {
            // No mode list at all: the desktop's own mode is the one mode known to work.
            _width = desktop.dmPelsWidth;
            _height = desktop.dmPelsHeight;
            _bpp32 = true;
        }
    }

    // Keeps the time the switch takes out of the timers. No path returns before the matching call
    // near the end, and a new one would leave them paused.
    m_TimeManager.Pause(true);

    if (!_fullscreen && m_Renderer->IsFullscreen())
    {
        // Direct3D 9 is reset for the window, which keeps its textures; any other device is
        // released whole and made again by the renderer.
        graphics::CRendererLock lock(m_Renderer.get());
        const bool d3d9 = graphics::g_DX && graphics::g_DX->GetVersion() == 9;
        m_Renderer->ReleaseDDraw(d3d9);
        if (d3d9)
            graphics::g_DX->Init(m_SystemIntegration->GetWindow(), _width, _height, false, true);
    }

    if (!_fullscreen)
    {
        float dpi_x = 1.0f;
        float dpi_y = 1.0f;
        if (HDC screen = GetDC(nullptr))
        {
            // Sizes are asked for at 96 dots per inch and scaled to the screen's: at 120 the
            // factor is 1.25, and a width of 800 becomes 1000. Without a screen context the factor
            // stays 1.
            dpi_x = static_cast<float>(GetDeviceCaps(screen, LOGPIXELSX)) / DefaultDpi;
            dpi_y = static_cast<float>(GetDeviceCaps(screen, LOGPIXELSY)) / DefaultDpi;
            ReleaseDC(nullptr, screen);
        }
        _width = static_cast<unsigned>(static_cast<float>(_width) * dpi_x);
        _height = static_cast<unsigned>(static_cast<float>(_height) * dpi_y);

        RECT outer{0, 0, static_cast<LONG>(_width), static_cast<LONG>(_height)};
        // Grows the client rectangle by the window's frame; the difference between the two is the
        // frame size used below.
        AdjustWindowRect(&outer, m_SystemIntegration->GetWindowStyle(false), FALSE);
        const LONG outer_width = outer.right - outer.left;
        const LONG outer_height = outer.bottom - outer.top;
        RECT work{0, 0, 0, 0};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        const LONG work_width = work.right - work.left;
        const LONG work_height = work.bottom - work.top;
        // Example at 96 dpi: a 1280x1024 client with a 16x39 frame on a 1280x984 work area is
        // reduced to 1244x925. For a 1024x768 virtual screen that is too wide (1.345 against
        // 1.333), so the width becomes 1233.
        if (outer_width > work_width || outer_height > work_height)
        {
            const auto frame_width = static_cast<float>(outer_width - static_cast<LONG>(_width));
            const auto frame_height = static_cast<float>(outer_height - static_cast<LONG>(_height));
            // A work area no larger than the frame leaves no client area; a negative length has
            // no unsigned value, so it counts as 0 and the check below reports it.
            graphics::CRenderer::Resolution res;
            res.Width = static_cast<uint32_t>(
                std::max(0.0f, static_cast<float>(work_width) - frame_width - WorkAreaMarginPx * dpi_x));
            res.Height = static_cast<uint32_t>(
                std::max(0.0f, static_cast<float>(work_height) - frame_height - WorkAreaMarginPx * dpi_y));
            const misc::Vector<int> source_res = m_Renderer->GetSourceResolution();
            // Both checks also guard the divisions below against a zero height.
            if (OXEL_ASSERT(res.Width && res.Height) && OXEL_ASSERT(source_res.X && source_res.Y))
            {
                // Refit to the virtual screen's aspect by shrinking one side only, so the
                // window never grows past the work area it was just fitted into.
                const float a = static_cast<float>(res.Width) / static_cast<float>(res.Height);
                const float s = static_cast<float>(source_res.X) / static_cast<float>(source_res.Y);
                if (a > s)
                    res.Width = static_cast<uint32_t>(static_cast<float>(res.Height) * s);
                else
                    res.Height = static_cast<uint32_t>(static_cast<float>(res.Width) / s);
            }
            _width = res.Width;
            _height = res.Height;
        }
    }

    GetLog().LogString(CLogClient::Trace, L"Changing screen mode...");
    bool result = false;
    // The order matters: the hook can refuse before anything is touched, and the renderer is set
    // up only for a window that already has its new size. A failure at any step leaves the GUI's
    // viewport alone.
    if (OnChangeScreenMode(_fullscreen, _bpp32, _width, _height) &&
        m_SystemIntegration->CreateOrResizeWindow(_fullscreen, _bpp32, _width, _height) &&
        m_Renderer->InitWindow(_fullscreen, _bpp32, _width, _height))
    {
        m_GUI.SetViewport(m_Renderer->GetActiveRect(), m_Renderer->GetScale());
        GetLog().LogString(CLogClient::Trace, L"Screen mode changed.");
        result = m_Renderer->GetWidth() != old_width || m_Renderer->GetHeight() != old_height ||
                 m_Renderer->Is32BPP() != old_bpp32 || m_Renderer->IsFullscreen() != old_fullscreen;
    }

    m_TimeManager.Pause(false);
    m_Minimized = false;
    UpdateActivity();
    // Needed even if the activity did not change, because the window's place and the scale may
    // have.
    UpdateMouseClip();
    return result;
}

}  // namespace oxel::core
