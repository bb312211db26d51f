// The achievement files: their exact text, what reading them keeps and skips, completions that
// reach the disk at once, damaged files, and the settings that could divide by zero.
#include "game/profiles/Achievements.h"

#include "framework/misc/Assert.h"
#include "game/profiles/ProfileManager.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

using namespace brim;

namespace {

namespace fs = std::filesystem;

// A std::string and not a char pointer, so the tests can join literals to it with +.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string ReadBytes(const fs::path& _path)
{
    // Opened as binary so the "\r\n" line ends arrive as written. A file that can't be opened
    // gives an empty string, which then fails the comparison of the caller.
    std::ifstream file(_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The tests rely on these numbers. "supercombo" gives no max_progress and so takes one step to
// complete for 10 points, "cups_destroyer" needs 300 for 20, and the id a"q needs 2. The quote in
// that id has to be escaped both here and in the progress files.
const char* const Settings = R"(<Achievements>
  <ach id="supercombo" score="10" image="i" title="t" description="d"/>
  <ach id="cups_destroyer" score="20" image="i" title="t" description="d" max_progress="300" show_progress_step="50"/>
  <ach id="a&quot;q" score="1" image="i" title="t" description="d" max_progress="2" show_progress_step="1"/>
</Achievements>)";

// Achievements read from the settings above, for profiles of a manager with its own folder.
class AchievementFiles : public testing::Test
{
protected:
    // The settings are looked up from the current directory, so the file is written first and the
    // directory changed before LoadSettings.
    AchievementFiles()
    {
        m_Folder.Write("properties/achievements.xml", Declaration + Settings);
        oxel::test::CCurrentDir current(m_Folder.Path());
        m_Achievements.LoadSettings();
        m_Manager.SetSavesFolder(Saves().wstring());
    }

    fs::path Saves() const { return m_Folder.Path() / "saves"; }
    fs::path FileOf(const CProfile& _profile) const
    {
        // The wide GUID text is narrowed one character at a time, which loses nothing while the
        // text is plain ASCII. The two iterators come from separate calls, so GetGUID has to
        // return a reference.
        return Saves() / (std::string(_profile.GetGUID().begin(), _profile.GetGUID().end()) + ".ach");
    }

    // Declared first and so destroyed last, after the two objects that work with files in it.
    oxel::test::CTempDir m_Folder;
    CAchievements m_Achievements;
    CProfileManager m_Manager;
};

// Follows one profile from counting to disk and into a second CAchievements. Only a completion
// writes the file by itself; other progress stays in memory until SaveProfilesAchievements.
TEST_F(AchievementFiles, AFileListsEveryAchievementInIdOrderAndReadsBackEqual)
{
    const CProfile& profile = *m_Manager.CreateProfile(L"Ann", false);
    CProfileAchievements& progress = m_Achievements.GetProfileAchievements(profile);
    // Asking again for the same profile has to give the same object, or progress not yet saved
    // would be lost between two calls.
    EXPECT_EQ(&progress, &m_Achievements.GetProfileAchievements(profile));
    // AddProgress returns 0 while the achievement is incomplete, here at 250 of 300, and its
    // completion number once it is complete.
    EXPECT_EQ(0, progress.AddProgress("cups_destroyer", 250));
    EXPECT_FALSE(fs::exists(FileOf(profile)));               // counting progress waits for a save
    // A completion is on disk before AddProgress returns.
    EXPECT_EQ(1, progress.AddProgress("supercombo", 1));
    const std::string text = ReadBytes(FileOf(profile));
    // The whole text is fixed, with its "\r\n" line ends and the entries in id order. The 250
    // counted earlier is written along with the completion, and the score of 10 is that of
    // "supercombo" alone.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<Achievements score=\"10\" >\r\n"
              "<ach id=\"a&quot;q\" progress=\"0\" completion=\"0\" />\r\n"
              "<ach id=\"cups_destroyer\" progress=\"250\" completion=\"0\" />\r\n"
              "<ach id=\"supercombo\" progress=\"1\" completion=\"1\" />\r\n"
              "</Achievements>\r\n",
              text);
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(FileOf(profile)).permissions());

