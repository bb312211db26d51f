// The records the three kinds of profile data share: the player's values, the state of one
// level and a level's place in a catalogue, with their XML forms, and the item-level maps and
// level lists in theirs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace oxel::core {
class CSettingsGroup;
}
namespace oxel::misc {
class CXmlElement;
}

namespace brim {

class CLevelsSystem;
struct GameInfo;

// Money and player level are the campaign's; the other game types carry them unchanged.
struct ProfileInfo
{
    int Money = 0;
    int PlayerLevel = 1;
    int Score = 0;

    // "money", "player_level", "score"; reading keeps what is missing.
    void Load(const oxel::core::CSettingsGroup& _element);
    void Save(oxel::misc::CXmlElement& _element) const;
    bool operator==(const ProfileInfo& _other) const
    {
        return Money == _other.Money && PlayerLevel == _other.PlayerLevel && Score == _other.Score;
    }
};

// The state of one level.
struct LevelProgressInfo
{
    int Progress = -1;
    float BestTime = -1.0f;                     // milliseconds
    bool Finished = false;
    int MovesCount = 0;

    bool IsFinished() const { return Finished; }
    void SetFinished(bool _finished) { Finished = _finished; }
    int GetProgress() const { return Progress; }
    void SetProgress(int _progress) { Progress = _progress; }
    float GetBestTime() const { return BestTime; }
    void SetBestTime(float _time) { BestTime = _time; }
    int GetMovesCount() const { return MovesCount; }
    void SetMovesCount(int _count) { MovesCount = _count; }

    // The element "level": "progress", "best_time", "finished", and "moves_count" only above 0.
    void Load(const oxel::core::CSettingsGroup& _element);
    void Save(oxel::misc::CXmlElement& _element) const;
    bool operator==(const LevelProgressInfo& _other) const
    {
        return Progress == _other.Progress && BestTime == _other.BestTime && Finished == _other.Finished &&
               MovesCount == _other.MovesCount;
    }
};

// A level's place as the level catalogue counts it.
struct LevelCoordinates
{
    int DifLevel = 0;
    int LevelIndex = 0;
};

namespace profiles {

// Item id to level, ordered by the ids' code units.
using ItemsT = std::map<std::wstring, int>;
// One list per difficulty level; entry i is the level with index i.
using LevelsProgressT = std::array<std::vector<LevelProgressInfo>, 3>;

// A list never grows past this many levels, whatever a script or a file asks.
constexpr int MaxLevelsPerDifLevel = 10000;

// The 16 items at the level.
ItemsT MakeItems(int _level);
// Each item's attribute replaces its level when present; other attributes are ignored.
void LoadItems(const oxel::core::CSettingsGroup& _element, ItemsT& _items);
void SaveItems(oxel::misc::CXmlElement& _element, const ItemsT& _items);

// A copy of the entry; the default record outside the lists.
LevelProgressInfo GetLevelProgress(const LevelsProgressT& _levels, int _dif_level, int _index);
// Stores the entry, growing its list with default records up to it; nothing for a difficulty
// level outside 0..2 or an index outside 0..MaxLevelsPerDifLevel-1.
void SetLevelProgress(LevelsProgressT& _levels, int _dif_level, int _index, const LevelProgressInfo& _info);
// The element "levels_info" and its three "dif_level" children.
void LoadLevels(const oxel::core::CSettingsGroup& _levels_info, LevelsProgressT& _levels);
void SaveLevels(oxel::misc::CXmlElement& _game_info, const LevelsProgressT& _levels);

// What every game type's "game_info" starts with: "level_index", "dif_level", "tutorial_flags",
// then the elements "profile_data", "game_snap_shot" and "items_info". Reading keeps the level's
// place and the records' values that are missing; the flags read as 0 when missing.
void LoadGameInfoHead(const oxel::core::CSettingsGroup& _game_info, int& _level_index, int& _dif_level,
                      int& _tutorial_flags, ProfileInfo& _profile, ProfileInfo& _game_snap_shot, ItemsT& _items);
void SaveGameInfoHead(oxel::misc::CXmlElement& _game_info, int _level_index, int _dif_level, int _tutorial_flags,
                      const ProfileInfo& _profile, const ProfileInfo& _game_snap_shot, const ItemsT& _items);

// One kept field: the elements "profile_info" and "field_info"; a missing "field_info" keeps the
// field record.
void LoadFieldSnapShot(const oxel::core::CSettingsGroup& _snapshot, ProfileInfo& _info, GameInfo& _field);
void SaveFieldSnapShot(oxel::misc::CXmlElement& _snapshot, const ProfileInfo& _info, const GameInfo& _field);

// Over the catalogue: the first difficulty level whose list is not as long as its level count,
// with the number of finished entries at the start of its list; (0, 0) when every list is. With
// _puzzle, (-1, -1) instead when that number is not below the level count.
LevelCoordinates GetNextNotPlayedLevel(const CLevelsSystem& _catalogue, const LevelsProgressT& _levels, bool _puzzle);

// The sum, staying within the integer range instead of wrapping.
int AddClamped(int _value, int _more);

// The attribute as an int when present; a whole number past the int's range reads as its
// nearest end. Otherwise as the settings' ReadValue.
void ReadClampedInt(const oxel::core::CSettingsGroup& _element, const wchar_t* _name, int& _value);

// The attribute as a float when present; a value that is not finite reads as 0.
void ReadFiniteFloat(const oxel::core::CSettingsGroup& _element, const wchar_t* _name, float& _value);

}  // namespace profiles

}  // namespace brim
