// Saves killed at any moment: the next start finds every profile, its achievements and the
// records, each file whole and of the last finished save or the one in progress, nothing set aside
// as damaged and no temporaries piling up.
#include "game/profiles/ProfileManager.h"

#include "game/profiles/Achievements.h"
#include "game/profiles/RecordTable.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace brim;

namespace {

namespace fs = std::filesystem;

// The kills go on until a fifth of the test's ctest limit is spent, and number at least this
// many: a loaded machine makes fewer of them in the time, never too few to mean anything.
constexpr int LeastKills = 50;
constexpr int MaxDelayMs = 40;                  // a save of the three profiles takes about this long

// The folders the test and the programs it starts share.
fs::path DataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return fs::path(data ? data : ".");
}
fs::path Saves() { return DataFolder() / "kill-saves"; }
fs::path Report() { return DataFolder() / "kill-report.txt"; }

// Generation k writes k into values of every file.
void SetGeneration(CProfile& _profile, int _k)
{
    _profile.SetGameplayTime(static_cast<float>(_k));
    _profile.GetClassicData().SetMoney(_k);
    _profile.GetClassicData().SetScore(_k);
    _profile.GetEndlessData().SetScore(_k);
    _profile.GetPuzzleData().SetScore(_k);
}

// The generations of the profile's four values.
std::vector<int> Generations(const CProfile& _profile)
{
    return {static_cast<int>(_profile.GetGameplayTime()), _profile.GetClassicData().GetMoney(),
            _profile.GetClassicData().GetScore(), _profile.GetEndlessData().GetScore(),
            _profile.GetPuzzleData().GetScore()};
}

std::unique_ptr<CProfileManager> Manager()
{
    auto manager = std::make_unique<CProfileManager>();
    manager->SetSavesFolder(Saves().wstring());
    return manager;
}

// The achievement whose progress counts the generations, and the one the first completes.
constexpr char Counted[] = "cups_destroyer";
constexpr char Completed[] = "supercombo";

// The child's part: from the newest generation on disk on, saves one generation after another
// until it is killed, reporting each once its save has returned. Each generation also brings the
// counted achievement's progress to k and enters every profile's record of k.
void SaveUntilKilled()
{
    CProfileManager& manager = CProfileManager::Instance();
    manager.SetSavesFolder(Saves().wstring());
    manager.Load();
    ASSERT_EQ(3u, manager.EnumProfiles());
    CAchievements& achievements = CAchievements::Instance();
    achievements.LoadSettings();
    CRecordTable& records = CRecordTable::Instance();
    records.SetSavesFolder(Saves().wstring());
    records.Load();
    int k = 0;
    for (unsigned i = 0; i < 3; ++i)
    {
        const CProfile& profile = *manager.GetProfile(i);
        for (const int generation : Generations(profile))
            k = std::max(k, generation);
        k = std::max(k, achievements.GetProfileAchievements(profile).GetProgress(Counted));
    }
    std::ofstream report(Report(), std::ios::app);
    for (;;)
    {
        ++k;
        for (unsigned i = 0; i < 3; ++i)
        {
            CProfile& profile = *const_cast<CProfile*>(manager.GetProfile(i));
            SetGeneration(profile, k);
            CProfileAchievements& progress = achievements.GetProfileAchievements(profile);
            progress.AddProgress(Counted, static_cast<unsigned>(k - progress.GetProgress(Counted)));
            progress.AddProgress(Completed, 1);
            manager.SetCurrentProfile(i);
            records.AddRecord(CGameStruct::GameTypeClassic);
        }
        ASSERT_TRUE(manager.Save());
        ASSERT_TRUE(records.Save());
        report << k << std::endl;
    }
}

// The last generation reported; -1 when none was.
int LastReported()
{
    std::ifstream report(Report());
    int last = -1;
    for (int k = 0; report >> k;)
        last = k;
    return last;
}

TEST(ProfileSaveKill, ASaveKilledAnywhereLeavesTheLastGenerationOrTheNextWhole)
{
    if (oxel::test::IsChildRun())
    {
        SaveUntilKilled();
        return;
    }
    fs::remove_all(Saves());
    std::vector<std::wstring> guids;
    {
        auto manager = Manager();
        for (const wchar_t* name : {L"first", L"second", L"third"})
            guids.push_back(manager->CreateProfile(name, true)->GetGUID());
        for (unsigned i = 0; i < 3; ++i)
            SetGeneration(*const_cast<CProfile*>(manager->GetProfile(i)), 0);
        ASSERT_TRUE(manager->Save());
    }
    // The kills' delays come from a seed that a failure can be run again with.
    const char* given = std::getenv("OXEL_TEST_SEED");
    const unsigned seed = given && *given ? unsigned(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::printf("kill delays from seed %u (OXEL_TEST_SEED=%u runs them again)\n", seed, seed);
    SCOPED_TRACE("OXEL_TEST_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, MaxDelayMs);
    oxel::test::CTempDir output;
    int last = 0;
    const auto started = std::chrono::steady_clock::now();
    const auto budget = std::chrono::milliseconds(oxel::test::ProcessTestLimitMs() / 5);
    int kills = 0;
    while (kills < LeastKills || std::chrono::steady_clock::now() - started < budget)
    {
        SCOPED_TRACE("kill " + std::to_string(kills));
        ++kills;
        fs::remove(Report());
        {
            oxel::test::CChildRun child(output.Path() / "child.txt");
            ASSERT_NE("", oxel::test::WaitForText(Report(), "\n", int(oxel::test::ChildTimeoutMs)))
                << "the child reported no save: " << child.Output();
            std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
            child.Signal(SIGKILL);
            ASSERT_EQ(128 + SIGKILL, child.WaitForExit("the killed child")) << child.Output();
        }
        last = LastReported();
        ASSERT_GT(last, 0);

        auto manager = Manager();
        manager->Load();
        ASSERT_EQ(3u, manager->EnumProfiles());
        CAchievements achievements;
        achievements.LoadSettings();
        const auto whole = [last](int _k) { return _k == last || _k == last + 1; };
        for (unsigned i = 0; i < 3; ++i)
        {
            const CProfile& profile = *manager->GetProfile(i);
            EXPECT_EQ(guids[i], profile.GetGUID());
            for (const int k : Generations(profile))
                EXPECT_TRUE(whole(k)) << "profile " << i << " holds " << k << " after " << last;
            CProfileAchievements& progress = achievements.GetProfileAchievements(profile);
            EXPECT_TRUE(whole(progress.GetProgress(Counted))) << progress.GetProgress(Counted) << " after " << last;
            EXPECT_NE(0, progress.IsCompleted(Completed));
        }
        CRecordTable records;
        records.SetSavesFolder(Saves().wstring());
        records.Load();
        ASSERT_EQ(10u, records.EnumRecords(CGameStruct::GameTypeClassic));
        EXPECT_TRUE(whole(records.GetRecord(CGameStruct::GameTypeClassic, 0).Score))
            << records.GetRecord(CGameStruct::GameTypeClassic, 0).Score << " after " << last;
        // Nothing was set aside as damaged; a killed save leaves at most its temporary and the
        // link to the version it replaces, which the next save removes.
        int hidden = 0;
        for (const auto& entry : fs::directory_iterator(Saves()))
        {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(std::string::npos, name.find(".corrupt-")) << name;
            hidden += name[0] == '.';
        }
        EXPECT_LE(hidden, 2);
        if (HasFailure())
            break;
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%d kills in %.1f s; the last generation reported was %d\n", kills, seconds, last);
}

}  // namespace