    // One of the two steps this id needs, so nothing is completed and the save on the next line
    // has to be asked for.
    EXPECT_EQ(0, progress.AddProgress("a\"q", 1));
    ASSERT_TRUE(m_Achievements.SaveProfilesAchievements());
    // A second object has nothing in memory for this profile, so what it returns must come from
    // the file.
    CAchievements fresh;
    {
        oxel::test::CCurrentDir current(m_Folder.Path());
        fresh.LoadSettings();
    }
    CProfileAchievements& read = fresh.GetProfileAchievements(profile);
    for (const char* id : {"a\"q", "cups_destroyer", "supercombo"})
    {
        EXPECT_EQ(progress.GetProgress(id), read.GetProgress(id)) << id;
        EXPECT_EQ(progress.IsCompleted(id), read.IsCompleted(id)) << id;
    }
    EXPECT_EQ(10, read.GetScore());
    // The next completion is numbered after the ones read.
    EXPECT_EQ(2, read.AddProgress("a\"q", 1));
}

TEST_F(AchievementFiles, ReadingSkipsWhatItCannotUseAndKeepsTheRest)
{
    const CProfile& profile = *m_Manager.CreateProfile(L"Ann", false);
    fs::create_directories(Saves());
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is read below.
    std::ofstream(FileOf(profile)) << Declaration
                                   << "<Achievements score=\"33\">"
                                      "<ach id=\"unknown\" progress=\"5\" completion=\"1\"/>"
                                      "<ach id=\"supercombo\" progress=\"4\"/>"
                                      "<other id=\"supercombo\" progress=\"4\" completion=\"1\"/>"
                                      "<ach id=\"cups_destroyer\" progress=\"900\" completion=\"0\"/>"
                                      "</Achievements>";
    // Two of the entries are reported: the "supercombo" without a completion and the element not
    // named "ach". The entry with the unknown id is skipped without adding to these counts.
    oxel::test::CExpectAssertReports reports_1{"ach->IsValue(L\"completion\")", 1};
    oxel::test::CExpectAssertReports reports_2{"ach->GetName() == L\"ach\"", 1};
    const auto reports = [&] { return reports_1.Count() + reports_2.Count(); };
    CProfileAchievements& progress = m_Achievements.GetProfileAchievements(profile);
    EXPECT_EQ(2u, reports());   // no "completion", not "ach"
    // Both entries for this id carry a progress of 4, so 0 shows that an unusable entry is dropped
    // whole and not read in part.
    EXPECT_EQ(0, progress.GetProgress("supercombo"));
    EXPECT_EQ(0, progress.IsCompleted("supercombo"));
    // A progress beyond the maximum is brought down to it and completes the achievement, with
    // its score; adding to it changes nothing.
    EXPECT_EQ(300, progress.GetProgress("cups_destroyer"));
    // The completion is number 1 even though the skipped unknown entry claims that number: only
    // entries that are kept count towards the numbering.
    EXPECT_EQ(1, progress.IsCompleted("cups_destroyer"));
    // The file's 33 and the 20 points of the achievement completed by reading it.
    EXPECT_EQ(53, progress.GetScore());
    // Adding to a completed achievement returns the number it already has, not a new one.
    EXPECT_EQ(1, progress.AddProgress("cups_destroyer", 1));
    EXPECT_EQ(2u, reports());
    EXPECT_EQ(53, progress.GetScore());
}

