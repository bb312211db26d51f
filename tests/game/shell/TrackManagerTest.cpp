// The music: which track of a group plays, and how one track fades into the next, on the audio
// manager in the sound module's test mode with a clock the test moves.
#include "game/shell/TrackManager.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "framework/sound/AudioManager.h"
#include "platform/bass/AudioPump.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using oxel::core::CTimeManager;
using oxel::core::CTimeSource;
using oxel::sound::CAudioManager;

// Plays music through a track manager whose time comes from this variable, so fades move only when
// a test moves them. Set-up installs the clock, then builds the timers, the audio manager with
// four sound types and the track manager on top. Load writes a settings file and lets the manager
// read it, UpdateCurrentTrack starts or keeps a track, and Frame carries the clock, the timers,
// the sound module and the audio manager forward together. The playing track is recognised by the
// sound type behind its handle.
double g_Now = 0.0;

double ManualClock()
{
    return g_Now;
}

// The track manager on the test's audio manager.
class CTestTracks : public brim::CTrackManager
{
public:
    explicit CTestTracks(CAudioManager* _audio) : m_Audio(_audio) {}

protected:
    CAudioManager* GetAudioManager() const override { return m_Audio; }

private:
    // Not owned: the fixture destroys the tracks before the audio manager they point to.
    CAudioManager* m_Audio;
};

class TrackManager : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Now = 1000.0;
        // Replaced before the time manager is built, so that it starts on the test's time.
        CTimeSource::SetClock(&ManualClock);
        Time = std::make_unique<CTimeManager>();
        Audio = std::make_unique<CAudioManager>(Time->AttachTimer(L"TrackManager", nullptr));
        ASSERT_NE(nullptr, oxel::sound::g_BassDLL) << "bass.so is not beside the test program";
        // Long enough to outlast every fade of a test.
        ASSERT_TRUE(oxel::test::WriteTone((Folder.Path() / "tone.wav").string(), oxel::test::SoundWav, 22050, 1,
                                          22050 * 4));
        // The four types share one file; only the type tells which track is playing.
        for (const wchar_t* track : {L"m1", L"m2", L"m3", L"g1"})
        {
            ASSERT_TRUE(Audio->AddSoundType(track, L"music", (Folder.Path() / "tone.wav").wstring(), 16, false));
            // The level a track rises to, which the fade tests compare with.
            Audio->SetVolume(track, 60.0f, 0.0f, 0.0f);
            Audio->SetRepeatCount(track, -1);
            Audio->SetSpeed(track, 1.0f);
        }
        Tracks = std::make_unique<CTestTracks>(Audio.get());
        // A fixed seed makes the draws repeatable; the test with three tracks depends on seed 1.
        oxel::misc::RuntimeSrand(1);
    }

    // Each object goes before the one it was built on, and the clock is given back last, when no
    // timer is left to read it.
    void TearDown() override
    {
        Tracks.reset();
        Audio.reset();
        Time.reset();
        CTimeSource::SetClock(nullptr);
    }

    // "Constants" with these track types, then the manager reads them.
    void Load(const std::string& _types, const std::string& _fade = " fade_out_time=\"1000\"")
    {
        // The fade is passed as attribute text, so an empty string leaves the attribute out
        // altogether.
        ASSERT_TRUE(Application.GetSettings().LoadXml(
            Folder.Write("constants.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Constants><track_options" +
                                              _fade + ">" + _types + "</track_options></Constants>")
                .wstring()));
        Tracks->LoadOptions();
    }

    // The clock moves before the timers read it, and the audio manager comes last, when both its
    // timer and the sound module have advanced by the same time. The module takes whole
    // milliseconds, so a fraction would be cut off for it alone.
    void Frame(double _ms)
    {
        g_Now += _ms;
        Time->Update();
        platform::bass::PumpAudio(uint32_t(_ms));
        Audio->Update();
    }

    // The sound type the playing track was started from; empty when none plays.
    std::wstring Playing() const
    {
        const CAudioManager::CSound* sound = Audio->FindSound(Tracks->GetPlayingHandle());
        for (const wchar_t* track : {L"m1", L"m2", L"m3", L"g1"})
        {
            if (sound && sound->GetType() == Audio->FindType(track))
                return track;
        }
        return std::wstring();
    }

    // The tracks of _count restarts of the group.
    std::vector<std::wstring> Restarts(const std::wstring& _group, int _count)
    {
        // No frame passes between the restarts, so the list shows the draws alone, whatever the
        // fades are doing.
        std::vector<std::wstring> played;
        for (int i = 0; i < _count; ++i)
        {
            Tracks->UpdateCurrentTrack(_group, true);
            played.push_back(Playing());
        }
        return played;
    }

    // The element between the two tracks names an existing sound type but is no track; if it were
    // read, the group would have three entries and the draws would differ.
    static constexpr const char* Menu =
        "<track_type id=\"menu\"><track id=\"m1\"/><other id=\"g1\"/><track id=\"m2\"/></track_type>";
    static constexpr const char* Game = "<track_type id=\"game\"><track id=\"g1\"/></track_type>";
    static constexpr const char* Three =
        "<track_type id=\"three\"><track id=\"m1\"/><track id=\"m2\"/><track id=\"m3\"/></track_type>";

    oxel::test::CTempDir Folder;
    oxel::core::CApplication Application;
    std::unique_ptr<CTimeManager> Time;
    std::unique_ptr<CAudioManager> Audio;
    std::unique_ptr<CTestTracks> Tracks;
};

