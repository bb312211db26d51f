// The application object: lifecycle, the frame loop, activation, the loading thread and the
// screen mode. One per process, reachable through g_Application.
#pragma once

#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/gui/GUIRoot.h"
#include "framework/misc/Rect.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace oxel::graphics {
class CRenderer;
}
namespace oxel::sound {
class CAudioManager;
}

namespace oxel::core {

class CLogClient;
class CResourceManager;
class CSubSystemLogClient;
class CSystemIntegration;

class CApplication
{
public:
    enum DebugLevels : uint32_t
    {
        DebugNone = 0,
        DebugCheats = 1,
        DebugLight = 2,
        DebugHeavy = 3,
    };

    enum LoadingStates : uint32_t
    {
        LoadingIdle = 0,
        LoadingRunning = 1,
        LoadingSuspended = 2,
        LoadingFinished = 3,
        LoadingAbort = 4,
    };

    CApplication();
    virtual ~CApplication();
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    virtual bool Init();
    virtual void Deinit();
    virtual LRESULT WindowProc(HWND _window, uint32_t _message, WPARAM _wparam, LPARAM _lparam);
    // Asked before a mode change; false cancels it.
    virtual bool OnChangeScreenMode(bool _fullscreen, bool _bpp32, unsigned _width, unsigned _height);
    // After every change of the effective activity.
    virtual void OnActivate(bool _active);
    virtual void Draw(graphics::CRenderer* _renderer);
    virtual void OnUpdate();
    // The loading thread's work: the "Sounds", "Resources" and "Fonts" groups of the copy that
    // GetLoadingSettings gives.
    virtual void LoadResources();

    // Must precede Init; the shell is not owned.
    void SetSystemIntegration(CSystemIntegration* _shell) { m_SystemIntegration = _shell; }
    CSystemIntegration* GetSystemIntegration() const { return m_SystemIntegration; }
    // The next Update runs Deinit.
    void Shutdown() { m_QuitRequested = true; }
    bool IsShutDown() const { return m_ShutDown; }
    void Run();
    // Frames per second of the pacer; 0 switches it off.
    void LimitFPS(int _fps);

    // One frame of logic, then one of drawing; the shell's message loop calls both.
    void Update();
    void Render();
    void DrawLetterbox(graphics::CRenderer* _renderer);
    bool IsActive() const { return m_Active && !m_Minimized; }
    void UpdateActivity();
    void UpdateMouseClip();
    void SetMouseClip(bool _enabled, const misc::Rect<int>& _rect);
    // Starts the loading thread; ignored with a warning while one runs.
    void StartLoading();
    // The loading thread's work, done on the calling thread (scripts call it); ignored with a
    // warning while a loading thread runs.
    void Load();
    // What the loading works from: copies of the settings' "Sounds", "Resources" and "Fonts"
    // groups, taken on the main thread as the loading starts, so that scripts may change the
    // settings meanwhile. Kept until the next loading.
    const CSettingsGroup& GetLoadingSettings() const { return *m_LoadingSettings; }
    // True when the resulting mode differs from the previous one.
    bool ChangeScreenMode(bool _fullscreen, bool _bpp32, unsigned _width, unsigned _height);

    CTimeManager& GetTimeManager() { return m_TimeManager; }
    const CTimeManager& GetTimeManager() const { return m_TimeManager; }
    CResourceManager* GetResourceManager() const { return m_ResourceManager.get(); }
    graphics::CRenderer* GetRenderer() const { return m_Renderer.get(); }
    sound::CAudioManager* GetAudioManager() { return m_AudioManager.get(); }
    const sound::CAudioManager* GetAudioManager() const { return m_AudioManager.get(); }
    CSettings& GetSettings() { return m_Settings; }
    const CSettings& GetSettings() const { return m_Settings; }
    uint32_t GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(uint32_t _level) { m_DebugLevel = _level; }
    const std::wstring& GetAppDataFolder() const { return m_AppDataFolder; }
    const std::wstring& GetWindowTitle() const { return m_WindowTitle; }
    uint32_t GetLoadingState() const { return m_LoadingState.load(); }
    gui::CGUIRoot& GetGUI() { return m_GUI; }
    // Handed to the GUI root; the window becomes the main window at the next Update.
    void SetMainWindow(const boost::intrusive_ptr<gui::CBaseWindow>& _window);
    boost::intrusive_ptr<gui::CBaseWindow> GetMainWindow() const;
    // The innermost child window under the main window, or the main window itself; empty
    // without a main window.
    boost::intrusive_ptr<gui::CBaseWindow> GetTopWindow() const;
    CSubSystemLogClient& GetLog();
    static CSubSystemLogClient& GetLogStatic();

protected:
    std::atomic<uint32_t> m_LoadingState{LoadingIdle};  // written by the main and the loading thread
    CSettings m_Settings;                       // "game.xml" and the property files
    // Replaced by the main thread only while no loading runs; read by the loading.
    std::unique_ptr<CSettingsGroup> m_LoadingSettings = std::make_unique<CSettingsGroup>();
    CSystemIntegration* m_SystemIntegration = nullptr;  // not owned
    std::wstring m_Company = L"Korvel Lumen";
    std::wstring m_Product = L"Untitled OXEL Product";
    uint32_t m_Version = 0;                     // major * 100 + minor
    std::wstring m_FullVersion;                 // replaces the numeric version in the title
    std::wstring m_WindowTitle;
    bool m_Minimized = false;                   // as the last WM_SIZE said
    bool m_Active = true;                       // as the last WM_ACTIVATEAPP said
    bool m_Activity = true;                     // the activity last acted on
    bool m_SoundsPaused = false;                // the application paused sounds and movies
    uint32_t m_DebugLevel = DebugNone;
    misc::Rect<int> m_MouseClipRect;            // virtual-screen coordinates
    bool m_MouseClipEnabled = false;
    bool m_ShutDown = false;                    // Deinit has run
    bool m_QuitRequested = false;               // the next Update runs Deinit
    bool m_PoolFiguresDue = false;              // a resize was followed: the next frame logs the surface pool
    std::wstring m_AppDataFolder;
    HANDLE m_Mutex = nullptr;                   // the single-instance guard, closed by the destructor
    uint32_t m_NotifyMessage = 0;               // a second instance's notice
    gui::CGUIRoot m_GUI;
    CTimeManager m_TimeManager;
    std::unique_ptr<CResourceManager> m_ResourceManager;
    std::unique_ptr<graphics::CRenderer> m_Renderer;
    std::unique_ptr<sound::CAudioManager> m_AudioManager;

private:
    static DWORD LoadingThreadProc(void* _application);
    // Copies the groups to load into m_LoadingSettings; main thread only.
    void TakeLoadingSettings();
    // The loading itself, from a state already set to running.
    void RunLoading();
    void DeinitFramework();
    void JoinLoadingThread(bool _until_done);
    void WalkResources(const CSettingsGroup& _group);
    bool WaitWhileSuspended();
    // Pauses or resumes the sounds and movies, once: a second pause does not stack.
    void PauseSounds(bool _pause);
};

extern CApplication* g_Application;

}  // namespace oxel::core
