// The generator of the sample game's own sounds, written with libsndfile.
//
//   oxel_sample_sounds <folder>
//
// Writes into <folder>: "sounds/open.wav" (stereo, 44100 Hz), "sounds/chime.wav" (mono,
// 22050 Hz), "music/theme.ogg" (Ogg Vorbis, a loop of 8 seconds that joins its end to its
// start without a seam); the field's "sounds/cap_destroy01.wav" to "03", "sounds/cap_drop.wav",
// "sounds/cap_click.wav" and "sounds/cap_steel_select.wav"; the scoring's "sounds/cap_combo02.wav"
// to "07", "gem_out", "cap_unlock", "bonus_tnt", "bonus_multiplier", "cap_steel_destroy",
// "cap_lock_destroy", "score_frenzy" and "achievement" (all mono, 22050 Hz); the music tracks
// "music/menu_a.ogg", "music/menu_b.ogg" and "music/game.ogg" (stereo, 44100 Hz) and the
// background's "sounds/ambience.ogg" (mono, 22050 Hz), all seamless loops of 8 seconds.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

bool Write(const std::filesystem::path& _path, int _format, int _rate, int _channels, const std::vector<float>& _samples)
{
    std::error_code error;
    std::filesystem::create_directories(_path.parent_path(), error);
    SF_INFO info = {};
    info.samplerate = _rate;
    info.channels = _channels;
    info.format = _format;
    SNDFILE* file = sf_open(_path.c_str(), SFM_WRITE, &info);
    if (!file)
    {
        std::fprintf(stderr, "oxel_sample_sounds: cannot write %s: %s\n", _path.c_str(), sf_strerror(nullptr));
        return false;
    }
    if ((_format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS)
    {
        double quality = 0.4;
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    }
    const sf_count_t frames = sf_count_t(_samples.size() / size_t(_channels));
    const bool written = sf_writef_float(file, _samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

// A rising sweep that moves from the left to the right: the panel opening.
std::vector<float> Whoosh(int _rate)
{
    const int frames = _rate * 350 / 1000;
    std::vector<float> samples(size_t(frames) * 2);
    double phase = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        const double progress = double(i) / frames;
        phase += 2.0 * Pi * (300.0 + 900.0 * progress * progress) / _rate;
        const double value = 0.45 * std::sin(Pi * progress) * std::sin(phase);
        samples[2 * size_t(i)] = float(value * (1.0 - progress));
        samples[2 * size_t(i) + 1] = float(value * progress);
    }
    return samples;
}

// Two bell tones a fifth apart, mono.
std::vector<float> Chime(int _rate)
{
    const int frames = _rate * 800 / 1000;
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        const double t = double(i) / _rate;
        const double envelope = std::exp(-t * 5.0);
        const double low = std::sin(2.0 * Pi * 660.0 * t) + 0.3 * std::sin(2.0 * Pi * 1320.0 * t);
        const double high = std::sin(2.0 * Pi * 990.0 * t) + 0.3 * std::sin(2.0 * Pi * 1980.0 * t);
        samples[size_t(i)] = float(0.25 * envelope * (low + high));
    }
    return samples;
}

// A short dry tick, mono: a cap picked on the field.
std::vector<float> CapClick(int _rate)
{
    const int frames = _rate * 70 / 1000;
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        const double t = double(i) / _rate;
        const double envelope = std::exp(-t * 90.0);
        const double tone = std::sin(2.0 * Pi * 1400.0 * t) + 0.4 * std::sin(2.0 * Pi * 2900.0 * t);
        samples[size_t(i)] = float(0.5 * envelope * tone);
    }
    return samples;
}

// A ringing clank of partials that are not harmonics, mono: a steel cap picked.
std::vector<float> SteelSelect(int _rate)
{
    const int frames = _rate * 250 / 1000;
    std::vector<float> samples(static_cast<size_t>(frames));
    const double partials[4][2] = {{520.0, 1.0}, {1390.0, 0.6}, {2270.0, 0.4}, {3610.0, 0.25}};
    for (int i = 0; i < frames; ++i)
    {
        const double t = double(i) / _rate;
        double value = 0.0;
        for (const auto& partial : partials)
            value += partial[1] * std::exp(-t * (12.0 + partial[0] / 150.0)) * std::sin(2.0 * Pi * partial[0] * t);
        samples[size_t(i)] = float(0.3 * value);
    }
    return samples;
}

