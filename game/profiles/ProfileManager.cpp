// The list of player profiles.
#include "game/profiles/ProfileManager.h"

#include "framework/core/LogClient.h"
#include "framework/core/SavedFile.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/SystemUtilities.h"
#include "framework/misc/XmlWriter.h"
#include "game/GameOptions.h"
#include "game/gameplay/NameTables.h"
#include "game/misc/GUIDText.h"
#include "game/profiles/Achievements.h"
#include "platform/win32/Folders.h"

#include <iterator>
#include <limits>
#include <string>
#include <unordered_set>

namespace brim {

std::vector<int32_t> g_CharacterLevelPoints;

namespace {

constexpr wchar_t ProfilesFile[] = L"saves_new.xml";
constexpr wchar_t CharacterLevelsFile[] = L"properties\\common_settings\\character_levels.xml";
constexpr int MaxGuidDraws = 100;               // a collision twice in a row is next to impossible

void LoadCharacterLevels()
{
    g_CharacterLevelPoints.clear();
    oxel::core::CSettings file;
    file.LoadXml(CharacterLevelsFile);
    const oxel::core::CSettingsGroup* levels = file.GetChildRef(L"Levels", true);
    int32_t total = 0;
    for (const oxel::core::CSettingsGroup* level = levels ? levels->GetChildRef(L"level") : nullptr; level;
         level = level->GetNextSiblingRef())
    {
        int32_t points = 0;
        level->ReadValue(L"points", points);
        if (points == 0 && total != 0)
            break;
        total += points;
        g_CharacterLevelPoints.push_back(total);
    }
}

// A profile of the list as it would be written: its name and GUID. Everything else it writes
// changes while the game runs and is measured at its widest.
struct ListEntry
{
    const std::wstring* Name;
    const std::wstring* Guid;
};

// What the list takes saved with these profiles whichever of them is current, and whatever sex,
// flags and time played each gets: what is taken can be saved whatever the game does with it
// but add a profile or rename one, which are refused when they would pass the limit.
uint64_t WidestListSize(const std::vector<ListEntry>& _entries)
{
    const std::wstring none;
    const std::wstring* longest = &none;
    size_t longest_size = 0;
    for (const ListEntry& entry : _entries)
    {
        const size_t size = oxel::misc::ToXmlText(*entry.Name).size();
        if (size > longest_size)
        {
            longest = entry.Name;
            longest_size = size;
        }
    }
    oxel::misc::CXmlWriter writer{oxel::misc::CXmlWriter::CountOnly()};
    {
        oxel::misc::CXmlElement root(&writer, "Profiles");
        root.Attr("current_profile_name", *longest);
        for (const ListEntry& entry : _entries)
        {
            oxel::misc::CXmlElement element(&root, "profile");
            CProfile::WriteEntry(element, *entry.Name, false, *entry.Guid, std::numeric_limits<int32_t>::min(),
                                 -std::numeric_limits<float>::max());
        }
    }
    return writer.GetSavedSize();
}

}  // namespace

CProfileManager::CProfileManager()
{
    LoadCharacterLevels();
}

CProfileManager& CProfileManager::Instance()
{
    static CProfileManager manager;
    return manager;
}

void CProfileManager::SetSavesFolder(const std::wstring& _path)
{
    m_SavesFolder = _path;
    if (!_path.empty() && !oxel::misc::CheckExistPath(_path))
        SHCreateDirectoryExW(nullptr, _path.c_str(), nullptr);
}

void CProfileManager::Load()
{
    while (!m_ProfilesSettings.GetChildren().empty())
        m_ProfilesSettings.RemoveChild(m_ProfilesSettings.GetChildren().back().get());
    // The game never writes a longer list: one comes from an edit or a fault, and reading it
    // would take the memory and time of all its profiles' files.
    oxel::core::SavedFileShape shape{L"Profiles", {}, {}, {}, {{L"Profiles", {L"profile"}}}};
    shape.Check = [this](const oxel::core::CSettings& _list) -> std::wstring
    {
        unsigned count = 0;
        for (const auto& element : _list.GetChild(L"Profiles").GetChildren())
            if (element->GetName() == L"profile" && ++count > MaxProfiles)
                return L"holds more than " + std::to_wstring(MaxProfiles) + L" profiles";
        return oxel::core::CheckWrittenSize(WrittenSizeOf(_list));
    };
    oxel::core::LoadSavedXml(m_ProfilesSettings, oxel::misc::AppendPath(m_SavesFolder, ProfilesFile), shape);
    const oxel::core::CSettingsGroup& root = m_ProfilesSettings.GetChild(L"Profiles");
    for (const ListedProfile& listed : ListedProfiles(root, true))
    {
        CProfile* profile = AddProfile(listed.Name, false, true);
        if (!profile)
            break;
        if (!listed.Guid.empty())
            profile->m_Guid = listed.Guid;
        profile->Load(*listed.Element);
    }
    m_CurrentProfile = nullptr;
    SetCurrentProfile(root.GetStringValue(L"current_profile_name"));
}

std::vector<CProfileManager::ListedProfile> CProfileManager::ListedProfiles(const oxel::core::CSettingsGroup& _root,
                                                                          bool _report) const
{
    std::vector<ListedProfile> listed;
    std::unordered_set<std::wstring> taken;
    for (const CProfile& profile : m_Profiles)
        taken.insert(profile.m_Guid);
    std::unordered_set<std::wstring> read_entries;
    for (const oxel::core::CSettingsGroup* element = _root.GetFirstChildRef(); element;
         element = element->GetNextSiblingRef())
    {
        if (element->GetName() != L"profile")
            continue;
        std::wstring name = element->GetStringValue(L"name");
        std::wstring guid = element->GetStringValue(L"guid");
        // An entry repeated by an edit (same name, same files) is one profile: read twice, the
        // second would get a new identifier and empty progress, and be saved so.
        if (!guid.empty() && !read_entries.insert(name + L'\n' + guid).second)
        {
            if (_report)
                oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Error,
                                               L"Profile \"%s\" (%s) is listed twice; it is read once", name.c_str(),
                                               guid.c_str());
            continue;
        }
        if (m_Profiles.size() + listed.size() >= MaxProfiles)
        {
            if (_report)
                oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Error,
                                               L"Profile \"%s\" is not made: the list holds %u profiles already",
                                               name.c_str(), MaxProfiles);
            break;
        }
        // Two profiles on one set of files would read and write each other's progress.
        const bool plain = CProfile::IsPlainGuid(guid);
        if (plain && !taken.insert(guid).second)
        {
            if (_report)
                oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Error,
                                               L"Profile \"%s\" names the files \"%s\" of another profile; it starts "
                                               L"afresh",
                                               name.c_str(), guid.c_str());
            guid.clear();
        }
        else if (!plain)
        {
            if (_report && !guid.empty())
                oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Error,
                                               L"Profile \"%s\" names its files \"%s\", which is not a plain name; it "
                                               L"starts afresh",
                                               name.c_str(), guid.c_str());
            guid.clear();
        }
        listed.push_back({element, std::move(name), std::move(guid)});
    }
    return listed;
}

