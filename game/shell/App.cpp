// The game's application.
#include "game/shell/App.h"

#include "binding/CallLuaFunction.h"
#include "framework/core/LogClient.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/SavesLock.h"
#include "framework/core/Settings.h"
#include "framework/core/StandaloneApplication.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/dx/DX.h"
#include "framework/gui/Window.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/Assert.h"
#include "framework/misc/StringTable.h"
#include "framework/misc/SystemUtilities.h"
#include "framework/misc/animation/Clip.h"
#include "game/GameOptions.h"
#include "game/RegisterGame.h"
#include "game/SampleGame.h"
#include "game/effects/ColorToOffsetShader.h"
#include "game/effects/EffectsSettings.h"
#include "game/gameplay/GameField.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/ProfileManager.h"
#include "game/profiles/RecordTable.h"
#include "game/shell/Demo.h"
#include "game/shell/GameBackground.h"
#include "game/shell/SystemMenu.h"
#include "platform/win32/Automation.h"
#include "platform/win32/Demo.h"
#include "platform/win32/Error.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Handle.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Signals.h"
#include "platform/win32/Stdio.h"
#include "platform/win32/Text.h"
#include "scene/EffectsList.h"
#include "scene/LuaThreadManager.h"
#include "scene/Quest.h"

#include <lua.hpp>

#include <cstdio>
#include <string>

namespace brim {

namespace {

constexpr int FramesPerSecond = 60;
constexpr int VirtualWidth = 1024;
constexpr int VirtualHeight = 768;
constexpr float RateIntervalMs = 1000.0f;
constexpr uint32_t RedirectDebugLevel = 2;
// The debug keys' virtual-key codes.
constexpr WPARAM KeyGrave = 0xC0;               // VK_OEM_3
constexpr WPARAM KeyF2 = 0x71;
constexpr WPARAM KeyF8 = 0x77;
constexpr WPARAM KeyF9 = 0x78;
constexpr WPARAM KeyF12 = 0x7B;


// The images of these groups of "screens" load when first drawn, not with the rest.
const wchar_t* const OnDemandScreenGroups[] = {L"mainmenu", L"end_mode", L"backgrounds"};

void Toggle(bool& _switch)
{
    _switch = !_switch;
}


}  // namespace

// The standalone shell, which remembers whether the window system started.
class CGameShell : public oxel::core::CStandaloneApplication
{
public:
    CGameShell() : CStandaloneApplication(false, false) {}

    bool Init() override
    {
        m_Tried = true;
        m_Started = CStandaloneApplication::Init();
        return m_Started;
    }

