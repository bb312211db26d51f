// The benchmark's game on its stage.
#include "bench/field/FieldStage.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/gui/Window.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/FileWatcher.h"
#include "framework/misc/StringTable.h"
#include "framework/misc/animation/Clip.h"
#include "game/RegisterGame.h"
#include "game/SampleGame.h"
#include "game/effects/ColorToOffsetShader.h"
#include "game/effects/EffectsSettings.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameFieldWidget.h"
#include "game/levels/GameStruct.h"
#include "game/misc/Constants.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/BaseProfileData.h"
#include "game/profiles/ProfileManager.h"
#include "game/shell/GameBackground.h"
#include "game/strategy/BenchmarkStrategy.h"
#include "scene/LuaThreadManager.h"

#include <chrono>
#include <cmath>
#include <string>
#include <system_error>

namespace brim::bench {

namespace {

namespace fs = std::filesystem;

double g_ClockMs = 1000.0;

double SimulatedClock()
{
    return g_ClockMs;
}

const wchar_t* const PropertyFiles[] = {
    L"properties/constants.xml", L"properties/common_settings/town.xml",
    L"properties/common_settings/upgrades.xml", L"properties/effects.xml", L"properties/guitemplates.xml",
    L"properties/gui.xml", L"properties/fonts.xml", L"properties/resources.xml",
};

// The score of the data the field plays on and scores into: the sample game's own copy of the
// player's campaign data, never the player's. -1 without a field or data.
int FieldScore(const CGameField* _field)
{
    const CBaseProfileData* data = _field ? _field->GetProfileData() : nullptr;
    return data ? data->GetScore() : -1;
}

// The benchmark, noting the moves it makes and the game's outcome in the update that ends it.
// Later in that update the field deletes the finished strategy, whose destructor seeds the
// runtime's generator from the time of day: from there on the game no longer repeats between runs.
class CBenchmarkNotingEnd final : public strategy::CBenchmarkStrategy
{
public:
    CBenchmarkNotingEnd(CGameField& _field, Outcome& _outcome)
        : CBenchmarkStrategy(_field), m_Field(_field), m_Outcome(_outcome)
    {
    }

