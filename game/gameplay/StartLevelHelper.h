// The opening of a level: the whole field drops in, the level's name shows, then the gems, the
// chains and the bonuses are revealed one by one, each with a burst and a sound.
#pragma once

#include "framework/misc/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brim {

class CFieldCell;
class CGameField;

// Owned by the field, which makes it with InitStartLevel, updates it every frame and deletes it
// once it is finished or forced to finish. Main thread only.
class CStartLevelHelper
{
public:
    enum States
    {
        StateNotStarted = 0,
        StateDropping = 1,
        StateGems = 2,
        StateChains = 3,
        StateBonuses = 4,
        StateFinished = 5
    };

    enum Stages
    {
        StageGem = 0,
        StageChain = 1,
        StageBonus = 2,
        StagesCount = 3
    };

    // The options of one stage; times in milliseconds.
    struct StageOptions
    {
        float PreDelay = 0.0f;                  // before the stage's first reveal
        float Delay = 0.0f;                     // between two reveals
        float MaxShowTime = 0.0f;               // the longest the reveals after the first may take
        std::wstring Sound;                     // the sound type of a reveal
    };

    // Class-wide, from LoadSettings.
    struct Options
    {
        oxel::misc::Vector<float> LevelNamePos; // of the "start_level" clip, in field pixels
        StageOptions Stages[StagesCount];
    };

    // The field is not owned and must outlive the sequence; the text is the level's name.
    CStartLevelHelper(CGameField* _field, const std::wstring& _level_text);
    CStartLevelHelper(const CStartLevelHelper&) = delete;
    CStartLevelHelper& operator=(const CStartLevelHelper&) = delete;

    // Takes the field's caps out of sight: their cap effects go, they move 1000 pixels up, the
    // chained ones lose their chains until their turn; the gems, chains and bonuses are listed
    // and each list shuffled with the runtime's generator. Empty cells are passed over.
    void Prepare(CFieldCell (&_cells)[8][8]);
    // One state step a call; _elapsed in milliseconds.
    void Update(float _elapsed);
    // Puts every cap in its cell with its chain and all its cap effects, from any state.
    void Finish();
    bool IsFinished() const { return m_State == StateFinished; }

    // The options under "Constants" / "start_level_options"; run by the field's settings loader.
    static void LoadSettings();
    static const Options& GetOptions();

    int GetState() const { return m_State; }
    const std::vector<CFieldCell*>& GetChainCells() const { return m_ChainCells; }
    const std::vector<CFieldCell*>& GetGemCells() const { return m_GemCells; }
    const std::vector<CFieldCell*>& GetBonusCells() const { return m_BonusCells; }
    const std::wstring& GetLevelText() const { return m_LevelText; }

private:
    // The stage of the state 2, 3 or 4.
    void UpdateStage(int _stage, const std::vector<CFieldCell*>& _cells, float _k);
    void Reveal(int _stage, CFieldCell& _cell);
    // Leaves the stage's state for the next one; the scripts hear when the last stage ends.
    void NextState();

    CFieldCell* m_Cells[8][8] = {};             // [x][y]; not owned
    std::vector<CFieldCell*> m_ChainCells;      // cells whose cap was chained
    std::vector<CFieldCell*> m_GemCells;
    std::vector<CFieldCell*> m_BonusCells;
    CGameField* m_Field;                        // not owned: the owner
    int32_t m_State = StateNotStarted;
    float m_Time = 0.0f;                        // milliseconds in the current step
    float m_StepDuration = 1.0f;                // milliseconds; -1: the stage's pre-delay has not begun
    int32_t m_StepIndex = 0;                    // cells revealed in the current stage
    std::wstring m_LevelText;                   // the text of the "start_level" clip
};

}  // namespace brim
