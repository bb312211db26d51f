// One profile's progress in the achievements.
#include "game/profiles/ProfileAchievements.h"

#include "framework/core/SavedFile.h"
#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "framework/misc/XmlWriter.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/ProfileRecords.h"

#include <algorithm>
#include <cstdint>

namespace brim {

CProfileAchievements::CProfileAchievements(const CAchievements& _settings) : m_Settings(&_settings)
{
    for (const auto& setting : _settings.GetAchievementsSettings())
        m_AchievementsProgress.emplace(setting.first, AchievementProgress());
}

int CProfileAchievements::AddProgress(const char* _id, unsigned _amount)
{
    auto progress = m_AchievementsProgress.find(_id ? _id : "");
    if (!OXEL_ASSERT(progress != m_AchievementsProgress.end()))
        return 0;
    AchievementProgress& entry = progress->second;
    const CAchievements::AchievementSettings& setting = m_Settings->GetAchievementSettings(_id);
    if (entry.Progress < setting.MaxProgress)
    {
        // Summed wide: a large amount must not wrap the counter below the maximum.
        const int64_t grown = std::min<int64_t>(int64_t(entry.Progress) + _amount, setting.MaxProgress);
        entry.Progress = static_cast<int>(grown);
    }
    // At its maximum an achievement is complete, however it got there.
    if (entry.Progress >= setting.MaxProgress && entry.CompletionNumber == 0)
    {
        Complete(entry, setting.Score);
        // Completions are rare and worth keeping through a crash; play goes on if it fails.
        if (!m_Path.empty())
            Save(m_Path);
    }
    return entry.CompletionNumber;
}

void CProfileAchievements::Complete(AchievementProgress& _entry, int _score)
{
    m_Score = profiles::AddClamped(m_Score, _score);
    const auto completed = std::count_if(m_AchievementsProgress.begin(), m_AchievementsProgress.end(),
                                         [](const ProgressT::value_type& _other)
                                         { return _other.second.CompletionNumber != 0; });
    _entry.CompletionNumber = 1 + static_cast<int>(completed);
}

int CProfileAchievements::IsCompleted(const char* _id) const
{
    const AchievementProgress* entry = Find(_id);
    return entry ? entry->CompletionNumber : 0;
}

int CProfileAchievements::GetProgress(const char* _id) const
{
    const AchievementProgress* entry = Find(_id);
    return entry ? entry->Progress : 0;
}

void CProfileAchievements::Load(const std::wstring& _path)
{
    oxel::core::CSettings file;
    // Read for a file or backup that exists: when nothing is read, the saved-file reader has set
    // them aside as damaged or of another shape, with an error in the log, and the progress
    // starts afresh.
    static const oxel::core::SavedFileShape shape{L"Achievements", {L"@score"}, {}, {}, {{L"Achievements", {L"ach"}}}};
    if (oxel::core::LoadSavedXml(file, _path, shape) == oxel::core::SavedFileMissing)
        return;
    const oxel::core::CSettingsGroup* root = file.GetChildRef(L"Achievements");
    if (!OXEL_ASSERT(root) || !OXEL_ASSERT(root->IsValue(L"score")))
        return;
    // Values out of range come from edited files; they are brought into range as read, as the
    // records' are: past the int's range to its end, a negative one to 0.
    profiles::ReadClampedInt(*root, L"score", m_Score);
    m_Score = std::max(m_Score, 0);
    for (const oxel::core::CSettingsGroup* ach = root->GetFirstChildRef(); ach; ach = ach->GetNextSiblingRef())
    {
        if (!OXEL_ASSERT(ach->GetName() == L"ach") || !OXEL_ASSERT(ach->IsValue(L"id")) ||
            !OXEL_ASSERT(ach->IsValue(L"progress")) || !OXEL_ASSERT(ach->IsValue(L"completion")))
            continue;
        const auto entry = m_AchievementsProgress.find(ach->GetStringValue(std::string("id")));
        if (entry == m_AchievementsProgress.end())
            continue;
        profiles::ReadClampedInt(*ach, L"progress", entry->second.Progress);
        const int max_progress = m_Settings->GetAchievementSettings(entry->first.c_str()).MaxProgress;
        entry->second.Progress = std::clamp(entry->second.Progress, 0, max_progress);
        // A negative number would stand for a completion and keep the achievement from ever
        // completing; it is none.
        profiles::ReadClampedInt(*ach, L"completion", entry->second.CompletionNumber);
        entry->second.CompletionNumber = std::max(entry->second.CompletionNumber, 0);
    }
    // A progress at its maximum is complete; numbered after the completions the file holds.
    for (auto& [id, entry] : m_AchievementsProgress)
    {
        const CAchievements::AchievementSettings& setting = m_Settings->GetAchievementSettings(id.c_str());
        if (entry.Progress >= setting.MaxProgress && entry.CompletionNumber == 0)
            Complete(entry, setting.Score);
    }
}

bool CProfileAchievements::Save(const std::wstring& _path) const
{
    oxel::misc::CXmlWriter writer;
    {
        oxel::misc::CXmlElement root(&writer, "Achievements");
        root.WriteIntAttribute("score", m_Score);
        for (const auto& [id, progress] : m_AchievementsProgress)
        {
            oxel::misc::CXmlElement ach(&root, "ach");
            ach.Attr("id", id);
            ach.WriteIntAttribute("progress", progress.Progress);
            ach.WriteIntAttribute("completion", progress.CompletionNumber);
        }
    }
    return oxel::core::SaveXmlFile(writer, _path);
}

const CProfileAchievements::AchievementProgress* CProfileAchievements::Find(const char* _id) const
{
    const auto progress = m_AchievementsProgress.find(_id ? _id : "");
    if (!OXEL_ASSERT(progress != m_AchievementsProgress.end()))
        return nullptr;
    return &progress->second;
}

}  // namespace brim