// Eight seconds of slowly swelling chords. Every partial and every swell runs a whole number of
// cycles in the loop, so its end meets its start exactly.
std::vector<float> Theme(int _rate)
{
    constexpr int Seconds = 8;
    const int frames = _rate * Seconds;
    // Two chords of four seconds each; frequencies are whole multiples of 1/8 Hz.
    const double chords[2][3] = {{220.0, 277.25, 329.625}, {196.0, 246.875, 293.625}};
    std::vector<float> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        const double t = double(i) / _rate;
        double left = 0.0;
        double right = 0.0;
        for (int chord = 0; chord < 2; ++chord)
        {
            // A raised cosine over the whole loop gives each chord its half, overlapping smoothly.
            const double weight = 0.5 + 0.5 * std::cos(2.0 * Pi * (t / Seconds - 0.25 - 0.5 * chord));
            for (int note = 0; note < 3; ++note)
            {
                const double tone = std::sin(2.0 * Pi * chords[chord][note] * t);
                const double swell = 0.75 + 0.25 * std::sin(2.0 * Pi * 0.5 * t + note);
                left += weight * swell * tone * (note == 0 ? 0.6 : 0.4);
                right += weight * swell * tone * (note == 2 ? 0.6 : 0.4);
            }
        }
        samples[2 * size_t(i)] = float(0.18 * left);
        samples[2 * size_t(i) + 1] = float(0.18 * right);
    }
    return samples;
}

// A loop of chords for the music tracks, stereo: each chord holds its share of the loop under a
// raised cosine, and an arpeggio of its notes runs over it. Every frequency is a whole multiple of
// 1/_seconds Hz and every swell a whole number of cycles, so the end meets the start exactly.
std::vector<float> ChordLoop(int _rate, int _seconds, const std::vector<std::vector<double>>& _chords, double _pulse_hz)
{
    const int frames = _rate * _seconds;
    const double count = double(_chords.size());
    std::vector<float> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        const double t = double(i) / _rate;
        double left = 0.0;
        double right = 0.0;
        for (size_t chord = 0; chord < _chords.size(); ++chord)
        {
            const double centre = (double(chord) + 0.5) / count;
            const double weight = std::pow(0.5 + 0.5 * std::cos(2.0 * Pi * (t / _seconds - centre)), count);
            const std::vector<double>& notes = _chords[chord];
            for (size_t note = 0; note < notes.size(); ++note)
            {
                const double tone = std::sin(2.0 * Pi * notes[note] * t) + 0.2 * std::sin(4.0 * Pi * notes[note] * t);
                // The arpeggio: each note's pulse in turn, a whole number of pulses per loop.
                const double pulse = 0.6 + 0.4 * std::pow(0.5 + 0.5 * std::cos(2.0 * Pi * (_pulse_hz * t -
                                                                                           double(note) / notes.size())), 4.0);
                const double pan = notes.size() > 1 ? double(note) / double(notes.size() - 1) : 0.5;
                left += weight * pulse * tone * (1.0 - 0.5 * pan);
                right += weight * pulse * tone * (0.5 + 0.5 * pan);
            }
        }
        samples[2 * size_t(i)] = float(0.12 * left);
        samples[2 * size_t(i) + 1] = float(0.12 * right);
    }
    return samples;
}

// The background's ambience, mono: a low hum of beating tones that swells and falls, like wind;
// every part runs whole cycles over the eight seconds, so it loops without a seam.
std::vector<float> Ambience(int _rate)
{
    constexpr int Seconds = 8;
    const int frames = _rate * Seconds;
    std::vector<float> samples(static_cast<size_t>(frames));
    const double tones[5] = {110.0, 110.375, 164.875, 165.25, 220.125};
    for (int i = 0; i < frames; ++i)
    {
        const double t = double(i) / _rate;
        double value = 0.0;
        for (int k = 0; k < 5; ++k)
            value += std::sin(2.0 * Pi * tones[k] * t + k) / (1.0 + k * 0.5);
        const double swell = 0.55 + 0.45 * std::sin(2.0 * Pi * 0.25 * t);
        samples[size_t(i)] = float(0.08 * swell * value);
    }
    return samples;
}