// Values an edited file may hold: a progress is brought to 0..max progress, a score and a
// completion to 0 or more, and any past the int's range to its end, as read; a progress at the
// maximum is complete (its score, 20, counted), and a completion adds its score without passing
// the largest int.
TEST_F(AchievementFiles, ValuesOutOfRangeAreBroughtIntoRangeAsRead)
{
    // Reading "past the maximum": 900 becomes 300, which completes the achievement, so 7 + 20 =
    // 27, and "supercombo" then makes 37. With completion 1 the file's 27 already holds those 20
    // points and they are not added again. From 2147483640, adding 10 would pass the largest int,
    // so the score stops at 2147483647.
    const struct
    {
        const char* What;
        const char* Score;
        const char* Progress;                   // of "cups_destroyer", maximum 300
        const char* Completion;
        int ScoreRead;
        int ProgressRead;
        int CompletionRead;
        int ScoreAfter;                         // after one more progress and "supercombo" (10)
    } cases[] = {
        {"negative", "-1", "-5", "0", 0, 0, 0, 10},
        {"past the maximum", "7", "900", "0", 27, 300, 1, 37},
        {"at the maximum, not complete", "7", "300", "0", 27, 300, 1, 37},
        {"at the maximum and complete", "27", "300", "1", 27, 300, 1, 37},
        {"the largest score", "2147483647", "299", "0", 2147483647, 299, 0, 2147483647},
        {"a score near the largest", "2147483640", "0", "0", 2147483640, 0, 0, 2147483647},
        // A negative completion is none: the achievement still completes.
        {"a negative completion", "7", "299", "-1", 7, 299, 0, 37},
        {"a score past the int's range", "99999999999", "0", "0", 2147483647, 0, 0, 2147483647},
        {"a score below the int's range", "-99999999999", "0", "0", 0, 0, 0, 10},
        {"a progress past the int's range", "7", "99999999999", "0", 27, 300, 1, 37},
        {"a completion past the int's range", "27", "300", "99999999999", 27, 300, 2147483647, 37},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        // Each case has a profile of its own, and so a file of its own, which keeps the cases
        // apart. The name is widened character by character, which suits these plain ASCII texts.
        const CProfile& profile = *m_Manager.CreateProfile(std::wstring(one.What, one.What + std::strlen(one.What)), false);
        fs::create_directories(Saves());
        std::ofstream(FileOf(profile)) << Declaration << "<Achievements score=\"" << one.Score << "\">"
                                       << "<ach id=\"cups_destroyer\" progress=\"" << one.Progress
                                       << "\" completion=\"" << one.Completion << "\"/></Achievements>";
        CProfileAchievements& progress = m_Achievements.GetProfileAchievements(profile);
        EXPECT_EQ(one.ScoreRead, progress.GetScore());
        EXPECT_EQ(one.ProgressRead, progress.GetProgress("cups_destroyer"));
        EXPECT_EQ(one.CompletionRead, progress.IsCompleted("cups_destroyer"));
        progress.AddProgress("cups_destroyer", 1);
        // One step more, but not past the maximum: 299 becomes 300 and completes, while 300 stays.
        // This step comes before "supercombo", so ScoreAfter includes the 20 points wherever it
        // completes the achievement.
        EXPECT_EQ(std::min(one.ProgressRead + 1, 300), progress.GetProgress("cups_destroyer"));
        progress.AddProgress("supercombo", 1);
        EXPECT_EQ(one.ScoreAfter, progress.GetScore());
    }
}

// Two writes are needed before the damage. The first holds only the completion, and the second,
// which adds the 7, turns the first into the backup. With a single write there would be no older
// file to fall back on.
TEST_F(AchievementFiles, ADamagedFileIsSetAsideForItsBackup)
{
    const CProfile& profile = *m_Manager.CreateProfile(L"Ann", false);
    {
        CProfileAchievements& progress = m_Achievements.GetProfileAchievements(profile);
        progress.AddProgress("supercombo", 1);                // written at once
        progress.AddProgress("cups_destroyer", 7);
        ASSERT_TRUE(m_Achievements.SaveProfilesAchievements()); // the completion becomes the backup
    }
    const std::string whole = ReadBytes(FileOf(profile));
    // Opening the stream empties the file, and only the first half of the text goes back, so the
    // XML ends before its root is closed.
    std::ofstream(FileOf(profile), std::ios::binary) << whole.substr(0, whole.size() / 2);
    CAchievements fresh;
    {
        oxel::test::CCurrentDir current(m_Folder.Path());
        fresh.LoadSettings();
    }
    CProfileAchievements& read = fresh.GetProfileAchievements(profile);
    // The backup is the older state: it has the completion but not the 7, so the progress reads 0.
    EXPECT_EQ(1, read.IsCompleted("supercombo"));
    EXPECT_EQ(0, read.GetProgress("cups_destroyer"));
    // Each comparison adds 0 or 1. The damaged file is renamed and not deleted, and exactly one
    // such file may appear.
    size_t set_aside = 0;
    for (const auto& entry : fs::directory_iterator(Saves()))
        set_aside += entry.path().filename().string().find(".ach.corrupt-") != std::string::npos;
    EXPECT_EQ(1u, set_aside);
}

