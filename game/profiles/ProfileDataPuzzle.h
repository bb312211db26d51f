// The puzzle game's saved data of a profile: score, item levels, level progress, the saved
// level and a stack of field snapshots through which the player steps back.
#pragma once

#include "game/gameplay/GameInfo.h"
#include "game/misc/Flags.h"
#include "game/profiles/ProfileRecords.h"
#include "game/profiles/ScoredProfileData.h"

#include <vector>

namespace brim {

class CProfileDataPuzzle : public CScoredProfileData
{
public:
    // Of type int: a flag word holds any combination of the bits.
    enum TutorialFlags : int
    {
        TutorialFlagEmptyCell = 1,
        TutorialFlagNoHints = 2,
    };
    static constexpr int SnapShotsCount = 50;

    CProfileDataPuzzle();

    // Kind 1 (a field set up) stores into slot 0, and only while no turn is stored; any other
    // kind pushes one slot. A push onto a full stack drops slot 1 (the first turn) and shifts
    // the others down, so slot 0 always keeps the level's start. True when stored.
    bool CreateGameSnapShot(const GameInfo& _snapshot, int _kind) override;
    // Hands back the newest slot and restores the player's values stored with it. True.
    bool ReturnToGameSnapShot(GameInfo& _snapshot, int _unused) override;
    void Load(const oxel::core::CSettingsGroup& _game_info) override;
    void Save(oxel::misc::CXmlElement& _game_info) const override;

    void CreateSnapshot() { m_GameSnapShotInfo = m_ProfileInfo; }
    void ReturnToSnapshot() { m_ProfileInfo = m_GameSnapShotInfo; }
    LevelProgressInfo GetLevelProgress(int _dif_level, int _index) const;
    void SetLevelProgress(int _dif_level, int _index, const LevelProgressInfo& _info);
    // Drops the newest slot; false when only the level's start is stored.
    bool StepBack();
    int GetFieldSnapShotIndex() const { return m_FieldSnapShotIndex; }
    // The slots made so far; each is made when first used.
    int GetFieldSnapShotsHeld() const { return static_cast<int>(m_FieldSnapShots.size()); }

    int GetSavedLevelDifficulty() const { return m_SavedDifLevel; }
    void SetSavedLevelDifficulty(int _dif_level) { m_SavedDifLevel = _dif_level; }
    int GetSavedLevelIndex() const { return m_SavedLevelIndex; }
    void SetSavedLevelIndex(int _index) { m_SavedLevelIndex = _index; }
    bool HasSavedLevelInfo() const { return m_SavedDifLevel != -1 && m_SavedLevelIndex != -1; }
    // Also empties the snapshot stack down to slot 0.
    void DropSavedLevelInfo();

    LevelCoordinates GetNextNotPlayedLevel() const;
    // Finished entries, whatever their progress.
    int GetFinishedLevels() const;
    misc::CFlags<TutorialFlags>& GetTutorialFlags() { return m_TutorialFlags; }
    const misc::CFlags<TutorialFlags>& GetTutorialFlags() const { return m_TutorialFlags; }

private:
    profiles::LevelsProgressT m_LevelsProgress;
    profiles::ItemsT m_Items;
    std::vector<GameInfo> m_FieldSnapShots;     // up to SnapShotsCount slots, made on first use
    std::vector<ProfileInfo> m_FieldSnapShotInfos;
    ProfileInfo m_GameSnapShotInfo;
    int m_SavedDifLevel = -1;
    int m_SavedLevelIndex = -1;
    int m_FieldSnapShotIndex = 0;               // the newest slot in use
    misc::CFlags<TutorialFlags> m_TutorialFlags;

    void HoldSlot(int _slot);
};

}  // namespace brim
