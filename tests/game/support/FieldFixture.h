// A field in a test: the application with "game_timer", the host "main" whose game hooks
// record each call, a fresh current profile, and a level whose start field the test writes
// as rows of cap tokens (tools/field_text).
#pragma once

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/lua/Lua.h"
#include "framework/core/TimeManager.h"
#include "framework/sound/AudioManager.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/levels/DifLevelInfo.h"
#include "game/levels/LevelInfo.h"
#include "game/profiles/ProfileDataClassic.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brim::test {

// The classic data, keeping the kinds of the snapshots it was handed.
class CRecordingProfileData : public CProfileDataClassic
{
public:
    bool CreateGameSnapShot(const GameInfo& _snapshot, int _kind) override
    {
        SnapshotKinds.push_back(_kind);
        return CProfileDataClassic::CreateGameSnapShot(_snapshot, _kind);
    }

    std::vector<int> SnapshotKinds;
};

// Replaces the process clock with one the test moves, for the fixture's lifetime.
class CManualClock
{
public:
    CManualClock();
    ~CManualClock();
    CManualClock(const CManualClock&) = delete;
    CManualClock& operator=(const CManualClock&) = delete;

    void Advance(double _ms);
    static double Now();
};

// The application of a field test: the audio manager is the test's to give.
class CFieldApplication : public oxel::core::CApplication
{
public:
    void SetAudioManager(std::unique_ptr<oxel::sound::CAudioManager> _audio) { m_AudioManager = std::move(_audio); }
    void SetResourceManager(std::unique_ptr<oxel::core::CResourceManager> _resources)
    {
        m_ResourceManager = std::move(_resources);
    }
};

class CFieldFixture : public testing::Test
{
protected:
    CFieldFixture();
    ~CFieldFixture() override;

    // The level's start field: up to eight rows of up to eight tokens; cells not given are
    // drawn at random. The level's other attributes go into its element as they are.
    void SetStartField(const std::vector<std::string>& _rows, const std::string& _level_attributes = "");
    // Makes the field of the level (a new one replaces the old). The settings can be changed
    // before, through Settings().
    CGameField& MakeField(bool _restore = false);
    // Puts caps straight into the cells of the field, bypassing generation and its counters;
    // rows as for the start field, "" tokens left out keep their caps.
    void SetCaps(const std::vector<std::string>& _rows);
    // The field's rows as text.
    std::vector<std::string> Rows() const;
    // How many cells some effect holds.
    int CountLockedCells() const;

    GameplaySettings& Settings();
    CGameField& Field() { return *m_Field; }
    // The hooks called since the last Calls(), one "name(arguments)" per line.
    std::string Calls();
    // Runs frames of _frame_ms (the last one shorter) until _ms have passed: the clock moves,
    // the time manager updates, then the field, when there is one.
    void Advance(float _ms, float _frame_ms = 16.0f);
    // One frame of _ms.
    void Frame(float _ms) { Advance(_ms, _ms); }

    // What the game has loaded when it makes its effects' prototypes, read from the sample data
    // staged beside the test program: its constants (in place of the fixture's), its particles and
    // composite effects, and its images (known by their size, without a device); then the
    // prototypes. Settings the test loaded before come first, so its own particles win. _edit may
    // change the settings before the prototypes are made.
    void LoadGameEffectsSettings(const std::function<void(oxel::core::CSettings&)>& _edit = nullptr);

    // Writes a file below the test's current folder.
    void WriteFile(const std::string& _relative, const std::string& _text);

    oxel::test::CTempDir Folder;
    oxel::test::CCurrentDir CurrentDir{Folder.Path()};
    CManualClock Clock;                         // before the application, whose timers read it
    CFieldApplication Application;
    oxel::core::CTimer* GameTimer = nullptr;
    std::unique_ptr<oxel::lua::CLua> Lua;
    CRecordingProfileData ProfileData;
    std::wstring ProfileName;                   // the test's own current profile

    // Sounds of the field's effects.
    // An audio manager that knows the given sound types (no limit on plays, a short tone).
    void EnableSounds(const std::vector<std::wstring>& _types);
    // The sounds of the type started so far: nothing pumps the output, so none has ended.
    int CountSoundPlays(const std::wstring& _type) const;
    // Eight rows in which no two neighbours share a type: (x + 2y) mod 6, so no violet (6).
    static std::vector<std::string> QuietRows();

public:
    // For fixtures with an application of their own (one that draws, say): writes into the
    // folder and loads what a field needs of the settings (constants, achievements, the field's
    // own) and makes a fresh current profile. The application's folder is the current one.
    // LoadGameEffectsSettings for fixtures with an application of their own, which has its
    // resource manager; _staged is the folder of the sample data.
    static void LoadGameEffectsSettings(oxel::core::CApplication& _application, const std::filesystem::path& _staged,
                                        const std::function<void(oxel::core::CSettings&)>& _edit = nullptr);
    // The clip of the player's selector, which the game's data always has, and its prototype:
    // selecting a cap plays it.
    static void LoadSelector(const oxel::test::CTempDir& _folder);
    static void PrepareFieldSettings(oxel::core::CApplication& _application, const oxel::test::CTempDir& _folder);

private:
    CDifLevelInfo m_Dif;
    std::unique_ptr<CMatchLevelInfo> m_Level;
    std::shared_ptr<GameplaySettings> m_Settings;
    std::unique_ptr<CGameField> m_Field;
    int m_StartFields = 0;
};

}  // namespace brim::test
