// The field runner's world.
#include "tools/field_sim/Simulation.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/gui/BaseWidget.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/FileWatcher.h"
#include "framework/misc/RuntimeRandom.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/StringTable.h"
#include "framework/misc/animation/Clip.h"
#include "framework/sound/AudioManager.h"
#include "game/RegisterGame.h"
#include "game/SamplePlayer.h"
#include "game/effects/EffectsSettings.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/levels/DifLevelInfo.h"
#include "game/levels/GameStruct.h"
#include "game/levels/LevelInfo.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/ProfileManager.h"
#include "platform/bass/AudioPump.h"
#include "platform/win32/Folders.h"

#include <lua.hpp>

#include <cstdlib>
#include <filesystem>
#include <utility>

namespace brim::field_sim {

namespace {

// "print" of the scripts the runner runs: the arguments as Lua's print shows them, tab apart.
int PrintToTranscript(lua_State* _state)
{
    auto* transcript = static_cast<CTranscript*>(lua_touserdata(_state, lua_upvalueindex(1)));
    std::string line;
    const int count = lua_gettop(_state);
    for (int i = 1; i <= count; ++i)
    {
        lua_getglobal(_state, "tostring");
        lua_pushvalue(_state, i);
        lua_call(_state, 1, 1);
        size_t length = 0;
        const char* text = lua_tolstring(_state, -1, &length);
        line += (i > 1 ? "\t" : "") + (text ? std::string(text, length) : std::string("?"));
        lua_pop(_state, 1);
    }
    transcript->Line(line);
    return 0;
}

constexpr uint32_t DefaultSeed = 1;             // runs without "seed" repeat too
constexpr int CellPixels = 83;
const wchar_t* const LevelInfoFolder = L"properties/common_settings/level_info";
const wchar_t* const DefaultDustOutSpeed = L"0.02";

// The clock of the time manager: it moves only by whole frames.
double g_ClockMs = 0.0;

double SimClock()
{
    return g_ClockMs;
}

}  // namespace

// The application without a window or drawing device: only the managers the field reaches.
// Init is never called, so no single-instance lock keeps a second runner or the game out.
class CSimApplication : public oxel::core::CApplication
{
public:
    void MakeManagers()
    {
        m_ResourceManager = std::make_unique<oxel::core::CResourceManager>();
        m_AudioManager = std::make_unique<oxel::sound::CAudioManager>(m_TimeManager.AttachTimer(L"AudioManager", nullptr));
    }
};

CSimulation::CSimulation(CTranscript& _transcript) : m_Transcript(_transcript)
{
}

CSimulation::~CSimulation()
{
    // The field holds the level, the settings and timers of the time manager.
    if (m_Lua)
        SetLuaGameField(*m_Lua, nullptr);
    m_Field.reset();
    effects::ReleaseEffectsSettings();
    m_Settings.reset();
    m_FileLevel.reset();
    m_Lua.reset();
    m_Application.reset();
    oxel::core::CTimeSource::SetClock(nullptr);
}

bool CSimulation::Start()
{
    using namespace oxel;
    namespace misc = oxel::misc;                // not the game's brim::misc
    misc::CFileWatcher::SetWatchingDisabled(true);
    misc::anim::CClip::SetLoadHiddenObjects(false);
    SetCurrentDirectoryW(platform::GetProgramFolder().c_str());
    // Sounds are started and recorded but never heard: no device, and they move only as far as
    // each frame pumps them.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("OXEL_AUDIO_MANUAL", "1", 1);
    core::CTimeSource::SetClock(&SimClock);

    m_Application = std::make_unique<CSimApplication>();
    misc::RuntimeSrand(DefaultSeed);
    misc::CStringTable::Instance().SetFileName(L"properties\\strings.xml");
    core::CSettings& settings = m_Application->GetSettings();
    bool loaded = settings.LoadXml(L"properties/constants.xml");
    loaded = settings.LoadXml(L"properties/common_settings/upgrades.xml") && loaded;
    loaded = settings.LoadXml(L"properties\\sounds.xml") && loaded;
    // The images, so that a blow cuts its cap's image as in the game; without a device each is
    // known by its size only.
    loaded = settings.LoadXml(L"properties/resources.xml") && loaded;
    // The composite particle effects.
    settings.LoadXml(L"properties/effects.xml");
    graphics::LoadParticles(settings, false);
    if (!loaded)
        return false;
    m_Application->GetTimeManager().AttachTimer(L"game_timer", nullptr);
    m_Application->MakeManagers();
    // The sound types and the images, here on the main thread rather than the loading thread.
    m_Application->Load();
    if (const sound::CAudioManager* audio = m_Application->GetAudioManager())
        m_Transcript.NameSounds(*audio, settings.GetChild(L"Sounds"));

    CAchievements::Instance().LoadSettings();
    effects::LoadEffectsSettings();
    m_ProfileData = &EnsureSamplePlayer().GetClassicData();
    m_Transcript.SetScore(m_ProfileData->GetScore());
    CGameStruct::Instance().Init();

    if (!m_Lua)
        m_Lua = std::make_unique<lua::CLua>(L"main", false);
    lua::RegisterFrameworkApi(*m_Lua);
    RegisterLuaApi(*m_Lua);
    m_Lua->LoadScript(L"scripts\\main.lua");
    return m_Transcript.InstallHooks(*m_Lua);
}

void CSimulation::UseHost(std::unique_ptr<oxel::lua::CLua> _lua)
{
    m_Lua = std::move(_lua);
}

void CSimulation::Seed(uint32_t _seed)
{
    oxel::misc::RuntimeSrand(_seed);
}

bool CSimulation::MakeCatalogueField(int _game_type, int _dif, int _index, std::string& _error)
{
    const CLevelsSystem* catalogue =
        CGameStruct::Instance().GetLevelsSystem(static_cast<CGameStruct::GameTypes>(_game_type));
    const CBaseLevelInfo* level = catalogue ? catalogue->GetLevel(_dif, _index) : nullptr;
    const auto* match = dynamic_cast<const CMatchLevelInfo*>(level);
    if (!match)
    {
        _error = level ? "not a match-3 level" : "no such level";
        return false;
    }
    MakeField(match);
    return true;
}

bool CSimulation::MakeAutoplayField(std::string& _error)
{
    const CLevelsSystem* catalogue = CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypeClassic);
    const int hardest = catalogue ? catalogue->GetDifLevelsCount() - 1 : -1;
    const CDifLevelInfo* dif = catalogue && hardest >= 0 ? catalogue->GetDifLevelInfo(hardest) : nullptr;
    if (!dif)
    {
        _error = "the catalogue has no difficulty";
        return false;
    }
    return MakeFileField("sample_autoplay", {"gems=40"}, _error, dif);
}

