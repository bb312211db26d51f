// The program's entry: the framework application on the standalone shell, run on the data
// beside the executable until its window closes.
#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/StandaloneApplication.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/dx/DX.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/Cursor.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/TimeLineWidget.h"
#include "framework/gui/TransformationWidget.h"
#include "framework/gui/TreeWidget.h"
#include "framework/gui/Window.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/misc/FileWatcher.h"
#include "framework/misc/MathUtils.h"
#include "framework/misc/StringTable.h"
#include "framework/misc/animation/Clip.h"
#include "game/DemoTree.h"
#include "game/RegisterGame.h"
#include "game/SamplePlayer.h"
#include "game/effects/EffectsSettings.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameFieldWidget.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/levels/GameStruct.h"
#include "game/levels/LevelInfo.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/ProfileManager.h"
#include "platform/win32/Automation.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Input.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Signals.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int FramesPerSecond = 60;
constexpr unsigned WindowWidth = 1024;
constexpr unsigned WindowHeight = 768;

// The panels the function keys switch between: F1 the first one, F2 the next and so on.
using PanelList = std::vector<boost::intrusive_ptr<oxel::gui::CWindow>>;

PanelList ShowDemoWindow(oxel::core::CApplication& _application);

// The level played on the field window, standing in for the game shell's scripts until they
// exist: the catalogue's first classic level for the current player. Made once loading has
// ended, as the field's images and settings come with it.
class CSampleGame
{
public:
    // Starts the level on the field widget of the window; false when there is none.
    bool Start(oxel::gui::CWindow& _window)
    {
        using namespace brim;
        auto* widget = dynamic_cast<CGameFieldWidget*>(_window.GetWidget(L"field", true).get());
        if (!widget)
            return false;
        CGameStruct::Instance().Init();
        const CLevelsSystem* classic = CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypeClassic);
        const auto* level = dynamic_cast<const CMatchLevelInfo*>(classic ? classic->GetLevel(0, 0) : nullptr);
        CProfile* profile = CProfileManager::Instance().GetCurrentProfile();
        if (!level || !profile)
            return false;
        m_Settings = std::make_unique<GameplaySettings>(level);
        m_Settings->GetInfoFromProfile(&profile->GetClassicData());
        m_Settings->FormSettingsInfo();
        widget->InitGameField(level, &profile->GetClassicData(), m_Settings.get(), false);
        // The scripts play on it as "game.field".
        if (oxel::lua::CLua* scripts = oxel::lua::GetLua(L"main"))
            SetLuaGameField(*scripts, widget->GetGameField());
        return widget->GetGameField() != nullptr;
    }

    // Takes the field from the scripts, before it goes.
    void TakeFieldFromScripts()
    {
        if (oxel::lua::CLua* scripts = oxel::lua::GetLua(L"main"))
            brim::SetLuaGameField(*scripts, nullptr);
    }

private:
    std::unique_ptr<brim::GameplaySettings> m_Settings;     // the field's; the field must go first
};

// The tools panel: the time line's close button sends the main window back to the first panel.
class CToolsPanel : public oxel::gui::CWindow
{
public:
    void OnChildAction(const std::wstring& _action, oxel::gui::CWidget* _child) override
    {
        oxel::gui::CWindow::OnChildAction(_action, _child);
        if (_action == L"timeline_close" && OnClose)
            OnClose();
    }

    std::function<void()> OnClose;
};

// A picture drawn into the editing frame's quadrilateral, under the frame's lines and handles:
// a child of the frame widget, in its coordinates.
class CFramedPicture : public oxel::gui::CWidget
{
public:
    CFramedPicture(const oxel::gui::CTransformationWidget& _frame, oxel::graphics::CAnimatedTexture* _texture)
        : CWidget(L"framed_picture", 0, 0), m_Frame(_frame), m_Texture(_texture)
    {
    }

    void DoDraw(oxel::graphics::CRenderer* _renderer) const override
    {
        if (m_Texture)
            _renderer->RenderTexturePoly4(m_Texture->GetTexture(0.0f), m_Frame.GetLocation().GetPoly(),
                                          oxel::graphics::Color());
    }

private:
    const oxel::gui::CTransformationWidget& m_Frame;  // the parent, which outlives its children
    oxel::graphics::CAnimatedTexture* m_Texture;      // a resource, not owned
};