TEST_F(TrackManager, ARepeatedRequestKeepsTheTrackAndARestartFadesToTheOther)
{
    Load(Menu);
    EXPECT_EQ(1000.0f, Tracks->GetFadeTime());
    Tracks->UpdateCurrentTrack(L"menu", false);
    const uint32_t first = Tracks->GetPlayingHandle();
    EXPECT_EQ(L"m1", Playing()) << "the first draw of a group never takes its last track";
    Tracks->UpdateCurrentTrack(L"menu", false);
    EXPECT_EQ(first, Tracks->GetPlayingHandle());
    EXPECT_EQ(1, Audio->GetSoundsCount());

    Tracks->UpdateCurrentTrack(L"menu", true);
    EXPECT_EQ(L"m2", Playing());
    EXPECT_NE(first, Tracks->GetPlayingHandle());
    // The old track fades out over the fade time and is gone after it.
    Frame(500.0);
    EXPECT_TRUE(Audio->IsSound(first));
    // Half of the 1000 ms fade has passed, so the volume must already be below the type's 60.
    EXPECT_LT(Audio->GetVolume(first), 60.0f);
    // Allows up to 3000 ms more and stops once the sound is gone, as the test does not fix the
    // exact frame.
    for (int i = 0; i < 15 && Audio->IsSound(first); ++i)
        Frame(200.0);
    EXPECT_FALSE(Audio->IsSound(first));
    EXPECT_TRUE(Audio->IsSound(Tracks->GetPlayingHandle()));
    EXPECT_EQ(L"menu", Tracks->GetCurrentGroup());
}

TEST_F(TrackManager, TwoTracksAlternateAndASingleTrackRepeats)
{
    Load(std::string(Menu) + Game);
    // A draw is taken modulo the track count less one, here 1, so it is 0 each time. With no last
    // track that is m1; after m1 the 0 equals the last track and moves up to m2; after m2 it is m1
    // again.
    EXPECT_EQ((std::vector<std::wstring>{L"m1", L"m2", L"m1", L"m2", L"m1", L"m2", L"m1", L"m2", L"m1", L"m2"}),
              Restarts(L"menu", 10));
    EXPECT_EQ((std::vector<std::wstring>{L"g1", L"g1", L"g1"}), Restarts(L"game", 3));
}

TEST_F(TrackManager, AGroupAfterAStopPlaysAnotherTrackThanItsLast)
{
    Load(Menu);
    Tracks->UpdateCurrentTrack(L"menu", false);
    ASSERT_EQ(L"m1", Playing());
    const uint32_t old = Tracks->GetPlayingHandle();
    Tracks->StopCurrentTrack();
    EXPECT_EQ(0u, Tracks->GetPlayingHandle());
    EXPECT_EQ(L"", Tracks->GetCurrentGroup());
    EXPECT_TRUE(Audio->IsSound(old)) << "it fades";
    // Stopping cleared the handle and the current group, but the group still knows that m1 was its
    // last track, so the draw moves up to m2.
    Tracks->UpdateCurrentTrack(L"menu", false);
    EXPECT_EQ(L"m2", Playing());
}

