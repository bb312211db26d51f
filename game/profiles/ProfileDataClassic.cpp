// The campaign's saved data of a profile.
#include "game/profiles/ProfileDataClassic.h"

#include "framework/core/Settings.h"
#include "framework/misc/XmlWriter.h"
#include "game/levels/GameStruct.h"
#include "game/levels/LevelInfo.h"
#include "game/misc/GameMath.h"
#include "game/profiles/ProfileManager.h"

namespace brim {

namespace {

// Holds a campaign player's live values and moves them between three snapshots and the XML save.
// Setters change the live values; creating a snapshot copies them aside and returning to it copies
// them back, so a return needs an earlier create or a Load, or it brings in defaults. Save and
// Load go through shared helpers in profiles, and several level queries measure the stored
// progress against the classic catalogue. The -1 below keeps an item never set apart from one
// stored at level 0.
constexpr int NeverSet = -1;

// The game structure must hold its classic levels system before a level query that uses this runs.
const CLevelsSystem& Catalogue()
{
    return *CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypeClassic);
}

}  // namespace

CProfileDataClassic::CProfileDataClassic()
    : m_Items(profiles::MakeItems(NeverSet)), m_WinSnapShotItems(profiles::MakeItems(NeverSet))
{
}

bool CProfileDataClassic::CreateGameSnapShot(const GameInfo& _snapshot, int /*_kind*/)
{
    // The field and the player's values are copied as a pair and replace the earlier pair; m_Items
    // is not part of it, so a return leaves the item levels as they are.
    m_FieldSnapShot = _snapshot;
    m_FieldSnapShotInfo = m_ProfileInfo;
    return true;
}

bool CProfileDataClassic::ReturnToGameSnapShot(GameInfo& _snapshot, int /*_unused*/)
{
    _snapshot = m_FieldSnapShot;
    m_ProfileInfo = m_FieldSnapShotInfo;
    return true;
}

void CProfileDataClassic::Load(const oxel::core::CSettingsGroup& _game_info)
{
    CBaseProfileData::Load(_game_info);
    int tutorial_flags = 0;
    profiles::LoadGameInfoHead(_game_info, m_SavedLevelIndex, m_SavedDifLevel, tutorial_flags, m_ProfileInfo,
                               m_GameSnapShotInfo, m_Items);
    // The enum is of type int, so a combined word such as 1 + 4 = 5 converts whole.
    m_TutorialFlags.SetFlags(static_cast<TutorialFlags>(tutorial_flags));
    const oxel::core::CSettingsGroup& win = _game_info.GetChild(L"win_snap_shot");
    m_WinSnapShotInfo.Load(win.GetChild(L"profile_info"));
    profiles::LoadItems(win.GetChild(L"items_info"), m_WinSnapShotItems);
    profiles::LoadLevels(_game_info.GetChild(L"levels_info"), m_LevelsProgress);
    const oxel::core::CSettingsGroup& field = _game_info.GetChild(L"field_snap_shot");
    profiles::LoadFieldSnapShot(field, m_FieldSnapShotInfo, m_FieldSnapShot);
}

void CProfileDataClassic::Save(oxel::misc::CXmlElement& _game_info) const
{
    CBaseProfileData::Save(_game_info);
    profiles::SaveGameInfoHead(_game_info, m_SavedLevelIndex, m_SavedDifLevel, m_TutorialFlags.GetFlags(),
                               m_ProfileInfo, m_GameSnapShotInfo, m_Items);
    {
        oxel::misc::CXmlElement win(&_game_info, "win_snap_shot");
        {
            // The inner scope ends this element before items_info opens, which makes the two
            // siblings, as Load looks them up.
            oxel::misc::CXmlElement profile_info(&win, "profile_info");
            m_WinSnapShotInfo.Save(profile_info);
        }
        oxel::misc::CXmlElement items_info(&win, "items_info");
        profiles::SaveItems(items_info, m_WinSnapShotItems);
    }
    profiles::SaveLevels(_game_info, m_LevelsProgress);
    oxel::misc::CXmlElement field(&_game_info, "field_snap_shot");
    profiles::SaveFieldSnapShot(field, m_FieldSnapShotInfo, m_FieldSnapShot);
}

void CProfileDataClassic::SetPlayerLevel(int _level)
{
    // A level out of range is dropped, not clamped: the old level stays.
    if (_level >= 1 && _level <= CProfileManager::GetCharacterLevelsCount())
        m_ProfileInfo.PlayerLevel = _level;
}