// Fills the tools panel: three bars on the time line, one span assigned and one key point
// locked; the editing frame set to the picture's rectangle, which it then draws.
void FillToolsPanel(oxel::gui::CWindow& _panel)
{
    using namespace oxel;
    if (auto* time_line = dynamic_cast<gui::CTimeLineWidget*>(_panel.GetWidget(L"timeline", true).get()))
    {
        const struct
        {
            const wchar_t* Name;
            std::vector<int32_t> Frames;
        } bars[] = {{L"Position", {0, 20, 45, 80}}, {L"Rotation", {10, 40, 65}}, {L"Colour", {0, 30, 99}}};
        int32_t user_data = 0;
        for (const auto& bar : bars)
        {
            gui::CTimeLineWidget::CAnimationBarWidget* added = time_line->AddAnimationBar(bar.Name, user_data++);
            if (!added)
                break;
            for (int32_t frame : bar.Frames)
                added->InsertKeyPoint(frame, false, 0);
        }
        if (gui::CTimeLineWidget::CAnimationBarWidget* first = time_line->GetAnimationBarByUserData(0))
        {
            gui::CTimeLineWidget::CAnimationBarWidget::AnimationIteratorT spans = first->GetAnimations();
            if (!spans.IsEnd())
                spans.Get()->SetAssigned(true);
        }
        if (gui::CTimeLineWidget::CAnimationBarWidget* second = time_line->GetAnimationBarByUserData(1))
        {
            if (gui::CTimeLineWidget::CKeyPointWidget* locked = second->GetKeyPointByFrame(40))
                locked->SetLock(true);
        }
    }
    auto* frame = dynamic_cast<gui::CTransformationWidget*>(_panel.GetWidget(L"tools_frame", true).get());
    auto* picture = dynamic_cast<gui::CImageWidget*>(_panel.GetWidget(L"tools_picture", true).get());
    if (frame && picture)
    {
        picture->AddFlags(gui::CBaseWidget::FlagHidden);
        const misc::Vector<float> place = picture->GetOffset() - frame->GetOffset();
        const misc::Vector<float>& size = picture->GetSize();
        frame->SetLocation(misc::Location(misc::Poly4FromRect(misc::Rect<float>(place.X, place.Y, size.X, size.Y))));
        frame->PivotToCenter();
        frame->AddWidget(boost::intrusive_ptr<gui::CWidget>(new CFramedPicture(*frame, picture->GetImage().GetTexture())));
    }
}


// Particles over the first screen: a trail that follows a figure of eight and a burst of sparks
// somewhere on the screen now and then. Made once loading has ended (their sprites load with it).
class CParticleDemo
{
public:
    static constexpr float BurstPeriodMs = 1800.0f;

    explicit CParticleDemo(const oxel::core::CSettingsGroup& _library)
    {
        m_Trail.Load(_library.GetChildByAttribute(L"particle", L"id", L"trail"));
        m_Burst.Load(_library.GetChildByAttribute(L"particle", L"id", L"burst"));
    }

    void Update()
    {
        const oxel::core::CTimer* timer = m_Trail.GetTimer();
        const float t = timer ? timer->GetTime() / 1000.0f : 0.0f;
        m_Trail.SetLocation(512.0f + 330.0f * std::sin(0.9f * t), 400.0f + 150.0f * std::sin(1.8f * t));
        m_Trail.Update();
        const oxel::core::CTimer* burst_timer = m_Burst.GetTimer();
        if (!burst_timer || burst_timer->GetTime() > BurstPeriodMs)
        {
            m_Burst.DropOldPos();
            m_Burst.SetLocation(200.0f + 624.0f * oxel::misc::Random(), 150.0f + 300.0f * oxel::misc::Random());
            m_Burst.Reset();
        }
        m_Burst.Update();
    }

    void Draw(oxel::graphics::CRenderer* _renderer) const
    {
        m_Trail.Render(_renderer);
        m_Burst.Render(_renderer);
    }

private:
    oxel::graphics::CParticleSystem m_Trail;
    oxel::graphics::CParticleSystem m_Burst;
};

