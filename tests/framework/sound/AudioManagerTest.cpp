// The audio manager over the sound module in test mode: audio time moves by an injected clock and
// the channels move only as much output as the test pumps.
#include "framework/sound/AudioManager.h"

#include "framework/core/TimeManager.h"
#include "framework/misc/Assert.h"
#include "platform/bass/AudioPump.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/ResourceFixture.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

namespace {

namespace fs = std::filesystem;
using oxel::core::CTimeManager;
using oxel::core::CTimeSource;
using oxel::core::CTimer;
using oxel::sound::CAudioManager;
using oxel::test::SoundOgg;
using oxel::test::SoundWav;

double g_Now = 0.0;

double ManualClock()
{
    return g_Now;
}

class AudioManager : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Now = 1000.0;
        CTimeSource::SetClock(&ManualClock);
        Time = std::make_unique<CTimeManager>();
        Timer = Time->AttachTimer(L"AudioManager", nullptr);
        Audio = std::make_unique<CAudioManager>(Timer);
        ASSERT_NE(nullptr, oxel::sound::g_BassDLL) << "bass.so is not beside the test program";
        // 100 ms mono at 22050 Hz, and 200 ms stereo at 44100 Hz.
        ASSERT_TRUE(oxel::test::WriteTone((Folder.Path() / "short.wav").string(), SoundWav, 22050, 1, 2205));
        ASSERT_TRUE(oxel::test::WriteTone((Folder.Path() / "long.wav").string(), SoundWav, 44100, 2, 8820));
    }

    void TearDown() override
    {
        Audio.reset();
        Time.reset();
        CTimeSource::SetClock(nullptr);
    }

    std::wstring File(const char* _name) const
    {
        return (Folder.Path() / _name).wstring();
    }

    // A type with the values a full description gives.
    void AddType(const std::wstring& _name, const char* _file, int32_t _max, int32_t _repeat = 1, float _speed = 1.0f,
                 const std::wstring& _group = L"sound")
    {
        ASSERT_TRUE(Audio->AddSoundType(_name, _group, File(_file), _max, false));
        Audio->SetVolume(_name, 100.0f, 0.0f, 0.0f);
        Audio->SetRepeatCount(_name, _repeat);
        Audio->SetSpeed(_name, _speed);
    }

    uint32_t Play(const std::wstring& _name)
    {
        return Audio->Play(_name, -2, -2, -2, -2, -2);
    }

    // One frame: the clock, the time manager, the output and the manager's update.
    // Frames longer than 200 ms are cut to 200 by the time manager.
    void Frame(double _ms)
    {
        g_Now += _ms;
        Time->Update();
        LastMix = platform::bass::PumpAudio(uint32_t(_ms));
        Audio->Update();
    }

    // Frames of _step ms until the handle is gone; the audio time it took, -1 past _limit_ms.
    double RunUntilGone(uint32_t _handle, double _step, double _limit_ms)
    {
        for (double elapsed = 0.0; elapsed <= _limit_ms; elapsed += _step)
        {
            if (!Audio->IsSound(_handle))
                return elapsed;
            Frame(_step);
        }
        return -1.0;
    }

    static float Peak(const std::vector<float>& _mix)
    {
        float peak = 0.0f;
        for (float value : _mix)
            peak = std::max(peak, std::fabs(value));
        return peak;
    }

    oxel::test::CLogRecorder Log;               // first: before anything logs
    oxel::test::CTempDir Folder;
    std::unique_ptr<CTimeManager> Time;
    CTimer* Timer = nullptr;
    std::unique_ptr<CAudioManager> Audio;
    std::vector<float> LastMix;
};

