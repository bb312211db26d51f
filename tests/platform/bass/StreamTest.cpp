// The sound module's streams in test mode: what a stream plays, decoded a stretch at a time,
// against the same file decoded in one read; a decoder held in the middle of a refill while the
// caller stops, frees or restarts its stream; a file that can no longer be read.
#include "platform/bass/AudioPump.h"
#include "platform/bass/Bass.h"
#include "platform/win32/Library.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using oxel::test::SoundFormats;
using oxel::test::SoundOgg;
using oxel::test::SoundWav;

constexpr uint32_t OutputRate = platform::bass::OutputRate;
constexpr uint32_t PumpMs = 10;
// Samples mixed from the same decoded values with the same arithmetic.
constexpr float SameSample = 1e-6f;

// The module's functions, looked up as the audio manager looks them up.
class CModule
{
public:
    CModule() : m_Module(LoadLibraryW(L"bass.dll"))
    {
        if (m_Module)
            Get<BASS_InitFunction>("BASS_Init")(1, OutputRate, 0, nullptr, nullptr);
    }
    ~CModule()
    {
        if (!m_Module)
            return;
        Get<BASS_FreeFunction>("BASS_Free")();
        FreeLibrary(m_Module);
    }
    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;

    bool IsLoaded() const { return m_Module != nullptr; }

    template <typename Function>
    Function Get(const char* _name) const
    {
        return reinterpret_cast<Function>(GetProcAddress(m_Module, _name));
    }

    HSTREAM FromMemory(const std::vector<uint8_t>& _image) const
    {
        return Get<BASS_StreamCreateFileFunction>("BASS_StreamCreateFile")(TRUE, _image.data(), 0, _image.size(), 0);
    }
    HSTREAM FromFile(const fs::path& _path) const
    {
        return Get<BASS_StreamCreateFileFunction>("BASS_StreamCreateFile")(FALSE, _path.c_str(), 0, 0, 0);
    }
    BOOL Play(HSTREAM _stream, bool _restart) const
    {
        return Get<BASS_ChannelPlayFunction>("BASS_ChannelPlay")(_stream, _restart ? TRUE : FALSE);
    }
    BOOL Stop(HSTREAM _stream) const { return Get<BASS_ChannelStopFunction>("BASS_ChannelStop")(_stream); }
    BOOL Free(HSTREAM _stream) const { return Get<BASS_StreamFreeFunction>("BASS_StreamFree")(_stream); }
    DWORD IsActive(HSTREAM _stream) const
    {
        return Get<BASS_ChannelIsActiveFunction>("BASS_ChannelIsActive")(_stream);
    }
    void Set(HSTREAM _stream, int _freq, int _volume, int _pan, bool _loop) const
    {
        Get<BASS_ChannelSetAttributesFunction>("BASS_ChannelSetAttributes")(_stream, _freq, _volume, _pan);
        Get<BASS_ChannelSetFlagsFunction>("BASS_ChannelSetFlags")(_stream, _loop ? BASS_SAMPLE_LOOP : 0);
    }

private:
    HMODULE m_Module;
};

