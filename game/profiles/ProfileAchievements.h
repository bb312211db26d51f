// One profile's progress in the achievements: a counter and a completion number per id, and
// the score of the completed ones, kept in the profile's achievement file.
#pragma once

#include <map>
#include <string>

namespace brim {

class CAchievements;

class CProfileAchievements
{
public:
    struct AchievementProgress
    {
        int Progress = 0;
        int CompletionNumber = 0;               // 0 while not complete, else 1 for the first completed
    };

    // An entry (0, 0) for every achievement of the settings and score 0. The settings are
    // read again on every AddProgress, so they must outlive this object.
    explicit CProfileAchievements(const CAchievements& _settings);

    // Adds to the progress, cut to the achievement's maximum; reaching it completes the
    // achievement and adds its score, and writes the file the progress was given (SetPath) at
    // once. Nothing changes once it is complete. Returns the completion number, 0 while not
    // complete. An unknown id is reported and gives 0.
    int AddProgress(const char* _id, unsigned _amount);
    // The completion number: 0 while not complete (and for an unknown id, which is reported).
    int IsCompleted(const char* _id) const;
    // 0 for an unknown id, which is reported.
    int GetProgress(const char* _id) const;
    // The sum of the scores of the completed achievements.
    int GetScore() const { return m_Score; }

    // Reads an achievement file; a damaged one is set aside for its backup. Elements that fail
    // a check are skipped, ids the settings do not know too.
    void Load(const std::wstring& _path);
    // Writes the achievement file, entries in id order; false, logged, when it failed.
    bool Save(const std::wstring& _path) const;
    // The file a completion is written to at once; none while empty.
    void SetPath(const std::wstring& _path) { m_Path = _path; }
    const std::wstring& GetPath() const { return m_Path; }

private:
    using ProgressT = std::map<std::string, AchievementProgress>;

    const AchievementProgress* Find(const char* _id) const;
    // Gives the entry the next completion number and adds the achievement's score.
    void Complete(AchievementProgress& _entry, int _score);

    const CAchievements* m_Settings;            // not owned; the achievements object that made this
    ProgressT m_AchievementsProgress;           // ordered by id, as the file lists them
    int m_Score = 0;
    std::wstring m_Path;                        // the profile's achievement file
};

}  // namespace brim
