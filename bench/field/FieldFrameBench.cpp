// The game's frame time on a field that plays itself: the first classic level in its window,
// with the game's data and scripts, under the benchmark strategy of the constants' "benchmark".
// A simulated clock moves exactly 1000/60 ms a frame, so the game played is the same on every
// device and machine; the steady clock times each frame's update, draw and present. Run in the
// program's folder (the staged data), as bench/run-all.sh does.
//
//   field_frame_bench [--frames N] [--device opengl|software]
//
// The run ends with the frame in which the benchmark ends (its total delay, the pre-start delay
// included), or after N frames when that comes first.
//
// Prints one line:
//   benchmark <device> frames N mean <ms> ms p99 <ms> ms max <ms> ms budget 16.7 ms over <frames>
//   alloc <per frame> rest_alloc <per frame at rest> rest_lua_alloc <per frame at rest>
//   score <profile score> hash <field hash>
// and on standard error how update, draw and present split the mean, and the frames over three
// budgets. A frame at rest starts and ends with no effect on the field and leaves its caps as they
// were (no bonus placed, nothing moved): the player is idle. rest_alloc counts operator new, rest_lua_alloc the blocks the
// scripts' Lua state makes or grows. The score and the hash are the game's when the benchmark
// ends, or after the last frame of a shorter run.
#include "bench/support/AllocationCounter.h"
#include "bench/support/DeviceBench.h"
#include "bench/support/LuaBlockCounter.h"
#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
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
#include "game/misc/MD5.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/ProfileManager.h"
#include "game/shell/GameBackground.h"
#include "game/strategy/BenchmarkStrategy.h"
#include "scene/LuaThreadManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double FrameMs = 1000.0 / 60.0;
constexpr double BudgetMs = 16.7;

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

struct Options
{
    int Frames = -1;                            // -1: until the benchmark ends
    bool Software = false;
};

bool ParseOptions(int _argc, char** _argv, Options& _options)
{
    for (int i = 1; i < _argc; ++i)
    {
        const std::string argument = _argv[i];
        if (argument == "--frames" && i + 1 < _argc)
            _options.Frames = std::atoi(_argv[++i]);
        else if (argument == "--device" && i + 1 < _argc)
        {
            const std::string device = _argv[++i];
            if (device != "software" && device != "opengl")
                return false;
            _options.Software = device == "software";
        }
        else
            return false;
    }
    return _options.Frames != 0;
}

double Ms(Clock::duration _duration)
{
    return std::chrono::duration<double, std::milli>(_duration).count();
}

// The game's outcome: the campaign's score and the bytes of the field's hash.
struct Outcome
{
    bool Noted = false;                         // by the benchmark as it ended
    int Score = -1;
    uint8_t HashBytes[256] = {};
};

// The current player's campaign score; -1 without a player.
int CampaignScore()
{
    brim::CProfile* profile = brim::CProfileManager::Instance().GetCurrentProfile();
    return profile ? profile->GetClassicData().GetScore() : -1;
}

// The benchmark, noting the game's outcome in the update that ends it. Later in that update the
// field deletes the finished strategy, whose destructor seeds the runtime's generator from the
// time of day: from there on the game no longer repeats between runs.
class CBenchmarkNotingEnd final : public brim::strategy::CBenchmarkStrategy
{
public:
    CBenchmarkNotingEnd(brim::CGameField& _field, Outcome& _outcome)
        : CBenchmarkStrategy(_field), m_Field(_field), m_Outcome(_outcome)
    {
    }

    void Update(float _dt) override
    {
        CBenchmarkStrategy::Update(_dt);
        if (!IsFinished() || m_Outcome.Noted)
            return;
        m_Outcome.Noted = true;
        m_Outcome.Score = CampaignScore();
        m_Field.GetHashBytes(m_Outcome.HashBytes);
    }

private:
    brim::CGameField& m_Field;
    Outcome& m_Outcome;                         // the stage's
};

