// The achievements' settings and the profiles' progress.
#include "game/profiles/Achievements.h"

#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "framework/misc/StringTable.h"
#include "framework/misc/SystemUtilities.h"
#include "framework/misc/XmlDocumentEnd.h"
#include "game/profiles/Profile.h"

namespace brim {

CAchievements& CAchievements::Instance()
{
    static CAchievements achievements;
    return achievements;
}

void CAchievements::LoadSettings()
{
    oxel::core::CSettings settings;
    const bool loaded = settings.LoadXml(L"properties\\achievements.xml");
    // OXEL_ASSERT gives back the value of its condition, so one expression both reports the
    // problem and steers the code. Returning here leaves the table as it was.
    if (!OXEL_ASSERT(loaded))
        return;
    const oxel::core::CSettingsGroup& root = settings.GetFirstChild();
    if (!OXEL_ASSERT(root.GetName() == L"Achievements"))
        return;
    const oxel::misc::CStringTable& strings = oxel::misc::CStringTable::Instance();
    for (const oxel::core::CSettingsGroup* ach = root.GetFirstChildRef(); ach; ach = ach->GetNextSiblingRef())
    {
        // An element of another name or without an id cannot be entered; one that lacks a
        // text, an image or a score is kept with the defaults for them.
        if (!OXEL_ASSERT(ach->GetName() == L"ach") || !OXEL_ASSERT(ach->IsValue(L"id")))
            continue;
        // Every profile's progress file lists the id: one it cannot hold would have the file
        // refused, with all its progress, at its next read.
        const std::string id = ach->GetStringValue(std::string("id"));
        if (!OXEL_ASSERT(oxel::misc::IsXmlValueText(oxel::misc::XmlTextEncoding::Utf8, id.data(), id.size())))
            continue;
        // The results of these four checks are not used: they report the gap, and the record is
        // still entered.
        OXEL_ASSERT(ach->IsValue(L"score"));
        OXEL_ASSERT(ach->IsValue(L"image"));
        OXEL_ASSERT(ach->IsValue(L"title"));
        OXEL_ASSERT(ach->IsValue(L"description"));

        AchievementSettings setting;
        ach->ReadValue(L"max_progress", setting.MaxProgress);
        ach->ReadValue(L"show_progress_step", setting.ShowProgressStep);
        ach->ReadValue(L"score", setting.Score);
        ach->ReadValue(L"image", setting.Image);
        ach->ReadValue(L"title", setting.Title);
        ach->ReadValue(L"template", setting.ShowTemplate);
        ach->ReadValue(L"description", setting.Description);
        // Catches zero and negative targets, so "max_progress" of 0 is stored as 1.
        if (!OXEL_ASSERT(setting.MaxProgress >= 1))
            setting.MaxProgress = 1;
        // Relies on the target having been corrected just above. A single-step achievement may
        // keep the default step of 0, while a target of 10 with no step given is reported and gets
        // step 1.
        if (setting.MaxProgress > 1 && !OXEL_ASSERT(setting.ShowProgressStep >= 1))
            setting.ShowProgressStep = 1;
        // The replaced texts are what gets stored, so the string table has to be filled before
        // this runs; strings loaded later do not reach these records.
        setting.Title = strings.FormatByStringsID(setting.Title);
        setting.Description = strings.FormatByStringsID(setting.Description);

        // emplace does not overwrite, so a repeated id fails the check and leaves the first record
        // alone. The version moves only on a real insertion, which is what puts iterators handed
        // out earlier at their end.
        const auto is_inserted = m_AchievementsSettings.emplace(id, setting);
        if (OXEL_ASSERT(is_inserted.second))
            m_SettingsVersion.Change();
    }
}

const CAchievements::AchievementSettings& CAchievements::GetAchievementSettings(const char* _id) const
{
    // Static, because the function returns a reference that has to outlive the call.
    static const AchievementSettings defaults;
    // A null id is looked up as the empty text, since building a std::string from a null pointer
    // is undefined.
    const auto setting = m_AchievementsSettings.find(_id ? _id : "");
    if (!OXEL_ASSERT(setting != m_AchievementsSettings.end()))
        return defaults;
    return setting->second;
}

CProfileAchievements& CAchievements::GetProfileAchievements(const CProfile& _profile)
{
    auto entry = m_ProfilesAchievements.find(_profile.GetGUID());
    if (entry != m_ProfilesAchievements.end())
        return entry->second;
    CProfileAchievements progress(*this);
    const std::wstring path = _profile.GetAchievementsFileName();
    // The backup alone is reason enough to load, so progress is not taken for absent when only the
    // ".bak" is left. A fresh profile has neither file and skips the load without any report.
    if (!path.empty() && (oxel::misc::CheckExistPath(path) || oxel::misc::CheckExistPath(path + L".bak")))
        progress.Load(path);
    // Set even when nothing was loaded, because SaveProfilesAchievements writes to this path. An
    // empty path keeps the profile out of saving.
    progress.SetPath(path);
    // Nodes of a std::map stay in place when others are added, so the returned reference holds
    // while more profiles are asked for.
    return m_ProfilesAchievements.emplace(_profile.GetGUID(), std::move(progress)).first->second;
}

bool CAchievements::SaveProfilesAchievements() const
{
    bool saved = true;
    // Save stands on the left of the && so that it runs for every profile. With the operands
    // swapped, the first failure would keep all later files from being written.
    for (const auto& [guid, progress] : m_ProfilesAchievements)
        if (!progress.GetPath().empty())
            saved = progress.Save(progress.GetPath()) && saved;
    return saved;
}

}  // namespace brim