TEST_F(AudioManager, GivesEachPlayANewHandleAndRefusesUnknownOrFullTypes)
{
    AddType(L"click", "short.wav", 2);
    EXPECT_FALSE(Audio->AddSoundType(L"click", L"sound", File("long.wav"), 5, false));   // the first stays
    EXPECT_EQ(0u, Play(L""));
    EXPECT_EQ(0u, Play(L"missing"));
    EXPECT_EQ(1u, Play(L"click"));
    EXPECT_EQ(2u, Play(L"click"));
    EXPECT_EQ(0u, Play(L"click"));                  // two at most; nothing else changes
    EXPECT_EQ(2, Audio->GetSoundsCount());
    EXPECT_TRUE(Audio->Stop(1, 0.0f));
    Frame(10);
    EXPECT_EQ(3u, Play(L"click"));                  // handles are never given twice
    EXPECT_FALSE(Audio->Stop(1, 0.0f));
    EXPECT_FALSE(Audio->Pause(12345, true));
    EXPECT_FALSE(Audio->SetVolume(12345, 10.0f, 0.0f, 0.0f));
    EXPECT_EQ(0.0f, Audio->GetVolume(12345));
    EXPECT_FALSE(Audio->SetSpeed(L"missing", 2.0f));
}

TEST_F(AudioManager, LimitsPlaysAndStopsAResumedSoundThatNoLongerFits)
{
    AddType(L"fx", "long.wav", 3, -1);
    const uint32_t first = Play(L"fx");
    ASSERT_NE(0u, Play(L"fx"));
    ASSERT_NE(0u, Play(L"fx"));
    EXPECT_EQ(0u, Play(L"fx"));
    ASSERT_TRUE(Audio->Pause(first, true));
    EXPECT_EQ(2, Audio->FindType(L"fx")->GetPlaying());
    EXPECT_NE(0u, Play(L"fx"));                     // the paused one makes room
    ASSERT_TRUE(Audio->Pause(first, false));
    EXPECT_TRUE(Audio->FindSound(first)->IsStopped());
    EXPECT_EQ(3, Audio->FindType(L"fx")->GetPlaying());
    Frame(10);
    EXPECT_FALSE(Audio->IsSound(first));
}

TEST_F(AudioManager, KeepsTheDelayBetweenStartsOnAudioTime)
{
    AddType(L"fx", "short.wav", -1);
    Audio->SetConcurrentPlayDelay(L"fx", 200.0f);
    EXPECT_EQ(0u, Play(L"fx"));                     // the type's timer is in its first 200 ms
    Frame(199);
    EXPECT_EQ(0u, Play(L"fx"));
    Frame(1);
    EXPECT_NE(0u, Play(L"fx"));
    Frame(150);
    EXPECT_EQ(0u, Play(L"fx"));
    Timer->Pause(true);                             // audio time stands: still refused
    Frame(100);
    EXPECT_EQ(0u, Play(L"fx"));
    Timer->Pause(false);
    Frame(50);
    EXPECT_NE(0u, Play(L"fx"));
}

TEST_F(AudioManager, PlaysAsManyTimesAsTheRepeatCountSays)
{
    struct Case { int32_t Repeat; double Low, High; };
    const Case cases[] = {
        {3, 300, 310},                              // three plays of 100 ms, gone at the next update
        {1, 100, 110},
        {0, 100, 110},
        {-1, -1, -1},                               // loops: still there after a second
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "repeat " << c.Repeat);
        const std::wstring name = L"r" + std::to_wstring(c.Repeat);
        AddType(name, "short.wav", -1, c.Repeat);
        const uint32_t handle = Play(name);
        ASSERT_NE(0u, handle);
        const double took = RunUntilGone(handle, 10, 1000);
        if (c.Repeat == -1)
        {
            EXPECT_EQ(-1.0, took);
            EXPECT_EQ(1, Audio->FindType(name)->GetPlaying());
            Audio->Stop(handle, 0.0f);
        }
        else
        {
            EXPECT_GE(took, c.Low);
            EXPECT_LE(took, c.High);
            EXPECT_EQ(0, Audio->FindType(name)->GetPlaying());
        }
    }
}

TEST_F(AudioManager, PlaysEveryRepeatAtTheSameSpeed)
{
    AddType(L"fast", "short.wav", -1, 2, 1.5f);
    const uint32_t handle = Play(L"fast");
    ASSERT_NE(0u, handle);
    EXPECT_EQ(33075, int(Audio->FindSound(handle)->GetSampleRate() * Audio->GetSpeed(handle)));
    Frame(20);
    EXPECT_NEAR(30.0f, Audio->GetPosition(handle), 0.1f);
    // 100 ms of sound at 1.5 times its rate ends after 66.7 ms; the repeat starts over.
    Frame(50);
    Frame(10);
    EXPECT_LT(Audio->GetPosition(handle), 20.0f);
    const float restarted = Audio->GetPosition(handle);
    Frame(20);
    EXPECT_NEAR(restarted + 30.0f, Audio->GetPosition(handle), 0.1f);
    EXPECT_EQ(33075, int(Audio->FindSound(handle)->GetSampleRate() * Audio->GetSpeed(handle)));
}

