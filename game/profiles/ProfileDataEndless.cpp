// The endless game's saved data of a profile.
#include "game/profiles/ProfileDataEndless.h"

#include "framework/core/Settings.h"
#include "framework/misc/XmlWriter.h"
#include "game/levels/GameStruct.h"

namespace brim {

CProfileDataEndless::CProfileDataEndless() : m_Items(profiles::MakeItems(0))
{
}

void CProfileDataEndless::AddScore(int _score)
{
    SetScore(profiles::AddClamped(GetScore(), _score));
}

bool CProfileDataEndless::CreateGameSnapShot(const GameInfo& _snapshot, int /*_kind*/)
{
    m_FieldSnapShot = _snapshot;
    m_FieldSnapShotInfo = m_ProfileInfo;
    return true;
}

bool CProfileDataEndless::ReturnToGameSnapShot(GameInfo& _snapshot, int /*_unused*/)
{
    _snapshot = m_FieldSnapShot;
    m_ProfileInfo = m_FieldSnapShotInfo;
    return true;
}

void CProfileDataEndless::Load(const oxel::core::CSettingsGroup& _game_info)
{
    CBaseProfileData::Load(_game_info);
    _game_info.ReadValue(L"level_index", m_SavedLevelIndex);
    _game_info.ReadValue(L"dif_level", m_SavedDifLevel);
    m_TutorialFlags.SetFlags(static_cast<TutorialFlags>(_game_info.GetIntValue(L"tutorial_flags")));
    m_ProfileInfo.Load(_game_info.GetChild(L"profile_data"));
    m_GameSnapShotInfo.Load(_game_info.GetChild(L"game_snap_shot"));
    profiles::LoadItems(_game_info.GetChild(L"items_info"), m_Items);
    const oxel::core::CSettingsGroup& field = _game_info.GetChild(L"field_snap_shot");
    m_FieldSnapShotInfo.Load(field.GetChild(L"profile_info"));
    if (const oxel::core::CSettingsGroup* info = field.GetChildRef(L"field_info"))
        m_FieldSnapShot.Load(*info);
}

void CProfileDataEndless::Save(oxel::misc::CXmlElement& _game_info) const
{
    CBaseProfileData::Save(_game_info);
    _game_info.WriteIntAttribute("level_index", m_SavedLevelIndex);
    _game_info.WriteIntAttribute("dif_level", m_SavedDifLevel);
    _game_info.WriteIntAttribute("tutorial_flags", m_TutorialFlags.GetFlags());
    {
        oxel::misc::CXmlElement profile_data(&_game_info, "profile_data");
        m_ProfileInfo.Save(profile_data);
    }
    {
        oxel::misc::CXmlElement game_snap_shot(&_game_info, "game_snap_shot");
        m_GameSnapShotInfo.Save(game_snap_shot);
    }
    {
        oxel::misc::CXmlElement items_info(&_game_info, "items_info");
        profiles::SaveItems(items_info, m_Items);
    }
    oxel::misc::CXmlElement field(&_game_info, "field_snap_shot");
    {
        oxel::misc::CXmlElement profile_info(&field, "profile_info");
        m_FieldSnapShotInfo.Save(profile_info);
    }
    oxel::misc::CXmlElement field_info(&field, "field_info");
    m_FieldSnapShot.Save(field_info);
}

int CProfileDataEndless::GetItemLevel(const std::wstring& _id) const
{
    const auto item = m_Items.find(_id);
    return item == m_Items.end() ? -1 : item->second;
}

void CProfileDataEndless::SetItemLevel(const std::wstring& _id, int _level)
{
    const auto item = m_Items.find(_id);
    if (item != m_Items.end())
        item->second = _level;
}

void CProfileDataEndless::DropPlayerData()
{
    m_ProfileInfo = ProfileInfo();
    m_Items = profiles::MakeItems(0);
    m_TotalTime = 0.0f;
}

int CProfileDataEndless::GetSavedLevelNumber() const
{
    const CLevelsSystem* catalogue = CGameStruct::Instance().GetLevelsSystem(CGameStruct::GameTypeEndless);
    if (!catalogue || catalogue->GetDifLevelsCount() == 0)
        return 1;
    if (m_SavedDifLevel > catalogue->GetDifLevelsCount())
        return 1;
    return catalogue->GetLevelIndex(m_SavedDifLevel, m_SavedLevelIndex) + 1;
}

}  // namespace brim
