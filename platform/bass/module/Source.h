// One stream's decoder: a sound file read from memory in place or from a file, decoded into
// floats ahead of playing, so that mixing never waits for a decoder.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct sf_private_tag;

namespace platform::bass {

class CSource
{
public:
    // Null, with a BASS error code in _error, when the bytes or the file hold no sound that can
    // be read. The bytes are read in place and must outlive the source's Close.
    static std::shared_ptr<CSource> OpenMemory(const void* _data, uint64_t _size, int& _error);
    static std::shared_ptr<CSource> OpenFile(const std::string& _path, int& _error);
    ~CSource();
    CSource(const CSource&) = delete;
    CSource& operator=(const CSource&) = delete;

    uint32_t GetRate() const { return m_Rate; }
    uint32_t GetChannels() const { return m_Channels; }
    // Frames of the whole sound: the header's count until decoding has finished, then the
    // count decoded.
    uint64_t GetFrames() const;
    // Frames ready to be mixed; the samples below it never change again.
    uint64_t GetDecoded() const { return m_Decoded.load(std::memory_order_acquire); }
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    // Finished, or closed before it finished: nothing more will be decoded.
    bool IsDone() const { return IsFinished() || m_Closed.load(std::memory_order_acquire); }
    const float* GetSamples() const { return m_Samples.get(); }

    // Decodes until at least _frames frames are ready or the sound has ended.
    void DecodeUntil(uint64_t _frames);
    // Ends decoding for good; once it returns, the bytes or the file are not read again.
    void Close();

private:
    CSource() = default;
    bool Start(sf_private_tag* _file, int& _error);

    // What the decoder reads from memory.
    struct MemoryReader
    {
        const uint8_t* Data = nullptr;
        int64_t Size = 0;
        int64_t Position = 0;
    };

    std::mutex m_DecodeLock;                    // held across a chunk of decoding, never while mixing
    sf_private_tag* m_File = nullptr;              // null once closed or finished
    MemoryReader m_Reader;
    uint32_t m_Rate = 0;
    uint32_t m_Channels = 0;
    uint64_t m_HeaderFrames = 0;
    // Gives the samples' address space back.
    struct SamplesUnmap
    {
        uint64_t Bytes;
        void operator()(float* _samples) const;
    };

    std::unique_ptr<float, SamplesUnmap> m_Samples; // m_HeaderFrames frames, interleaved
    std::atomic<uint64_t> m_Decoded{0};
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_Closed{false};
};

}  // namespace platform::bass