    void Update(float _dt) override
    {
        CBenchmarkStrategy::Update(_dt);
        m_Outcome.Moves = GetMovesMade();
        if (!IsFinished() || m_Outcome.Noted)
            return;
        m_Outcome.Noted = true;
        m_Outcome.Score = FieldScore(&m_Field);
        m_Field.GetHashBytes(m_Outcome.HashBytes);
    }

private:
    CGameField& m_Field;
    Outcome& m_Outcome;                         // the stage's
};

}  // namespace

void StartSimulatedClock()
{
    g_ClockMs = 1000.0;
    oxel::core::CTimeSource::SetClock(&SimulatedClock);
}

void StopSimulatedClock()
{
    oxel::core::CTimeSource::SetClock(nullptr);
}

CFieldStage::CFieldStage(oxel::core::CApplication& _application,
                         const std::function<void(std::unique_ptr<oxel::core::CResourceManager>)>& _give_resources,
                         const std::function<void(lua_State*)>& _lua_made)
    : m_Application(_application)
{
    namespace core = oxel::core;
    // As the game runs: no script, GUI or clip file is read again while it plays.
    oxel::misc::CFileWatcher::SetWatchingDisabled(true);
    oxel::misc::CStringTable::Instance().SetFileName(L"properties/strings.xml");
    oxel::misc::anim::CClip::SetLoadHiddenObjects(false);
    // The widgets the application's start-up registers, which the stage does not run: the game
    // window's labels are among them.
    oxel::gui::RegisterStandardWidgets();
    core::CSettings& settings = m_Application.GetSettings();
    for (const wchar_t* file : PropertyFiles)
        settings.LoadXml(file);
    m_Application.GetTimeManager().Update();
    m_GameTimer.Reset(m_Application.GetTimeManager().AttachTimer(L"game_timer", nullptr));

    m_Lua = std::make_unique<oxel::lua::CLua>(L"main", false);
    if (_lua_made)
        _lua_made(m_Lua->GetLuaState());
    oxel::lua::RegisterFrameworkApi(*m_Lua);
    RegisterLuaApi(*m_Lua);
    m_Lua->LoadScript(L"scripts/main.lua");

    // A player of its own, in a folder of its own, so no saved game changes the run.
    m_Saves = fs::temp_directory_path() /
              ("field_frame_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(m_Saves);
    CProfileManager& profiles = CProfileManager::Instance();
    profiles.SetSavesFolder(m_Saves.wstring());
    profiles.Load();
    // Read once a process, as the game does: a later stage finds them read.
    if (CAchievements::Instance().GetAchievementsSettings().empty())
        CAchievements::Instance().LoadSettings();
    m_Lua->CallLuaFunction("Init");

    auto resources = std::make_unique<core::CResourceManager>();
    core::CResourceManager* manager = resources.get();
    _give_resources(std::move(resources));
    oxel::graphics::LoadParticles(settings, false);
    manager->LoadResources(settings.GetChild(L"Resources"));
    manager->LoadResources(settings.GetChild(L"Fonts"));

    effects::LoadEffectsSettings();
    // The heat haze where the device has pixel shaders: the game window's script opens and
    // closes the pass around the window's children.
    effects::g_ColorToOffsetShader.Init();
    // As the game's loading window does while its loading thread works.
    effects::g_ColorToOffsetShader.WarmUp();
    CGameStruct::Instance().Init();
    CGameBackground::Instance().LoadSettings();
    CGameBackground::Instance().Init(0, 0);
}

CFieldStage::~CFieldStage()
{
    m_Field = nullptr;
    CSampleGame::TakeFieldFromScripts();
    m_Application.GetGUI().ReleaseWindows();
    m_Window.reset();
    m_Game.reset();
    effects::ReleaseEffectsSettings();
    zorn::CLuaThreadManager::Instance().Clear();
    // The scripts may still hold the window, and through it the field and its effects, whose
    // timers hang under the game timer: they go before it.
    m_Lua.reset();
    CGameBackground::Instance().Release();
    effects::g_ColorToOffsetShader.Release();
    m_GameTimer.Reset(nullptr);
    std::error_code error;
    fs::remove_all(m_Saves, error);
}

bool CFieldStage::Start()
{
    oxel::core::CSettings& settings = m_Application.GetSettings();
    m_Window.reset(new oxel::gui::CWindow());
    m_Window->Load(settings.GetChildByAttribute(L"window", L"id", L"game", true), settings.GetChild(L"GUITemplates"));
    m_Game = std::make_unique<CSampleGame>();
    if (!m_Game->Start(*m_Window))
        return false;
    m_Application.SetMainWindow(m_Window);
    auto* widget = dynamic_cast<CGameFieldWidget*>(m_Window->GetWidget(L"field", true).get());
    CGameField* field = widget ? widget->GetGameField() : nullptr;
    if (!field)
        return false;
    m_Field = field;
    if (oxel::gui::CBaseWidget* background = m_Window->GetWidget(L"game_background", true).get())
        field->SetShakedWidget(background);
    auto* benchmark = new CBenchmarkNotingEnd(*field, m_Outcome);
    benchmark->Load(misc::GetConstants().GetChildRef(L"benchmark"));
    m_PlannedFrames = static_cast<int>(std::ceil(benchmark->GetTotalDelay() / FrameMs)) + 1;
    field->SetStrategy(benchmark);
    return true;
}

void CFieldStage::Update()
{
    g_ClockMs += FrameMs;
    m_Application.GetTimeManager().Update();
    m_Application.GetGUI().Update();
}

void CFieldStage::Draw(oxel::graphics::CRenderer* _renderer)
{
    m_Application.Draw(_renderer);
}

Outcome CFieldStage::GetOutcome() const
{
    if (m_Outcome.Noted)
        return m_Outcome;
    Outcome now;
    now.Moves = m_Outcome.Moves;
    now.Score = FieldScore(m_Field);
    if (m_Field)
        m_Field->GetHashBytes(now.HashBytes);
    return now;
}

}  // namespace brim::bench