bool CSimulation::MakeFileField(const std::string& _field, const std::vector<std::string>& _attributes,
                                std::string& _error, const CDifLevelInfo* _dif)
{
    namespace fs = std::filesystem;
    // The level reads its start field by GUID in the level-info folder; a file elsewhere is
    // named by its path from that folder.
    std::wstring guid = oxel::misc::Utf8ToWide(_field);
    if (_field.find_first_of("/\\") != std::string::npos || fs::path(_field).extension() == ".xml")
    {
        const fs::path file(_field);
        std::error_code error;
        if (file.extension() != ".xml" || !fs::is_regular_file(file, error))
        {
            _error = "no start-field file " + _field;
            return false;
        }
        const fs::path folder = fs::current_path(error) / LevelInfoFolder;      // the program's folder
        guid = fs::relative(fs::absolute(file), folder, error).replace_extension().wstring();
        if (error || guid.empty())
        {
            _error = "cannot reach " + _field;
            return false;
        }
    }
    oxel::core::CSettingsGroup element(L"level");
    element.AddValue(L"level_info_guid", guid);
    bool dust_given = false;
    for (const std::string& attribute : _attributes)
    {
        const size_t equals = attribute.find('=');
        if (equals == 0 || equals == std::string::npos)
        {
            _error = "a level attribute is name=value: " + attribute;
            return false;
        }
        element.AddValue(oxel::misc::Utf8ToWide(attribute.substr(0, equals)),
                         oxel::misc::Utf8ToWide(attribute.substr(equals + 1)));
        dust_given = dust_given || attribute.compare(0, equals, "dust_out_speed") == 0;
    }
    // A level needs its dust to fade; the campaign's easiest rate unless the command gives one.
    if (!dust_given)
        element.AddValue(L"dust_out_speed", DefaultDustOutSpeed);
    m_Field.reset();
    m_Settings.reset();
    m_FileDifLevel = std::make_unique<CDifLevelInfo>();
    m_FileLevel = std::make_unique<CMatchLevelInfo>(0, 0, _dif ? _dif : m_FileDifLevel.get());
    m_FileLevel->Load(element);
    if (m_FileLevel->GetStartCells().empty())
    {
        _error = "the start field " + _field + " has no cells";
        return false;
    }
    MakeField(m_FileLevel.get());
    return true;
}

