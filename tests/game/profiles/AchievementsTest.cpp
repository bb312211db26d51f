// The achievements: their settings file, a profile's progress and completion order, and the
// checks that unknown ids and faulty files report.
#include "game/profiles/Achievements.h"

#include "framework/misc/Assert.h"
#include "framework/misc/StringTable.h"
#include "game/profiles/Profile.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

using namespace brim;

namespace {

// Drives achievements through small XML files, from the loaded settings to a profile's progress,
// completion order and score. The fixture's Load writes the file, makes its folder current, runs
// LoadSettings and returns what went to stderr, so an empty text means that no check failed. Tests
// that provoke failed checks first create CExpectAssertReports objects with the text of each
// condition. The progress tests then take a profile's CProfileAchievements and compare what its
// calls return. The last test works without the fixture, on the sample data in the folder the
// program runs in.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Reads an achievements file written into a temporary "properties" folder and tells which
// failed checks the reading reported.
class AchievementsTest : public testing::Test
{
protected:
    // The text of the failed checks that LoadSettings reported.
    std::string Load(const std::string& _achievements)
    {
        Folder.Write("properties/achievements.xml", Declaration + _achievements);
        // LoadSettings takes no path and finds the file through the current directory, so this
        // object has to live until the call has returned.
        oxel::test::CCurrentDir current(Folder.Path());
        // The capture starts after the file is written, so the returned text holds only what
        // LoadSettings printed. gtest allows one stderr capture at a time: each must be ended
        // before another begins.
        testing::internal::CaptureStderr();
        Achievements.LoadSettings();
        return testing::internal::GetCapturedStderr();
    }

    oxel::test::CTempDir Folder;
    // gtest builds a new fixture for each test, so progress and settings made in one test do not
    // reach the next.
    CAchievements Achievements;
};

// "single" gives no max_progress and so has the default target of 1. The scores 10, 5 and 7 have
// different sums, so a total tells which entries are complete: 10, then 15 with "big", then 22
// with "single".
const char* const Small = R"(<Achievements>
  <ach id="three" score="10" image="i3" title="Three" description="d" max_progress="3" show_progress_step="1"/>
  <ach id="big" score="5" image="ib" title="Big" description="d" max_progress="3" show_progress_step="3"/>
  <ach id="single" score="7" image="is" title="Single" description="d"/>
</Achievements>)";

TEST_F(AchievementsTest, ProgressIsCutAtTheTargetAndCompletionsAreNumberedInOrder)
{
    // An ASSERT, since the steps below mean nothing if the settings were not read without a
    // report.
    ASSERT_EQ("", Load(Small));
    const CProfile profile(L"Ann");
    CProfileAchievements& progress = Achievements.GetProfileAchievements(profile);

    struct Step
    {
        const char* Id;
        unsigned Amount;
        // Result is the place of the completion in the profile's own order, counted from 1, or 0
        // while the target is not reached. Score sums the completed achievements only.
        int Result, Progress, Score;
    };
    // The steps share one profile and build on each other, so their order matters. "three" needs
    // three single steps and takes place 1, "big" goes from 0 to 3 with an amount of 5 and takes
    // place 2, and "single" takes place 3.
    const Step steps[] = {
        {"three", 1, 0, 1, 0},
        {"three", 1, 0, 2, 0},
        {"three", 1, 1, 3, 10},                 // completes as the profile's first
        {"three", 1, 1, 3, 10},                 // complete: nothing changes
        {"big", 5, 2, 3, 15},                   // cut to the target, the second completion
        {"single", 0, 0, 0, 15},
        {"single", 4000000000u, 3, 1, 22},      // a huge amount does not wrap the counter
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.Id << " + " << step.Amount);
        // AddProgress comes first because the three reads below check the state it leaves.
        // IsCompleted must answer the same place that AddProgress returned.
        EXPECT_EQ(step.Result, progress.AddProgress(step.Id, step.Amount));
        EXPECT_EQ(step.Progress, progress.GetProgress(step.Id));
        EXPECT_EQ(step.Result, progress.IsCompleted(step.Id));
        EXPECT_EQ(step.Score, progress.GetScore());
    }

    // Another profile counts its own completions.
    CProfileAchievements& other = Achievements.GetProfileAchievements(CProfile(L"Bob"));
    // "big" was Ann's second completion but is Bob's first, and his score is 5 without her points.
    // The amount 3 meets the target exactly.
    EXPECT_EQ(1, other.AddProgress("big", 3));
    EXPECT_EQ(0, other.IsCompleted("three"));
    EXPECT_EQ(5, other.GetScore());
}