// The burn of a matched cap: a falling tone over a fading crackle, mono. The three variants
// differ in pitch so that matches in a row do not sound alike.
std::vector<float> CapBurn(int _rate, int _variant)
{
    const int frames = _rate * 320 / 1000;
    std::vector<float> samples(static_cast<size_t>(frames));
    const double start_hz = 880.0 + 110.0 * _variant;
    uint32_t noise = 12345u + uint32_t(_variant);
    double phase = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        const double progress = double(i) / frames;
        phase += 2.0 * Pi * start_hz * (1.0 - 0.55 * progress) / _rate;
        noise = noise * 1664525u + 1013904223u;
        const double crackle = (double(noise >> 8) / double(1u << 24)) * 2.0 - 1.0;
        const double envelope = std::exp(-progress * 6.0) * std::min(1.0, progress * 60.0);
        samples[size_t(i)] = float(envelope * (0.22 * std::sin(phase) + 0.12 * crackle));
    }
    return samples;
}

// A cap landing in its cell: a short low knock, mono.
std::vector<float> CapDrop(int _rate)
{
    const int frames = _rate * 90 / 1000;
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        const double t = double(i) / _rate;
        const double envelope = std::exp(-t * 55.0) * std::min(1.0, t * 2000.0);
        samples[size_t(i)] = float(0.4 * envelope * (std::sin(2.0 * Pi * 150.0 * t) + 0.3 * std::sin(2.0 * Pi * 410.0 * t)));
    }
    return samples;
}

// A short tone gliding from one pitch to another with a quick attack and an exponential fade,
// mono: the family of the scoring's sounds.
std::vector<float> Blip(int _rate, int _ms, double _from_hz, double _to_hz, double _decay, double _loudness)
{
    const int frames = _rate * _ms / 1000;
    std::vector<float> samples(static_cast<size_t>(frames));
    double phase = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        const double progress = double(i) / frames;
        phase += 2.0 * Pi * (_from_hz + (_to_hz - _from_hz) * progress) / _rate;
        const double envelope = std::exp(-progress * _decay) * std::min(1.0, progress * 80.0);
        samples[size_t(i)] = float(_loudness * envelope * (std::sin(phase) + 0.25 * std::sin(2.0 * phase)));
    }
    return samples;
}

// Notes one after another, each a blip: the frenzy's fanfare and the achievement's chime.
std::vector<float> Notes(int _rate, const std::vector<double>& _hz, int _note_ms)
{
    std::vector<float> samples;
    for (const double hz : _hz)
    {
        const std::vector<float> note = Blip(_rate, _note_ms, hz, hz, 3.0, 0.3);
        samples.insert(samples.end(), note.begin(), note.end());
    }
    return samples;
}

}  // namespace