// The game shows only its windows: once the loading thread has loaded the images of
// "properties/resources.xml", the main window of the widget tree.
class CGameApplication : public oxel::core::CApplication
{
public:
    void OnUpdate() override
    {
        if (!m_WindowShown && GetLoadingState() == LoadingFinished)
        {
            // The static settings of the field and its effects, once.
            brim::effects::LoadEffectsSettings();
            m_Panels = ShowDemoWindow(*this);
            m_Game = std::make_unique<CSampleGame>();
            if (!m_Game->Start(*m_Panels.back()))
                GetLog().LogString(oxel::core::CLogClient::Error, L"The first level could not start.");
            // Custom cursors are on by default; their pictures exist once loading is done.
            oxel::gui::CCursor::Instance().EnableCustomCursors(true);
            m_WindowShown = true;
            platform::NoteFrameMark("first screen");
            m_Particles = std::make_unique<CParticleDemo>(GetSettings().GetChild(L"Particles"));
        }
        if (m_Particles)
            m_Particles->Update();
    }

    void Draw(oxel::graphics::CRenderer* _renderer) override
    {
        CApplication::Draw(_renderer);
        // The particles belong to the demo's panels, not to the field.
        if (m_Particles && !IsFieldShown())
            m_Particles->Draw(_renderer);
    }

    void Deinit() override
    {
        m_Particles.reset();                    // its timers go before the time manager
        // The field, with the timers of its effects, goes before its settings and the time
        // manager, and after the scripts let it go.
        if (m_Game)
            m_Game->TakeFieldFromScripts();
        m_Panels.clear();
        GetGUI().ReleaseWindows();
        m_Game.reset();
        brim::effects::ReleaseEffectsSettings();  // so do the effects' prototypes
        m_GameTimer.Reset(nullptr);
        CApplication::Deinit();
    }

    // The clock of the games played: attached under the time manager's root once the
    // framework has started.
    void AttachGameTimer()
    {
        m_GameTimer.Reset(GetTimeManager().AttachTimer(L"game_timer", nullptr));
    }

    // A function key switches the main window's panel before the key goes on to the widgets.
    LRESULT WindowProc(HWND _window, uint32_t _message, WPARAM _wparam, LPARAM _lparam) override
    {
        const auto key = static_cast<size_t>(_wparam);
        const auto first_key = static_cast<size_t>(VK_F1);
        if (_message == WM_KEYDOWN && key >= first_key && key < first_key + m_Panels.size())
        {
            const boost::intrusive_ptr<oxel::gui::CBaseWindow> main = GetMainWindow();
            const boost::intrusive_ptr<oxel::gui::CWindow>& panel = m_Panels[key - first_key];
            if (main && main->GetChildWindow() != panel)
                main->AddChildWindow(panel);
        }
        return CApplication::WindowProc(_window, _message, _wparam, _lparam);
    }

private:
    // The field window is the last panel.
    bool IsFieldShown()
    {
        const boost::intrusive_ptr<oxel::gui::CBaseWindow> main = GetMainWindow();
        return main && !m_Panels.empty() && main->GetChildWindow() == m_Panels.back();
    }

    bool m_WindowShown = false;
    oxel::core::CTimerWrapper m_GameTimer;      // "game_timer"
    PanelList m_Panels;
    std::unique_ptr<CParticleDemo> m_Particles;
    std::unique_ptr<CSampleGame> m_Game;
};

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

    // Why the game cannot be shown, or null when its window and drawing device exist or the
    // start-up ended before the window system was asked (another copy of the game runs).
    const wchar_t* ScreenFailure()
    {
        if (!m_Tried)
            return nullptr;
        if (!m_Started)
            return L"The main window could not be made: the window system did not start.";
        if (!GetWindow())
            return L"The main window could not be made.";
        if (!oxel::graphics::g_DX || !oxel::graphics::g_DX->IsInitialized())
            return L"The drawing device could not be made.";
        return nullptr;
    }

private:
    bool m_Tried = false;                       // Init was called
    bool m_Started = false;                     // and the window system started
};