    bool m_Tried = false;                       // Init was called
    bool m_Started = false;                     // and the window system started
};

const std::vector<const wchar_t*>& StartPropertyFiles()
{
    static const std::vector<const wchar_t*> files = {
        L"properties/constants.xml", L"properties/common_settings/town.xml",
        L"properties/common_settings/upgrades.xml", L"properties/effects.xml", L"properties/guitemplates.xml",
        L"properties/gui.xml", L"properties/sounds.xml", L"properties/fonts.xml", L"properties/resources.xml",
    };
    return files;
}

CApp::CApp() = default;

CApp::~CApp()
{
    // The framework goes first (once): it still uses the shell.
    CApplication::Deinit();
    m_Lua.reset();
    oxel::core::SetSavesLockLostHandler(nullptr);
    oxel::core::UnlockSavesFolder();
}

void CApp::TellSavingOff()
{
    if (m_SavingOffTold)
        return;
    m_SavingOffTold = true;
    MessageBoxW(nullptr, L"The saves folder cannot be locked for this copy of the game: it plays on without saving.",
                L"Brim", MB_OK);
}

bool CApp::Init()
{
    using namespace oxel;
    namespace misc = oxel::misc;                // not the game's brim::misc
    misc::CStringTable::Instance().SetFileName(L"properties/strings.xml");
    // Objects a definition keeps hidden are never made in the game.
    misc::anim::CClip::SetLoadHiddenObjects(false);
    m_Shell = std::make_unique<CGameShell>();
    SetSystemIntegration(m_Shell.get());
    LimitFPS(FramesPerSecond);
    if (!CApplication::Init())
        return false;
    if (GetDebugLevel() >= RedirectDebugLevel)
        RedirectOutput();
    m_GameTimer.Reset(GetTimeManager().AttachTimer(L"game_timer", nullptr));
    for (const wchar_t* file : StartPropertyFiles())
        GetSettings().LoadXml(file);

    SetLua(new lua::CLua(L"main", true));
    lua::RegisterFrameworkApi(*m_Lua);
    RegisterLuaApi(*m_Lua);
    m_Lua->LoadScript(L"scripts/main.lua");

    const std::wstring saves = misc::AppendPath(GetAppDataFolder(), L"saves");
    if (!misc::CheckExistPath(saves))
    {
        // Made private to the player (0700) with its parents; an existing folder is left as it is.
        SHCreateDirectoryExW(nullptr, saves.c_str(), nullptr);
        misc::SetNamedFullAccess(saves, false);
    }
    if (GetRenderer())
        GetRenderer()->SetSourceResolution(VirtualWidth, VirtualHeight);

    // Copies of the game that do not share a runtime folder (another session, another machine
    // on a shared home) still share this folder, and each would write its own profiles over
    // the other's: the second one ends here as a second copy ends.
    // A copy that loses the folder later (removed and taken by another copy) stops saving then.
    const core::SavesLockStates lock = core::LockSavesFolder(saves);
    if (lock == core::SavesLockInUse)
    {
        GetLog().LogString(core::CLogClient::Error, L"Another copy of the game uses the saves folder");
        // The log reaches only a running log service: the player is told why the game ends.
        const wchar_t* const why = L"Another copy of the game uses the saves folder; this copy ends.";
        std::fprintf(stderr, "%s\n", platform::ToUtf8(why).c_str());
        std::fflush(stderr);
        if (platform::CanShowMessageBox())
            MessageBoxW(nullptr, why, L"Brim", MB_OK);
        m_SecondCopy = true;
        if (m_NotifyMessage != 0)
            PostMessageW(HWND_BROADCAST, m_NotifyMessage, 0, 0);
        return false;
    }
    core::SetSavesLockLostHandler([this] { TellSavingOff(); });
    if (lock != core::SavesLockHeld)
        TellSavingOff();

    // Saved state: the options, then the profile list (making its current profile current
    // selects that profile's options), then the record table, then the options applied. Large
    // files take a while: a quit asked for meanwhile ends the start after the file being read,
    // before anything is saved.
    const auto quit_asked = [this] {
        if (!platform::IsTerminationRequested())
            return false;
        GetLog().LogString(core::CLogClient::Info, L"A quit was asked for while the saved state loaded");
        m_QuitWhileStarting = true;
        return true;
    };
    CGameOptions& options = CGameOptions::Instance();
    options.SetSavesFolder(saves);
    options.Load();
    if (quit_asked())
        return false;
    CProfileManager& profiles = CProfileManager::Instance();
    profiles.SetSavesFolder(saves);
    profiles.Load();
    if (quit_asked())
        return false;
    CRecordTable& records = CRecordTable::Instance();
    records.SetSavesFolder(saves);
    records.Load();
    if (quit_asked())
        return false;
    options.ApplyOptionsChanges();
    CAchievements::Instance().LoadSettings();

    CallLuaFunction("Init");
    graphics::LoadParticles(GetSettings(), false);
    const core::CSettingsGroup& loading =
        GetSettings().GetChild(L"Resources").GetChildByAttribute(L"group", L"id", L"loading", true);
    if (core::CResourceManager* resources = GetResourceManager())
    {
        resources->LoadResources(loading);
        resources->LoadImagesOfGroup(loading);
    }
    // The colour-to-offset shader is prepared last, once the field's shader effects exist.
    effects::g_ColorToOffsetShader.Init();
    return true;
}

void CApp::Deinit()
{
    // Progress counted since the last save reaches the disk even when a script never saved it.
    CAchievements::Instance().SaveProfilesAchievements();
    // Scripts may still hold the field; they let it go before the windows and the levels go.
    CSampleGame::TakeFieldFromScripts();
    // What the scripts have let go of but not yet collected (a window handed to the GUI through
    // a pointer, with its field) goes now, while the timers it holds still exist.
    if (m_Lua)
        tether::CollectGarbage(*m_Lua);
    if (m_Demo)
        m_Demo->Release();
    GetGUI().ReleaseWindows();
    // The effects' prototypes and the game timer hold timers of the time manager.
    effects::ReleaseEffectsSettings();
    // The scene effects hold timers under the game timer; the levels go with the quest; the
    // threads' host goes with the application.
    zorn::CEffectsList::Instance().Clear();
    zorn::CQuest::Instance().Clear();
    zorn::CLuaThreadManager::Instance().Clear();
    CSystemMenu::Instance().RemoveAllWidgets();
    // The background's clips and copy hold timers and a surface of the managers that end next.
    CGameBackground::Instance().Release();
    effects::g_ColorToOffsetShader.Release();
    m_GameTimer.Reset(nullptr);
    m_RateDisplay.Timer.Reset(nullptr);
    CApplication::Deinit();
}

LRESULT CApp::WindowProc(HWND _window, uint32_t _message, WPARAM _wparam, LPARAM _lparam)
{
    if (CSystemMenu::Instance().HandleWindowMessage(_message, _wparam, _lparam))
        return 0;
    if (_message == WM_CLOSE)
        CallLuaFunction("OnClose");
    if (_message == WM_KEYDOWN && m_Demo)
        m_Demo->OnKeyDown(*this, _wparam);
    if (_message == WM_KEYDOWN && GetDebugLevel() != 0)
    {
        switch (_wparam)
        {
        case KeyGrave:
            Toggle(g_ShowBlowImages);
            break;
        case KeyF8:
            Toggle(g_ShowFlyScores);
            break;
        case KeyF2:
            Toggle(g_ShowCapDust);
            break;
        case KeyF12:
            CGameBackground::Instance().SetHidden(!CGameBackground::Instance().IsHidden());
            break;
        case KeyF9:
            effects::g_ColorToOffsetShader.SetEnabled(!effects::g_ColorToOffsetShader.IsEnabled());
            break;
        default:
            break;
        }
    }
    return CApplication::WindowProc(_window, _message, _wparam, _lparam);
}

void CApp::OnActivate(bool _active)
{
    CApplication::OnActivate(_active);
    if (m_Lua)
        tether::CallLuaFunction<void>(*m_Lua, "OnActivate", 1, _active);
}

void CApp::Draw(oxel::graphics::CRenderer* _renderer)
{
    CApplication::Draw(_renderer);
    CSystemMenu::Instance().Draw(_renderer);
    if (GetDebugLevel() != 0)
        DrawFrameRate(_renderer);
}

void CApp::OnUpdate()
{
    if (m_Lua)
        m_Lua->CheckFileChanges();
    CApplication::OnUpdate();
    CSystemMenu::Instance().Update();
    if (m_Demo)
        m_Demo->Update();
}

void CApp::LoadResources()
{
    CApplication::LoadResources();
    oxel::core::CResourceManager* resources = GetResourceManager();
    if (!resources)
        return;
    const oxel::core::CSettingsGroup& screens =
        GetLoadingSettings().GetChild(L"Resources").GetChildByAttribute(L"group", L"id", L"screens");
    const auto mark = [&](const oxel::core::CSettingsGroup& _group) {
        if (GetLoadingState() != LoadingAbort)
            resources->MarkImagesOnDemand(_group);
    };
    mark(screens.GetChildByAttribute(L"group", L"id", OnDemandScreenGroups[0]));
    mark(screens.GetChildByAttribute(L"group", L"id", OnDemandScreenGroups[1]));
    mark(screens.GetChildByAttribute(L"group", L"id", L"town").GetChildByAttribute(L"group", L"id", L"background"));
    mark(screens.GetChildByAttribute(L"group", L"id", OnDemandScreenGroups[2]));
}

void CApp::CallLuaRun()
{
    CallLuaFunction("Run");
    if (platform::IsDemoRequested() && !m_Demo)
    {
        m_Demo = std::make_unique<CDemo>();
        m_Demo->Show(*this);
    }
    platform::NoteFrameMark("first screen");
}

void CApp::SetLua(oxel::lua::CLua* _lua)
{
    m_Lua.reset(_lua);
}

bool CApp::EnableFPSCounter(bool _on)
{
    if (_on)
    {
        if (m_FPSSwitchCount < 1)
        {
            m_FPSCounter.Reset();
            m_FPSSwitchCount = 1;
            return true;
        }
        ++m_FPSSwitchCount;
        return false;
    }
    if (m_FPSSwitchCount >= 1)
    {
        --m_FPSSwitchCount;
        return false;
    }
    m_FPSSwitchCount = 0;
    oxel::misc::Assert("false && \"Warning! Wrong FPS counter using!\"", __FILE__, __LINE__);
    return false;
}

const wchar_t* CApp::ScreenFailure() const
{
    // A second copy ends quietly, whatever it had started, and so does a start a quit ended.
    if (!m_Shell || !m_Shell->m_Tried || m_SecondCopy || m_QuitWhileStarting)
        return nullptr;
    if (!m_Shell->m_Started)
        return L"The main window could not be made: the window system did not start.";
    if (!m_Shell->GetWindow())
        return L"The main window could not be made.";
    if (!oxel::graphics::g_DX || !oxel::graphics::g_DX->IsInitialized())
        return L"The drawing device could not be made.";
    return nullptr;
}

void CApp::RedirectOutput()
{
    // Into the data folder: the program's own folder need not be writable.
    // A file that cannot be opened keeps the stream as it was.
    if (_wfreopen(oxel::misc::AppendPath(GetAppDataFolder(), L"brim_stdout.txt").c_str(), L"w", stdout))
        std::setvbuf(stdout, nullptr, _IOLBF, 0);   // reopening made it fully buffered again
    _wfreopen(oxel::misc::AppendPath(GetAppDataFolder(), L"brim_stderr.txt").c_str(), L"w", stderr);
}

void CApp::DrawFrameRate(oxel::graphics::CRenderer* _renderer)
{
    RateDisplay& display = m_RateDisplay;
    if (!display.Font)
    {
        if (oxel::core::CResourceManager* resources = GetResourceManager())
            display.Font = resources->GetFont(L"mpc_21");
        if (!display.Font)
            return;
    }
    if (!GetTimeManager().GetRoot()->IsPaused())
        ++display.Frames;
    if (!display.Timer.Get())
    {
        display.Timer.Reset(GetTimeManager().AttachTimer(L"", nullptr));
        if (!display.Timer.Get())
            return;
        display.SecondStart = display.Timer.Get()->GetTime();
    }
    const float now = display.Timer.Get()->GetTime();
    if (now - display.SecondStart > RateIntervalMs)
    {
        if (m_FPSSwitchCount > 0)
            m_FPSCounter.Update(now - display.SecondStart, display.Frames);
        display.Shown = display.Frames;
        display.Frames = 0;
        display.SecondStart = now;
    }
    _renderer->RenderString(display.Font, std::to_wstring(display.Shown), 0.0f, 0.0f, -1, -1, 1,
                            oxel::graphics::Color(0xFFFFFFFFu), oxel::graphics::Color(0u));
}

void CApp::CallLuaFunction(const char* _name)
{
    if (m_Lua)
        m_Lua->CallLuaFunction(_name);
}

CApp* GetApp()
{
    return dynamic_cast<CApp*>(oxel::core::g_Application);
}

}  // namespace brim