TEST_F(AchievementsTest, AProfilesProgressIsKeptUnderItsGuid)
{
    ASSERT_EQ("", Load(Small));
    const CProfile profile(L"Ann");
    const CProfile copy = profile;
    CProfileAchievements& progress = Achievements.GetProfileAchievements(profile);
    progress.AddProgress("three", 2);
    // Comparing addresses shows that the copy leads to the very same progress object, not to one
    // with equal values.
    EXPECT_EQ(&progress, &Achievements.GetProfileAchievements(copy));
    // The name is the same, but this profile was created separately, so the name alone does not
    // select the progress.
    EXPECT_NE(&progress, &Achievements.GetProfileAchievements(CProfile(L"Ann")));
    // Looked up again after another profile was added: the 2 stored earlier is still there.
    EXPECT_EQ(2, Achievements.GetProfileAchievements(profile).GetProgress("three"));
}

TEST_F(AchievementsTest, AnUnknownIdIsReportedReadsZeroAndChangesNothing)
{
    // Both texts repeat conditions in the code under test word for word, so rewording a condition
    // there means changing it here as well.
    oxel::test::CExpectAssertReports refused1{"progress != m_AchievementsProgress.end()"};
    oxel::test::CExpectAssertReports refused2{"setting != m_AchievementsSettings.end()"};
    ASSERT_EQ("", Load(Small));
    CProfileAchievements& progress = Achievements.GetProfileAchievements(CProfile(L"Ann"));
    // Gives the profile a completion and 7 points, so the checks below can show that the unknown
    // id left them alone.
    progress.AddProgress("single", 1);

    testing::internal::CaptureStderr();
    EXPECT_EQ(0, progress.AddProgress("unknown", 1));
    EXPECT_EQ(0, progress.GetProgress("unknown"));
    EXPECT_EQ(0, progress.IsCompleted("unknown"));
    // Even an unknown id yields a reference to readable settings, filled with the defaults.
    const CAchievements::AchievementSettings& setting = Achievements.GetAchievementSettings("unknown");
    const std::string reported = testing::internal::GetCapturedStderr();

    EXPECT_EQ(7, progress.GetScore());
    EXPECT_EQ(1, progress.IsCompleted("single"));
    // The field divides by the step only for targets above 1: the defaults are safe to read.
    EXPECT_EQ(1, setting.MaxProgress);
    EXPECT_EQ(0, setting.ShowProgressStep);
    EXPECT_EQ(0, setting.Score);
    const std::string progress_check = "Assertion failed: progress != m_AchievementsProgress.end()";
    // Searching on from one past each hit counts every report once. Three are expected, one each
    // from AddProgress, GetProgress and IsCompleted; the settings lookup fails a different check.
    size_t count = 0;
    for (size_t at = reported.find(progress_check); at != std::string::npos;
         at = reported.find(progress_check, at + 1))
        ++count;
    EXPECT_EQ(3u, count) << reported;
    EXPECT_NE(std::string::npos, reported.find("Assertion failed: setting != m_AchievementsSettings.end()"))
        << reported;
}

TEST_F(AchievementsTest, LoadingKeepsTheFirstOfTwoIdsAndDefaultsTheOptionalValues)
{
    // No line below searches for this text. The second "plain" has a target of 9 and gives no
    // step, and a step that is not given is 0.
    oxel::test::CExpectAssertReports refused1{"setting.ShowProgressStep >= 1"};
    oxel::test::CExpectAssertReports refused2{"is_inserted.second"};
    oxel::test::CExpectAssertReports refused3{"ach->GetName() == L\"ach\""};
    oxel::test::CExpectAssertReports refused4{"ach->IsValue(L\"image\")"};
    // The string table has to name its file before the settings are read, since the titles below
    // refer to string 4. The table is reached through a shared instance, so a test that needs
    // other strings sets its own file name.
    oxel::misc::CStringTable::Instance().SetFileName(
        Folder.Write("strings.xml", Declaration + "<strings><string id=\"4\">Fourth</string></strings>").wstring());
    // Of the five elements three are kept: "plain", "full" and "no_image". The second "plain" is
    // refused as a duplicate and "other" for its element name.
    const std::string reported = Load(R"(<Achievements>
  <ach id="plain" score="3" image="p" title="$4 of $$5" description="Reach $4"/>
  <ach id="full" score="1" image="f" title="t" description="d" max_progress="100" show_progress_step="10" template="popup"/>
  <ach id="plain" score="99" image="dup" title="Duplicate" description="d" max_progress="9"/>
  <other id="skipped" score="1" image="o" title="t" description="d"/>
  <ach id="no_image" score="2" title="t" description="d"/>
</Achievements>)");
    EXPECT_NE(std::string::npos, reported.find("Assertion failed: is_inserted.second")) << reported;
    EXPECT_NE(std::string::npos, reported.find("Assertion failed: ach->GetName() == L\"ach\"")) << reported;
    EXPECT_NE(std::string::npos, reported.find("Assertion failed: ach->IsValue(L\"image\")")) << reported;
    EXPECT_EQ(3u, Achievements.GetAchievementsSettings().size());
    EXPECT_EQ(0u, Achievements.GetAchievementsSettings().count("skipped"));

    const CAchievements::AchievementSettings& plain = Achievements.GetAchievementSettings("plain");
    EXPECT_EQ(1, plain.MaxProgress);
    EXPECT_EQ(0, plain.ShowProgressStep);
    // 3 and not 99: the later entry with the same id did not overwrite the first.
    EXPECT_EQ(3, plain.Score);
    EXPECT_EQ(L"p", plain.Image);
    // "$4" is replaced by string 4, while "$$" stands for a plain dollar sign, so the 5 after it
    // is not looked up.
    EXPECT_EQ(L"Fourth of $5", plain.Title);
    EXPECT_EQ(L"Reach Fourth", plain.Description);
    EXPECT_EQ(L"", plain.ShowTemplate);

    const CAchievements::AchievementSettings& full = Achievements.GetAchievementSettings("full");
    EXPECT_EQ(100, full.MaxProgress);
    EXPECT_EQ(10, full.ShowProgressStep);
    EXPECT_EQ(L"popup", full.ShowTemplate);
    // A missing image is reported but does not drop the entry; it stays in the list with an empty
    // image.
    EXPECT_EQ(L"", Achievements.GetAchievementSettings("no_image").Image);

    CProfileAchievements& progress = Achievements.GetProfileAchievements(CProfile(L"Ann"));
    // The target defaulted to 1, so one unit completes it as this profile's first.
    EXPECT_EQ(1, progress.AddProgress("plain", 1));
    EXPECT_EQ(3, progress.GetScore());
}

