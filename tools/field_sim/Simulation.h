// The field runner's world: the application without a window, the settings the field and its
// effects read, the time manager on a clock moved by hand, the audio manager in its test mode, the
// host "main" with the sample scripts and recording hooks, a current profile, and one field.
#pragma once

#include "tools/field_sim/Transcript.h"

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

    void Seed(uint32_t _seed);
    // A field of a catalogue level (game type 0 classic, 1 endless, 2 puzzle); false, with the
    // reason, when there is no such match-3 level.
    bool MakeCatalogueField(int _game_type, int _dif, int _index, std::string& _error);
    // A field of a start-field file: a GUID of the level-info folder or a path to an ".xml" file,
    // with the level's other attributes as "name=value" texts.
    bool MakeFileField(const std::string& _field, const std::vector<std::string>& _attributes, std::string& _error);
    // A left press and release on the cell's centre.
    void Press(int _x, int _y);
    // One frame of 16 ms: the clock, the time manager, the audio, then the field.
    void Frame();
    // After each step: the sounds started and the score.
    void Report();

    CGameField* GetField() const { return m_Field.get(); }

private:
    void MakeField(const CMatchLevelInfo* _level);

    CTranscript& m_Transcript;
    std::unique_ptr<CSimApplication> m_Application;
    std::unique_ptr<oxel::lua::CLua> m_Lua;     // the host "main"
    CProfileDataClassic* m_ProfileData = nullptr;       // the current profile's; not owned
    std::unique_ptr<CDifLevelInfo> m_FileDifLevel;      // for a start-field file's level
    std::unique_ptr<CMatchLevelInfo> m_FileLevel;
    std::unique_ptr<GameplaySettings> m_Settings;
    std::unique_ptr<CGameField> m_Field;
};

}  // namespace field_sim
}  // namespace brim