TEST_F(AudioManager, SpeedZeroPlaysAtTheStreamsOwnRate)
{
    AddType(L"plain", "short.wav", 1, 1, 0.0f);     // a description without "speed"
    const uint32_t handle = Play(L"plain");
    ASSERT_NE(0u, handle);
    Frame(40);
    EXPECT_NEAR(40.0f, Audio->GetPosition(handle), 0.1f);
    EXPECT_GT(Peak(LastMix), 0.1f);
    EXPECT_GE(RunUntilGone(handle, 10, 500), 50.0);
}

TEST_F(AudioManager, FadesVolumeAndBalanceOnAudioTimeHoweverFramesFall)
{
    AddType(L"fx", "long.wav", -1, -1);
    const uint32_t handle = Audio->Play(L"fx", -2, 80, -2, -2, -2);
    ASSERT_TRUE(Audio->SetVolume(handle, 0.0f, 1000.0f, 0.0f));
    const double steps[] = {30, 70, 45, 55, 100, 16, 84};
    double elapsed = 0;
    for (double step : steps)
    {
        Frame(step);
        elapsed += step;
        if (std::fmod(elapsed, 100.0) == 0.0)
        {
            EXPECT_NEAR(80.0f - 8.0f * float(elapsed / 100.0), Audio->GetVolume(handle), 1e-3f) << elapsed;
        }
    }

    const uint32_t two = Audio->Play(L"fx", -2, 80, -2, -2, -2);
    ASSERT_TRUE(Audio->ChangeVolume(two, -20.0f, 300.0f, 0.0f));
    ASSERT_TRUE(Audio->ChangeVolume(two, 10.0f, 200.0f, 150.0f));
    for (int i = 0; i < 10; ++i)
        Frame(37);
    EXPECT_NEAR(70.0f, Audio->GetVolume(two), 1e-3f);

    const uint32_t pan = Play(L"fx");
    ASSERT_TRUE(Audio->SetBalance(pan, 1.0f, 500.0f, 0.0f));
    Frame(125);
    Frame(125);
    EXPECT_NEAR(0.5f, Audio->GetBalance(pan), 1e-4f);
    Frame(200);
    Frame(50);
    EXPECT_NEAR(1.0f, Audio->GetBalance(pan), 1e-6f);
    Frame(10);
    EXPECT_LT(Peak(std::vector<float>(LastMix.begin(), LastMix.end())), 1.01f);

    const uint32_t still = Play(L"fx");
    ASSERT_TRUE(Audio->SetBalance(still, 1.0f, 0.0f, 500.0f));
    for (int i = 0; i < 6; ++i)
        Frame(100);
    EXPECT_EQ(0.0f, Audio->GetBalance(still));
}

TEST_F(AudioManager, ANotANumberVolumeOrBalanceCountsAsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    AddType(L"fx", "long.wav", -1, -1);
    const uint32_t played = Audio->Play(L"fx", nan, nan, -2, -2, -2);
    ASSERT_NE(0u, played);
    EXPECT_EQ(0.0f, Audio->GetVolume(played));
    EXPECT_EQ(0.0f, Audio->GetBalance(played));
    EXPECT_EQ(0, Audio->FindSound(played)->GetEffectiveVolume());

    const uint32_t handle = Play(L"fx");
    ASSERT_TRUE(Audio->SetBalance(handle, 0.5f, 0.0f, 0.0f));
    ASSERT_TRUE(Audio->ChangeVolume(handle, nan, 0.0f, 0.0f));
    EXPECT_EQ(100.0f, Audio->GetVolume(handle)) << "no change";
    ASSERT_TRUE(Audio->SetBalance(handle, nan, 0.0f, 0.0f));
    EXPECT_EQ(0.0f, Audio->GetBalance(handle));
    ASSERT_TRUE(Audio->SetVolume(handle, 100.0f, 0.0f, 0.0f));
    ASSERT_TRUE(Audio->SetVolume(handle, nan, 300.0f, 0.0f));
    for (int i = 0; i < 4; ++i)
        Frame(100);
    EXPECT_NEAR(0.0f, Audio->GetVolume(handle), 1e-3f) << "faded to 0";

    ASSERT_TRUE(Audio->SetVolume(L"fx", nan, 0.0f, 0.0f));
    EXPECT_EQ(0.0f, Audio->GetVolume(L"fx"));
    Audio->SetGroupVolume(L"sound", nan);
    EXPECT_EQ(0.0f, Audio->GetGroupVolume(L"sound"));
    Audio->SetGlobalVolume(nan);
    EXPECT_EQ(0.0f, Audio->GetGlobalVolume());
}

