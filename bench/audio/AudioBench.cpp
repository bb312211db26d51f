// The sound module's mix against a plain loop, and what the first play of a music track costs.
//
//   audio_bench              (both)
//   audio_bench --figures    (only the first play's figures, which bench/run-all.sh gathers)
//
// Mixes 10 seconds of output in the module's test mode (OXEL_AUDIO_MANUAL=1, 10 ms per pump)
// from N = 8, 32 and 128 looping channels: half mono at 22050 Hz, half stereo at 44100 Hz, a third
// of them at 1.5 times their rate, each with its own volume and pan. The same run mixes the same
// decoded samples with the same gain, pan and linear resampling in a plain loop. Prints processor
// milliseconds per second of sound for both, and plain / module (1.0: as fast as the plain loop).
//
// The first play of a track, for the game's menu track (8 s) and for a made 3-minute stereo Ogg
// Vorbis track at 44.1 kHz, each an on-demand type of group "music" with two plays at most, as
// the game's sound descriptions make them; every play follows an unloading of the on-demand
// sounds, so that each is a first play (the file read, the streams made, the play):
//   - the play: wall and processor ms of the game thread in the audio manager's Play, median and
//     range of 15;
//   - the largest frame it causes: frames paced at 16 ms, each pumping 16 ms of output and doing
//     1 ms or so of fixed work, the play in the 31st of 90; the longest frame from there on less
//     the median frame before, by wall time and by the game thread's processor time, ms, median
//     and range of 7 runs;
//   - the decoding beside those frames: the processor time of the process's other threads (the
//     module's decoder) over the 60 frames from the play (about a second), ms, median and range
//     of the 7 runs;
//   - the memory a playing track holds: growth of the process's resident memory from before a
//     stream's creation over the file's bytes to after one whole pass of it, MB (the bytes not
//     counted), measured first, while the process has freed nothing.
#include "bench/support/Interleaved.h"
#include "framework/core/TimeManager.h"
#include "framework/sound/AudioManager.h"
#include "platform/bass/AudioPump.h"
#include "platform/bass/Bass.h"
#include "platform/win32/Library.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t OutputRate = platform::bass::OutputRate;
constexpr int SecondsMixed = 10;
constexpr uint32_t PumpMs = 10;
constexpr int Repetitions = 3;

struct Sound
{
    std::vector<uint8_t> File;                  // the encoded WAV, as a memory stream reads it
    std::vector<float> Samples;                 // decoded, interleaved
    int Rate = 0;
    int Channels = 0;
};