std::vector<uint8_t> ReadBytes(const fs::path& _path)
{
    std::ifstream in(_path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Output in pumps of PumpMs, as a frame loop pumps it.
std::vector<float> PumpFor(uint32_t _ms)
{
    std::vector<float> mix;
    for (uint32_t ms = 0; ms < _ms; ms += PumpMs)
    {
        const std::vector<float> part = platform::bass::PumpAudio(PumpMs);
        mix.insert(mix.end(), part.begin(), part.end());
    }
    return mix;
}

// A sound whose every frame differs from its neighbours and whose sides differ: two tones and a
// slow swell, so a frame read from the wrong place or side shows.
std::vector<float> Signal(int _rate, int _channels, long _frames)
{
    std::vector<float> samples(size_t(_frames) * size_t(_channels));
    for (long frame = 0; frame < _frames; ++frame)
        for (int side = 0; side < _channels; ++side)
        {
            const double t = double(frame) / _rate;
            samples[size_t(frame) * size_t(_channels) + size_t(side)] =
                float((0.3 + 0.1 * std::sin(2.0 * M_PI * 0.7 * t)) * std::sin(2.0 * M_PI * (300.0 + 170.0 * side) * t) +
                      0.1 * std::sin(2.0 * M_PI * 37.0 * t));
        }
    return samples;
}

// What the mix of one channel is: the decoded samples resampled linearly at _freq, with the
// module's volume and pan, looping or ending at the sound's end.
std::vector<float> Expected(const std::vector<float>& _samples, int _channels, int _freq, int _volume, int _pan,
                            bool _loop, size_t _frames)
{
    const uint64_t total = _samples.size() / size_t(_channels);
    const double step = double(_freq) / OutputRate;
    const float volume = float(_volume) / 100.0f;
    const float gain[2] = {volume * (_pan > 0 ? float(100 - _pan) / 100.0f : 1.0f),
                           volume * (_pan < 0 ? float(100 + _pan) / 100.0f : 1.0f)};
    std::vector<float> mix(2 * _frames, 0.0f);
    double position = 0.0;
    for (size_t k = 0; k < _frames; ++k, position += step)
    {
        if (position >= double(total))
        {
            if (!_loop)
                break;
            position -= double(total);
        }
        const uint64_t i = uint64_t(position);
        const uint64_t next = i + 1 < total ? i + 1 : _loop ? 0 : i;
        const float fraction = float(position - double(i));
        for (int side = 0; side < 2; ++side)
        {
            const int from = _channels == 1 ? 0 : side;
            const float a = _samples[i * size_t(_channels) + size_t(from)];
            const float b = _samples[next * size_t(_channels) + size_t(from)];
            mix[2 * k + size_t(side)] = std::clamp((a + fraction * (b - a)) * gain[side], -1.0f, 1.0f);
        }
    }
    return mix;
}

// The first sample where the mixes differ by more than _tolerance, or -1.
long FirstDifference(const std::vector<float>& _got, const std::vector<float>& _expected, float _tolerance)
{
    if (_got.size() != _expected.size())
        return long(std::min(_got.size(), _expected.size()));
    for (size_t i = 0; i < _got.size(); ++i)
        if (std::fabs(_got[i] - _expected[i]) > _tolerance)
            return long(i);
    return -1;
}

std::string Around(const std::vector<float>& _got, const std::vector<float>& _expected, long _at)
{
    std::string text = "first difference at sample " + std::to_string(_at) + " (frame " + std::to_string(_at / 2) +
                       "):";
    for (long i = std::max(0L, _at - 2); i < std::min<long>(long(_got.size()), _at + 3); ++i)
        text += " " + std::to_string(_got[size_t(i)]) + "/" +
                (size_t(i) < _expected.size() ? std::to_string(_expected[size_t(i)]) : "-");
    return text;
}

TEST(BassStream, PlaysWhatTheWholeFileDecodesToAcrossRefillsAndLoopPoints)
{
    struct Case
    {
        const char* Name;
        SoundFormats Format;
        int Rate, Channels;
        long Frames;
        bool FromFile, Loop;
        int Freq, Volume, Pan;
        double KeptShare;                       // of the file's bytes; below 1: a file cut short
        uint32_t Ms;
    };
    // A stream holds 65536 frames decoded: the long sounds pass over its end many times and
    // loop at a frame that is not a stretch's end.
    const Case cases[] = {
        {"stereo.wav", SoundWav, 44100, 2, 132301, false, true, 44100, 100, 0, 1.0, 7000},
        {"mono.ogg", SoundOgg, 22050, 1, 88200, false, true, 33075, 80, -40, 1.0, 7000},
        {"file.ogg", SoundOgg, 44100, 2, 88200, true, false, 44100, 90, 30, 1.0, 3000},
        {"file.wav", SoundWav, 44100, 2, 100000, true, true, 22050, 100, 0, 1.0, 6000},
        {"short.wav", SoundWav, 22050, 1, 11025, false, true, 22050, 100, 0, 1.0, 2000},
        {"cut.wav", SoundWav, 44100, 2, 132300, false, true, 44100, 100, 0, 0.6, 5000},
    };
    oxel::test::CTempDir folder;
    CModule module;
    ASSERT_TRUE(module.IsLoaded()) << "bass.so is not beside the test program";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const fs::path path = folder.Path() / c.Name;
        ASSERT_TRUE(oxel::test::WriteSound(path.string(), c.Format, c.Rate, c.Channels,
                                           Signal(c.Rate, c.Channels, c.Frames)));
        if (c.KeptShare < 1.0)
            fs::resize_file(path, uintmax_t(double(fs::file_size(path)) * c.KeptShare));
        int rate = 0;
        int channels = 0;
        const std::vector<float> decoded = oxel::test::ReadSound(path.string(), rate, channels);
        ASSERT_FALSE(decoded.empty());
        const std::vector<uint8_t> image = ReadBytes(path);
        const HSTREAM stream = c.FromFile ? module.FromFile(path) : module.FromMemory(image);
        ASSERT_NE(0u, stream);
        module.Set(stream, c.Freq, c.Volume, c.Pan, c.Loop);
        ASSERT_TRUE(module.Play(stream, true));
        const std::vector<float> got = PumpFor(c.Ms);
        const std::vector<float> expected =
            Expected(decoded, channels, c.Freq, c.Volume, c.Pan, c.Loop, size_t(c.Ms) * OutputRate / 1000);
        const long at = FirstDifference(got, expected, SameSample);
        EXPECT_EQ(-1, at) << Around(got, expected, at);
        EXPECT_EQ(c.Loop ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED, module.IsActive(stream));
        EXPECT_TRUE(module.Free(stream));
    }
}

// Holds the module's decoder in the middle of a refill while armed, except on the test's own
// thread, whose plays and pumps decode too.
struct RefillHold
{
    std::mutex Lock;
    std::condition_variable Changed;
    std::thread::id Test;
    bool Armed = false;
    bool Arrived = false;
    bool Open = false;
};
RefillHold g_Hold;

void HoldRefill()
{
    if (std::this_thread::get_id() == g_Hold.Test)
        return;
    std::unique_lock<std::mutex> lock(g_Hold.Lock);
    if (!g_Hold.Armed)
        return;
    g_Hold.Arrived = true;
    g_Hold.Changed.notify_all();
    // Longer than the test waits for any call, so a call that waits for the decoder fails first.
    g_Hold.Changed.wait_for(lock, std::chrono::milliseconds(oxel::test::WithinTestDeadline(2 * oxel::test::WaitTimeoutMs)), [] { return g_Hold.Open; });
}

class BassStreamHeld : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.IsLoaded());
        // Ten seconds: far more than a stream holds, so the worker always has a refill to do.
        const fs::path path = folder.Path() / "long.wav";
        ASSERT_TRUE(oxel::test::WriteSound(path.string(), SoundWav, 44100, 2, Signal(44100, 2, 441000)));
        int rate = 0;
        Decoded = oxel::test::ReadSound(path.string(), rate, Channels);
        Image = ReadBytes(path);
        {
            std::lock_guard<std::mutex> lock(g_Hold.Lock);
            g_Hold.Test = std::this_thread::get_id();
            g_Hold.Armed = g_Hold.Arrived = g_Hold.Open = false;
        }
        platform::bass::SetRefillGate(&HoldRefill);
    }

    void TearDown() override
    {
        Release();
        platform::bass::SetRefillGate(nullptr);
    }

    void Arm()
    {
        std::lock_guard<std::mutex> lock(g_Hold.Lock);
        g_Hold.Armed = true;
    }

    bool WorkerHeld()
    {
        std::unique_lock<std::mutex> lock(g_Hold.Lock);
        return g_Hold.Changed.wait_for(lock, std::chrono::milliseconds(oxel::test::WithinTestDeadline(oxel::test::WaitTimeoutMs)),
                                       [] { return g_Hold.Arrived; });
    }

    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(g_Hold.Lock);
            g_Hold.Open = true;
        }
        g_Hold.Changed.notify_all();
    }

    // A stream of _bytes at its own rate and full volume, looping; 0 when the module refuses it.
    HSTREAM Looping(const std::vector<uint8_t>& _bytes)
    {
        const HSTREAM stream = module.FromMemory(_bytes);
        if (stream != 0)
            module.Set(stream, 44100, 100, 0, true);
        return stream;
    }

    // What was pumped is the file decoded whole, from its first frame on.
    void ExpectTheFileFromItsStart(const std::vector<float>& _got) const
    {
        const std::vector<float> expected = Expected(Decoded, Channels, 44100, 100, 0, true, _got.size() / 2);
        const long at = FirstDifference(_got, expected, SameSample);
        EXPECT_EQ(-1, at) << Around(_got, expected, at);
    }

    // Runs a call of the module on a thread of its own: false when it did not return within
    // the tests' bound, which means it waited for the held decoder.
    template <typename Call>
    static bool ReturnsWhileHeld(Call&& _call)
    {
        auto done = std::async(std::launch::async, std::forward<Call>(_call));
        return done.wait_for(std::chrono::milliseconds(oxel::test::WithinTestDeadline(oxel::test::WaitTimeoutMs))) == std::future_status::ready;
    }

    oxel::test::CTempDir folder;
    CModule module;
    std::vector<float> Decoded;
    int Channels = 0;
    std::vector<uint8_t> Image;
};