// Another manager's end leaves the module loaded and started for the ones still alive.
TEST_F(AudioManager, TheModuleLivesWhileAnyManagerDoes)
{
    AddType(L"fx", "long.wav", -1, -1);
    const uint32_t before = Play(L"fx");
    ASSERT_NE(0u, before);
    std::make_unique<CAudioManager>(Timer).reset();
    EXPECT_NE(nullptr, oxel::sound::g_BassDLL);
    Frame(50);
    EXPECT_TRUE(Audio->IsSound(before)) << "the other manager stopped this one's sound";
    EXPECT_GT(Peak(LastMix), 0.0f) << "nothing is heard";
    EXPECT_NE(0u, Play(L"fx"));
}

TEST_F(AudioManager, PausesNestAndStopsCountOnce)
{
    AddType(L"fx", "long.wav", -1, -1);
    const uint32_t handle = Play(L"fx");
    const uint32_t other = Play(L"fx");
    EXPECT_EQ(2, Audio->FindType(L"fx")->GetPlaying());
    Audio->Pause(handle, true);
    Audio->Pause(handle, true);
    EXPECT_EQ(1, Audio->FindType(L"fx")->GetPlaying());
    // A paused channel stands while output is pumped.
    const float at = Audio->GetPosition(handle);
    Frame(50);
    EXPECT_EQ(at, Audio->GetPosition(handle));
    Audio->Pause(handle, false);
    EXPECT_TRUE(Audio->FindSound(handle)->IsPaused());
    Audio->Pause(handle, false);
    EXPECT_FALSE(Audio->FindSound(handle)->IsPaused());
    EXPECT_EQ(2, Audio->FindType(L"fx")->GetPlaying());
    Frame(50);
    EXPECT_NEAR(at + 50.0f, Audio->GetPosition(handle), 0.1f);

    Audio->Pause(other, true);
    Audio->Stop(other, 0.0f);
    EXPECT_EQ(1, Audio->FindType(L"fx")->GetPlaying());
}

TEST_F(AudioManager, StopsAfterItsFadeAndKeepsTheHandleUntilTheNextUpdate)
{
    AddType(L"fx", "long.wav", -1, -1, 1.0f, L"sound");
    const uint32_t now = Play(L"fx");
    ASSERT_TRUE(Audio->Stop(now, 0.0f));
    EXPECT_TRUE(Audio->IsSound(now));
    Frame(10);
    EXPECT_FALSE(Audio->IsSound(now));

    const uint32_t faded = Audio->Play(L"fx", -2, 80, -2, -2, -2);
    const uint32_t grouped = Audio->Play(L"fx", -2, 80, -2, -2, -2);
    ASSERT_TRUE(Audio->Stop(faded, 500.0f));
    Audio->StopGroup(L"sound", 500.0f);             // both: the faded one's countdown starts again
    Frame(125);
    Frame(125);
    EXPECT_NEAR(40.0f, Audio->GetVolume(faded), 1e-3f);
    EXPECT_EQ(80.0f, Audio->GetVolume(grouped));
    Frame(120);
    Frame(120);
    EXPECT_FALSE(Audio->FindSound(grouped)->IsStopped());
    Frame(10);
    EXPECT_TRUE(Audio->FindSound(faded)->IsStopped());
    EXPECT_TRUE(Audio->FindSound(grouped)->IsStopped());
    EXPECT_EQ(80.0f, Audio->GetVolume(grouped));
    Frame(10);
    EXPECT_FALSE(Audio->IsSound(faded));
    EXPECT_FALSE(Audio->IsSound(grouped));
}