uint64_t CProfileManager::WrittenSizeOf(const oxel::core::CSettings& _list) const
{
    // Any text of a new GUID's length is as wide: each character is written as one byte.
    static const std::wstring fresh(misc::GUIDTextLength, L'0');
    const std::vector<ListedProfile> listed = ListedProfiles(_list.GetChild(L"Profiles"), false);
    std::vector<ListEntry> entries;
    for (const CProfile& profile : m_Profiles)
        entries.push_back({&profile.m_Name, &profile.m_Guid});
    for (const ListedProfile& profile : listed)
        entries.push_back({&profile.Name, profile.Guid.empty() ? &fresh : &profile.Guid});
    return WidestListSize(entries);
}

bool CProfileManager::HasRoomForName(const CProfile& _profile, const std::wstring& _name) const
{
    std::vector<ListEntry> entries;
    for (const CProfile& profile : m_Profiles)
        entries.push_back({&profile == &_profile ? &_name : &profile.m_Name, &profile.m_Guid});
    if (WidestListSize(entries) <= oxel::core::MaxSavedFileBytes)
        return true;
    oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Error,
                                   L"Profile \"%s\" keeps its name: with a name of %zu characters the profile list "
                                   L"would be saved larger than a saved file is read",
                                   _profile.m_Name.c_str(), _name.size());
    return false;
}

