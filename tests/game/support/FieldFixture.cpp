// A field in a test.
#include "tests/game/support/FieldFixture.h"

#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/RuntimeRandom.h"
#include "framework/misc/animation/Clip.h"
#include "game/RegisterGame.h"
#include "game/effects/EffectsSettings.h"
#include "game/effects/cap/Selector.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/ProfileManager.h"
#include "tests/support/SoundFiles.h"
#include "tools/field_text/FieldText.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace brim::test {

namespace {

// Goes in front of each XML text when it is written. WriteFile adds it by itself; the methods that
// write straight into a CTempDir have to join it on, so the texts below start at their root
// element.
const char* const Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A short stand-alone set of settings. The selector's clip_id must stay equal to the id in
// SelectorClip, which LoadSelector writes. LoadGameEffectsSettings removes this whole group before
// it reads the game's own.
const char* const Constants = R"(<Constants>
  <hint_on_field clip_id="hint_on_field"/>
  <start_level_options level_name_pos="332 300">
    <stage id="gem" pre_delay="300" delay="200" max_show_time="1500" add_sound="stage_gem"/>
    <stage id="chain" pre_delay="300" delay="200" max_show_time="1500" add_sound="stage_chain"/>
    <stage id="bonus" pre_delay="300" delay="200" max_show_time="1500" add_sound="stage_bonus"/>
  </start_level_options>
  <shake_options fade="8" max_force="8" fps="30">
    <dynamite base="2" incres_by_level="1.5"/>
    <score_frenzy on_start="6" on_match="2.5"/>
  </shake_options>
  <fly_score_options min_scale="0.4" max_scale="1.0" max_points_count="10000" mid_scale="0.5"
                     mid_points_count="1000" over_mid_scale="0.7"/>
  <effects_on_caps>
    <selector clip_id="cap_selector"/>
  </effects_on_caps>
  <cursor_light_options radius="125" over_radius="40" light_sector="60" koef_overed="0.6"/>
  <mix_field mix_time="850"/>
</Constants>)";

// Written and loaded only while the achievements singleton has no settings, so one load serves the
// later tests of the same process.
const char* const Achievements = R"(<Achievements>
  <ach id="supercombo" score="10" image="a" title="t" description="d"/>
  <ach id="fast_destroy" score="10" image="a" title="t" description="d"/>
  <ach id="super_regime_5_activations" score="10" image="a" title="t" description="d"/>
  <ach id="seven_caps" score="10" image="a" title="t" description="d"/>
  <ach id="super_regime_60_activations" score="10" image="a" title="t" description="d" max_progress="60" show_progress_step="10"/>
  <ach id="cups_destroyer" score="10" image="a" title="t" description="d" max_progress="10000" show_progress_step="1000"/>
  <ach id="one_million_scores" score="10" image="a" title="t" description="d" max_progress="1000000" show_progress_step="100000"/>
  <ach id="gems_2500" score="10" image="a" title="t" description="d" max_progress="2500" show_progress_step="250"/>
  <ach id="combo_10_gems" score="10" image="a" title="t" description="d"/>
  <ach id="reactor" score="10" image="a" title="t" description="d"/>
  <ach id="combo_bonuses" score="10" image="a" title="t" description="d"/>
  <ach id="combo_ice" score="10" image="a" title="t" description="d"/>
  <ach id="fast_gems_collect" score="10" image="a" title="t" description="d"/>
</Achievements>)";

