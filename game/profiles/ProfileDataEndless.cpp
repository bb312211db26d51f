// The endless game's saved data of a profile.
#include "game/profiles/ProfileDataEndless.h"

#include "framework/core/Settings.h"
#include "framework/misc/XmlWriter.h"
#include "game/levels/GameStruct.h"

namespace brim {

// Keeps the endless game's player values, item levels, saved place and one field snapshot, and
// carries them to and from the XML save. Load checks the saved place against the endless catalogue
// once that has difficulty levels, and GetSavedLevelNumber turns the place into a number counted
// from 1. Items start at 0, so an item never set cannot be told from one at level 0.
CProfileDataEndless::CProfileDataEndless() : m_Items(profiles::MakeItems(0))
{
}

bool CProfileDataEndless::CreateGameSnapShot(const GameInfo& _snapshot, int /*_kind*/)
{
    m_FieldSnapShot = _snapshot;
    m_FieldSnapShotInfo = m_ProfileInfo;
    return true;
}

bool CProfileDataEndless::ReturnToGameSnapShot(GameInfo& _snapshot, int /*_unused*/)
{
    // Needs an earlier CreateGameSnapShot or Load, else defaults come back. Item levels stay as
    // they are.
    _snapshot = m_FieldSnapShot;
    m_ProfileInfo = m_FieldSnapShotInfo;
    return true;
}

void CProfileDataEndless::Load(const oxel::core::CSettingsGroup& _game_info)
{
    CBaseProfileData::Load(_game_info);
    int tutorial_flags = 0;
    profiles::LoadGameInfoHead(_game_info, m_SavedLevelIndex, m_SavedDifLevel, tutorial_flags, m_ProfileInfo,
                               m_GameSnapShotInfo, m_Items);
    m_TutorialFlags.SetFlags(static_cast<TutorialFlags>(tutorial_flags));
    // A place the catalogue does not hold came from an edited file; the catalogue is known
    // once it is built.
    const CLevelsSystem* catalogue = CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypeEndless);
    // A pair of -1 means no saved place and needs no lookup; a pair with just one -1 is still
    // looked up.
    if ((m_SavedDifLevel != -1 || m_SavedLevelIndex != -1) && catalogue && catalogue->GetDifLevelsCount() > 0 &&
        !catalogue->GetLevel(m_SavedDifLevel, m_SavedLevelIndex))
        DropSavedLevelInfo();
    const oxel::core::CSettingsGroup& field = _game_info.GetChild(L"field_snap_shot");
    profiles::LoadFieldSnapShot(field, m_FieldSnapShotInfo, m_FieldSnapShot);
}

void CProfileDataEndless::Save(oxel::misc::CXmlElement& _game_info) const
{
    CBaseProfileData::Save(_game_info);
    profiles::SaveGameInfoHead(_game_info, m_SavedLevelIndex, m_SavedDifLevel, m_TutorialFlags.GetFlags(),
                               m_ProfileInfo, m_GameSnapShotInfo, m_Items);
    oxel::misc::CXmlElement field(&_game_info, "field_snap_shot");
    profiles::SaveFieldSnapShot(field, m_FieldSnapShotInfo, m_FieldSnapShot);
}

int CProfileDataEndless::GetItemLevel(const std::wstring& _id) const
{
    const auto item = m_Items.find(_id);
    return item == m_Items.end() ? -1 : item->second;
}

void CProfileDataEndless::SetItemLevel(const std::wstring& _id, int _level)
{
    // Only ids already in the map take a level; others are ignored.
    const auto item = m_Items.find(_id);
    if (item != m_Items.end())
        item->second = _level;
}

void CProfileDataEndless::DropPlayerData()
{
    // The field snapshot stays, so a later ReturnToGameSnapShot brings back the values kept there.
    m_ProfileInfo = ProfileInfo();
    m_Items = profiles::MakeItems(0);
    m_TotalTime = 0.0f;
}

int CProfileDataEndless::GetSavedLevelNumber() const
{
    const CLevelsSystem* catalogue = CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypeEndless);
    // Without a filled catalogue there is nothing to count in, and the number is 1.
    if (!catalogue || catalogue->GetDifLevelsCount() == 0)
        return 1;
    if (m_SavedDifLevel > catalogue->GetDifLevelsCount())
        return 1;
    // Index 4 gives 5; the clamped sum keeps an index at the int's maximum from wrapping.
    return profiles::AddClamped(catalogue->GetLevelIndex(m_SavedDifLevel, m_SavedLevelIndex), 1);
}

}  // namespace brim
