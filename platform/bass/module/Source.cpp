// One stream's decoder over libsndfile, reading memory in place through its virtual I/O.
#include "platform/bass/module/Source.h"

#include "platform/bass/Bass.h"

#include <sndfile.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>

namespace platform::bass {

namespace {

// The most samples one stream holds decoded: 20 minutes of 48 kHz stereo, 461 MB of floats. A
// header that claims more is refused rather than believed, since a few bytes can claim anything.
constexpr uint64_t MaxSamples = uint64_t(48000) * 2 * 60 * 20;

// Address space for the samples, without memory: the pages are taken as the decoder first
// writes them, so a header that claims more than the file holds costs nothing. Null on failure.
float* ReserveSamples(uint64_t _count)
{
    void* block = mmap(nullptr, _count * sizeof(float), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return block == MAP_FAILED ? nullptr : static_cast<float*>(block);
}

}  // namespace

std::shared_ptr<CSource> CSource::OpenMemory(const void* _data, uint64_t _size, int& _error)
{
    std::shared_ptr<CSource> source(new CSource());
    source->m_Reader.Data = static_cast<const uint8_t*>(_data);
    source->m_Reader.Size = static_cast<int64_t>(_size);
    static SF_VIRTUAL_IO io = {
        [](void* _user) -> sf_count_t { return static_cast<MemoryReader*>(_user)->Size; },
        [](sf_count_t _offset, int _whence, void* _user) -> sf_count_t {
            auto* reader = static_cast<MemoryReader*>(_user);
            int64_t base = _whence == SEEK_CUR ? reader->Position : _whence == SEEK_END ? reader->Size : 0;
            const int64_t target = base + _offset;
            if (target < 0 || target > reader->Size)
                return -1;
            reader->Position = target;
            return target;
        },
        [](void* _buffer, sf_count_t _count, void* _user) -> sf_count_t {
            auto* reader = static_cast<MemoryReader*>(_user);
            const int64_t count = std::max<int64_t>(0, std::min<int64_t>(_count, reader->Size - reader->Position));
            std::copy_n(reader->Data + reader->Position, count, static_cast<uint8_t*>(_buffer));
            reader->Position += count;
            return count;
        },
        [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
        [](void* _user) -> sf_count_t { return static_cast<MemoryReader*>(_user)->Position; },
    };
    if (!_data || _size == 0)
    {
        _error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    SF_INFO info = {};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &source->m_Reader);
    if (!source->Start(file, _error))
        return nullptr;
    return source;
}

std::shared_ptr<CSource> CSource::OpenFile(const std::string& _path, int& _error)
{
    std::shared_ptr<CSource> source(new CSource());
    SF_INFO info = {};
    SNDFILE* file = sf_open(_path.c_str(), SFM_READ, &info);
    if (!file)
    {
        _error = BASS_ERROR_FILEOPEN;
        if (FILE* probe = std::fopen(_path.c_str(), "rb"))
        {
            std::fclose(probe);
            _error = BASS_ERROR_FILEFORM;
        }
        return nullptr;
    }
    if (!source->Start(file, _error))
        return nullptr;
    return source;
}

bool CSource::Start(SNDFILE* _file, int& _error)
{
    if (!_file)
    {
        _error = BASS_ERROR_FILEFORM;
        return false;
    }
    SF_INFO info = {};
    sf_command(_file, SFC_GET_CURRENT_SF_INFO, &info, sizeof(info));
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames <= 0)
    {
        sf_close(_file);
        _error = BASS_ERROR_FILEFORM;
        return false;
    }
    if (uint64_t(info.frames) * uint64_t(info.channels) > MaxSamples)
    {
        sf_close(_file);
        _error = BASS_ERROR_MEM;
        return false;
    }
    const uint64_t samples = uint64_t(info.frames) * uint64_t(info.channels);
    m_Samples = std::unique_ptr<float, SamplesUnmap>(ReserveSamples(samples), SamplesUnmap{samples * sizeof(float)});
    if (!m_Samples)
    {
        sf_close(_file);
        _error = BASS_ERROR_MEM;
        return false;
    }
    m_File = _file;
    m_Rate = uint32_t(info.samplerate);
    m_Channels = uint32_t(info.channels);
    m_HeaderFrames = uint64_t(info.frames);
    return true;
}

void CSource::SamplesUnmap::operator()(float* _samples) const
{
    munmap(_samples, Bytes);
}

CSource::~CSource()
{
    Close();
}

uint64_t CSource::GetFrames() const
{
    return IsFinished() ? GetDecoded() : m_HeaderFrames;
}

void CSource::DecodeUntil(uint64_t _frames)
{
    std::lock_guard<std::mutex> lock(m_DecodeLock);
    uint64_t decoded = m_Decoded.load(std::memory_order_relaxed);
    const uint64_t target = std::min(_frames, m_HeaderFrames);
    while (m_File && decoded < target)
    {
        const sf_count_t read = sf_readf_float(m_File, m_Samples.get() + decoded * m_Channels,
                                               sf_count_t(target - decoded));
        if (read <= 0)
            break;
        decoded += uint64_t(read);
        m_Decoded.store(decoded, std::memory_order_release);
    }
    // A file shorter than its header said ends where its data ends.
    if (m_File && (decoded >= m_HeaderFrames || decoded < target))
    {
        sf_close(m_File);
        m_File = nullptr;
        m_Finished.store(true, std::memory_order_release);
    }
}

void CSource::Close()
{
    std::lock_guard<std::mutex> lock(m_DecodeLock);
    if (m_File)
        sf_close(m_File);
    m_File = nullptr;
    m_Closed.store(true, std::memory_order_release);
}

}  // namespace platform::bass