// Every game hook the field calls, recording its name and arguments.
const char* const Hooks = R"lua(
calls = {}
-- kinds names how each argument prints: "p" a position, "c" a cell, anything else as it is.
local function record(name, kinds)
    kinds = kinds or ""
    return function(...)
        local parts = {}
        for i = 1, select("#", ...) do
            local value = select(i, ...)
            local kind = kinds:sub(i, i)
            if kind == "p" then
                value = "(" .. value.X .. ", " .. value.Y .. ")"
            elseif kind == "c" then
                local pos = value.GetCellPos()
                value = "cell(" .. pos.X .. ", " .. pos.Y .. ")"
            end
            parts[#parts + 1] = tostring(value)
        end
        calls[#calls + 1] = name .. "(" .. table.concat(parts, ", ") .. ")"
    end
end
function TakeCalls()
    local text = table.concat(calls, "\n")
    calls = {}
    return text
end
game = {}
for _, name in ipairs({"OnAddScore", "OnPlayerDestroyMatch", "OnAllGemsCollected", "OnNoEffects",
                       "OnNoMoves", "OnCreateSnapshot", "OnLoseGame"}) do
    game[name] = record("game." .. name)
end
game.IsLuaEffects = function() record("game.IsLuaEffects")() return false end
avatar_widget = {ChangeMood = record("avatar_widget.ChangeMood")}
effects_widget = {}
for name, kinds in pairs({AddFlyGem = "np", AddBonusToCellByMatch = "cn", AddTimeBonus = "np", AddMovesHint = "np"}) do
    effects_widget[name] = record("effects_widget." .. name, kinds)
end
achievements = {_ShowPopup = record("achievements._ShowPopup")}
)lua";

// Outside the class because the time source is given a plain function, Now, which has no object to
// read from. All manual clocks share this one value, so only one should live at a time.
double g_ClockMs = 1000.0;

}  // namespace

CManualClock::CManualClock()
{
    // The value survives from one test to the next; without this reset a test would start at
    // whatever time the last one reached.
    g_ClockMs = 1000.0;
    oxel::core::CTimeSource::SetClock(&Now);
}

CManualClock::~CManualClock()
{
    // The time source keeps the function beyond this object's life, so it is taken back here. It
    // is set to null, not to an earlier clock: clocks do not nest.
    oxel::core::CTimeSource::SetClock(nullptr);
}

void CManualClock::Advance(double _ms)
{
    // Only the number changes here. Timers notice at the next Update of the time manager, so a
    // test that calls this directly must update as well.
    g_ClockMs += _ms;
}

double CManualClock::Now()
{
    return g_ClockMs;
}

CFieldFixture::CFieldFixture()
{
    // The application seeds the game's generator from the clock; a field test plays the same
    // caps on every run, so a long cascade cannot come only now and then.
    oxel::misc::RuntimeSrand(1);
    // The file goes into the fixture's folder and is then loaded by its bare name, which works
    // only while that folder is the current one.
    WriteFile("constants.xml", Constants);
    EXPECT_TRUE(Application.GetSettings().LoadXml(L"constants.xml"));
    Application.GetTimeManager().Update();      // from here on, time moves only with the clock
    GameTimer = Application.GetTimeManager().AttachTimer(L"game_timer", nullptr);
    Lua = std::make_unique<oxel::lua::CLua>(L"main", false);
    oxel::lua::RegisterFrameworkApi(*Lua);      // texts come back through the string class
    RegisterLuaApi(*Lua);                       // hooks are handed cells
    // The script fills the global tables with recorders that add a line to calls. They return
    // nothing, except game.IsLuaEffects, which records its call and then answers false.
    EXPECT_TRUE(Lua->Run(std::string(Hooks)));

    CAchievements& achievements = CAchievements::Instance();
    if (achievements.GetAchievementsSettings().empty())
    {
        WriteFile("properties/achievements.xml", Achievements);
        achievements.LoadSettings();
    }
    CGameField::LoadSettings();
    // A profile of its own per test: its achievements start from nothing.
    static int profiles = 0;
    // The counter lasts as long as the process, so names run Tester1, Tester2 and so on. The name
    // is kept because the destructor deletes the profile by it.
    ProfileName = L"Tester" + std::to_wstring(++profiles);
    CProfileManager::Instance().CreateProfile(ProfileName, true);
    // No rows still give a level and its settings, so a test may call MakeField or Settings
    // without setting a start field first.
    SetStartField({});
}

CFieldFixture::~CFieldFixture()
{
    // Members are destroyed only after this body ends. Without the explicit reset the field would
    // still be alive while the effects' prototypes and the profile are removed.
    m_Field.reset();
    // The effects' prototypes hold timers of this application's time manager.
    effects::ReleaseEffectsSettings();
    // The game's manager outlives the test and holds at most 100 profiles: the test's own goes.
    while (CProfileManager::Instance().GetProfile(ProfileName))
        CProfileManager::Instance().DeleteProfile(ProfileName);
}