TEST_F(BassStreamHeld, StoppingWhileTheWorkerRefillsSilencesTheStreamWithoutWaiting)
{
    const HSTREAM stream = Looping(Image);
    ASSERT_NE(0u, stream);
    Arm();
    ASSERT_TRUE(module.Play(stream, true));
    ASSERT_TRUE(WorkerHeld()) << "the worker never refilled the stream";
    EXPECT_TRUE(ReturnsWhileHeld([&] { return module.Stop(stream); })) << "stopping waited for the decoder";
    EXPECT_EQ(BASS_ACTIVE_STOPPED, module.IsActive(stream));
    std::vector<float> mix;
    EXPECT_TRUE(ReturnsWhileHeld([&] { mix = PumpFor(100); })) << "the mix waited for the decoder";
    EXPECT_EQ(0.0f, *std::max_element(mix.begin(), mix.end()));
    Release();
    mix = PumpFor(100);
    EXPECT_EQ(0.0f, *std::max_element(mix.begin(), mix.end()));
    EXPECT_TRUE(module.Free(stream));
}

TEST_F(BassStreamHeld, FreeingWhileTheWorkerRefillsNeverReadsTheBytesAgain)
{
    const HSTREAM stream = Looping(Image);
    ASSERT_NE(0u, stream);
    Arm();
    ASSERT_TRUE(module.Play(stream, true));
    ASSERT_TRUE(WorkerHeld()) << "the worker never refilled the stream";
    EXPECT_TRUE(ReturnsWhileHeld([&] { return module.Free(stream); })) << "freeing waited for the decoder";
    // The caller's bytes go at once, as the audio manager's image does; the sanitizer build sees
    // any read of them from here on.
    Image.clear();
    Image.shrink_to_fit();
    EXPECT_EQ(BASS_ACTIVE_STOPPED, module.IsActive(stream));
    EXPECT_FALSE(module.Play(stream, true));
    Release();
    // Another stream plays on the same worker, from its first frame.
    const std::vector<uint8_t> again = ReadBytes(folder.Path() / "long.wav");
    const HSTREAM other = Looping(again);
    ASSERT_NE(0u, other);
    ASSERT_TRUE(module.Play(other, true));
    ExpectTheFileFromItsStart(PumpFor(500));
    EXPECT_TRUE(module.Free(other));
}