void CSimulation::MakeField(const CMatchLevelInfo* _level)
{
    if (m_Lua)
        SetLuaGameField(*m_Lua, nullptr);
    m_Field.reset();
    m_Watch.Reset();
    // The game's order: the level, then the player's items, then the values they select.
    m_Settings = std::make_shared<GameplaySettings>(_level);
    m_Settings->GetInfoFromProfile(m_ProfileData);
    m_Settings->FormSettingsInfo();
    m_Field = std::make_unique<CGameField>(_level, m_ProfileData, m_Settings, false);
    // The scripts reach the field as the game's do.
    if (m_Lua)
        SetLuaGameField(*m_Lua, m_Field.get());
}

oxel::misc::Vector<int> CSimulation::CellCentre(int _x, int _y)
{
    return oxel::misc::Vector<int>(CellPixels * _x + CellPixels / 2, CellPixels * _y + CellPixels / 2);
}

void CSimulation::Press(int _x, int _y)
{
    if (m_Field)
        m_Field->OnMouseDown(CellCentre(_x, _y), oxel::gui::CBaseWidget::LeftButton);
}

void CSimulation::Move(int _x, int _y)
{
    if (m_Field)
        m_Field->OnMouseMove(CellCentre(_x, _y));
}

void CSimulation::Release()
{
    if (m_Field)
        m_Field->OnMouseUp();
}

size_t CSimulation::CountGameTimers() const
{
    const oxel::core::CTimer* root = m_Application->GetTimeManager().GetRoot();
    const oxel::core::CTimer* audio = root->GetChildTimer(L"AudioManager");
    return root->GetSubtreeSize() - (audio ? audio->GetSubtreeSize() : 0);
}

void CSimulation::Frame()
{
    g_ClockMs += FrameMs;
    m_Application->GetTimeManager().Update();
    // The sounds move only as far as they are pumped; ended ones free their places.
    platform::bass::PumpAudio(FrameMs);
    if (oxel::sound::CAudioManager* audio = m_Application->GetAudioManager())
        audio->Update();
    if (m_Field)
        m_Field->Update();
}

void CSimulation::Report()
{
    if (const oxel::sound::CAudioManager* audio = m_Application->GetAudioManager())
        m_Transcript.CollectSounds(*audio);
    m_Transcript.CheckScore(m_ProfileData->GetScore());
    if (m_Field)
        m_Watch.Look(*m_Field, m_Transcript);
}

bool CSimulation::RunLuaFile(const std::string& _path, std::string& _error)
{
    if (!m_Lua)
    {
        _error = "no script host";
        return false;
    }
    lua_State* state = m_Lua->GetLuaState();
    const int top = lua_gettop(state);
    // The scripts' own print comes back when the file has run.
    lua_getglobal(state, "print");
    lua_pushlightuserdata(state, &m_Transcript);
    lua_pushcclosure(state, PrintToTranscript, 1);
    lua_setglobal(state, "print");
    bool ran = luaL_loadfile(state, _path.c_str()) == 0 && lua_pcall(state, 0, 0, 0) == 0;
    if (!ran)
    {
        const char* message = lua_tostring(state, -1);
        _error = message ? message : "the script failed";
        lua_pop(state, 1);
    }
    lua_pushvalue(state, top + 1);
    lua_setglobal(state, "print");
    lua_settop(state, top);
    return ran;
}

}  // namespace brim::field_sim
