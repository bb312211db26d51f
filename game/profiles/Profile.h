// One player profile: its name, its GUID text (which names its files), its progress in the
// three game types and its three save files.
#pragma once

#include "framework/misc/LifeToken.h"
#include "game/levels/GameStruct.h"
#include "game/misc/Flags.h"
#include "game/profiles/ProfileDataClassic.h"
#include "game/profiles/ProfileDataEndless.h"
#include "game/profiles/ProfileDataPuzzle.h"

#include <string>

namespace oxel::core {
class CSettingsGroup;
}
namespace oxel::misc {
class CXmlElement;
}

namespace brim {

class CProfileManager;

// Copied by value into the profile manager's list.
class CProfile
{
public:
    // Of type int: a flag word holds any combination of the bits.
    enum GameModeFlags : int
    {
        GameModeFlagPuzzle = 1,
        GameModeFlagEndless = 2,
    };

    // Name and GUID empty.
    CProfile() = default;
    // A new GUID text from misc::CreateGUIDString.
    explicit CProfile(const std::wstring& _name);

    const std::wstring& GetName() const { return m_Name; }
    // A name that would make the manager's list too large to save is refused, with an error in
    // the log (CProfileManager::Rename).
    void SetName(const std::wstring& _name);
    const std::wstring& GetGUID() const { return m_Guid; }
    bool IsFemale() const { return m_IsFemale; }
    void SetFemale(bool _female) { m_IsFemale = _female; }
    // Seconds of gameplay.
    float GetGameplayTime() const { return m_SecondsPlayed; }
    void SetGameplayTime(float _seconds) { m_SecondsPlayed = _seconds; }

    CProfileDataClassic& GetClassicData() { return m_ClassicData; }
    const CProfileDataClassic& GetClassicData() const { return m_ClassicData; }
    CProfileDataEndless& GetEndlessData() { return m_EndlessData; }
    const CProfileDataEndless& GetEndlessData() const { return m_EndlessData; }
    CProfileDataPuzzle& GetPuzzleData() { return m_PuzzleData; }
    const CProfileDataPuzzle& GetPuzzleData() const { return m_PuzzleData; }
    misc::CFlags<GameModeFlags>& GetGameModeFlags() { return m_GameModeFlags; }
    const misc::CFlags<GameModeFlags>& GetGameModeFlags() const { return m_GameModeFlags; }
    // The data of the game type; a type outside 0..2 fails a check and gives the classic data.
    CBaseProfileData* GetGameData(CGameStruct::GameTypes _type);
    const CBaseProfileData* GetGameData(CGameStruct::GameTypes _type) const;

    // Writes the game type's save file; false, logged, when it cannot be written.
    bool SaveGameType(CGameStruct::GameTypes _type) const;
    // Reads the game type's save file (or its backup); without one the data stays as it is.
    void LoadGameType(CGameStruct::GameTypes _type);
    // The save file of a suffix: in the saves folder of the profile's manager, named by the GUID.
    std::wstring GetSaveFileName(const std::wstring& _suffix) const;
    // The achievement file: in the same folder, the GUID followed by ".ach"; none (empty) while
    // the manager has no saves folder.
    std::wstring GetAchievementsFileName() const;
    // The attributes into the element of the profile list, then the three save files; false
    // when a save file could not be written.
    bool Save(oxel::misc::CXmlElement& _profile) const;
    // The attributes from the element of the profile list but its "guid", which the list gives
    // (CProfileManager::Load keeps it when it is a plain name no other profile has), then the
    // three save files.
    void Load(const oxel::core::CSettingsGroup& _profile);

    // Whether a GUID text may name files: 1 to 64 letters, digits, '_' or '-'.
    static bool IsPlainGuid(const std::wstring& _guid);

    // The element of the profile list: what Save writes into it but the save files.
    static void WriteEntry(oxel::misc::CXmlElement& _profile, const std::wstring& _name, bool _female,
                           const std::wstring& _guid, int32_t _flags, float _seconds);

private:
    friend class CProfileManager;

    std::wstring m_Name;                        // what the player sees; the key of lookups by name
    std::wstring m_Guid;                        // names the profile's save and achievement files
    bool m_IsFemale = false;
    CProfileDataClassic m_ClassicData;
    CProfileDataPuzzle m_PuzzleData;
    CProfileDataEndless m_EndlessData;
    misc::CFlags<GameModeFlags> m_GameModeFlags;
    float m_SecondsPlayed = 0.0f;
    const CProfileManager* m_Manager = nullptr; // whose saves folder holds the files; null: the game's
    oxel::misc::CLifeToken m_Life;              // script records of the profile watch it

    // The manager's profiles go with DeleteProfile: a script's record of one reads nil from then
    // on. A profile a script made is its record's own.
    friend std::weak_ptr<const void> TetherLiveness(const CProfile* _profile) { return _profile->m_Life.Watch(); }
};

}  // namespace brim