bool CProfileManager::Save() const
{
    oxel::misc::CXmlWriter writer;
    bool saved = true;
    {
        oxel::misc::CXmlElement root(&writer, "Profiles");
        root.Attr("current_profile_name", m_CurrentProfile ? m_CurrentProfile->GetName() : std::wstring());
        for (const CProfile& profile : m_Profiles)
        {
            oxel::misc::CXmlElement element(&root, "profile");
            saved = profile.Save(element) && saved;
        }
    }
    // The save files reach the disk before the list that names them.
    const std::wstring path = oxel::misc::AppendPath(m_SavesFolder, ProfilesFile);
    if (!oxel::core::SaveXmlFile(writer, path))
        return false;
    oxel::misc::SetNamedFullAccess(path, false);
    // The progress in the achievements reaches the disk with the profiles, not only at exit.
    return CAchievements::Instance().SaveProfilesAchievements() && saved;
}

bool CProfileManager::IsGuidTaken(const std::wstring& _guid) const
{
    for (const CProfile& profile : m_Profiles)
        if (profile.GetGUID() == _guid)
            return true;
    const std::wstring classic = _guid + g_GameTypeSuffixes[CGameStruct::GameTypeClassic] + L".sav";
    return !m_SavesFolder.empty() && oxel::misc::CheckExistPath(oxel::misc::AppendPath(m_SavesFolder, classic));
}

CProfile* CProfileManager::CreateProfile(const std::wstring& _name, bool _make_current)
{
    return AddProfile(_name, _make_current, false);
}

CProfile* CProfileManager::AddProfile(const std::wstring& _name, bool _make_current, bool _measured)
{
    if (m_Profiles.size() >= MaxProfiles)
    {
        oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Error,
                                       L"Profile \"%s\" is not made: the list holds %u profiles already",
                                       _name.c_str(), MaxProfiles);
        return nullptr;
    }
    CProfile profile(_name);
    for (int draw = 1; draw < MaxGuidDraws && IsGuidTaken(profile.m_Guid); ++draw)
        profile.m_Guid = misc::CreateGUIDString();
    if (!_measured)
    {
        // A profile the list could not be saved with again is not made: the player learns it
        // now, not at each save from now on. The options refuse none: they make its entry when
        // they are still taken with it (CGameOptions::HasRoomFor), and else it plays with the
        // default volumes.
        std::vector<ListEntry> entries;
        for (const CProfile& other : m_Profiles)
            entries.push_back({&other.m_Name, &other.m_Guid});
        entries.push_back({&profile.m_Name, &profile.m_Guid});
        if (WidestListSize(entries) > oxel::core::MaxSavedFileBytes)
        {
            oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Error,
                                           L"A profile with a name of %zu characters is not made: the profile list "
                                           L"would be saved larger than a saved file is read",
                                           _name.size());
            return nullptr;
        }
    }
    profile.m_Manager = this;
    m_Profiles.push_back(std::move(profile));
    if (_make_current)
        SetCurrentProfile(EnumProfiles() - 1);
    return &m_Profiles.back();
}

void CProfileManager::DeleteProfile(const std::wstring& _name)
{
    for (auto it = m_Profiles.begin(); it != m_Profiles.end(); ++it)
    {
        if (it->GetName() != _name)
            continue;
        if (m_CurrentProfile && m_CurrentProfile->GetName() == _name)
            m_CurrentProfile = nullptr;
        m_Profiles.erase(it);
        return;
    }
}

void CProfileManager::Rename(const std::wstring& _old_name, const std::wstring& _new_name)
{
    for (CProfile& profile : m_Profiles)
        if (profile.GetName() == _old_name)
        {
            profile.SetName(_new_name);
            return;
        }
}

void CProfileManager::SetCurrentProfile(const std::wstring& _name)
{
    for (CProfile& profile : m_Profiles)
        if (profile.GetName() == _name)
        {
            m_CurrentProfile = &profile;
            CGameOptions::Instance().SelectProfile(profile.GetGUID());
            return;
        }
}

void CProfileManager::SetCurrentProfile(unsigned _index)
{
    if (_index >= m_Profiles.size())
        return;
    m_CurrentProfile = &*std::next(m_Profiles.begin(), _index);
    CGameOptions::Instance().SelectProfile(m_CurrentProfile->GetGUID());
}

const CProfile* CProfileManager::GetProfile(unsigned _index) const
{
    if (_index >= m_Profiles.size())
        return nullptr;
    return &*std::next(m_Profiles.begin(), _index);
}

const CProfile* CProfileManager::GetProfile(const std::wstring& _name) const
{
    for (const CProfile& profile : m_Profiles)
        if (profile.GetName() == _name)
            return &profile;
    return nullptr;
}

}  // namespace brim