int main(int _argc, char** _argv)
{
    if (_argc != 2)
    {
        std::fprintf(stderr, "usage: oxel_sample_sounds <folder>\n");
        return 2;
    }
    const std::filesystem::path folder(_argv[1]);
    const int wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const int ogg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    bool ok = Write(folder / "sounds" / "open.wav", wav, 44100, 2, Whoosh(44100));
    ok = Write(folder / "sounds" / "chime.wav", wav, 22050, 1, Chime(22050)) && ok;
    ok = Write(folder / "sounds" / "cap_click.wav", wav, 22050, 1, CapClick(22050)) && ok;
    ok = Write(folder / "sounds" / "cap_steel_select.wav", wav, 22050, 1, SteelSelect(22050)) && ok;
    ok = Write(folder / "music" / "theme.ogg", ogg, 44100, 2, Theme(44100)) && ok;
    // The track manager's music: two menu tracks and one for the game, and the background's hum.
    ok = Write(folder / "music" / "menu_a.ogg", ogg, 44100, 2,
               ChordLoop(44100, 8, {{261.625, 329.625, 392.0}, {220.0, 261.625, 329.625}}, 2.0)) && ok;
    ok = Write(folder / "music" / "menu_b.ogg", ogg, 44100, 2,
               ChordLoop(44100, 8, {{293.625, 349.25, 440.0}, {246.875, 293.625, 392.0}}, 1.5)) && ok;
    ok = Write(folder / "music" / "game.ogg", ogg, 44100, 2,
               ChordLoop(44100, 8, {{196.0, 246.875, 293.625}, {174.625, 220.0, 261.625},
                                    {164.875, 196.0, 246.875}, {146.875, 185.0, 220.0}}, 3.0)) && ok;
    ok = Write(folder / "sounds" / "ambience.ogg", ogg, 22050, 1, Ambience(22050)) && ok;
    // The field's matches and refills.
    for (int variant = 1; variant <= 3; ++variant)
    {
        const std::string name = "cap_destroy0" + std::to_string(variant) + ".wav";
        ok = Write(folder / "sounds" / name, wav, 22050, 1, CapBurn(22050, variant - 1)) && ok;
    }
    ok = Write(folder / "sounds" / "cap_drop.wav", wav, 22050, 1, CapDrop(22050)) && ok;
    // The level's opening: a gem, a chain and a bonus revealed.
    ok = Write(folder / "sounds" / "stage_gem.wav", wav, 22050, 1, Blip(22050, 240, 1046.5, 1568.0, 6.0, 0.25)) && ok;
    ok = Write(folder / "sounds" / "stage_chain.wav", wav, 22050, 1, Blip(22050, 220, 330.0, 660.0, 7.0, 0.3)) && ok;
    ok = Write(folder / "sounds" / "stage_bonus.wav", wav, 22050, 1, Notes(22050, {659.3, 988.0}, 120)) && ok;
    // The scoring: combos rise in pitch with the combo.
    for (int combo = 2; combo <= 7; ++combo)
    {
        const std::string name = "cap_combo0" + std::to_string(combo) + ".wav";
        const double hz = 440.0 * std::pow(2.0, (combo - 2) / 6.0);
        ok = Write(folder / "sounds" / name, wav, 22050, 1, Blip(22050, 260, hz, hz * 1.5, 4.0, 0.3)) && ok;
    }
    ok = Write(folder / "sounds" / "gem_out.wav", wav, 22050, 1, Blip(22050, 300, 1320.0, 1760.0, 5.0, 0.25)) && ok;
    ok = Write(folder / "sounds" / "cap_unlock.wav", wav, 22050, 1, Blip(22050, 180, 700.0, 300.0, 7.0, 0.3)) && ok;
    ok = Write(folder / "sounds" / "bonus_tnt.wav", wav, 22050, 1, Blip(22050, 500, 120.0, 40.0, 5.0, 0.5)) && ok;
    ok = Write(folder / "sounds" / "bonus_multiplier.wav", wav, 22050, 1, Blip(22050, 350, 500.0, 1000.0, 3.0, 0.3)) && ok;
    ok = Write(folder / "sounds" / "bonus_fire.wav", wav, 22050, 1, Blip(22050, 450, 900.0, 150.0, 4.0, 0.4)) && ok;
    ok = Write(folder / "sounds" / "bonus_solidarity.wav", wav, 22050, 1, Blip(22050, 160, 1800.0, 2400.0, 6.0, 0.25)) && ok;
    ok = Write(folder / "sounds" / "cap_steel_destroy.wav", wav, 22050, 1, Blip(22050, 220, 2000.0, 1500.0, 9.0, 0.25)) && ok;
    ok = Write(folder / "sounds" / "cap_lock_destroy.wav", wav, 22050, 1, Blip(22050, 200, 600.0, 200.0, 8.0, 0.3)) && ok;
    ok = Write(folder / "sounds" / "score_frenzy.wav", wav, 22050, 1, Notes(22050, {523.3, 659.3, 784.0, 1046.5}, 140)) && ok;
    ok = Write(folder / "sounds" / "achievement.wav", wav, 22050, 1, Notes(22050, {784.0, 1046.5}, 200)) && ok;
    return ok ? 0 : 1;
}