int CProfileDataClassic::GetItemLevel(const std::wstring& _id) const
{
    const auto item = m_Items.find(_id);
    if (item == m_Items.end())
        return -1;
    // Never set reads as 0 here, the same as a stored 0; WasNotZero tells the two apart.
    return item->second == NeverSet ? 0 : item->second;
}

void CProfileDataClassic::SetItemLevel(const std::wstring& _id, int _level)
{
    // Looks up without inserting, so unknown ids never enter the map. The level is stored
    // unchecked: -1 makes the item never set again.
    const auto item = m_Items.find(_id);
    if (item != m_Items.end())
        item->second = _level;
}

bool CProfileDataClassic::WasNotZero(const std::wstring& _id) const
{
    const auto item = m_Items.find(_id);
    return item != m_Items.end() && item->second > NeverSet;
}

LevelProgressInfo CProfileDataClassic::GetLevelProgress(int _dif_level, int _index) const
{
    return profiles::GetLevelProgress(m_LevelsProgress, _dif_level, _index);
}

void CProfileDataClassic::SetLevelProgress(int _dif_level, int _index, const LevelProgressInfo& _info)
{
    profiles::SetLevelProgress(m_LevelsProgress, _dif_level, _index, _info);
}

void CProfileDataClassic::CreateTownSnapshot()
{
    m_WinSnapShotInfo = m_ProfileInfo;
    m_WinSnapShotItems = m_Items;
}

void CProfileDataClassic::ReturnToTownSnapshot()
{
    // Level progress and tutorial flags are not in the town snapshot and survive the return.
    m_ProfileInfo = m_WinSnapShotInfo;
    m_Items = m_WinSnapShotItems;
    DropSavedLevelInfo();
}

int CProfileDataClassic::GetScoreDelta() const
{
    // Widened before subtracting: 2000000000 against -2000000000 gives 4000000000, which an int
    // cannot hold, and the clamp cuts it to the int's maximum.
    return misc::ClampToInt(int64_t(m_ProfileInfo.Score) - m_GameSnapShotInfo.Score);
}

LevelCoordinates CProfileDataClassic::GetNextNotPlayedLevel() const
{
    return profiles::GetNextNotPlayedLevel(Catalogue(), m_LevelsProgress, false);
}

LevelCoordinates CProfileDataClassic::GetMatchLevelByIndex(int _n) const
{
    const CLevelsSystem& catalogue = Catalogue();
    // The count runs on across difficulty levels, and other kinds of level do not advance it. With
    // match, other, match in the first one, _n = 2 gives (0, 2). An _n below 1 skips the search.
    int counted = 0;
    for (int dif = 0; dif < catalogue.GetDifLevelsCount() && _n >= 1; ++dif)
        for (int index = 0; index < catalogue.GetLevelsCount(dif); ++index)
            if (dynamic_cast<const CMatchLevelInfo*>(catalogue.GetLevel(dif, index)) && ++counted == _n)
                return {dif, index};
    return {0, 0};
}

int CProfileDataClassic::GetFinishedLevels() const
{
    int finished = 0;
    // Each entry that passes both tests adds 1, the bool being converted to int.
    for (const auto& list : m_LevelsProgress)
        for (const LevelProgressInfo& info : list)
            finished += info.Finished && info.Progress != -1;
    return finished;
}

void CProfileDataClassic::GetLastFinishedLevel(int& _dif_level, int& _index) const
{
    _dif_level = -1;
    _index = -1;
    const CLevelsSystem& catalogue = Catalogue();
    for (int dif = 0; dif < static_cast<int>(m_LevelsProgress.size()); ++dif)
    {
        const std::vector<LevelProgressInfo>& list = m_LevelsProgress[dif];
        const int count = catalogue.GetLevelsCount(dif);
        // A list as long as the catalogue's is judged by its last entry alone, and the search goes
        // on to the next difficulty level, which may replace the result.
        if (static_cast<int>(list.size()) == count)
        {
            if (!list.empty() && list.back().Finished)
            {
                _dif_level = dif;
                _index = count - 1;
            }
            continue;
        }
        _dif_level = dif;
        // Stops at the first unfinished entry: finished, finished, unfinished, finished gives
        // index 1.
        for (int index = 0; index < static_cast<int>(list.size()) && list[index].Finished; ++index)
            _index = index;
        return;
    }
}

}  // namespace brim
