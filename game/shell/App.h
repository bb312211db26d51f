// The game's application: its start-up in order, the script hooks "Init", "Run", "OnActivate"
// and "OnClose", the debug keys and frame-rate number, and the frame-rate statistics scripts read.
#pragma once

#include "framework/core/Application.h"
#include "framework/core/TimeManager.h"
#include "game/shell/FPSCounter.h"

#include <memory>
#include <string>
#include <vector>

namespace oxel::graphics {
class CFont;
}
namespace oxel::gui {
class CWindow;
}
namespace oxel::lua {
class CLua;
}

namespace brim {

class CDemo;
class CGameShell;

// The property files the game's start loads into the application's settings, in order: a tool
// that builds the game's world from its folder loads the same ones.
const std::vector<const wchar_t*>& StartPropertyFiles();

// Main thread only, but for LoadResources, which the loading thread runs.
class CApp : public oxel::core::CApplication
{
public:
    CApp();
    ~CApp() override;

    // The start-up; false when the framework could not start (no window, or another copy runs).
    bool Init() override;
    // The game's part runs every time; the framework's only the first time.
    void Deinit() override;
    LRESULT WindowProc(HWND _window, uint32_t _message, WPARAM _wparam, LPARAM _lparam) override;
    void OnActivate(bool _active) override;
    void Draw(oxel::graphics::CRenderer* _renderer) override;
    void OnUpdate() override;
    void LoadResources() override;

    void SetStartFolder(const std::wstring& _folder) { m_StartFolder = _folder; }
    const std::wstring& GetStartFolder() const { return m_StartFolder; }
    // Calls the scripts' "Run"; the loading window does, once loading has finished.
    void CallLuaRun();
    // Takes the host over, deleting the one before.
    void SetLua(oxel::lua::CLua* _lua);
    oxel::lua::CLua* GetLua() const { return m_Lua.get(); }

    // Counted requests to collect frame-rate statistics: the first one starts them afresh and
    // answers true; a release without a request is reported.
    bool EnableFPSCounter(bool _on);
    void DropFPSCounter() { m_FPSCounter.Reset(); }
    const CFPSCounter& GetFPSCounter() const { return m_FPSCounter; }

    // Why the game cannot be shown, or null when its window and drawing device exist, the
    // start-up ended before the window system was asked, or it found another copy of the game
    // running.
    const wchar_t* ScreenFailure() const;

private:
    // The frame-rate number drawn with the debug level on; made on first use.
    struct RateDisplay
    {
        oxel::graphics::CFont* Font = nullptr;  // the resource manager's
        oxel::core::CTimerWrapper Timer;        // anonymous, under the root
        int32_t Frames = 0;                     // in the running second
        int32_t Shown = 0;
        float SecondStart = 0.0f;               // timer time
    };

    void RedirectOutput();
    void DrawFrameRate(oxel::graphics::CRenderer* _renderer);
    void CallLuaFunction(const char* _name);

    oxel::core::CTimerWrapper m_GameTimer;      // "game_timer"
    std::unique_ptr<oxel::lua::CLua> m_Lua;     // the host "main"
    std::wstring m_StartFolder;
    int32_t m_FPSSwitchCount = 0;
    CFPSCounter m_FPSCounter;
    RateDisplay m_RateDisplay;
    std::unique_ptr<CGameShell> m_Shell;        // the framework's platform object; outlives its use
    std::unique_ptr<CDemo> m_Demo;              // with OXEL_DEMO=1, once "Run" is called
    bool m_SecondCopy = false;                  // another copy holds the saves folder
    bool m_QuitWhileStarting = false;           // a quit was asked for before the start was over
    bool m_SavingOffTold = false;               // the player knows this copy saves nothing

    // Tells the player, once, that nothing this copy does reaches the saves folder.
    void TellSavingOff();
};

// The game's application, or null when the application is not the game's.
CApp* GetApp();

}  // namespace brim