TEST_F(BassStreamHeld, APlayFromTheStartWhileTheWorkerRefillsStartsAtTheFirstFrame)
{
    const HSTREAM stream = Looping(Image);
    ASSERT_NE(0u, stream);
    ASSERT_TRUE(module.Play(stream, true));
    // Past what the stream holds, so that its first frames have been written over: the play
    // from the start decodes them again, and the worker refills after it.
    PumpFor(2000);
    Arm();
    ASSERT_TRUE(module.Play(stream, true));
    ASSERT_TRUE(WorkerHeld()) << "the worker never refilled the stream";
    auto restarted = std::async(std::launch::async, [&] { return module.Play(stream, true); });
    Release();
    ASSERT_EQ(std::future_status::ready, restarted.wait_for(std::chrono::milliseconds(oxel::test::WithinTestDeadline(oxel::test::WaitTimeoutMs))));
    EXPECT_TRUE(restarted.get());
    ExpectTheFileFromItsStart(PumpFor(2000));
    EXPECT_TRUE(module.Free(stream));
}

// A streamed file cut to nothing while it plays: what was decoded plays out, then the stream
// stops with one report, and a play from the start is refused.
TEST(BassStream, AFileThatCanNoLongerBeReadStopsItsStreamWithOneReport)
{
    oxel::test::CTempDir folder;
    CModule module;
    ASSERT_TRUE(module.IsLoaded());
    const fs::path path = folder.Path() / "theme.wav";
    ASSERT_TRUE(oxel::test::WriteSound(path.string(), SoundWav, 44100, 2, Signal(44100, 2, 441000)));
    const HSTREAM stream = module.FromFile(path);
    ASSERT_NE(0u, stream);
    module.Set(stream, 44100, 100, 0, true);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(module.Play(stream, true));
    const std::vector<float> before = PumpFor(200);
    fs::resize_file(path, 0);
    // Ten seconds of output at most: the stream holds less than two.
    for (int pumps = 0; pumps < 100 && module.IsActive(stream) == BASS_ACTIVE_PLAYING; ++pumps)
        PumpFor(100);
    EXPECT_EQ(BASS_ACTIVE_STOPPED, module.IsActive(stream));
    EXPECT_FALSE(module.Play(stream, true));
    const std::vector<float> after = PumpFor(100);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_GT(*std::max_element(before.begin(), before.end()), 0.1f) << "the stream was not heard first";
    EXPECT_EQ(0.0f, *std::max_element(after.begin(), after.end()));
    const std::string line = "bass: the sound file \"" + path.string() + "\" cannot be read further; its stream stops\n";
    EXPECT_EQ(line, report);
    EXPECT_TRUE(module.Free(stream));
}

}  // namespace
