// One stream's decoder over libsndfile, reading memory in place through its virtual I/O, a
// stretch at a time into the stream's ring.
#include "platform/bass/module/Source.h"

#include "platform/bass/AudioPump.h"
#include "platform/bass/Bass.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>

namespace platform::bass {

namespace {

// A stream decodes a stretch at a time, so its length costs no memory: a header may claim hours.
// Only a claim whose length in bytes or play position could not be counted exactly is no sound
// (2^40 frames is some 260 days at 48 kHz).
constexpr uint64_t MaxFrames = uint64_t(1) << 40;
// Frames a stream holds decoded: 1.5 s at 44.1 kHz, 512 KB of stereo floats. This bounds the
// sounds held whole: one no longer than this is decoded once and then held; any longer one streams.
constexpr uint64_t RingFrames = 65536;
// Frames decoded under the lock at a time: what a play from the start or a pump may wait for.
constexpr uint64_t StepFrames = 4096;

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
            // Once closed, the bytes may be gone: the decoder meets an end instead.
            std::lock_guard<std::mutex> lock(reader->Lock);
            if (reader->Closed)
                return 0;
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
    source->m_Name = _path;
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
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames <= 0 ||
        uint64_t(info.frames) > MaxFrames)
    {
        sf_close(_file);
        _error = BASS_ERROR_FILEFORM;
        return false;
    }
    m_File = _file;
    m_Rate = uint32_t(info.samplerate);
    m_Channels = uint32_t(info.channels);
    m_HeaderFrames = uint64_t(info.frames);
    m_Capacity = std::min(m_HeaderFrames, RingFrames);
    return true;
}

CSource::~CSource()
{
    if (m_File)
        sf_close(m_File);
}

uint64_t CSource::GetFrames() const
{
    const uint64_t total = GetTotal();
    return total > 0 ? total : m_HeaderFrames;
}

bool CSource::IsExhausted() const
{
    return HasFailed() || IsClosed();
}

void CSource::SetLooping(bool _loop)
{
    m_Looping.store(_loop, std::memory_order_release);
}

void CSource::Fail()
{
    if (m_Failed.exchange(true))
        return;
    if (m_Name.empty())
        std::fprintf(stderr, "bass: a sound in memory cannot be read further; its stream stops\n");
    else
        std::fprintf(stderr, "bass: the sound file \"%s\" cannot be read further; its stream stops\n",
                     m_Name.c_str());
}

bool CSource::Rewind()
{
    std::lock_guard<std::mutex> lock(m_DecodeLock);
    if (HasFailed())
        return false;
    m_Needed.store(0, std::memory_order_release);
    // The first frames are still in the ring while nothing has been written over them.
    if (IsWhole() || m_Decoded.load(std::memory_order_relaxed) <= m_Capacity)
        return true;
    m_Decoded.store(0, std::memory_order_release);
    if (sf_seek(m_File, 0, SEEK_SET) != 0)
    {
        Fail();
        return false;
    }
    m_FileFrame = 0;
    return true;
}

bool CSource::DecodeStep(uint64_t _until)
{
    // A pump that needs nothing more takes no lock. (Only a rewind lowers the count, and the play
    // that rewinds decodes after it.)
    if (m_Decoded.load(std::memory_order_acquire) >= _until)
        return false;
    std::lock_guard<std::mutex> lock(m_DecodeLock);
    if (IsExhausted() || IsWhole())
        return false;
    uint64_t decoded = m_Decoded.load(std::memory_order_relaxed);
    // Never over a frame the mix still needs.
    const uint64_t until = std::min(_until, m_Needed.load(std::memory_order_acquire) + m_Capacity);
    if (decoded >= until)
        return false;
    uint64_t total = m_Total.load(std::memory_order_relaxed);
    if (total > 0 && m_FileFrame >= total)
    {
        // At the sound's end: on from its start when looping.
        if (!m_Looping.load(std::memory_order_acquire))
            return false;
        if (sf_seek(m_File, 0, SEEK_SET) != 0)
        {
            Fail();
            return false;
        }
        m_FileFrame = 0;
    }
    if (!m_Ring)
        m_Ring.reset(new float[(m_Capacity + 1) * m_Channels]);
    const uint64_t end = total > 0 ? total : m_HeaderFrames;
    const uint64_t slot = decoded % m_Capacity;
    const uint64_t count = std::min({until - decoded, StepFrames, m_Capacity - slot, end - m_FileFrame});
    float* const into = m_Ring.get() + slot * m_Channels;
    const sf_count_t got = sf_readf_float(m_File, into, sf_count_t(count));
    if (IsClosed())
        return false;
    const uint64_t read = got > 0 ? uint64_t(got) : 0;
    if (slot == 0 && read > 0)
        std::copy_n(into, m_Channels, m_Ring.get() + m_Capacity * m_Channels);
    if (RefillGate gate = GetRefillGate())
        gate();
    m_FileFrame += read;
    decoded += read;
    if (read < count && (sf_error(m_File) != SF_ERR_NO_ERROR || total > 0))
    {
        // What could be read before is gone, or the decoder met bad data: what is decoded still
        // plays, and nothing more.
        m_Decoded.store(decoded, std::memory_order_release);
        Fail();
        return false;
    }
    const bool at_end = read < count || m_FileFrame == end;
    if (at_end && total == 0)
    {
        // The first pass: a file shorter than its header said ends where its data ends.
        total = m_FileFrame;
        m_Total.store(total, std::memory_order_release);
    }
    m_Decoded.store(decoded, std::memory_order_release);
    if (at_end && total == 0)
    {
        Fail();
        return false;
    }
    // Held whole only when the file holds what its header says: one cut short (maybe while it
    // plays) is read again at every pass, so that losing the rest of it shows.
    if (at_end && total == m_HeaderFrames && total == m_Capacity && decoded == total)
    {
        m_Whole.store(true, std::memory_order_release);
        return false;
    }
    return !at_end || m_Looping.load(std::memory_order_acquire);
}

void CSource::DecodeUntil(uint64_t _until)
{
    while (DecodeStep(_until))
    {
    }
}

void CSource::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_Reader.Lock);
        m_Reader.Closed = true;
    }
    m_Closed.store(true, std::memory_order_release);
}

}  // namespace platform::bass