TEST_F(AudioManager, ScalesTheVolumeByPriorityGroupAndGlobalVolume)
{
    AddType(L"low", "long.wav", -1, -1);
    AddType(L"high", "long.wav", -1, -1);
    Audio->SetPriority(L"high", 5);
    Audio->SetPriorityVolume(5, 50.0f);
    Audio->SetGroupVolume(L"sound", 50.0f);
    const uint32_t low = Audio->Play(L"low", -2, 40, -2, -2, -2);
    EXPECT_EQ(20, Audio->FindSound(low)->GetEffectiveVolume());    // no play holds level 5 yet
    ASSERT_NE(0u, Play(L"high"));
    EXPECT_EQ(30, Audio->FindSound(low)->GetEffectiveVolume());
    EXPECT_EQ(100.0f, Audio->GetGroupVolume(L"never_seen"));
    Audio->SetGlobalVolume(50.0f);
    EXPECT_EQ(15, Audio->FindSound(low)->GetEffectiveVolume());

    // A play in another group than its type's takes that group's volume and stops with it.
    const uint32_t voice = Audio->Play(L"low", L"voice", -2, 40, -2, -2, -2);
    ASSERT_NE(0u, voice);
    EXPECT_EQ(L"voice", Audio->FindSound(voice)->GetGroup().GetString());
    Audio->SetGroupVolume(L"voice", 25.0f);
    EXPECT_EQ(7, Audio->FindSound(voice)->GetEffectiveVolume());   // 60 x 0.25 x 0.5
    Audio->StopGroup(L"voice", 0.0f);
    EXPECT_TRUE(Audio->FindSound(voice)->IsStopped());
    EXPECT_FALSE(Audio->FindSound(low)->IsStopped());
}

TEST_F(AudioManager, StartsSoundsPausedUnderAPausedClock)
{
    AddType(L"fx", "long.wav", -1, -1);
    Time->Pause(true);
    const uint32_t handle = Play(L"fx");
    ASSERT_NE(0u, handle);
    EXPECT_TRUE(Audio->FindSound(handle)->IsPaused());
    Frame(30);
    EXPECT_EQ(0.0f, Audio->GetPosition(handle));
    Time->Pause(false);
    Audio->PauseAll(false);
    EXPECT_FALSE(Audio->FindSound(handle)->IsPaused());
    Frame(30);
    EXPECT_NEAR(30.0f, Audio->GetPosition(handle), 0.1f);
}

TEST_F(AudioManager, ReadsAnOnDemandFileAgainAfterUnloadingAndKeepsEarlierPlaysSounding)
{
    ASSERT_TRUE(Audio->AddSoundType(L"lazy", L"sound", File("long.wav"), -1, true));
    Audio->SetVolume(L"lazy", 100.0f, 0.0f, 0.0f);
    Audio->SetRepeatCount(L"lazy", -1);
    Audio->SetSpeed(L"lazy", 1.0f);
    EXPECT_EQ(-1.0f, Audio->GetLength(L"lazy"));    // nothing read yet
    const uint32_t first = Play(L"lazy");
    ASSERT_NE(0u, first);
    EXPECT_NEAR(200.0f, Audio->GetLength(L"lazy"), 0.5f);
    Audio->UnloadAllOnDemandSounds();
    EXPECT_NE(0u, Play(L"lazy"));                   // read again
    Audio->UnloadAllOnDemandSounds();
    fs::remove(Folder.Path() / "long.wav");
    EXPECT_EQ(0u, Play(L"lazy"));
    Audio->Stop(2, 0.0f);
    Frame(50);
    EXPECT_TRUE(Audio->IsSound(first));
    EXPECT_GT(Peak(LastMix), 0.2f);                 // its image is still there
}

