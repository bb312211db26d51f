// The process-wide list of player profiles with at most one current profile. The list lives in
// memory only for now: the profile list file and the save files are not read or written yet.
#pragma once

#include "game/profiles/Profile.h"

#include <list>
#include <string>

namespace brim {

// Main thread only.
class CProfileManager
{
public:
    // An empty list without a current profile. The game uses the one of Instance.
    CProfileManager() = default;
    CProfileManager(const CProfileManager&) = delete;
    CProfileManager& operator=(const CProfileManager&) = delete;

    // The one manager, made on first use; lives until exit.
    static CProfileManager& Instance();

    // Appends a profile with the name and a new GUID; names need not be unique. With
    // _make_current it becomes current. The pointer stays valid until the profile is deleted.
    CProfile* CreateProfile(const std::wstring& _name, bool _make_current);
    // Removes the first profile of that name; nothing when there is none. No profile is current
    // afterwards when the current one has the removed profile's name.
    void DeleteProfile(const std::wstring& _name);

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

private:
    std::list<CProfile> m_Profiles;             // in creation order; a list keeps pointers valid
    CProfile* m_CurrentProfile = nullptr;       // into m_Profiles, or null
};

}  // namespace brim
