// The achievements: their settings from "properties\achievements.xml" and each profile's
// progress, kept in the profile's achievement file "<guid>.ach" in the saves folder.
#pragma once

#include "framework/misc/GenericIterator.h"
#include "game/profiles/ProfileAchievements.h"

#include <map>
#include <string>
#include <unordered_map>

namespace brim {

class CProfile;

// Main thread only.
class CAchievements
{
public:
    // One achievement.
    struct AchievementSettings
    {
        int MaxProgress = 1;                    // the progress that completes it
        int ShowProgressStep = 0;               // progress is announced at its multiples
        int Score = 0;                          // added to the profile's score on completion
        std::wstring Image;
        std::wstring Title;                     // string references already replaced
        std::wstring Description;               // string references already replaced
        std::wstring ShowTemplate;
    };
    // Unordered: the order carries no meaning.
    using SettingsT = std::unordered_map<std::string, AchievementSettings>;

    // A read-only walk over the settings, in the table's own order; at its end once they changed.
    using ConstSettingsIteratorT = oxel::misc::CConstGenericIterator<SettingsT>;

    // No settings and no profiles. The game uses the one of Instance.
    CAchievements() = default;
    CAchievements(const CAchievements&) = delete;
    CAchievements& operator=(const CAchievements&) = delete;

    // The one object, made on first use; lives until exit.
    static CAchievements& Instance();

    // Reads "properties\achievements.xml" from the current folder; called once at start-up.
    // Problems of the file are reported as failed checks; a duplicate id keeps its first record.
    // A "max_progress" below 1 counts as 1 and, above 1, a "show_progress_step" below 1 as 1,
    // each with a failed check, so that no step divides by zero. An id that a progress file
    // could not hold (a zero in it) is not entered, with a failed check.
    void LoadSettings();
    // An id without settings is reported and gives a record of the defaults (target 1, no step,
    // no score).
    const AchievementSettings& GetAchievementSettings(const char* _id) const;
    const SettingsT& GetAchievementsSettings() const { return m_AchievementsSettings; }
    ConstSettingsIteratorT GetAchievementSettingsIterator() const
    {
        return ConstSettingsIteratorT(m_AchievementsSettings, m_SettingsVersion);
    }
    // The progress of the profile, made on first use from the settings and the profile's
    // achievement file, and kept under its GUID text until exit, also after the profile is
    // deleted.
    CProfileAchievements& GetProfileAchievements(const CProfile& _profile);
    // Writes the achievement file of every profile asked for; false when one failed.
    bool SaveProfilesAchievements() const;

private:
    std::map<std::wstring, CProfileAchievements> m_ProfilesAchievements;   // by GUID text
    SettingsT m_AchievementsSettings;           // by id
    oxel::misc::CListVersion m_SettingsVersion; // changes with every setting added
};

}  // namespace brim