// The game as its start-up and loading leave it, then the level and the benchmark.
class CFieldStage
{
public:
    explicit CFieldStage(oxel::bench::CDeviceStage& _device) : m_Application(_device.GetApplication())
    {
        using namespace oxel;
        // As the game runs: no script, GUI or clip file is read again while it plays.
        misc::CFileWatcher::SetWatchingDisabled(true);
        misc::CStringTable::Instance().SetFileName(L"properties/strings.xml");
        misc::anim::CClip::SetLoadHiddenObjects(false);
        // The widgets the application's start-up registers, which the bench does not run: the
        // game window's labels are among them.
        gui::RegisterStandardWidgets();
        core::CSettings& settings = m_Application.GetSettings();
        for (const wchar_t* file : PropertyFiles)
            settings.LoadXml(file);
        m_Application.GetTimeManager().Update();
        m_GameTimer.Reset(m_Application.GetTimeManager().AttachTimer(L"game_timer", nullptr));

        m_Lua = std::make_unique<lua::CLua>(L"main", false);
        lua_State* state = m_Lua->GetLuaState();
        m_LuaBlocks.Install(state);
        lua::RegisterFrameworkApi(*m_Lua);
        brim::RegisterLuaApi(*m_Lua);
        m_Lua->LoadScript(L"scripts/main.lua");

        // A player of its own, in a folder of its own, so no saved game changes the run.
        m_Saves = fs::temp_directory_path() /
                  ("field_frame_bench_" + std::to_string(Clock::now().time_since_epoch().count()));
        fs::create_directories(m_Saves);
        brim::CProfileManager& profiles = brim::CProfileManager::Instance();
        profiles.SetSavesFolder(m_Saves.wstring());
        profiles.Load();
        brim::CAchievements::Instance().LoadSettings();
        m_Lua->CallLuaFunction("Init");

        auto resources = std::make_unique<core::CResourceManager>();
        core::CResourceManager* manager = resources.get();
        m_Application.SetResourceManager(std::move(resources));
        graphics::LoadParticles(settings, false);
        manager->LoadResources(settings.GetChild(L"Resources"));
        manager->LoadResources(settings.GetChild(L"Fonts"));

        brim::effects::LoadEffectsSettings();
        // The heat haze where the device has pixel shaders: the game window's script opens and
        // closes the pass around the window's children.
        brim::effects::g_ColorToOffsetShader.Init();
        // As the game's loading window does while its loading thread works.
        brim::effects::g_ColorToOffsetShader.WarmUp();
        brim::CGameStruct::Instance().Init();
        brim::CGameBackground::Instance().LoadSettings();
        brim::CGameBackground::Instance().Init(0, 0);
    }

    ~CFieldStage()
    {
        m_Field = nullptr;
        brim::CSampleGame::TakeFieldFromScripts();
        m_Application.GetGUI().ReleaseWindows();
        m_Window.reset();
        m_Game.reset();
        brim::effects::ReleaseEffectsSettings();
        zorn::CLuaThreadManager::Instance().Clear();
        // The scripts may still hold the window, and through it the field and its effects,
        // whose timers hang under the game timer: they go before it.
        m_Lua.reset();
        brim::CGameBackground::Instance().Release();
        brim::effects::g_ColorToOffsetShader.Release();
        m_GameTimer.Reset(nullptr);
        std::error_code error;
        fs::remove_all(m_Saves, error);
    }

    // The level in the window "game" and the benchmark on its field; false when it cannot start.
    bool Start()
    {
        oxel::core::CSettings& settings = m_Application.GetSettings();
        m_Window.reset(new oxel::gui::CWindow());
        m_Window->Load(settings.GetChildByAttribute(L"window", L"id", L"game", true), settings.GetChild(L"GUITemplates"));
        m_Game = std::make_unique<brim::CSampleGame>();
        if (!m_Game->Start(*m_Window))
            return false;
        m_Application.SetMainWindow(m_Window);
        auto* widget = dynamic_cast<brim::CGameFieldWidget*>(m_Window->GetWidget(L"field", true).get());
        brim::CGameField* field = widget ? widget->GetGameField() : nullptr;
        if (!field)
            return false;
        m_Field = field;
        if (oxel::gui::CBaseWidget* background = m_Window->GetWidget(L"game_background", true).get())
            field->SetShakedWidget(background);
        auto* benchmark = new CBenchmarkNotingEnd(*field, m_Outcome);
        benchmark->Load(brim::misc::GetConstants().GetChildRef(L"benchmark"));
        // The update in which the total time passes the total delay, and one more for the
        // rounding of its sum.
        m_PlannedFrames = static_cast<int>(std::ceil(benchmark->GetTotalDelay() / FrameMs)) + 1;
        field->SetStrategy(benchmark);
        return true;
    }