Sound MakeSound(const std::filesystem::path& _path, int _rate, int _channels, double _hz)
{
    Sound sound;
    sound.Rate = _rate;
    sound.Channels = _channels;
    const int frames = _rate;                   // one second
    sound.Samples.resize(size_t(frames) * size_t(_channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < _channels; ++c)
            sound.Samples[size_t(i) * size_t(_channels) + size_t(c)] =
                float(0.3 * std::sin(2.0 * M_PI * _hz * (c + 1) * i / _rate));
    SF_INFO info = {};
    info.samplerate = _rate;
    info.channels = _channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(_path.c_str(), SFM_WRITE, &info);
    sf_writef_float(file, sound.Samples.data(), frames);
    sf_close(file);
    std::ifstream in(_path, std::ios::binary);
    sound.File.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return sound;
}

struct Voice
{
    const Sound* Source;
    double Position = 0.0;
    double Step = 1.0;
    float Left = 1.0f;
    float Right = 1.0f;
};

// The plain loop: every frame of every voice, resampled linearly, looping at the end.
void MixPlain(std::vector<Voice>& _voices, float* _out, uint32_t _frames)
{
    std::fill(_out, _out + 2 * _frames, 0.0f);
    for (Voice& voice : _voices)
    {
        const float* samples = voice.Source->Samples.data();
        const uint64_t total = voice.Source->Samples.size() / size_t(voice.Source->Channels);
        for (uint32_t k = 0; k < _frames; ++k)
        {
            const uint64_t i = uint64_t(voice.Position);
            const uint64_t next = i + 1 < total ? i + 1 : 0;
            const float fraction = float(voice.Position - double(i));
            if (voice.Source->Channels == 1)
            {
                const float value = samples[i] + fraction * (samples[next] - samples[i]);
                _out[2 * k] += value * voice.Left;
                _out[2 * k + 1] += value * voice.Right;
            }
            else
            {
                _out[2 * k] += (samples[2 * i] + fraction * (samples[2 * next] - samples[2 * i])) * voice.Left;
                _out[2 * k + 1] +=
                    (samples[2 * i + 1] + fraction * (samples[2 * next + 1] - samples[2 * i + 1])) * voice.Right;
            }
            voice.Position += voice.Step;
            if (voice.Position >= double(total))
                voice.Position -= double(total);
        }
    }
    for (uint32_t i = 0; i < 2 * _frames; ++i)
        _out[i] = std::clamp(_out[i], -1.0f, 1.0f);
}

double CpuMs()
{
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

template <typename Function>
Function Find(HMODULE _module, const char* _name)
{
    return reinterpret_cast<Function>(GetProcAddress(_module, _name));
}

// The calls a first play makes.
struct Calls
{
    BASS_StreamCreateFileFunction Create;
    BASS_StreamFreeFunction Free;
    BASS_ChannelSetAttributesFunction Attributes;
    BASS_ChannelSetFlagsFunction Flags;
    BASS_ChannelPlayFunction Play;
};

struct Track
{
    std::string Name;
    std::filesystem::path Path;
    std::vector<uint8_t> File;
    double Seconds = 0.0;
};

std::vector<uint8_t> ReadFile(const std::filesystem::path& _path)
{
    std::ifstream in(_path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Three minutes of stereo chords, encoded once into the temporary folder.
Track MakeLongTrack(const std::filesystem::path& _path)
{
    constexpr int Rate = 44100;
    constexpr int Seconds = 180;
    if (!std::filesystem::exists(_path))
    {
        const std::filesystem::path part = _path.string() + ".part";
        SF_INFO info = {};
        info.samplerate = Rate;
        info.channels = 2;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* file = sf_open(part.c_str(), SFM_WRITE, &info);
        std::vector<float> block(2 * size_t(Rate));
        for (int second = 0; second < Seconds; ++second)
        {
            for (int i = 0; i < Rate; ++i)
            {
                const double t = second + double(i) / Rate;
                const double swell = 0.5 + 0.5 * std::sin(2.0 * M_PI * t / 8.0);
                for (int side = 0; side < 2; ++side)
                    block[2 * size_t(i) + size_t(side)] =
                        float(0.2 * swell * (std::sin(2.0 * M_PI * (220.0 + 55.0 * side) * t) +
                                             std::sin(2.0 * M_PI * 277.2 * t) + std::sin(2.0 * M_PI * 329.6 * t)));
            }
            sf_writef_float(file, block.data(), Rate);
        }
        sf_close(file);
        std::filesystem::rename(part, _path);
    }
    return {"track of 3 min", _path, ReadFile(_path), double(Seconds)};
}

double ThreadCpuMs()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double WallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The process's resident memory, bytes, counted from its page tables (the status file's count
// lags behind the pages other threads have just touched).
double ResidentBytes()
{
    std::ifstream status("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Rss:", 0) == 0)
            return std::stod(line.substr(4)) * 1024.0;
    return 0.0;
}

// A play as the audio manager starts a looping music track.
HSTREAM StartTrack(const Calls& _calls, const Track& _track)
{
    const HSTREAM stream = _calls.Create(TRUE, _track.File.data(), 0, _track.File.size(), 0);
    _calls.Attributes(stream, 44100, 60, 0);
    _calls.Flags(stream, BASS_SAMPLE_LOOP);
    _calls.Play(stream, TRUE);
    return stream;
}

void PumpFor(uint32_t _ms)
{
    for (uint32_t ms = 0; ms < _ms; ms += 100)
        platform::bass::PumpAudio(std::min<uint32_t>(100, _ms - ms));
}

// Kept playing, so that the next track's memory is new memory too.
double MemoryHeldMb(const Calls& _calls, const Track& _track, HSTREAM& _stream)
{
    const double before = ResidentBytes();
    _stream = StartTrack(_calls, _track);
    PumpFor(uint32_t(_track.Seconds * 1000.0) + 1000);
    return (ResidentBytes() - before) / (1024.0 * 1024.0);
}

// The track as an on-demand music type of an audio manager of its own.
class CFirstPlays
{
public:
    explicit CFirstPlays(const Track& _track) : m_Audio(m_Time.AttachTimer(L"AudioManager", nullptr))
    {
        m_Audio.AddSoundType(L"track", L"music", _track.Path.wstring(), 2, true);
        m_Audio.SetVolume(L"track", 60.0f, 0.0f, 0.0f);
        m_Audio.SetRepeatCount(L"track", -1);
        m_Audio.SetSpeed(L"track", 1.0f);
    }

    // Read again at the next play.
    void Unload() { m_Audio.UnloadAllOnDemandSounds(); }
    uint32_t Play() { return m_Audio.Play(L"track", -2.0f, -2.0f, -2, -2, -2.0f); }
    void Stop(uint32_t _handle)
    {
        m_Audio.Stop(_handle, 0.0f);
        m_Audio.Update();
    }

private:
    oxel::core::CTimeManager m_Time;
    oxel::sound::CAudioManager m_Audio;
};

void PlayFigure(const Track& _track)
{
    CFirstPlays plays(_track);
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int run = 0; run < 16; ++run)
    {
        plays.Unload();
        const double wall_start = WallMs();
        const double cpu_start = ThreadCpuMs();
        const uint32_t handle = plays.Play();
        const double cpu_end = ThreadCpuMs();
        const double wall_end = WallMs();
        PumpFor(100);
        plays.Stop(handle);
        if (run == 0)
            continue;                           // the warm-up
        wall.push_back(wall_end - wall_start);
        cpu.push_back(cpu_end - cpu_start);
    }
    oxel::bench::Figure figure;
    figure.Name = "audio: first play, " + _track.Name + ", ms";
    figure.Wall = oxel::bench::SpreadOf(wall);
    figure.Cpu = oxel::bench::SpreadOf(cpu);
    figure.Pairs = int(wall.size());
    oxel::bench::PrintFigure(figure);
}

// Fixed work standing for a frame's own: a millisecond or so, the same in every frame.
double g_Sink = 0.0;
void FrameWork()
{
    double value = 1.0;
    for (int i = 0; i < 1000000; ++i)
        value = value * 1.0000001 + 1e-9;
    g_Sink += value;
}

double ProcessCpuMs()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Frames paced at 16 ms, as a game's: the play in one of them.
void StallFigures(const Track& _track)
{
    CFirstPlays plays(_track);
    constexpr int Frames = 90;
    constexpr int PlayFrame = 30;
    constexpr auto Period = std::chrono::milliseconds(16);
    std::vector<double> stalls;
    std::vector<double> cpu_stalls;
    std::vector<double> beside;
    for (int run = 0; run < 7; ++run)
    {
        std::vector<double> times;
        std::vector<double> cpu_times;
        plays.Unload();
        uint32_t handle = 0;
        double others_start = 0.0;
        auto next = std::chrono::steady_clock::now();
        for (int frame = 0; frame < Frames; ++frame)
        {
            if (frame == PlayFrame)
                others_start = ProcessCpuMs() - ThreadCpuMs();
            const double start = WallMs();
            const double cpu_start = ThreadCpuMs();
            if (frame == PlayFrame)
                handle = plays.Play();
            platform::bass::PumpAudio(16);
            FrameWork();
            cpu_times.push_back(ThreadCpuMs() - cpu_start);
            times.push_back(WallMs() - start);
            next += Period;
            std::this_thread::sleep_until(next);
        }
        beside.push_back(ProcessCpuMs() - ThreadCpuMs() - others_start);
        plays.Stop(handle);
        const auto excess = [](std::vector<double> _times) {
            std::vector<double> before(_times.begin(), _times.begin() + PlayFrame);
            std::nth_element(before.begin(), before.begin() + PlayFrame / 2, before.end());
            return *std::max_element(_times.begin() + PlayFrame, _times.end()) - before[PlayFrame / 2];
        };
        stalls.push_back(excess(times));
        cpu_stalls.push_back(excess(cpu_times));
    }
    oxel::bench::Figure figure;
    figure.Name = "audio: first play, worst frame - median, " + _track.Name + ", ms";
    figure.Wall = oxel::bench::SpreadOf(stalls);
    figure.Cpu = oxel::bench::SpreadOf(cpu_stalls);
    figure.Pairs = int(stalls.size());
    oxel::bench::PrintFigure(figure);
    figure.Name = "audio: first play, decoding over 1 s, " + _track.Name + ", cpu ms";
    figure.Wall = oxel::bench::SpreadOf(beside);
    figure.HasCpu = false;
    oxel::bench::PrintFigure(figure);
}

// The first play's figures for the game's menu track (when the program runs in its folder) and
// the long track.
void FirstPlayFigures(const Calls& _calls, const std::filesystem::path& _folder)
{
    std::vector<Track> tracks;
    if (std::filesystem::exists("music/menu_a.ogg"))
        tracks.push_back({"menu track, 8 s", "music/menu_a.ogg", ReadFile("music/menu_a.ogg"), 8.0});
    else
        std::printf("@figure\taudio: the menu track is not here (run in the program's folder)\t-\t-\t-\n");
    tracks.push_back(MakeLongTrack(_folder / "oxel_audio_bench_track.ogg"));
    // Memory first, the streams kept until all are measured: nothing freed yet that a new
    // stream could reuse.
    std::vector<HSTREAM> playing(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const double held = MemoryHeldMb(_calls, tracks[i], playing[i]);
        oxel::bench::PrintFigure(oxel::bench::Single(
            "audio: memory per playing track, " + tracks[i].Name + ", MB", held));
    }
    for (HSTREAM stream : playing)
        _calls.Free(stream);
    for (const Track& track : tracks)
    {
        PlayFigure(track);
        StallFigures(track);
    }
}

}  // namespace

int main(int _argc, char** _argv)
{
    const bool figures_only = _argc >= 2 && std::strcmp(_argv[1], "--figures") == 0;
    setenv("OXEL_AUDIO_MANUAL", "1", 1);
    HMODULE bass = LoadLibraryW(L"bass.dll");
    if (!bass)
    {
        std::fprintf(stderr, "audio_bench: bass.so is not beside the program\n");
        return 1;
    }
    auto init = Find<BASS_InitFunction>(bass, "BASS_Init");
    auto free_all = Find<BASS_FreeFunction>(bass, "BASS_Free");
    auto create = Find<BASS_StreamCreateFileFunction>(bass, "BASS_StreamCreateFile");
    auto stream_free = Find<BASS_StreamFreeFunction>(bass, "BASS_StreamFree");
    auto attributes = Find<BASS_ChannelSetAttributesFunction>(bass, "BASS_ChannelSetAttributes");
    auto flags = Find<BASS_ChannelSetFlagsFunction>(bass, "BASS_ChannelSetFlags");
    auto play = Find<BASS_ChannelPlayFunction>(bass, "BASS_ChannelPlay");

    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    init(1, OutputRate, 0, nullptr, nullptr);
    const Calls calls = {create, stream_free, attributes, flags, play};
    FirstPlayFigures(calls, folder);
    if (figures_only)
    {
        free_all();
        FreeLibrary(bass);
        return 0;
    }

    const Sound mono = MakeSound(folder / "oxel_audio_bench_mono.wav", 22050, 1, 330.0);
    const Sound stereo = MakeSound(folder / "oxel_audio_bench_stereo.wav", 44100, 2, 220.0);

    std::printf("%8s %14s %14s %8s\n", "channels", "module ms/s", "plain ms/s", "ratio");
    for (int count : {8, 32, 128})
    {
        std::vector<HSTREAM> streams;
        std::vector<Voice> voices;
        for (int n = 0; n < count; ++n)
        {
            const Sound& sound = n % 2 == 0 ? mono : stereo;
            const bool fast = n % 3 == 0;
            const int volume = 40 + (n * 7) % 60;
            const int pan = (n * 37) % 201 - 100;
            const HSTREAM stream = create(TRUE, sound.File.data(), 0, sound.File.size(), 0);
            attributes(stream, fast ? int(sound.Rate * 1.5) : sound.Rate, volume, pan);
            flags(stream, BASS_SAMPLE_LOOP);
            streams.push_back(stream);
            Voice voice;
            voice.Source = &sound;
            voice.Step = (fast ? int(sound.Rate * 1.5) : sound.Rate) / double(OutputRate);
            voice.Left = volume / 100.0f * (pan > 0 ? (100 - pan) / 100.0f : 1.0f);
            voice.Right = volume / 100.0f * (pan < 0 ? (100 + pan) / 100.0f : 1.0f);
            voices.push_back(voice);
        }
        double best_module = 1e30;
        double best_plain = 1e30;
        std::vector<float> out(2 * OutputRate);
        float checksum = 0.0f;
        for (int repetition = 0; repetition < Repetitions; ++repetition)
        {
            for (HSTREAM stream : streams)
                play(stream, TRUE);
            // Decoding is done by the first pump of each stream; time the mix only.
            platform::bass::PumpAudio(PumpMs);
            const double module_start = CpuMs();
            for (uint32_t ms = 0; ms < SecondsMixed * 1000; ms += PumpMs)
                checksum += platform::bass::PumpAudio(PumpMs)[0];
            best_module = std::min(best_module, CpuMs() - module_start);

            const uint32_t frames = OutputRate * PumpMs / 1000;
            const double plain_start = CpuMs();
            for (uint32_t ms = 0; ms < SecondsMixed * 1000; ms += PumpMs)
            {
                MixPlain(voices, out.data(), frames);
                checksum += out[0];
            }
            best_plain = std::min(best_plain, CpuMs() - plain_start);
        }
        std::printf("%8d %14.2f %14.2f %8.2f   (%g)\n", count, best_module / SecondsMixed, best_plain / SecondsMixed,
                    best_plain / best_module, double(checksum) * 0.0);
        for (HSTREAM stream : streams)
            stream_free(stream);
    }
    free_all();
    FreeLibrary(bass);
    return 0;
}