TEST_F(TrackManager, ReadingTheSettingsAgainForgetsTheLastTracksAndKeepsAMissingFade)
{
    Load(Menu);
    Tracks->UpdateCurrentTrack(L"menu", false);
    ASSERT_EQ(L"m1", Playing());
    Load(Menu, "");
    EXPECT_EQ(1000.0f, Tracks->GetFadeTime());
    Tracks->UpdateCurrentTrack(L"menu", true);
    // Had m1 still been remembered as the last track, the draw would have moved on to m2.
    EXPECT_EQ(L"m1", Playing()) << "a fresh group draws as at its first play";
}

TEST_F(TrackManager, ThreeTracksFollowTheRuntimeSequence)
{
    // The runtime's generator from seed 1 gives 41, 18467, 6334, 26500, 19169: modulo 2 that is
    // 1, 1, 0, 0, 1, each moved up by one where it equals the track played last.
    Load(Three);
    // Counting tracks from 0: 1 is m2; 1 equals the last and becomes 2, m3; 0 is m1; 0 equals the
    // last and becomes 1, m2; 1 again becomes 2, m3.
    EXPECT_EQ((std::vector<std::wstring>{L"m2", L"m3", L"m1", L"m2", L"m3"}), Restarts(L"three", 5));
}

TEST_F(TrackManager, TheNewTrackRisesOnlyAfterTheOldHasFaded)
{
    Load(Game);
    Tracks->UpdateCurrentTrack(L"game", false);
    const uint32_t handle = Tracks->GetPlayingHandle();
    ASSERT_NE(0u, handle);
    struct Step { double Ms; float Low, High; };
    // The times are steps from one check to the next, with checks at 0, 900, 1000, 1500, 2000 and
    // 3000 ms. No old track is playing here, yet the new one still waits out the fade time. Half
    // way up would be 30, and the range of 20 to 40 leaves room for the frame length.
    const Step steps[] = {
        {0.0, 0.0f, 0.0f},
        {900.0, 0.0f, 0.0f},             // 900 ms: still silent
        {100.0, 0.0f, 0.0f},             // 1000 ms: the rise begins
        {500.0, 20.0f, 40.0f},           // half way
        {500.0, 60.0f, 60.0f},           // 2000 ms: the type's volume
        {1000.0, 60.0f, 60.0f},
    };
    for (const Step& step : steps)
    {
        // Split into frames of 100 ms, so that the fade runs through its stages as in play; a step
        // of 0 checks the volume before any frame.
        for (double left = step.Ms; left > 0.0; left -= 100.0)
            Frame(100.0);
        SCOPED_TRACE(testing::Message() << "at " << g_Now - 1000.0 << " ms");
        EXPECT_GE(Audio->GetVolume(handle), step.Low);
        EXPECT_LE(Audio->GetVolume(handle), step.High);
    }
}

TEST_F(TrackManager, AnUnknownGroupIsReportedAndChangesNothing)
{
    Load(Menu);
    Tracks->UpdateCurrentTrack(L"menu", false);
    const uint32_t handle = Tracks->GetPlayingHandle();
    // One report for the group without tracks and one for the name that was never loaded.
    oxel::test::CExpectAssertReports reports{"Unknown tracks group", 2};
    Load("<track_type id=\"empty\"/>");
    Tracks->UpdateCurrentTrack(L"empty", true);
    Tracks->UpdateCurrentTrack(L"none", true);
    EXPECT_EQ(2u, reports.Count()) << "a group without tracks is not recorded";
    // Both requests asked for a restart, yet the old track plays on, so the group is looked up
    // before anything is stopped.
    EXPECT_EQ(handle, Tracks->GetPlayingHandle());
    EXPECT_EQ(L"menu", Tracks->GetCurrentGroup());
}

}  // namespace