TEST_F(AudioManager, HandsTheDescriptionsValuesToTheType)
{
    ASSERT_TRUE(Audio->AddSoundType(L"t", L"music", File("long.wav"), 4, false));
    Audio->SetBalance(L"t", -0.5f, 0.0f, 0.0f);
    Audio->SetVolume(L"t", 70.0f, 0.0f, 0.0f);
    Audio->SetPriority(L"t", 2);
    Audio->SetRepeatCount(L"t", -1);
    Audio->SetConcurrentPlayDelay(L"t", 30.0f);
    Audio->SetSpeed(L"t", 1.25f);
    const CAudioManager::CSoundType* type = Audio->FindType(L"t");
    ASSERT_NE(nullptr, type);
    EXPECT_EQ(-0.5f, type->GetBalance());
    EXPECT_EQ(70.0f, type->GetVolume());
    EXPECT_EQ(2, type->GetPriority());
    EXPECT_EQ(-1, type->GetRepeatCount());
    EXPECT_EQ(30.0f, type->GetConcurrentPlayDelay());
    EXPECT_EQ(1.25f, type->GetSpeed());
    EXPECT_EQ(4, type->GetMaxConcurrentPlays());
    EXPECT_EQ(L"music", type->GetGroup().GetString());
}

TEST_F(AudioManager, ReportsAFileThatIsNoSound)
{
    std::ofstream(Folder.Path() / "text.wav") << "not a sound at all";
    EXPECT_FALSE(Audio->AddSoundType(L"bad", L"sound", File("text.wav"), 3, false));
    EXPECT_FALSE(Audio->IsSound(L"bad"));
    EXPECT_TRUE(Log.WaitFor(L"Cannot create sound from file \"" + File("text.wav") + L"\""));
    EXPECT_FALSE(Audio->AddSoundType(L"gone", L"sound", File("none.wav"), 3, false));
}

// The start of a FLAC file: its stream description for 16-bit frames of the rate and channels,
// claiming _frames frames in blocks of _block frames.
std::string FlacHead(uint32_t _rate, uint32_t _channels, uint64_t _frames, uint32_t _block)
{
    std::string bytes = "fLaC";
    bytes += {char(0x80), 0, 0, 34};            // the last block: the stream description, 34 bytes
    for (int i = 0; i < 2; ++i)
        bytes += {char(_block >> 8), char(_block & 0xFF)};  // smallest and largest block
    bytes += std::string(6, '\0');              // frame sizes unknown
    const uint64_t packed =
        (uint64_t(_rate) << 44) | (uint64_t(_channels - 1) << 41) | (uint64_t(15) << 36) | _frames;
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += char((packed >> shift) & 0xFF);
    bytes += std::string(16, '\0');             // no checksum
    return bytes;
}

// A FLAC file of its 42-byte header alone, claiming _frames mono frames at 44.1 kHz, and no audio
// frames.
void WriteFlacHeader(const fs::path& _file, uint64_t _frames)
{
    std::ofstream(_file, std::ios::binary) << FlacHead(44100, 1, _frames, 4096);
}

// The check sums of FLAC frames, most significant bit first from 0.
template <class T>
T FlacCrc(const std::string& _bytes, T _polynomial)
{
    constexpr int Bits = int(sizeof(T)) * 8;
    T crc = 0;
    for (const char byte : _bytes)
    {
        crc = T(crc ^ (T(uint8_t(byte)) << (Bits - 8)));
        for (int bit = 0; bit < 8; ++bit)
            crc = T((crc & (T(1) << (Bits - 1))) ? (crc << 1) ^ _polynomial : crc << 1);
    }
    return crc;
}

// A FLAC file of _frames 16-bit frames holding _level on every channel: each block of 64000
// frames is one constant per channel, some 17 bytes, so hours of sound take a few kilobytes and
// decode fast.
void WriteLevelFlac(const fs::path& _file, uint32_t _rate, uint32_t _channels, uint64_t _frames, int16_t _level)
{
    constexpr uint32_t Block = 64000;
    std::string bytes = FlacHead(_rate, _channels, _frames, Block);
    for (uint64_t index = 0, done = 0; done < _frames; ++index, done += Block)
    {
        const uint32_t block = uint32_t(std::min<uint64_t>(Block, _frames - done));
        // Sync and fixed blocks; the size follows the number; rate and sample size as described.
        std::string frame = {char(0xFF), char(0xF8), char(0x70), char((_channels - 1) << 4)};
        if (index < 0x80)                       // the block's number, coded as UTF-8
            frame += char(index);
        else if (index < 0x800)
            frame += {char(0xC0 | (index >> 6)), char(0x80 | (index & 0x3F))};
        else
            frame += {char(0xE0 | (index >> 12)), char(0x80 | ((index >> 6) & 0x3F)), char(0x80 | (index & 0x3F))};
        frame += {char((block - 1) >> 8), char((block - 1) & 0xFF)};
        frame += char(FlacCrc<uint8_t>(frame, 0x07));
        for (uint32_t channel = 0; channel < _channels; ++channel)
            frame += {0, char(uint16_t(_level) >> 8), char(uint16_t(_level) & 0xFF)};  // a constant
        const uint16_t crc = FlacCrc<uint16_t>(frame, 0x8005);
        frame += {char(crc >> 8), char(crc & 0xFF)};
        bytes += frame;
    }
    std::ofstream(_file, std::ios::binary) << bytes;
}