TEST_F(AchievementsTest, AMissingOrForeignFileIsReportedAndLeavesNoSettings)
{
    oxel::test::CExpectAssertReports refused1{"loaded"};
    oxel::test::CExpectAssertReports refused2{"root.GetName() == L\"Achievements\""};
    {
        // Nothing has been written into the folder yet, so the file is missing. The block ends
        // before Load sets its own current directory and starts its own capture.
        oxel::test::CCurrentDir current(Folder.Path());
        testing::internal::CaptureStderr();
        Achievements.LoadSettings();
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Assertion failed: loaded"));
    }
    // The inner "ach" has all the values that the other files give, so the root's name is the
    // reason that nothing is stored.
    const std::string reported = Load("<Other><ach id=\"a\" score=\"1\" image=\"i\" title=\"t\" description=\"d\"/></Other>");
    EXPECT_NE(std::string::npos, reported.find("Assertion failed: root.GetName() == L\"Achievements\"")) << reported;
    EXPECT_TRUE(Achievements.GetAchievementsSettings().empty());
}

TEST(Achievements, TheSampleFileListsTheFieldsAchievementsWithoutReports)
{
    // The tests run in the program's folder, beside the staged sample data.
    oxel::misc::CStringTable::Instance().SetFileName(L"properties\\strings.xml");
    CAchievements achievements;
    achievements.LoadSettings();
    const char* const ids[] = {"supercombo", "fast_destroy", "super_regime_5_activations", "seven_caps",
                               "super_regime_60_activations", "cups_destroyer", "one_million_scores", "gems_2500",
                               "combo_10_gems", "reactor", "combo_bonuses", "combo_ice", "fast_gems_collect"};
    // The equal size together with a count of 1 for each id below means that the file holds
    // exactly these ids and no others.
    EXPECT_EQ(std::size(ids), achievements.GetAchievementsSettings().size());
    for (const char* id : ids)
    {
        SCOPED_TRACE(id);
        // Stops at a missing id, before the lookup below would report it and hand back defaults.
        ASSERT_EQ(1u, achievements.GetAchievementsSettings().count(id));
        const CAchievements::AchievementSettings& setting = achievements.GetAchievementSettings(id);
        // A counted achievement is announced at steps: the field divides by the step.
        if (setting.MaxProgress > 1)
        {
            EXPECT_GE(setting.ShowProgressStep, 1);
        }
        EXPECT_GE(setting.MaxProgress, 1);
        EXPECT_GT(setting.Score, 0);
        EXPECT_FALSE(setting.Title.empty());
        // A "$" left in a title would be a string reference that was not replaced.
        EXPECT_EQ(std::wstring::npos, setting.Title.find(L'$'));
        EXPECT_FALSE(setting.Description.empty());
    }
    // The loop above accepts a target of 1, which is also the default, so it would not notice
    // these entries losing their max_progress.
    for (const char* counted : {"cups_destroyer", "gems_2500", "one_million_scores", "super_regime_60_activations"})
        EXPECT_GT(achievements.GetAchievementSettings(counted).MaxProgress, 1) << counted;
}

}  // namespace
