// One player profile.
#include "game/profiles/Profile.h"

#include "framework/core/LogClient.h"
#include "framework/core/SavedFile.h"
#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "framework/misc/SystemUtilities.h"
#include "framework/misc/XmlWriter.h"
#include "game/gameplay/NameTables.h"
#include "game/misc/GUIDText.h"
#include "game/profiles/ProfileManager.h"

namespace brim {

namespace {

constexpr size_t MaxGuidChars = 64;

const CGameStruct::GameTypes SavedTypes[] = {CGameStruct::GameTypeClassic, CGameStruct::GameTypeEndless,
                                             CGameStruct::GameTypePuzzle};

bool IsKnownType(CGameStruct::GameTypes _type)
{
    return OXEL_ASSERT(_type >= CGameStruct::GameTypeClassic && _type < CGameStruct::GameTypesCount);
}

}  // namespace

CProfile::CProfile(const std::wstring& _name) : m_Name(_name), m_Guid(misc::CreateGUIDString())
{
}

CBaseProfileData* CProfile::GetGameData(CGameStruct::GameTypes _type)
{
    return const_cast<CBaseProfileData*>(static_cast<const CProfile*>(this)->GetGameData(_type));
}

const CBaseProfileData* CProfile::GetGameData(CGameStruct::GameTypes _type) const
{
    if (!IsKnownType(_type))
        return &m_ClassicData;
    switch (_type)
    {
    case CGameStruct::GameTypeEndless: return &m_EndlessData;
    case CGameStruct::GameTypePuzzle: return &m_PuzzleData;
    default: return &m_ClassicData;
    }
}

std::wstring CProfile::GetSaveFileName(const std::wstring& _suffix) const
{
    const CProfileManager& manager = m_Manager ? *m_Manager : CProfileManager::Instance();
    return oxel::misc::AppendPath(manager.GetSavesFolder(), m_Guid + _suffix + L".sav");
}

std::wstring CProfile::GetAchievementsFileName() const
{
    const CProfileManager& manager = m_Manager ? *m_Manager : CProfileManager::Instance();
    if (manager.GetSavesFolder().empty())
        return std::wstring();
    return oxel::misc::AppendPath(manager.GetSavesFolder(), m_Guid + L".ach");
}

bool CProfile::SaveGameType(CGameStruct::GameTypes _type) const
{
    if (!IsKnownType(_type))
        return false;
    oxel::misc::CXmlWriter writer;
    {
        oxel::misc::CXmlElement root(&writer, "GameInfo");
        oxel::misc::CXmlElement game_info(&root, "game_info");
        GetGameData(_type)->Save(game_info);
    }
    return oxel::core::SaveXmlFile(writer, GetSaveFileName(g_GameTypeSuffixes[_type]));
}

void CProfile::LoadGameType(CGameStruct::GameTypes _type)
{
    if (!IsKnownType(_type))
        return;
    oxel::core::CSettings file;
    // A save always holds its "game_info", even a fresh profile's.
    static const oxel::core::SavedFileShape shape{L"GameInfo", {L"game_info"}, {}, {}};
    oxel::core::LoadSavedXml(file, GetSaveFileName(g_GameTypeSuffixes[_type]), shape);
    const oxel::core::CSettingsGroup* root = file.GetChildRef(L"GameInfo");
    const oxel::core::CSettingsGroup* game_info = root ? root->GetChildRef(L"game_info") : nullptr;
    if (game_info)
        GetGameData(_type)->Load(*game_info);
}

bool CProfile::Save(oxel::misc::CXmlElement& _profile) const
{
    _profile.Attr("name", m_Name);
    _profile.Attr("is_female", m_IsFemale);
    _profile.Attr("guid", m_Guid);
    _profile.WriteIntAttribute("game_mode_flags", m_GameModeFlags.GetFlags());
    _profile.Attr("seconds_played", m_SecondsPlayed);
    bool saved = true;
    for (const CGameStruct::GameTypes type : SavedTypes)
        saved = SaveGameType(type) && saved;
    return saved;
}

void CProfile::Load(const oxel::core::CSettingsGroup& _profile)
{
    const std::wstring guid = _profile.GetStringValue(L"guid");
    // Two profiles on one set of files would read and write each other's progress.
    if (IsPlainGuid(guid) && m_Manager && m_Manager->IsGuidOfAnother(guid, this))
        oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Error,
                           L"Profile \"%s\" names the files \"%s\" of another profile; it starts afresh",
                           m_Name.c_str(), guid.c_str());
    else if (IsPlainGuid(guid))
        m_Guid = guid;
    else if (!guid.empty())
        oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Error,
                           L"Profile \"%s\" names its files \"%s\", which is not a plain name; it starts afresh",
                           m_Name.c_str(), guid.c_str());
    _profile.ReadValue(L"is_female", m_IsFemale);
    profiles::ReadFiniteFloat(_profile, L"seconds_played", m_SecondsPlayed);
    m_GameModeFlags.SetFlags(static_cast<GameModeFlags>(_profile.GetIntValue(L"game_mode_flags")));
    for (const CGameStruct::GameTypes type : SavedTypes)
        LoadGameType(type);
}

bool CProfile::IsPlainGuid(const std::wstring& _guid)
{
    if (_guid.empty() || _guid.size() > MaxGuidChars)
        return false;
    for (const wchar_t c : _guid)
    {
        const bool plain = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                           c == L'_' || c == L'-';
        if (!plain)
            return false;
    }
    return true;
}

}  // namespace brim
