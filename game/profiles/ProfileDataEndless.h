// The endless game's saved data of a profile: score, item levels, the saved level and the
// copies for the level start and the last game.
#pragma once

#include "game/gameplay/GameInfo.h"
#include "game/misc/Flags.h"
#include "game/profiles/ProfileRecords.h"
#include "game/profiles/ScoredProfileData.h"

#include <string>

namespace brim {

class CProfileDataEndless : public CScoredProfileData
{
public:
    // Of type int: a flag word holds any combination of the bits.
    enum TutorialFlags : int
    {
        TutorialFlagNoMoves = 1,
    };

    CProfileDataEndless();

    // Keeps the snapshot with the player's values; the kind does not matter. True.
    bool CreateGameSnapShot(const GameInfo& _snapshot, int _kind) override;
    // Hands back the snapshot and restores the player's values kept with it. True.
    bool ReturnToGameSnapShot(GameInfo& _snapshot, int _unused) override;
    void Load(const oxel::core::CSettingsGroup& _game_info) override;
    void Save(oxel::misc::CXmlElement& _game_info) const override;

    // The stored level; -1 for an id that names no item.
    int GetItemLevel(const std::wstring& _id) const;
    // An id that names no item is ignored.
    void SetItemLevel(const std::wstring& _id, int _level);
    void CreateStartLevelSnapshot() { m_GameSnapShotInfo = m_ProfileInfo; }
    void ReturnToStartLevelSnapshot() { m_ProfileInfo = m_GameSnapShotInfo; }
    // The player's values, the item levels and the play time back to a new profile's; the saved
    // level, the snapshots and the tutorial flags stay.
    void DropPlayerData();

    int GetSavedLevelDifficulty() const { return m_SavedDifLevel; }
    void SetSavedLevelDifficulty(int _dif_level) { m_SavedDifLevel = _dif_level; }
    int GetSavedLevelIndex() const { return m_SavedLevelIndex; }
    void SetSavedLevelIndex(int _index) { m_SavedLevelIndex = _index; }
    bool HasSavedLevelInfo() const { return m_SavedDifLevel != -1 && m_SavedLevelIndex != -1; }
    void DropSavedLevelInfo() { m_SavedDifLevel = m_SavedLevelIndex = -1; }
    // The saved level's running number in the endless catalogue, counted from 1.
    int GetSavedLevelNumber() const;
    misc::CFlags<TutorialFlags>& GetTutorialFlags() { return m_TutorialFlags; }
    const misc::CFlags<TutorialFlags>& GetTutorialFlags() const { return m_TutorialFlags; }

private:
    profiles::ItemsT m_Items;
    GameInfo m_FieldSnapShot;
    ProfileInfo m_FieldSnapShotInfo;
    ProfileInfo m_GameSnapShotInfo;             // the level start
    int m_SavedDifLevel = -1;
    int m_SavedLevelIndex = -1;
    misc::CFlags<TutorialFlags> m_TutorialFlags;
};

}  // namespace brim
