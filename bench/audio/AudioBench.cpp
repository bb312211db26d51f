// The sound module's mix against a plain loop.
//
//   audio_bench
//
// Mixes 10 seconds of output in the module's test mode (OXEL_AUDIO_MANUAL=1, 10 ms per pump)
// from N = 8, 32 and 128 looping channels: half mono at 22050 Hz, half stereo at 44100 Hz, a third
// of them at 1.5 times their rate, each with its own volume and pan. The same run mixes the same
// decoded samples with the same gain, pan and linear resampling in a plain loop. Prints processor
// milliseconds per second of sound for both, and plain / module (1.0: as fast as the plain loop).
#include "platform/bass/AudioPump.h"
#include "platform/bass/Bass.h"
#include "platform/win32/Library.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

}  // namespace

int main()
{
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
    const Sound mono = MakeSound(folder / "oxel_audio_bench_mono.wav", 22050, 1, 330.0);
    const Sound stereo = MakeSound(folder / "oxel_audio_bench_stereo.wav", 44100, 2, 220.0);
    init(1, OutputRate, 0, nullptr, nullptr);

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
