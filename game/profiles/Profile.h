// One player profile: its name, its GUID text (which names its files) and its campaign data.
#pragma once

#include "game/profiles/ProfileDataClassic.h"

#include <string>

namespace brim {

// Copied by value into the profile manager's list.
class CProfile
{
public:
    // Name and GUID empty.
    CProfile() = default;
    // A new GUID text from misc::CreateGUIDString.
    explicit CProfile(const std::wstring& _name);

    const std::wstring& GetName() const { return m_Name; }
    void SetName(const std::wstring& _name) { m_Name = _name; }
    const std::wstring& GetGUID() const { return m_Guid; }

    CProfileDataClassic& GetClassicData() { return m_ClassicData; }
    const CProfileDataClassic& GetClassicData() const { return m_ClassicData; }

private:
    std::wstring m_Name;                        // what the player sees; the key of lookups by name
    std::wstring m_Guid;                        // names the profile's save and achievement files
    CProfileDataClassic m_ClassicData;
};

}  // namespace brim