// What the process has reserved, in bytes.
uint64_t ReservedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// A header can claim hours: the stream is made and takes no memory for frames the file does not
// have; its plays end for want of data, and the manager goes on.
TEST_F(AudioManager, AHeaderClaimingHoursIsAStreamThatReservesNothingForItsClaim)
{
    WriteFlacHeader(Folder.Path() / "huge.flac", uint64_t(1) << 32);  // 27 hours
    ASSERT_EQ(42u, fs::file_size(Folder.Path() / "huge.flac"));
    const uint64_t before = ReservedBytes();
    EXPECT_TRUE(Audio->AddSoundType(L"huge", L"sound", File("huge.flac"), 3, false));
    EXPECT_LT(ReservedBytes(), before + (uint64_t(1) << 30)) << "the claim reserved gigabytes";
    EXPECT_NEAR(double(uint64_t(1) << 32) / 44.1, Audio->GetLength(L"huge"), 1e3);
    Play(L"huge");
    for (int frame = 0; frame < 3; ++frame)
        Frame(50.0);
    EXPECT_LT(ReservedBytes(), before + (uint64_t(1) << 30)) << "the play reserved gigabytes";

    WriteFlacHeader(Folder.Path() / "claims.flac", 1000000);
    ASSERT_TRUE(Audio->AddSoundType(L"claims", L"sound", File("claims.flac"), 3, false));
    Play(L"claims");
    for (int frame = 0; frame < 3; ++frame)
        Frame(50.0);
    AddType(L"short", "short.wav", 3);
    EXPECT_NE(0u, Play(L"short")) << "the other sounds still play";
}

// A sound longer than 20 minutes of 48 kHz stereo plays, streamed from its file or from its
// image in memory, and its decoding takes no memory for the whole of it.
TEST_F(AudioManager, AStreamOfTwentyFiveMinutesPlays)
{
    const uint64_t frames = uint64_t(48000) * 60 * 25;
    WriteLevelFlac(Folder.Path() / "film.flac", 48000, 2, frames, 8192);
    ASSERT_LT(fs::file_size(Folder.Path() / "film.flac"), 64u * 1024);
    for (const int32_t plays : {1, 3})          // streamed from the file; an image in memory
    {
        SCOPED_TRACE(plays);
        const std::wstring name = L"film" + std::to_wstring(plays);
        const uint64_t before = ReservedBytes();
        AddType(name, "film.flac", plays);
        EXPECT_NEAR(25 * 60 * 1000.0, Audio->GetLength(name), 1.0);
        const uint32_t handle = Play(name);
        ASSERT_NE(0u, handle);
        Frame(50.0);
        Frame(50.0);
        EXPECT_TRUE(Audio->IsSound(handle));
        EXPECT_NEAR(100.0f, Audio->GetPosition(handle), 0.5f);
        EXPECT_NEAR(0.25f, Peak(LastMix), 0.01f) << "the file's level is heard";
        // Decoded whole, the sound would take 576 MB of floats (a new thread's heap reserves 64).
        EXPECT_LT(ReservedBytes(), before + (uint64_t(256) << 20)) << "the whole sound was decoded";
        EXPECT_TRUE(Audio->Stop(handle, 0.0f));
    }
}

TEST_F(AudioManager, ItsTimerStaysWithTheTimeManager)
{
    Audio.reset();
    EXPECT_EQ(Timer, Time->GetTimer(L"AudioManager"));
}