// Registers every type with the same sound file, so a test tells sounds apart by type alone. A
// failed assertion leaves only this method: the test goes on, without the new audio manager.
void CFieldFixture::EnableSounds(const std::vector<std::wstring>& _types)
{
    ASSERT_TRUE(oxel::test::WriteTone((Folder.Path() / "field_sound.wav").string(), oxel::test::SoundWav, 22050, 1,
                                      2205));
    auto audio = std::make_unique<oxel::sound::CAudioManager>(
        Application.GetTimeManager().AttachTimer(L"AudioManager", nullptr));
    for (const std::wstring& type : _types)
    {
        ASSERT_TRUE(audio->AddSoundType(type, L"sound", L"field_sound.wav", -1, false));
        audio->SetSpeed(type, 1.0f);
    }
    Application.SetAudioManager(std::move(audio));
}

// Builds rows in which no two neighbours are equal: a step right adds 1 and a step down adds 2,
// both modulo 6. A full field therefore starts without a run of equal caps.
std::vector<std::string> CFieldFixture::QuietRows()
{
    std::vector<std::string> rows;
    for (int y = 0; y < CGameField::FieldSize; ++y)
    {
        std::string row;
        // Row 0 begins 0 1 2 3 4 5 0, row 1 begins 2 3 4 5 0 1 2, and row 3 repeats row 0, since 2
        // * 3 is 6.
        for (int x = 0; x < CGameField::FieldSize; ++x)
            row += (x ? " " : "") + std::to_string((x + 2 * y) % 6);
        rows.push_back(row);
    }
    return rows;
}

// The result is 0 also when there is no audio manager or the type was not registered, so a 0 alone
// does not show that the type exists.
int CFieldFixture::CountSoundPlays(const std::wstring& _type) const
{
    const oxel::sound::CAudioManager* audio = Application.GetAudioManager();
    const oxel::sound::CAudioManager::CSoundType* type = audio ? audio->FindType(_type) : nullptr;
    return type ? type->GetPlaying() : 0;
}

// Plays _ms as a series of frames: 40 ms in frames of 16 become 16, 16 and 8. Zero or negative
// time does nothing. _frame_ms must be above zero, or the time left would never shrink and the
// loop would not end.
void CFieldFixture::Advance(float _ms, float _frame_ms)
{
    for (float left = _ms; left > 0.0f; left -= _frame_ms)
    {
        // The clock moves first, then the timers, then the field, so the field updates with timers
        // that already show this frame's time. Without a field only the first two run.
        Clock.Advance(std::min(left, _frame_ms));
        Application.GetTimeManager().Update();
        if (m_Field)
            m_Field->Update();
    }
}

void CFieldFixture::WriteFile(const std::string& _relative, const std::string& _text)
{
    Folder.Write(_relative, Declaration + _text);
}

// Turns rows of text into a level: the caps are parsed, written as a level info file, and a level
// naming that file is loaded. It replaces the former level, whose raw pointer an existing field
// was given, so call MakeField afterwards.
void CFieldFixture::SetStartField(const std::vector<std::string>& _rows, const std::string& _level_attributes)
{
    // Indexed by column, then row. The loops below index it by the position of each token without
    // a check, so there may be at most 8 rows of 8 caps.
    CFieldCap caps[8][8];
    EXPECT_TRUE(field_text::ParseRows(_rows, caps)) << "a start row does not read";
    std::ostringstream file;
    file << "<LevelInfo>\n";
    for (size_t y = 0; y < _rows.size(); ++y)
    {
        // The row is split again only to count its caps; what is written comes from the parsed
        // caps, not from the token.
        std::istringstream tokens(_rows[y]);
        std::string token;
        file << "<row index=\"" << y << "\">";
        for (int x = 0; tokens >> token; ++x)
        {
            const CFieldCap& cap = caps[x][y];
            file << "<cap index=\"" << x << "\" type=\"" << cap.GetType() << "\"";
            if (cap.IsGem())
                file << " gem=\"true\"";
            if (cap.IsChain())
                file << " chain=\"true\"";
            if (cap.IsFixed())
                file << " fixed=\"true\"";
            // The file's bonus numbers lie one below the cap's: a GetBonus of 3 is written as
            // bonus="2". A cap without a bonus gets no attribute.
            if (cap.HasBonus())
                file << " bonus=\"" << cap.GetBonus() - 1 << "\"";
            if (cap.GetBonusForce() > 0)
                file << " bonus_force=\"" << cap.GetBonusForce() << "\"";
            file << "/>";
        }
        file << "</row>\n";
    }
    file << "</LevelInfo>\n";
    // Each call takes a new name, such as start1 and then start2, so a second start field in a
    // test does not overwrite the first one's file. The level finds the file by this guid.
    const std::string guid = "start" + std::to_string(m_StartFields++);
    WriteFile("properties/common_settings/level_info/" + guid + ".xml", file.str());
    std::string attributes = _level_attributes;
    // The caller's value wins. The default is added only when the name is absent, because XML does
    // not allow the same attribute twice in one element.
    if (attributes.find("dust_out_speed=") == std::string::npos)
        attributes += " dust_out_speed=\"0.02\"";
    WriteFile("level.xml", "<level level_info_guid=\"" + guid + "\" " + attributes + "/>");

    oxel::core::CSettings level;
    EXPECT_TRUE(level.LoadXml(L"level.xml"));
    m_Level = std::make_unique<CMatchLevelInfo>(0, 0, &m_Dif);
    m_Level->Load(level.GetChild(L"level"));
    // Made after Load because it is built from the level's pointer, and replaced together with the
    // level. A reference taken earlier from Settings() does not refer to this new object.
    m_Settings = std::make_shared<GameplaySettings>(m_Level.get());
}