// Loads the window "demo" of the GUI file, lays it out and makes it the main window, with the
// field's window "game" as its child window; returns the panels in function-key order, the
// field's last.
PanelList ShowDemoWindow(oxel::core::CApplication& _application)
{
    using namespace oxel;
    core::CSettings& settings = _application.GetSettings();
    settings.LoadXml(L"properties/gui.xml");
    settings.LoadXml(L"properties/guitemplates.xml");
    const core::CSettingsGroup& templates = settings.GetChild(L"GUITemplates");
    const core::CSettingsGroup& element = settings.GetChildByAttribute(L"window", L"id", L"demo", true);
    boost::intrusive_ptr<gui::CBaseWindow> window(new gui::CBaseWindow(L"demo"));
    window->Load(element, templates);
    window->UpdateLayout();

    PanelList panels;
    for (const wchar_t* id : {L"first", L"editors", L"containers", L"tools", L"game"})
    {
        const bool tools = std::wstring(id) == L"tools";
        boost::intrusive_ptr<gui::CWindow> panel(tools ? new CToolsPanel() : new gui::CWindow());
        panel->Load(settings.GetChildByAttribute(L"window", L"id", id, true), templates);
        panel->UpdateLayout();
        if (tools)
            FillToolsPanel(*panel);
        panels.push_back(panel);
    }
    for (const boost::intrusive_ptr<gui::CWindow>& panel : panels)
    {
        if (auto* tree = dynamic_cast<gui::CTreeWidget*>(panel->GetWidget(L"files", true).get()))
            brim::FillDemoTree(*tree, lua::GetLua(L"main"));
    }
    window->AddChildWindow(panels.back());
    if (auto* tools = dynamic_cast<CToolsPanel*>(panels[3].get()))
    {
        gui::CBaseWindow* main = window.get();
        gui::CWindow* first = panels.front().get();
        tools->OnClose = [main, first] { main->AddChildWindow(first); };
    }
    _application.SetMainWindow(window);
    return panels;
}

}  // namespace

int main()
{
    using namespace oxel;

    // Nothing is reloaded while the game runs.
    misc::CFileWatcher::SetWatchingDisabled(true);
    // Objects a definition keeps hidden are never made in the game.
    misc::anim::CClip::SetLoadHiddenObjects(false);
    SetCurrentDirectoryW(platform::GetProgramFolder().c_str());

    // Ctrl+C and SIGTERM close the game as its window's close box does, so saves complete.
    platform::CloseOnTerminationSignals();

    auto application = std::make_unique<CGameApplication>();
    misc::CStringTable::Instance().SetFileName(L"properties\\strings.xml");
    // Created here and never deleted by the application; it outlives it.
    CGameShell shell;
    application->SetSystemIntegration(&shell);
    application->LimitFPS(FramesPerSecond);
    std::unique_ptr<lua::CLua> scripts;     // the host "main"; goes before the application
    const bool started = application->Init();
    if (started)
    {
        application->AttachGameTimer();
        application->GetSettings().LoadXml(L"properties/constants.xml");
        application->GetSettings().LoadXml(L"properties/common_settings/upgrades.xml");

        // Achievements and the player. No profile list is read yet, so the game plays as one
        // fresh profile.
        brim::CAchievements::Instance().LoadSettings();
        brim::EnsureSamplePlayer();

        scripts = std::make_unique<lua::CLua>(L"main", true);
        lua::RegisterFrameworkApi(*scripts);
        brim::RegisterLuaApi(*scripts);
        scripts->LoadScript(L"scripts\\main.lua");
        graphics::LoadParticles(application->GetSettings(), false);
        application->GetRenderer()->SetSourceResolution(WindowWidth, WindowHeight);
        application->ChangeScreenMode(false, true, WindowWidth, WindowHeight);
    }
    // Without a window or a drawing device nothing could ever end the frame loop. A start-up
    // that found another copy of the game running (and told it to show itself) ends quietly.
    const wchar_t* failure = shell.ScreenFailure();
    if (failure)
    {
        application->GetLog().LogString(core::CLogClient::Error, failure);
        std::fprintf(stderr, "brim: %ls\n", failure);
    }
    else if (started)
    {
        application->GetSettings().LoadXml(L"properties\\sounds.xml");
        application->GetSettings().LoadXml(L"properties\\resources.xml");
        application->GetSettings().LoadXml(L"properties\\fonts.xml");
        application->StartLoading();
        application->Run();
    }
    application->Deinit();
    std::fflush(stdout);
    std::fflush(stderr);
    scripts.reset();
    application.reset();
    return failure ? 1 : 0;
}
