// Sound files for the audio tests.
#include "tests/support/SoundFiles.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace oxel::test {

bool WriteTone(const std::string& _path, SoundFormats _format, int _rate, int _channels, long _frames, double _hz,
               double _amplitude)
{
    SF_INFO info = {};
    info.samplerate = _rate;
    info.channels = _channels;
    info.format = _format == SoundWav ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16) : (SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    SNDFILE* file = sf_open(_path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> samples(size_t(_frames) * size_t(_channels));
    for (long frame = 0; frame < _frames; ++frame)
    {
        const float value = float(_amplitude * std::sin(2.0 * M_PI * _hz * double(frame) / _rate));
        for (int channel = 0; channel < _channels; ++channel)
            samples[size_t(frame) * size_t(_channels) + size_t(channel)] = value;
    }
    const bool written = sf_writef_float(file, samples.data(), _frames) == _frames;
    return sf_close(file) == 0 && written;
}

}  // namespace oxel::test
