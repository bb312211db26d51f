// Sound files for the audio tests, written and read with libsndfile: sine tones or given samples
// in WAV or Ogg Vorbis.
#pragma once

#include <string>
#include <vector>

namespace oxel::test {

enum SoundFormats
{
    SoundWav,                                   // 16-bit PCM
    SoundOgg,                                   // Ogg Vorbis
};

// A tone of _hz at _amplitude (0..1) on every channel, _frames frames long. False when it
// could not be written.
bool WriteTone(const std::string& _path, SoundFormats _format, int _rate, int _channels, long _frames,
               double _hz = 440.0, double _amplitude = 0.5);

// Interleaved samples of _channels channels. False when they could not be written.
bool WriteSound(const std::string& _path, SoundFormats _format, int _rate, int _channels,
                const std::vector<float>& _samples);

// The whole file decoded at once, interleaved, with its rate and channels; empty when it
// cannot be read.
std::vector<float> ReadSound(const std::string& _path, int& _rate, int& _channels);

}  // namespace oxel::test