    // The level's field; the widget keeps it for the whole run.
    brim::CGameField* Field() const { return m_Field; }

    int GetPlannedFrames() const { return m_PlannedFrames; }

    bool HasEnded() const { return m_Outcome.Noted; }

    uint64_t LuaAllocationCount() const { return m_LuaBlocks.MadeOrGrown(); }

    void Update()
    {
        g_ClockMs += FrameMs;
        m_Application.GetTimeManager().Update();
        m_Application.GetGUI().Update();
    }

    void Draw(oxel::graphics::CRenderer* _renderer) { m_Application.Draw(_renderer); }

    // The outcome noted when the benchmark ended; before its end, the game's now.
    Outcome GetOutcome() const
    {
        if (m_Outcome.Noted)
            return m_Outcome;
        Outcome now;
        now.Score = CampaignScore();
        if (m_Field)
            m_Field->GetHashBytes(now.HashBytes);
        return now;
    }

private:
    oxel::bench::CBenchApplication& m_Application;
    oxel::core::CTimerWrapper m_GameTimer;
    oxel::bench::CLuaBlockCounter m_LuaBlocks;  // the state's allocator while m_Lua lives
    std::unique_ptr<oxel::lua::CLua> m_Lua;
    fs::path m_Saves;
    boost::intrusive_ptr<oxel::gui::CWindow> m_Window;
    std::unique_ptr<brim::CSampleGame> m_Game;
    brim::CGameField* m_Field = nullptr;        // the widget's
    int m_PlannedFrames = 0;
    Outcome m_Outcome;                          // noted by the benchmark as it ends
};

double Percentile(std::vector<double> _values, double _part)
{
    if (_values.empty())
        return 0.0;
    std::sort(_values.begin(), _values.end());
    const size_t index = std::min(_values.size() - 1, static_cast<size_t>(std::ceil(_part * _values.size())) - 1);
    return _values[index];
}

}  // namespace

