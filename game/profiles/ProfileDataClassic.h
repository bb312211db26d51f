// The campaign's saved data of a profile: money, player level, score, the item levels, the
// progress of every level, the saved level and the snapshots for the town and the last game.
#pragma once

#include "game/gameplay/GameInfo.h"
#include "game/misc/Flags.h"
#include "game/profiles/ProfileRecords.h"
#include "game/profiles/ScoredProfileData.h"

#include <string>

namespace brim {

class CProfileDataClassic : public CScoredProfileData
{
public:
    using ItemsT = profiles::ItemsT;

    // Of type int: a flag word holds any combination of the bits.
    enum TutorialFlags : int
    {
        TutorialFlagGem = 1,
        TutorialFlagBuy = 2,
        TutorialFlagTotem = 4,
        TutorialFlagHint = 8,
        TutorialFlagHOG = 16,
        TutorialFlagPower = 32,
        TutorialFlagLowResources = 64,
        TutorialFlagLevel = 128,
        TutorialFlagDrop = 256,
        TutorialFlagHardLevels = 512,
        TutorialFlagExpertLevels = 1024,
        TutorialFlagPuzzleMode = 2048,
        TutorialFlagEndlessMode = 4096,
        TutorialFlagFirstHog = 8192,
        TutorialFlagFirstMove = 16384,
        TutorialFlagAfterFirstBuy = 32768,
    };

    CProfileDataClassic();

    // Keeps the snapshot with the player's values; the kind does not matter. True.
    bool CreateGameSnapShot(const GameInfo& _snapshot, int _kind) override;
    // Hands back the snapshot and restores the player's values kept with it. True.
    bool ReturnToGameSnapShot(GameInfo& _snapshot, int _unused) override;
    void Load(const oxel::core::CSettingsGroup& _game_info) override;
    void Save(oxel::misc::CXmlElement& _game_info) const override;

    int GetMoney() const { return m_ProfileInfo.Money; }
    void SetMoney(int _money) { m_ProfileInfo.Money = _money; }
    int GetPlayerLevel() const { return m_ProfileInfo.PlayerLevel; }
    // Only a level from 1 to the number of character levels.
    void SetPlayerLevel(int _level);
    // The stored level, 0 for an item never set, -1 for an id that names no item.
    int GetItemLevel(const std::wstring& _id) const;
    // An id that names no item is ignored.
    void SetItemLevel(const std::wstring& _id, int _level);
    // Whether the item's level was ever set.
    bool WasNotZero(const std::wstring& _id) const;

    // The default record outside the lists.
    LevelProgressInfo GetLevelProgress(int _dif_level, int _index) const;
    // Grows the list up to the entry; nothing outside 0..2 or for an index that is negative or
    // beyond profiles::MaxLevelsPerDifLevel.
    void SetLevelProgress(int _dif_level, int _index, const LevelProgressInfo& _info);

    void CreateSnapshot() { m_GameSnapShotInfo = m_ProfileInfo; }
    void ReturnToSnapshot() { m_ProfileInfo = m_GameSnapShotInfo; }
    void CreateTownSnapshot();
    // Also drops the saved level.
    void ReturnToTownSnapshot();
    // Within the integer range: scripts may set any score on either side.
    int GetScoreDelta() const;
    int GetPlayerLevelDelta() const { return m_ProfileInfo.PlayerLevel - m_GameSnapShotInfo.PlayerLevel; }

    int GetSavedLevelDifficulty() const { return m_SavedDifLevel; }
    void SetSavedLevelDifficulty(int _dif_level) { m_SavedDifLevel = _dif_level; }
    int GetSavedLevelIndex() const { return m_SavedLevelIndex; }
    void SetSavedLevelIndex(int _index) { m_SavedLevelIndex = _index; }
    bool HasSavedLevelInfo() const { return m_SavedDifLevel != -1 && m_SavedLevelIndex != -1; }
    void DropSavedLevelInfo() { m_SavedDifLevel = m_SavedLevelIndex = -1; }

    // The first level not finished yet in the first difficulty level the player has not played
    // through; (0, 0) when all are.
    LevelCoordinates GetNextNotPlayedLevel() const;
    // The n-th match level of the catalogue, counted from 1; (0, 0) when there is none.
    LevelCoordinates GetMatchLevelByIndex(int _n) const;
    // Finished entries whose progress is not -1.
    int GetFinishedLevels() const;
    // The last finished level, -1 and -1 for none.
    void GetLastFinishedLevel(int& _dif_level, int& _index) const;
    misc::CFlags<TutorialFlags>& GetTutorialFlags() { return m_TutorialFlags; }
    const misc::CFlags<TutorialFlags>& GetTutorialFlags() const { return m_TutorialFlags; }

private:
    profiles::LevelsProgressT m_LevelsProgress;
    ItemsT m_Items;                             // -1: never set
    GameInfo m_FieldSnapShot;
    ProfileInfo m_FieldSnapShotInfo;
    ProfileInfo m_GameSnapShotInfo;
    ProfileInfo m_WinSnapShotInfo;
    ItemsT m_WinSnapShotItems;
    int m_SavedDifLevel = -1;
    int m_SavedLevelIndex = -1;
    misc::CFlags<TutorialFlags> m_TutorialFlags;
};

}  // namespace brim
