// The sound module on a real output: SDL's "disk" driver writes the mix (stereo floats at
// 44100 Hz) to a file, which the tests read back.
#include "framework/core/TimeManager.h"
#include "framework/sound/AudioManager.h"
#include "platform/win32/Mailslot.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using oxel::core::CTimeManager;
using oxel::sound::CAudioManager;
using oxel::test::SoundOgg;
using oxel::test::SoundWav;

constexpr char ServiceMailslot[] = "\\\\.\\mailslot\\oxel_logging_service_mailslot";

// The mix written so far, interleaved left and right.
std::vector<float> ReadMix(const fs::path& _file)
{
    std::ifstream in(_file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> mix(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), mix.size() * sizeof(float), reinterpret_cast<char*>(mix.data()));
    return mix;
}

// The loudest sample of one side (0 left, 1 right).
float Peak(const std::vector<float>& _mix, size_t _side)
{
    float peak = 0.0f;
    for (size_t i = _side; i < _mix.size(); i += 2)
        peak = std::max(peak, std::fabs(_mix[i]));
    return peak;
}

// Sends the output to a file for the test's life, instead of the test mode.
class AudioOutput : public testing::Test
{
protected:
    void SetUp() override
    {
        MixFile = Folder.Path() / "mix.raw";
        unsetenv("OXEL_AUDIO_MANUAL");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", MixFile.c_str(), 1);
    }

    void TearDown() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("OXEL_AUDIO_MANUAL", "1", 1);
        unsetenv("SDL_DISKAUDIOFILE");
    }

    std::wstring File(const char* _name) const
    {
        return (Folder.Path() / _name).wstring();
    }

    oxel::test::CTempDir Folder;
    fs::path MixFile;
};

TEST_F(AudioOutput, PlaysAToneAtBalanceMinusOneOnTheLeftOnly)
{
    ASSERT_TRUE(oxel::test::WriteTone((Folder.Path() / "a440.wav").string(), SoundWav, 44100, 1, 22050, 440.0, 0.5));
    CTimeManager time;
    {
        CAudioManager audio(time.AttachTimer(L"AudioManager", nullptr));
        ASSERT_TRUE(audio.AddSoundType(L"a440", L"sound", File("a440.wav"), 2, false));
        audio.SetVolume(L"a440", 100.0f, 0.0f, 0.0f);
        audio.SetSpeed(L"a440", 1.0f);
        const uint32_t handle = audio.Play(L"a440", -1.0f, -2, -2, -2, -2);
        ASSERT_NE(0u, handle);
        // The channel ends after half a second of output; give it ten.
        for (int waited = 0; waited < 10000 && audio.IsSound(handle); waited += 10)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            audio.Update();
        }
        EXPECT_FALSE(audio.IsSound(handle)) << "the sound did not end on the disk output";
    }
    const std::vector<float> mix = ReadMix(MixFile);
    ASSERT_GE(mix.size(), size_t(2 * 22050));
    EXPECT_NEAR(0.5f, Peak(mix, 0), 0.01f);
    EXPECT_EQ(0.0f, Peak(mix, 1));
}

TEST_F(AudioOutput, MeasuresTheLengthOfWavAndOggFiles)
{
    struct Case { const char* Name; oxel::test::SoundFormats Format; int Rate, Channels; long Frames; };
    const Case cases[] = {
        {"mono.wav", SoundWav, 22050, 1, 12345},
        {"stereo.wav", SoundWav, 44100, 2, 44100},
        {"stereo.ogg", SoundOgg, 44100, 2, 66150},
        {"mono.ogg", SoundOgg, 32000, 1, 20000},
    };
    CTimeManager time;
    CAudioManager audio(time.AttachTimer(L"AudioManager", nullptr));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(oxel::test::WriteTone((Folder.Path() / c.Name).string(), c.Format, c.Rate, c.Channels, c.Frames));
        const std::wstring name(c.Name, c.Name + std::string(c.Name).size());
        // Streamed from the file (one play at most) and from memory.
        ASSERT_TRUE(audio.AddSoundType(name, L"sound", File(c.Name), 1, false));
        ASSERT_TRUE(audio.AddSoundType(name + L"_memory", L"sound", File(c.Name), 3, false));
        const float expected = float(c.Frames) * 1000.0f / float(c.Rate);
        EXPECT_NEAR(expected, audio.GetLength(name), 1.0f);
        EXPECT_NEAR(expected, audio.GetLength(name + L"_memory"), 1.0f);
    }
}

// The staged game on the bundled data with the disk output, until its music is heard. It draws
// through OpenGL, whose driver leaks at exit, so the suite is named as the OpenGL suites are.
// Its log goes to our log service, started first: the game looks for a service only once.
TEST(AudioOutputRunGL, TheStagedGameLoadsItsSoundsAndIsHeard)
{
    oxel::test::CTempDir folder;
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    ASSERT_TRUE(fs::exists(bin / "brim")) << bin;
    const fs::path log_file = folder.Path() / "log.txt";
    oxel::test::CChildProcess service(bin / "oxel_log_service", {}, log_file);
    ASSERT_TRUE(oxel::test::WaitUntil([] { return platform::CMailslotWriter().Open(ServiceMailslot); },
                                      oxel::test::ChildTimeoutMs))
        << "the log service never made its mailslot:\n" << service.Output();

    // The music starts once the loading thread has registered the sounds, however long that
    // takes: the test waits for it to be heard, then ends the game.
    const fs::path mix_file = folder.Path() / "mix.raw";
    oxel::test::CChildProcess game(bin / "brim", {}, folder.Path() / "output.txt",
                                   {"OXEL_AUDIO_MANUAL=0", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + mix_file.string(),
                                    "OXEL_FRAMES=100000000"});
    float peak = 0.0f;
    std::streamoff done = 0;                    // bytes of the growing mix looked at so far
    const auto heard = [&] {
        std::ifstream in(mix_file, std::ios::binary);
        in.seekg(done);
        for (float sample = 0.0f; in.read(reinterpret_cast<char*>(&sample), sizeof(sample)); done += sizeof(sample))
            peak = std::max(peak, std::fabs(sample));
        return peak > 0.05f;
    };
    EXPECT_TRUE(oxel::test::WaitUntil([&] { return heard() || !game.IsRunning(); }, oxel::test::ChildTimeoutMs) &&
                heard())
        << "the mix stayed silent:\n" << game.Output();
    game.Signal(SIGTERM);
    EXPECT_EQ(0, game.WaitForExit("the game asked to end by SIGTERM")) << game.Output();
    EXPECT_EQ(std::string::npos, game.Output().find("Cannot create sound")) << game.Output();

    // Every description of the bundled sounds names a file that loads.
    const std::string log = oxel::test::WaitForText(log_file, "Shutdown complete", oxel::test::ChildTimeoutMs);
    EXPECT_NE(std::string::npos, log.find("Init finished...")) << "the game's records never reached the service:\n"
                                                               << log;
    EXPECT_NE(std::string::npos, log.find("Shutdown complete")) << log;
    EXPECT_EQ(std::string::npos, log.find("Cannot load sound")) << log;
}

}  // namespace
