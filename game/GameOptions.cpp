// The player's options and their file.
#include "game/GameOptions.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/SavedFile.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/Cursor.h"
#include "framework/misc/SystemUtilities.h"
#include "framework/misc/XmlWriter.h"
#include "framework/sound/AudioManager.h"
#include "game/misc/Constants.h"
#include "game/misc/GUIDText.h"
#include "platform/win32/Folders.h"

#include <algorithm>
#include <cmath>

namespace brim {

namespace {

constexpr float MaxVolume = 100.0f;

const oxel::core::CSettingsGroup& DefaultOptions()
{
    return misc::GetConstants().GetChild(L"default_options");
}

const oxel::core::CSettingsGroup& Option(const oxel::core::CSettingsGroup& _group, const wchar_t* _id)
{
    return _group.GetChildByAttribute(L"option", L"id", _id);
}

// True exactly for "true"; a missing option or value keeps the flag.
void ReadBool(const oxel::core::CSettingsGroup& _group, const wchar_t* _id, bool& _value)
{
    Option(_group, _id).ReadValue(L"value", _value);
}

// A value that is not a finite number keeps the volume, one out of range is brought to 0..100,
// so that what is saved reads back the same.
void StoreVolume(float _read, float& _volume)
{
    if (std::isfinite(_read))
        _volume = std::clamp(_read, 0.0f, MaxVolume);
}

// The file may have been edited: the volume is stored as a script's would be.
void ReadVolume(const oxel::core::CSettingsGroup& _group, const wchar_t* _id, float& _value)
{
    const oxel::core::CSettingsGroup& option = Option(_group, _id);
    if (!option.IsValue(L"value"))
        return;
    float read = _value;
    option.ReadOptionalFloat(L"value", read);
    StoreVolume(read, _value);
}

void ReadCommon(const oxel::core::CSettingsGroup& _group, CGameOptions::CommonOptions& _common)
{
    ReadBool(_group, L"full_screen", _common.FullScreen);
    ReadBool(_group, L"custom_cursors", _common.UseCustomCursors);
}

void ReadVolumes(const oxel::core::CSettingsGroup& _group, CGameOptions::ProfileOptions& _options)
{
    ReadVolume(_group, L"sound_volume", _options.SoundVolume);
    ReadVolume(_group, L"music_volume", _options.MusicVolume);
}

// A group volume is on the scale 0 to 100 whatever a script or the file set.
float GroupVolume(float _volume)
{
    if (!(_volume >= 0.0f))
        return 0.0f;
    return _volume > MaxVolume ? MaxVolume : _volume;
}

// The profiles' table as the file holds it: every "profile_options" in order, a GUID met again
// writing over the values of the one before.
void ReadTable(const oxel::core::CSettings& _file, std::map<std::wstring, CGameOptions::ProfileOptions>& _table)
{
    for (const auto& element : _file.GetChild(L"Options").GetChild(L"Profiles_Options").GetChildren())
    {
        if (element->GetName() != L"profile_options")
            continue;
        const std::wstring guid = element->GetStringValue(L"guid");
        auto entry = _table.find(guid);
        if (entry == _table.end())
        {
            entry = _table.emplace(guid, CGameOptions::ProfileOptions()).first;
            entry->second.Guid = guid;
        }
        ReadVolumes(*element, entry->second);
    }
}

void WriteOption(oxel::misc::CXmlElement& _parent, const char* _id, bool _value)
{
    oxel::misc::CXmlElement option(&_parent, "option");
    option.Attr("id", _id);
    option.Attr("value", _value);
}

void WriteOption(oxel::misc::CXmlElement& _parent, const char* _id, float _value)
{
    oxel::misc::CXmlElement option(&_parent, "option");
    option.Attr("id", _id);
    option.Attr("value", _value);
}

void WriteCommon(oxel::misc::CXmlElement& _root, const CGameOptions::CommonOptions& _common)
{
    oxel::misc::CXmlElement common(&_root, "Common_Options");
    WriteOption(common, "full_screen", _common.FullScreen);
    WriteOption(common, "custom_cursors", _common.UseCustomCursors);
}

void WriteEntry(oxel::misc::CXmlElement& _profiles, const CGameOptions::ProfileOptions& _options)
{
    oxel::misc::CXmlElement profile(&_profiles, "profile_options");
    profile.Attr("guid", _options.Guid);
    WriteOption(profile, "sound_volume", _options.SoundVolume);
    WriteOption(profile, "music_volume", _options.MusicVolume);
}

// What the file takes saved with the table, one more entry of _extra when given, and room for
// a new player's entry, each volume and common option in its widest text: the player may set
// any of them while the game runs, and what was taken must still save. The room is kept at
// every start and change, so that the game can always make a player, and no file it saved
// after using that room is refused at the next start.
uint64_t WidestFileSize(const std::map<std::wstring, CGameOptions::ProfileOptions>& _table,
                        const std::wstring* _extra)
{
    // Two digits, a point and three decimals: no volume of 0 to 100 is written longer.
    constexpr float WidestVolume = 55.555f;
    // Any text of a new GUID's length is as wide: each character is written as one byte.
    const std::wstring new_player(misc::GUIDTextLength, L'0');
    CGameOptions::ProfileOptions widest;
    widest.SoundVolume = WidestVolume;
    widest.MusicVolume = WidestVolume;
    CGameOptions::CommonOptions common;
    common.FullScreen = false;
    common.UseCustomCursors = false;
    oxel::misc::CXmlWriter writer{oxel::misc::CXmlWriter::CountOnly()};
    {
        oxel::misc::CXmlElement root(&writer, "Options");
        WriteCommon(root, common);
        oxel::misc::CXmlElement profiles(&root, "Profiles_Options");
        for (const auto& entry : _table)
        {
            widest.Guid = entry.second.Guid;
            WriteEntry(profiles, widest);
        }
        for (const std::wstring* guid : {_extra, &new_player})
        {
            if (!guid)
                continue;
            widest.Guid = *guid;
            WriteEntry(profiles, widest);
        }
    }
    return writer.GetSavedSize();
}

}  // namespace

CGameOptions::CommonOptions::CommonOptions()
{
    ReadCommon(DefaultOptions(), *this);
}

CGameOptions::ProfileOptions::ProfileOptions()
{
    ReadVolumes(DefaultOptions(), *this);
}

CGameOptions& CGameOptions::Instance()
{
    static CGameOptions options;
    return options;
}

void CGameOptions::SetSavesFolder(const std::wstring& _folder)
{
    m_SavesFolder = _folder;
    if (!oxel::misc::CheckExistPath(_folder))
        SHCreateDirectoryExW(nullptr, _folder.c_str(), nullptr);
}

void CGameOptions::Load()
{
    oxel::core::CSettings file;
    // A damaged file, or one of another shape, is set aside for its backup, so the next save
    // cannot drop its volumes. So is one that leaves no room for a new player's entry
    // (WidestFileSize): the game could make no player with it, at this start or any later one.
    static const oxel::core::SavedFileShape shape{L"Options",
                                                  {},
                                                  {},
                                                  [](const oxel::core::CSettings& _file)
                                                  {
                                                      std::map<std::wstring, ProfileOptions> table;
                                                      ReadTable(_file, table);
                                                      return oxel::core::CheckWrittenSize(WidestFileSize(table, nullptr));
                                                  },
                                                  {{L"Options", {L"Common_Options", L"Profiles_Options"}},
                                                   {L"Common_Options", {L"option"}},
                                                   {L"Profiles_Options", {L"profile_options"}},
                                                   {L"profile_options", {L"option"}}}};
    oxel::core::LoadSavedXml(file, oxel::misc::AppendPath(m_SavesFolder, L"options.xml"), shape);
    m_ProfilesOptions.clear();
    ReadTable(file, m_ProfilesOptions);
    const oxel::core::CSettingsGroup& root = file.GetChild(L"Options");
    if (const oxel::core::CSettingsGroup* common = root.GetChildRef(L"Common_Options"))
        ReadCommon(*common, m_Common);
    m_SavedCommon = m_Common;
}

bool CGameOptions::Save()
{
    oxel::misc::CXmlWriter writer;
    {
        oxel::misc::CXmlElement root(&writer, "Options");
        WriteCommon(root, m_Common);
        oxel::misc::CXmlElement profiles(&root, "Profiles_Options");
        for (const auto& entry : m_ProfilesOptions)
            WriteEntry(profiles, entry.second);
    }
    const std::wstring path = oxel::misc::AppendPath(m_SavesFolder, L"options.xml");
    // The file is replaced only once all of it is written, keeping the old one as its backup;
    // a failure is logged.
    const bool saved = oxel::core::SaveXmlFile(writer, path);
    if (saved)
        oxel::misc::SetNamedFullAccess(path, false);
    m_SavedOptions = m_CurrentOptions;
    m_SavedCommon = m_Common;
    return saved;
}

void CGameOptions::SetSoundVolume(float _volume)
{
    StoreVolume(_volume, m_CurrentOptions.SoundVolume);
}

void CGameOptions::SetMusicVolume(float _volume)
{
    StoreVolume(_volume, m_CurrentOptions.MusicVolume);
}

void CGameOptions::SelectProfile(const std::wstring& _guid)
{
    auto entry = m_ProfilesOptions.find(_guid);
    if (entry == m_ProfilesOptions.end() && HasRoomFor(_guid))
    {
        entry = m_ProfilesOptions.emplace(_guid, ProfileOptions()).first;
        entry->second.Guid = _guid;
    }
    if (entry != m_ProfilesOptions.end())
        m_CurrentOptions = entry->second;
    else
    {
        m_CurrentOptions = ProfileOptions();
        m_CurrentOptions.Guid = _guid;
    }
    m_SavedOptions = m_CurrentOptions;
    ApplyMusicChanges();
}

bool CGameOptions::HasRoomFor(const std::wstring& _guid) const
{
    if (m_ProfilesOptions.count(_guid) || WidestFileSize(m_ProfilesOptions, &_guid) <= oxel::core::MaxSavedFileBytes)
        return true;
    oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Error,
                                   L"The options of profile %s are not kept: options.xml would be saved larger than a "
                                   L"saved file is read",
                                   _guid.c_str());
    return false;
}

