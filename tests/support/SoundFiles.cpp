// Sound files for the audio tests.
#include "tests/support/SoundFiles.h"

#include <sndfile.h>

#include <cmath>

namespace oxel::test {

// Turns samples into sound files and back through libsndfile, always as interleaved floats. A tone
// is computed in memory, the same value on each channel of a frame, and handed to WriteSound, so
// both ways of writing share one encoder path. ReadSound decodes block by block into one vector.
bool WriteTone(const std::string& _path, SoundFormats _format, int _rate, int _channels, long _frames, double _hz,
               double _amplitude)
{
    std::vector<float> samples(size_t(_frames) * size_t(_channels));
    for (long frame = 0; frame < _frames; ++frame)
    {
        const float value = float(_amplitude * std::sin(2.0 * M_PI * _hz * double(frame) / _rate));
        for (int channel = 0; channel < _channels; ++channel)
            samples[size_t(frame) * size_t(_channels) + size_t(channel)] = value;
    }
    return WriteSound(_path, _format, _rate, _channels, samples);
}

bool WriteSound(const std::string& _path, SoundFormats _format, int _rate, int _channels,
                const std::vector<float>& _samples)
{
    SF_INFO info = {};
    info.samplerate = _rate;
    info.channels = _channels;
    info.format = _format == SoundWav ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16) : (SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    SNDFILE* file = sf_open(_path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Whole frames only: 7 samples on 2 channels give 3 frames, and the last sample is not
    // written.
    const sf_count_t frames = sf_count_t(_samples.size() / size_t(_channels));
    const bool written = sf_writef_float(file, _samples.data(), frames) == frames;
    // sf_close stands first so that the file is closed even after a short write; its own failure
    // counts as well.
    return sf_close(file) == 0 && written;
}

std::vector<float> ReadSound(const std::string& _path, int& _rate, int& _channels)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(_path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    // Until the data ends: the header's count of a file cut short may be anything.
    std::vector<float> samples;
    std::vector<float> block(size_t(65536) * size_t(info.channels));
    sf_count_t read = 0;
    // The call counts frames, not floats: 1000 stereo frames add 2000 values to samples.
    while ((read = sf_readf_float(file, block.data(), 65536)) > 0)
        samples.insert(samples.end(), block.begin(), block.begin() + read * info.channels);
    sf_close(file);
    _rate = info.samplerate;
    _channels = info.channels;
    return samples;
}

}  // namespace oxel::test