GameplaySettings& CFieldFixture::Settings()
{
    // MakeField passes this same object to the field, so a test can change values here before it
    // makes one.
    return *m_Settings;
}

CGameField& CFieldFixture::MakeField(bool _restore)
{
    // The old field is destroyed before the new one is built. Assignment alone would construct the
    // new one first and have two alive at once. References from an earlier MakeField end here.
    m_Field.reset();
    m_Field = std::make_unique<CGameField>(m_Level.get(), &ProfileData, m_Settings, _restore);
    return *m_Field;
}

// Puts caps straight into the cells of an existing field, so MakeField must come first. Cells that
// the rows do not cover keep their caps. A token that does not parse ends the method with the
// earlier cells already changed.
void CFieldFixture::SetCaps(const std::vector<std::string>& _rows)
{
    for (size_t y = 0; y < _rows.size(); ++y)
    {
        std::istringstream tokens(_rows[y]);
        std::string token;
        for (int x = 0; tokens >> token; ++x)
        {
            CFieldCap cap;
            ASSERT_TRUE(field_text::ParseCap(token, cap)) << token;
            CFieldCell* cell = m_Field->GetCell(x, static_cast<int>(y));
            ASSERT_NE(cell, nullptr);
            if (cap.GetType() == CFieldCap::CapTypeEmpty)
            {
                // An empty cell is one with no cap at all, not one holding a cap of the empty
                // type.
                cell->SetCap(nullptr);
                continue;
            }
            // The parsed cap is a local that ends with this pass, so the cell is given a copy on
            // the heap. The fixture keeps no pointer to it.
            auto* made = new CFieldCap();
            *made = cap;
            cell->SetCap(made);
        }
    }
}

std::vector<std::string> CFieldFixture::Rows() const
{
    std::vector<std::string> rows;
    for (int y = 0; y < CGameField::FieldSize; ++y)
        rows.push_back(field_text::FormatRow(*m_Field, y));
    return rows;
}

int CFieldFixture::CountLockedCells() const
{
    int locked = 0;
    for (int x = 0; x < CGameField::FieldSize; ++x)
        for (int y = 0; y < CGameField::FieldSize; ++y)
            locked += m_Field->GetCell(x, y)->IsFree() ? 0 : 1;
    return locked;
}

// Returns the recorded hooks one per line, for example game.OnNoMoves() for a call without
// arguments, and clears the list. A second call gives only what came since, or an empty text.
std::string CFieldFixture::Calls()
{
    return Lua->CallLuaFunction<std::string>("TakeCalls");
}

void CFieldFixture::LoadGameEffectsSettings(const std::function<void(oxel::core::CSettings&)>& _edit)
{
    // A resource manager that the test has already set is kept.
    if (!Application.GetResourceManager())
        Application.SetResourceManager(std::make_unique<oxel::core::CResourceManager>());
    LoadGameEffectsSettings(Application, CurrentDir.Previous(), _edit);
}

