// The field runner's world: the application without a window, the settings the field and its
// effects read, the time manager on a clock moved by hand, the audio manager in its test mode, the
// host "main" with the sample scripts and recording hooks, a current profile, and one field.
#pragma once

#include "framework/misc/Vector.h"
#include "tools/field_sim/FieldWatch.h"
#include "tools/field_sim/Transcript.h"

#include <cstddef>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::lua {
class CLua;
}

namespace brim {

class CDifLevelInfo;
class CGameField;
class CMatchLevelInfo;
class CProfileDataClassic;
struct GameplaySettings;

namespace field_sim {

class CSimApplication;

class CSimulation
{
public:
    static constexpr int FrameMs = 16;

    explicit CSimulation(CTranscript& _transcript);
    ~CSimulation();                             // the field first, the application last
    CSimulation(const CSimulation&) = delete;
    CSimulation& operator=(const CSimulation&) = delete;

    // Runs in the program's own folder, as the game does. False when the world cannot be made.
    bool Start();
    // The host "main" Start fills, in place of a plain one (call before Start): the API sweep
    // keeps the reports of its own.
    void UseHost(std::unique_ptr<oxel::lua::CLua> _lua);
    oxel::lua::CLua* GetHost() const { return m_Lua.get(); }

    void Seed(uint32_t _seed);
    // A field of a catalogue level (game type 0 classic, 1 endless, 2 puzzle); false, with the
    // reason, when there is no such match-3 level.
    bool MakeCatalogueField(int _game_type, int _dif, int _index, std::string& _error);
    // A field of a start-field file: a GUID of the level-info folder or a path to an ".xml" file,
    // with the level's other attributes as "name=value" texts.
    bool MakeFileField(const std::string& _field, const std::vector<std::string>& _attributes, std::string& _error,
                       const CDifLevelInfo* _dif = nullptr);
    // The self-play's level: the "sample_autoplay" start field, with the steel and chains of the
    // campaign's hardest difficulty, gems to collect and no time limit.
    bool MakeAutoplayField(std::string& _error);
    // Runs the Lua file in the host "main", where "game.field" is the field; what it prints goes
    // into the transcript, a line for each call of "print". False, with the reason, when the
    // file does not load or raises an error.
    bool RunLuaFile(const std::string& _path, std::string& _error);
    // The left button pressed on the cell's centre, the pointer moved onto a cell's centre, the
    // button released.
    void Press(int _x, int _y);
    void Move(int _x, int _y);
    void Release();
    // The time manager's timers but the audio manager's: what effects leave behind shows here.
    size_t CountGameTimers() const;
    // One frame of 16 ms: the clock, the time manager, the audio, then the field.
    void Frame();
    // After each step: the sounds started and the score.
    void Report();

    CGameField* GetField() const { return m_Field.get(); }

private:
    static oxel::misc::Vector<int> CellCentre(int _x, int _y);
    void MakeField(const CMatchLevelInfo* _level);

    CTranscript& m_Transcript;
    std::unique_ptr<CSimApplication> m_Application;
    std::unique_ptr<oxel::lua::CLua> m_Lua;     // the host "main"
    CProfileDataClassic* m_ProfileData = nullptr;       // the current profile's; not owned
    std::unique_ptr<CDifLevelInfo> m_FileDifLevel;      // for a start-field file's level
    std::unique_ptr<CMatchLevelInfo> m_FileLevel;
    std::shared_ptr<GameplaySettings> m_Settings;
    std::unique_ptr<CGameField> m_Field;
    CFieldWatch m_Watch;
};

}  // namespace field_sim
}  // namespace brim
