// The records the three kinds of profile data share.
#include "game/profiles/ProfileRecords.h"

#include "framework/core/Settings.h"
#include "framework/misc/XmlWriter.h"
#include "game/gameplay/GameInfo.h"
#include "game/gameplay/NameTables.h"
#include "game/levels/GameStruct.h"
#include "game/misc/GameMath.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <limits>

namespace brim {

// Moves the records that the profile data classes share between memory and XML, and answers where
// the player should go on. The head functions cover the saved level, the flags, the player's
// values and the items; others cover the progress lists and single field snapshots. Each loader
// looks up the names its saver writes and fills objects the caller has already made. Money, score
// and best time pass through ReadClampedInt or ReadFiniteFloat, so an edited number cannot leave
// its range.
void ProfileInfo::Load(const oxel::core::CSettingsGroup& _element)
{
    profiles::ReadClampedInt(_element, L"money", Money);
    _element.ReadValue(L"player_level", PlayerLevel);
    profiles::ReadClampedInt(_element, L"score", Score);
}

void ProfileInfo::Save(oxel::misc::CXmlElement& _element) const
{
    _element.WriteIntAttribute("money", Money);
    _element.WriteIntAttribute("player_level", PlayerLevel);
    _element.WriteIntAttribute("score", Score);
}

void LevelProgressInfo::Load(const oxel::core::CSettingsGroup& _element)
{
    _element.ReadValue(L"progress", Progress);
    profiles::ReadFiniteFloat(_element, L"best_time", BestTime);
    _element.ReadValue(L"finished", Finished);
    _element.ReadValue(L"moves_count", MovesCount);
}

void LevelProgressInfo::Save(oxel::misc::CXmlElement& _element) const
{
    _element.WriteIntAttribute("progress", Progress);
    _element.Attr("best_time", BestTime);
    _element.Attr("finished", Finished);
    // A saved level may therefore lack this attribute. LoadLevels reads each level into a fresh
    // entry, so no count of an earlier level can remain there.
    if (MovesCount > 0)
        _element.WriteIntAttribute("moves_count", MovesCount);
}

namespace profiles {

// Gives each known id an entry. LoadItems visits just the entries already present, so the map must
// be made here before a load; an empty one would stay empty.
ItemsT MakeItems(int _level)
{
    ItemsT items;
    for (const wchar_t* id : items::g_ItemIds)
        items.emplace(id, _level);
    return items;
}

// Goes by the map's ids and not by the file's, so an id in the file that names no item is never
// added.
void LoadItems(const oxel::core::CSettingsGroup& _element, ItemsT& _items)
{
    for (auto& [id, level] : _items)
        _element.ReadValue(id, level);
}

void SaveItems(oxel::misc::CXmlElement& _element, const ItemsT& _items)
{
    // The ids are plain ASCII, so their narrow form is their text.
    for (const auto& [id, level] : _items)
    {
        const std::string name(id.begin(), id.end());
        _element.WriteIntAttribute(name.c_str(), level);
    }
}

// Outside the stored range the answer is a default entry, the same as for a level never stored.
// The difficulty is tested first because the last test indexes _levels with it.
LevelProgressInfo GetLevelProgress(const LevelsProgressT& _levels, int _dif_level, int _index)
{
    if (_dif_level < 0 || _dif_level >= static_cast<int>(_levels.size()) || _index < 0 ||
        _index >= static_cast<int>(_levels[_dif_level].size()))
        return LevelProgressInfo();
    return _levels[_dif_level][_index];
}

void SetLevelProgress(LevelsProgressT& _levels, int _dif_level, int _index, const LevelProgressInfo& _info)
{
    // The upper bound on the index also limits how far the resize below can grow a list.
    if (_dif_level < 0 || _dif_level >= static_cast<int>(_levels.size()) || _index < 0 ||
        _index >= MaxLevelsPerDifLevel)
        return;
    std::vector<LevelProgressInfo>& list = _levels[_dif_level];
    // Storing index 4 in a list of 2 makes it 5 long; entries 2 and 3 are default ones.
    if (static_cast<int>(list.size()) <= _index)
        list.resize(_index + 1);
    list[_index] = _info;
}

void LoadLevels(const oxel::core::CSettingsGroup& _levels_info, LevelsProgressT& _levels)
{
    for (const oxel::core::CSettingsGroup* dif = _levels_info.GetChildRef(L"dif_level"); dif;
         dif = dif->GetNextSiblingRef())
    {
        // A missing or unreadable index must not pass for difficulty 0, so it starts out of range
        // and the element is skipped.
        int index = -1;
        dif->ReadValue(L"index", index);
        if (index < 0 || index >= static_cast<int>(_levels.size()))
            continue;
        std::vector<LevelProgressInfo>& list = _levels[index];
        // The file's list replaces the old one, and of two elements with the same index the later
        // wins. Difficulties the file does not name keep their lists.
        list.clear();
        for (const oxel::core::CSettingsGroup* level = dif->GetChildRef(L"level");
             level && static_cast<int>(list.size()) < MaxLevelsPerDifLevel; level = level->GetNextSiblingRef())
        {
            list.emplace_back();
            list.back().Load(*level);
        }
    }
}

void SaveLevels(oxel::misc::CXmlElement& _game_info, const LevelsProgressT& _levels)
{
    oxel::misc::CXmlElement levels_info(&_game_info, "levels_info");
    for (size_t dif = 0; dif < _levels.size(); ++dif)
    {
        oxel::misc::CXmlElement dif_level(&levels_info, "dif_level");
        dif_level.WriteIntAttribute("index", static_cast<int32_t>(dif));
        // A level's place in the list is its index; none is written, so the order and the default
        // entries between played levels must be kept.
        for (const LevelProgressInfo& info : _levels[dif])
        {
            oxel::misc::CXmlElement level(&dif_level, "level");
            info.Save(level);
        }
    }
}

// The flags travel as a plain int because each kind of profile data has its own enum for them; the
// caller converts.
void LoadGameInfoHead(const oxel::core::CSettingsGroup& _game_info, int& _level_index, int& _dif_level,
                      int& _tutorial_flags, ProfileInfo& _profile, ProfileInfo& _game_snap_shot, ItemsT& _items)
{
    _game_info.ReadValue(L"level_index", _level_index);
    _game_info.ReadValue(L"dif_level", _dif_level);
    _tutorial_flags = _game_info.GetIntValue(L"tutorial_flags");
    _profile.Load(_game_info.GetChild(L"profile_data"));
    _game_snap_shot.Load(_game_info.GetChild(L"game_snap_shot"));
    LoadItems(_game_info.GetChild(L"items_info"), _items);
}

void SaveGameInfoHead(oxel::misc::CXmlElement& _game_info, int _level_index, int _dif_level, int _tutorial_flags,
                      const ProfileInfo& _profile, const ProfileInfo& _game_snap_shot, const ItemsT& _items)
{
    _game_info.WriteIntAttribute("level_index", _level_index);
    _game_info.WriteIntAttribute("dif_level", _dif_level);
    _game_info.WriteIntAttribute("tutorial_flags", _tutorial_flags);
    {
        // The inner braces end each child element before its next sibling begins.
        oxel::misc::CXmlElement profile_data(&_game_info, "profile_data");
        _profile.Save(profile_data);
    }
    {
        oxel::misc::CXmlElement game_snap_shot(&_game_info, "game_snap_shot");
        _game_snap_shot.Save(game_snap_shot);
    }
    oxel::misc::CXmlElement items_info(&_game_info, "items_info");
    SaveItems(items_info, _items);
}

void LoadFieldSnapShot(const oxel::core::CSettingsGroup& _snapshot, ProfileInfo& _info, GameInfo& _field)
{
    _info.Load(_snapshot.GetChild(L"profile_info"));
    // Without a field_info the caller's field stays as it was, although the player's values have
    // been loaded.
    if (const oxel::core::CSettingsGroup* field_info = _snapshot.GetChildRef(L"field_info"))
        _field.Load(*field_info);
}

void SaveFieldSnapShot(oxel::misc::CXmlElement& _snapshot, const ProfileInfo& _info, const GameInfo& _field)
{
    {
        oxel::misc::CXmlElement profile_info(&_snapshot, "profile_info");
        _info.Save(profile_info);
    }
    oxel::misc::CXmlElement field_info(&_snapshot, "field_info");
    _field.Save(field_info);
}

// Finds the first difficulty whose list differs in length from the catalogue's and returns its
// count of leading finished levels as the index. With lists of 10 and 3 entries against 10 levels
// each, and the first two of the 3 finished, the result is {1, 2}.
LevelCoordinates GetNextNotPlayedLevel(const CLevelsSystem& _catalogue, const LevelsProgressT& _levels, bool _puzzle)
{
    for (int dif = 0; dif < static_cast<int>(_levels.size()); ++dif)
    {
        const std::vector<LevelProgressInfo>& list = _levels[dif];
        const int count = _catalogue.GetLevelsCount(dif);
        if (static_cast<int>(list.size()) == count)
            continue;
        int finished = 0;
        while (finished < static_cast<int>(list.size()) && list[finished].Finished)
            ++finished;
        // The lengths differ here, so this is reached only by a list longer than the catalogue's;
        // the puzzle game then gets {-1, -1} instead of an index past the last level.
        if (_puzzle && finished >= count)
            return {-1, -1};
        return {dif, finished};
    }
    // Every list matches the catalogue in length: back to the first level.
    return {0, 0};
}

int AddClamped(int _value, int _more)
{
    // Widening one operand first makes the sum 64-bit: 2147483647 + 1 is 2147483648 there and is
    // clamped back to 2147483647, where an int sum would overflow.
    return misc::ClampToInt(int64_t(_value) + _more);
}

void ReadClampedInt(const oxel::core::CSettingsGroup& _element, const wchar_t* _name, int& _value)
{
    if (!_element.IsValue(_name))
        return;
    const std::wstring text = _element.GetStringValue(_name);
    // The first character is tested because wcstoll would also skip leading blanks; such texts are
    // left to ReadValue.
    const bool integer = !text.empty() && (std::iswdigit(text[0]) || text[0] == L'-' || text[0] == L'+');
    wchar_t* end = nullptr;
    // Saturates at the 64-bit range, far past the int's.
    const long long read = integer ? std::wcstoll(text.c_str(), &end, 10) : 0;
    // The whole text must be used up. "3000000000" is clamped to 2147483647, while "12x" and a
    // lone "-" go on to ReadValue.
    if (integer && end != text.c_str() && *end == L'\0')
        _value = misc::ClampToInt(read);
    else
        _element.ReadValue(_name, _value);      // an empty text is 0; one that is no number stays
}

void ReadFiniteFloat(const oxel::core::CSettingsGroup& _element, const wchar_t* _name, float& _value)
{
    if (!_element.IsValue(_name))
        return;
    // Starts from the current value, so a read that stores nothing leaves it unchanged. An
    // infinity or NaN becomes 0, not the earlier value.
    float read = _value;
    _element.ReadOptionalFloat(_name, read);
    _value = std::isfinite(read) ? read : 0.0f;
}

}  // namespace profiles

}  // namespace brim