bool InCopy()
{
    const char* flag = std::getenv("OXEL_TEST_IN_COPY");
    return flag && std::strcmp(flag, "1") == 0;
}

TEST(AudioManagerModule, WithoutTheModuleNothingPlays)
{
    if (!InCopy())
    {
        oxel::test::CTempDir copy;
        const fs::path program = fs::current_path();    // tests run in the program's folder
        for (const char* name : {"oxel_tests", "libplatform.so"})
            fs::copy_file(program / name, copy.Path() / name);
        oxel::test::CChildProcess run(copy.Path() / "oxel_tests", {"--gtest_filter=AudioManagerModule.*"},
                                      copy.Path() / "output.txt", {"OXEL_TEST_IN_COPY=1"});
        EXPECT_EQ(0, run.WaitForExit("the copy's run")) << "the copy's run failed:\n" << run.Output();
        return;
    }
    oxel::test::CTempDir folder;
    ASSERT_TRUE(oxel::test::WriteTone((folder.Path() / "a.wav").string(), SoundWav, 22050, 1, 2205));
    CTimeManager time;
    oxel::test::CExpectAssertReports reports{"bass.dll not found!", 1};
    CAudioManager audio(time.AttachTimer(L"AudioManager", nullptr));
    EXPECT_EQ(1u, reports.Count());
    EXPECT_EQ(nullptr, oxel::sound::g_BassDLL);
    EXPECT_FALSE(audio.AddSoundType(L"a", L"sound", (folder.Path() / "a.wav").wstring(), 3, false));
    EXPECT_EQ(0u, audio.Play(L"a", -2, -2, -2, -2, -2));
    audio.Update();
    EXPECT_EQ(100.0f, audio.GetGroupVolume(L"sound"));
}

}  // namespace

namespace oxel::test {
namespace {

uint32_t g_Ticks = 0;

uint32_t Ticks()
{
    return g_Ticks;
}

std::string ReadText(const char* _name)
{
    std::ifstream in(_name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The statistics need the application's debug level; the fixture's application has one.
class AudioStatistics : public CResourceFixture
{
protected:
    void TearDown() override
    {
        sound::CAudioManager::SetTickSource(nullptr);
        CResourceFixture::TearDown();
    }
};

TEST_F(AudioStatistics, DumpsTheTypesWithSoundsEveryFiveSecondsUnderLettersAToZ)
{
    Application->SetDebugLevel(core::CApplication::DebugHeavy);
    g_Ticks = 100000;
    sound::CAudioManager::SetTickSource(&Ticks);
    Application->SetAudioManager(std::make_unique<sound::CAudioManager>(
        Application->GetTimeManager().AttachTimer(std::wstring(), nullptr)));
    sound::CAudioManager& audio = *Application->GetAudioManager();
    ASSERT_TRUE(WriteTone((Folder.Path() / "tone.wav").string(), SoundWav, 22050, 1, 2205));
    for (const wchar_t* type : {L"busy", L"idle"})
    {
        ASSERT_TRUE(audio.AddSoundType(type, L"sound", L"tone.wav", -1, false));
        audio.SetSpeed(type, 1.0f);
    }
    ASSERT_NE(0u, audio.Play(L"busy", -2, -2, -2, -2, -2));
    ASSERT_NE(0u, audio.Play(L"busy", -2, -2, -2, -2, -2));

    audio.Update();                             // the first only takes the time
    g_Ticks += 5000;
    audio.Update();
    EXPECT_FALSE(fs::exists("sound_stat_A"));
    g_Ticks += 1;
    audio.Update();
    EXPECT_EQ("                busy 2\r\n", ReadText("sound_stat_A"));
    g_Ticks += 5001;
    audio.Update();
    EXPECT_EQ("                busy 2\r\n", ReadText("sound_stat_B"));

    // After Z comes A again: every name stays a plain file name.
    for (int dump = 2; dump < 27; ++dump)
    {
        g_Ticks += 5001;
        audio.Update();
    }
    EXPECT_TRUE(fs::exists("sound_stat_Z"));
    EXPECT_FALSE(fs::exists("sound_stat_["));
}

}  // namespace
}  // namespace oxel::test
