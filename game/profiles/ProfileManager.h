// The process-wide list of player profiles with at most one current profile, kept on disk in
// the profile list "saves_new.xml" and each profile's three save files, and the table of
// character levels that bounds the campaign's player level.
#pragma once

#include "framework/core/Settings.h"
#include "game/profiles/Profile.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace brim {

// The running totals of the character levels' points; entry 0 is level 1. Filled by the
// manager's constructor.
extern std::vector<int32_t> g_CharacterLevelPoints;

// Main thread only.
class CProfileManager
{
public:
    // An empty list without a current profile; reads the character levels from
    // "properties\common_settings\character_levels.xml". The game uses the one of Instance.
    CProfileManager();
    CProfileManager(const CProfileManager&) = delete;
    CProfileManager& operator=(const CProfileManager&) = delete;

    // The one manager, made on first use; lives until exit.
    static CProfileManager& Instance();

    // Keeps the folder of the profile list and the save files, and makes it (0700, with its
    // parents) when it does not exist.
    void SetSavesFolder(const std::wstring& _path);
    const std::wstring& GetSavesFolder() const { return m_SavesFolder; }
    // The most profiles the list holds: more than any player keeps, few enough that loading
    // and saving all of them stays quick.
    static constexpr unsigned MaxProfiles = 100;

    // Reads the profile list and every profile's save files. A damaged list, one of more than
    // MaxProfiles profiles, or one that Save would write larger than a saved file is read (with
    // any of its profiles current), is set aside and its backup read instead; with neither the
    // list is empty. A profile naming the same files as one before it starts afresh under a
    // new GUID.
    void Load();
    // Writes every profile's save files, then the list. False, logged, when a file could not
    // be written; each such file keeps its previous version.
    bool Save() const;

    // Appends a profile with the name and a new GUID, one that no profile has and that names
    // no save file yet; names need not be unique. With _make_current it becomes current. The
    // pointer stays valid until the profile is deleted. Null, with nothing changed and an error
    // in the log, when the list holds MaxProfiles already, or when the list would then be saved
    // larger than a saved file is read.
    CProfile* CreateProfile(const std::wstring& _name, bool _make_current);
    // Removes the first profile of that name; nothing when there is none. No profile is current
    // afterwards when the current one has the removed profile's name. No file is deleted.
    void DeleteProfile(const std::wstring& _name);
    // The first profile named _old_name takes the new name; its GUID, and so its files, stay.
    // A name that would make the list too large to save is refused (HasRoomForName).
    void Rename(const std::wstring& _old_name, const std::wstring& _new_name);
    // Whether the list would still be saved within MaxSavedFileBytes with the profile named so,
    // whichever profile is current; false, with an error in the log, when not.
    bool HasRoomForName(const CProfile& _profile, const std::wstring& _name) const;

    // Null when none is current.
    CProfile* GetCurrentProfile() { return m_CurrentProfile; }
    // The first profile of that name becomes current; nothing when there is none.
    void SetCurrentProfile(const std::wstring& _name);
    // The profile at that position becomes current; nothing past the end.
    void SetCurrentProfile(unsigned _index);

    // Null past the end.
    const CProfile* GetProfile(unsigned _index) const;
    // The first profile of that name (exact, case-sensitive); null when none.
    const CProfile* GetProfile(const std::wstring& _name) const;
    // The number of profiles.
    unsigned EnumProfiles() const { return static_cast<unsigned>(m_Profiles.size()); }

    // The number of character levels: the highest player level.
    static int GetCharacterLevelsCount() { return static_cast<int>(g_CharacterLevelPoints.size()); }

private:
    std::list<CProfile> m_Profiles;             // in creation and load order; a list keeps pointers valid
    CProfile* m_CurrentProfile = nullptr;       // into m_Profiles, or null
    std::wstring m_SavesFolder;
    oxel::core::CSettings m_ProfilesSettings;   // the profile list as last read

    // A "profile" element of a list as Load makes it a profile.
    struct ListedProfile
    {
        const oxel::core::CSettingsGroup* Element;
        std::wstring Name;
        std::wstring Guid;                      // the element's; empty: the profile keeps its new one
    };

    bool IsGuidTaken(const std::wstring& _guid) const;
    // CreateProfile; Load's profiles were measured with the list (_measured).
    CProfile* AddProfile(const std::wstring& _name, bool _make_current, bool _measured);
    // The profiles Load makes of the list's root, in order, for Load and its measure alike: an
    // entry repeated whole (name and GUID) is read once; a GUID that is not a plain name, or that a
    // profile before it has, is not kept; the list ends at MaxProfiles with the profiles made
    // before Load. With _report each of them goes to the log.
    std::vector<ListedProfile> ListedProfiles(const oxel::core::CSettingsGroup& _root, bool _report) const;
    // What the list read from _list would take saved, as Load would make it (WidestListSize).
    uint64_t WrittenSizeOf(const oxel::core::CSettings& _list) const;

    friend class CProfile;
};

}  // namespace brim