void CFieldFixture::LoadGameEffectsSettings(oxel::core::CApplication& _application, const std::filesystem::path& _staged,
                                            const std::function<void(oxel::core::CSettings&)>& _edit)
{
    oxel::core::CSettings& settings = _application.GetSettings();
    // The game's constants replace the fixture's short ones, which would be found first.
    if (oxel::core::CSettingsGroup* own = settings.GetChildRef(L"Constants"))
        settings.RemoveChild(own);
    // The data's own paths are relative to the game's folder, the one the tests start in.
    oxel::test::CCurrentDir staged{_staged};
    // These paths resolve through staged, which lives until the method returns, so the loads
    // further down also run with the game's folder as the current one.
    EXPECT_TRUE(settings.LoadXml(L"properties/constants.xml"));
    EXPECT_TRUE(settings.LoadXml(L"properties/effects.xml"));
    EXPECT_TRUE(settings.LoadXml(L"properties/resources.xml"));
    // The library is the process's and may hold another test's folder: the game's clips.
    oxel::misc::anim::g_ClipLibrary.Load();
    // The test's own particles, if any, stay in front: lookups take the first of an id.
    if (oxel::core::CSettingsGroup* own = settings.GetChildRef(L"Particles"))
    {
        // The game's particles are read into settings of their own first, so they can be added
        // behind the test's instead of mixing with them during the load.
        oxel::core::CSettings sample;
        oxel::graphics::LoadParticles(sample, false);
        for (const auto& particle : sample.GetChild(L"Particles").GetChildren())
        {
            // A copy for each particle, so the application's settings do not share nodes with the
            // local sample.
            boost::shared_ptr<oxel::core::CSettingsGroup> copy(new oxel::core::CSettingsGroup());
            particle->CopyTo(*copy);
            own->AddChild(copy);
        }
    }
    else
        oxel::graphics::LoadParticles(settings, false);
    // The edit comes after all the files are in the settings and before anything below is built
    // from them, so its changes take effect. It may be left empty.
    if (_edit)
        _edit(settings);
    _application.Load();
    // The prototypes made here hold timers of _application, so effects::ReleaseEffectsSettings
    // must run while it still exists, as the fixture's destructor does.
    effects::LoadEffectsSettings();
}

// A frame that swells and shrinks around the cap, looping every 600 ms.
const char* const SelectorClip = R"(<Clip id="cap_selector" x="-45" y="-45" w="90" h="90">
  <image id="frame" vis="true" i_id="selector_frame" p="0 0" py="-45 -45 45 -45 45 45 -45 45" c="-1" at="1">
    <kp t="0" itpl="true" p="0 0" py="-45 -45 45 -45 45 45 -45 45" c="-1"/>
    <kp t="600" py="-40 -40 40 -40 40 40 -40 40"/>
  </image>
</Clip>)";

// The steps depend on each other: the clip file must exist before the library reads the folder,
// and the library must hold the clip before the selector looks it up. The constants must be loaded
// already.
void CFieldFixture::LoadSelector(const oxel::test::CTempDir& _folder)
{
    _folder.Write("clips/cap_selector.xml", Declaration + std::string(SelectorClip));
    // The library is the process's: read this test's folder.
    oxel::misc::anim::g_ClipLibrary.Load();
    // The field fixture's constants name this clip.
    effects::cap::CSelector::LoadSettings();
}

// Sets up the field's settings for an application that the caller owns, without the fixture's Lua,
// timer or level. _folder must be the current one, as the file is loaded by its bare name. The
// profile has a fixed name and is not deleted here.
void CFieldFixture::PrepareFieldSettings(oxel::core::CApplication& _application, const oxel::test::CTempDir& _folder)
{
    _folder.Write("field_constants.xml", Declaration + std::string(Constants));
    EXPECT_TRUE(_application.GetSettings().LoadXml(L"field_constants.xml"));
    CAchievements& achievements = CAchievements::Instance();
    if (achievements.GetAchievementsSettings().empty())
    {
        _folder.Write("properties/achievements.xml", Declaration + std::string(Achievements));
        achievements.LoadSettings();
    }
    CGameField::LoadSettings();
    CProfileManager::Instance().CreateProfile(L"Tester", true);
}

}  // namespace brim::test