void CGameOptions::UpdateLocalSettings()
{
    if (m_CurrentOptions.Guid.empty())
        return;
    const auto entry = m_ProfilesOptions.find(m_CurrentOptions.Guid);
    if (entry != m_ProfilesOptions.end())
        entry->second = m_CurrentOptions;
}

ScreenModeInfo CGameOptions::GetScreenMode() const
{
    return ScreenModeInfo(m_Common.FullScreen, m_Common.Bits32, m_Common.Width, m_Common.Height);
}

bool CGameOptions::SetScreenMode(const ScreenModeInfo& _mode)
{
    m_Common.Width = _mode.Width;
    m_Common.Height = _mode.Height;
    m_Common.Bits32 = _mode.Bits32;
    m_Common.FullScreen = _mode.FullScreen;
    return true;
}

bool CGameOptions::ApplyOptionsChanges()
{
    // 0 by 0 asks for the desktop's own mode.
    const bool changed = m_Common.FullScreen ? ChangeScreenMode(true, m_Common.Bits32, 0, 0)
                                             : ChangeScreenMode(false, m_Common.Bits32, m_Common.Width, m_Common.Height);
    m_Common.FullScreen = IsRendererFullScreen();
    SetCustomCursors(m_Common.UseCustomCursors);
    return changed;
}