// An id that a progress file could not hold (a zero in it, which the file's reader refuses) is
// refused as the settings are read, with one report each; the others' progress is saved and read
// back over two starts, and no file is set aside.
TEST_F(AchievementFiles, AnIdAProgressFileCannotHoldIsRefusedAndTheProgressIsKept)
{
    // The two bad entries join the three good ones just before the closing tag. The file is
    // written over the one that the fixture's constructor has already read, so the test loads it
    // into objects of its own.
    std::string settings = Settings;
    settings.insert(settings.find("</Achievements>"),
                    "<ach id=\"&#x00;\" score=\"1\" image=\"i\" title=\"t\" description=\"d\"/>"
                    "<ach id=\"zero&#x00;within\" score=\"1\" image=\"i\" title=\"t\" description=\"d\"/>");
    m_Folder.Write("properties/achievements.xml", Declaration + settings);
    const CProfile& profile = *m_Manager.CreateProfile(L"Ann", false);
    // The first start finds no progress and saves some; the second has to read it back. That is
    // why the expected values are start and start * 7: 0 and 0, then 1 and 7.
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start);
        CAchievements achievements;
        {
            // The expectation lives only in this block, so each start must report both ids while
            // it loads the settings.
            oxel::test::CExpectAssertReports reports{
                "oxel::misc::IsXmlValueText(oxel::misc::XmlTextEncoding::Utf8, id.data(), id.size())", 2};
            oxel::test::CCurrentDir current(m_Folder.Path());
            achievements.LoadSettings();
        }
        // Of the five entries, the two whose ids hold a zero are left out.
        EXPECT_EQ(3u, achievements.GetAchievementsSettings().size());
        CProfileAchievements& progress = achievements.GetProfileAchievements(profile);
        EXPECT_EQ(start, progress.IsCompleted("supercombo"));
        EXPECT_EQ(start * 7, progress.GetProgress("cups_destroyer"));
        // On the second start this one is already complete, so only the other progress has
        // anything to add.
        progress.AddProgress("supercombo", 1);
        progress.AddProgress("cups_destroyer", 7);
        ASSERT_TRUE(achievements.SaveProfilesAchievements());
    }
    for (const auto& entry : fs::directory_iterator(Saves()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".corrupt-")) << entry.path();
}

TEST_F(AchievementFiles, TheSettingsIteratorWalksEveryAchievementOnce)
{
    std::map<std::string, int> seen;
    auto it = m_Achievements.GetAchievementSettingsIterator();
    for (; !it.IsEnd(); it.Next())
        seen[it.Get().first] = it.Get().second.MaxProgress;
    // The outer parentheses keep the commas inside the braces from being taken as separate macro
    // arguments. The 1 for "supercombo" is the target used when the settings give none.
    EXPECT_EQ((std::map<std::string, int>{{"a\"q", 2}, {"cups_destroyer", 300}, {"supercombo", 1}}), seen);
    // As on every list iterator, a step past the end and a read there are each reported.
    oxel::test::CExpectAssertReports reports{"!IsEnd()", 2};
    it.Next();
    EXPECT_EQ("", it.Get().first);
    EXPECT_EQ(2u, reports.Count());
}

TEST_F(AchievementFiles, TargetsAndStepsThatCouldDivideByZeroAreMadeOne)
{
    // A target below 1 becomes 1, with one report, and at a target of 1 the step may stay 0, so
    // the second case is reported once and not twice. A target of 100 does need a step: a missing
    // or zero one is reported and becomes 1, while a step of 10 is kept.
    const struct
    {
        const char* Attributes;
        int MaxProgress;
        int Step;
        uint32_t Reports;
    } cases[] = {
        {"max_progress=\"0\"", 1, 0, 1},
        {"max_progress=\"-5\" show_progress_step=\"0\"", 1, 0, 1},
        {"max_progress=\"100\"", 100, 1, 1},
        {"max_progress=\"100\" show_progress_step=\"0\"", 100, 1, 1},
        {"max_progress=\"100\" show_progress_step=\"10\"", 100, 10, 0},
        {"", 1, 0, 0},
    };
    for (const auto& one : cases)
    {
        oxel::test::CTempDir folder;
        folder.Write("properties/achievements.xml",
                     Declaration +
                         "<Achievements><ach id=\"x\" score=\"1\" image=\"i\" title=\"t\" description=\"d\" " +
                         one.Attributes + "/></Achievements>");
        // Made after the folder and so undone before it: the old directory is current again by the
        // time the folder is destroyed.
        oxel::test::CCurrentDir current(folder.Path());
        CAchievements achievements;
        // Each case expects its own number of reports, so neither condition fixes a count here;
        // the sum of the two is checked after loading.
        oxel::test::CExpectAssertReports reports_1{"setting.MaxProgress >= 1", oxel::test::CExpectAssertReports::AnyCount};
        oxel::test::CExpectAssertReports reports_2{"setting.ShowProgressStep >= 1", oxel::test::CExpectAssertReports::AnyCount};
        const auto reports = [&] { return reports_1.Count() + reports_2.Count(); };
        achievements.LoadSettings();
        EXPECT_EQ(one.Reports, reports()) << one.Attributes;
        EXPECT_EQ(one.MaxProgress, achievements.GetAchievementSettings("x").MaxProgress) << one.Attributes;
        EXPECT_EQ(one.Step, achievements.GetAchievementSettings("x").ShowProgressStep) << one.Attributes;
    }
}

}  // namespace