int main(int _argc, char** _argv)
{
    Options options;
    if (!ParseOptions(_argc, _argv, options))
    {
        std::fprintf(stderr, "usage: field_frame_bench [--frames N] [--device opengl|software]\n");
        return 1;
    }
    // The software device: the module loader reports the OpenGL device's module absent.
    if (options.Software)
        setenv("OXEL_NO_GL", "1", 1);
    oxel::core::CTimeSource::SetClock(&SimulatedClock);
    const char* device_name = options.Software ? "software" : "opengl";
    int result = 0;
    {
        oxel::bench::CDeviceStage device;
        if (!device.Open(options.Software ? 7 : 9))
        {
            std::fprintf(stderr, "field_frame_bench: %s\n", device.GetError().c_str());
            oxel::core::CTimeSource::SetClock(nullptr);
            return 2;
        }
        oxel::graphics::CRenderer* renderer = device.GetRenderer();
        CFieldStage stage(device);
        if (!stage.Start())
        {
            std::fprintf(stderr, "field_frame_bench: the first classic level does not start\n");
            result = 3;
        }
        else
        {
            const int frames = options.Frames > 0 ? options.Frames : stage.GetPlannedFrames();
            std::vector<double> totals, updates, draws, presents;
            totals.reserve(size_t(frames));
            updates.reserve(size_t(frames));
            draws.reserve(size_t(frames));
            presents.reserve(size_t(frames));
            const uint64_t allocations_before = oxel::bench::AllocationCount();
            // Frames at rest: the field without effects before and after, its caps unchanged.
            uint64_t rest_frames = 0, rest_allocations = 0, rest_lua_allocations = 0;
            uint8_t caps_before[256], caps_after[256];
            int frame = 0;
            for (; frame < frames && !stage.HasEnded(); ++frame)
            {
                const bool rest_before = stage.Field() && !stage.Field()->IsEffectsOnField();
                if (rest_before)
                    stage.Field()->GetHashBytes(caps_before);
                const uint64_t frame_lua_allocations = stage.LuaAllocationCount();
                const uint64_t frame_allocations = oxel::bench::AllocationCount();
                const Clock::time_point start = Clock::now();
                stage.Update();
                const Clock::time_point updated = Clock::now();
                if (renderer->BeginScene())
                {
                    stage.Draw(renderer);
                    const Clock::time_point drawn = Clock::now();
                    renderer->EndScene();
                    const Clock::time_point presented = Clock::now();
                    draws.push_back(Ms(drawn - updated));
                    presents.push_back(Ms(presented - drawn));
                    totals.push_back(Ms(presented - start));
                }
                else
                {
                    draws.push_back(0.0);
                    presents.push_back(0.0);
                    totals.push_back(Ms(updated - start));
                }
                updates.push_back(Ms(updated - start));
                const uint64_t allocated = oxel::bench::AllocationCount() - frame_allocations;
                const uint64_t lua_allocated = stage.LuaAllocationCount() - frame_lua_allocations;
                if (rest_before && stage.Field() && !stage.Field()->IsEffectsOnField())
                {
                    stage.Field()->GetHashBytes(caps_after);
                    if (std::memcmp(caps_before, caps_after, sizeof(caps_before)) == 0)
                    {
                        ++rest_frames;
                        rest_allocations += allocated;
                        rest_lua_allocations += lua_allocated;
                    }
                }
            }
            const double allocations = double(oxel::bench::AllocationCount() - allocations_before) / frame;
            const auto mean = [](const std::vector<double>& _values) {
                double sum = 0.0;
                for (double value : _values)
                    sum += value;
                return _values.empty() ? 0.0 : sum / double(_values.size());
            };
            const int over = static_cast<int>(
                std::count_if(totals.begin(), totals.end(), [](double _ms) { return _ms > BudgetMs; }));
            const Outcome outcome = stage.GetOutcome();
            const std::string hash = brim::misc::CMD5().GetHashString(outcome.HashBytes, sizeof(outcome.HashBytes));
            const double rest = rest_frames ? double(rest_allocations) / double(rest_frames) : 0.0;
            const double rest_lua = rest_frames ? double(rest_lua_allocations) / double(rest_frames) : 0.0;
            std::printf("benchmark %s frames %d mean %.3f ms p99 %.3f ms max %.3f ms budget %.1f ms over %d alloc %.2f "
                        "rest_alloc %.2f rest_lua_alloc %.2f score %d hash %s\n",
                        device_name, frame, mean(totals), Percentile(totals, 0.99),
                        *std::max_element(totals.begin(), totals.end()), BudgetMs, over, allocations, rest, rest_lua,
                        outcome.Score, hash.c_str());
            std::fprintf(stderr,
                         "split %s mean update %.3f draw %.3f present %.3f ms; p99 update %.3f draw %.3f present %.3f "
                         "ms; at rest %llu frames\n",
                         device_name, mean(updates), mean(draws), mean(presents), Percentile(updates, 0.99),
                         Percentile(draws, 0.99), Percentile(presents, 0.99),
                         static_cast<unsigned long long>(rest_frames));
            // Which frames go over the budget's three times, to tell a first-use stall from a
            // heavy stretch of play.
            std::fprintf(stderr, "slow %s:", device_name);
            for (size_t index = 0; index < totals.size(); ++index)
                if (totals[index] > 3.0 * BudgetMs)
                    std::fprintf(stderr, " frame %zu %.1f ms (update %.1f draw %.1f present %.1f);", index,
                                 totals[index], updates[index], draws[index], presents[index]);
            std::fprintf(stderr, "\n");
            std::fflush(stdout);
        }
    }
    oxel::core::CTimeSource::SetClock(nullptr);
    return result;
}