void CGameOptions::ApplyMusicChanges()
{
    SetGroupVolume(L"music", GroupVolume(m_CurrentOptions.MusicVolume));
    SetGroupVolume(L"sound", GroupVolume(m_CurrentOptions.SoundVolume));
    SetGroupVolume(L"background_sound", GroupVolume(m_CurrentOptions.SoundVolume));
}

void CGameOptions::RestoreOptions()
{
    m_CurrentOptions = m_SavedOptions;
    m_Common = m_SavedCommon;
    ApplyOptionsChanges();
}

void CGameOptions::RestoreResolution()
{
    m_Common.Width = m_SavedCommon.Width;
    m_Common.Height = m_SavedCommon.Height;
    m_Common.Bits32 = m_SavedCommon.Bits32;
    m_Common.FullScreen = m_SavedCommon.FullScreen;
    ApplyOptionsChanges();
}

bool CGameOptions::ChangeScreenMode(bool _full_screen, bool _bits32, uint32_t _width, uint32_t _height)
{
    return oxel::core::g_Application &&
           oxel::core::g_Application->ChangeScreenMode(_full_screen, _bits32, _width, _height);
}

bool CGameOptions::IsRendererFullScreen() const
{
    const oxel::graphics::CRenderer* renderer =
        oxel::core::g_Application ? oxel::core::g_Application->GetRenderer() : nullptr;
    return renderer && renderer->IsFullscreen();
}

void CGameOptions::SetCustomCursors(bool _enable)
{
    oxel::gui::CCursor::Instance().EnableCustomCursors(_enable);
}

void CGameOptions::SetGroupVolume(const std::wstring& _group, float _volume)
{
    if (oxel::core::g_Application)
        if (oxel::sound::CAudioManager* audio = oxel::core::g_Application->GetAudioManager())
            audio->SetGroupVolume(_group, _volume);
}

}  // namespace brim
