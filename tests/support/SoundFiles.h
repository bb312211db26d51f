// Sound files for the audio tests, written with libsndfile: sine tones in WAV or Ogg Vorbis.
#pragma once

#include <string>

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

}  // namespace oxel::test
