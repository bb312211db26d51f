// One stream's decoder: a sound file read from memory in place or from a file, decoded a stretch
// at a time into a ring that the mix reads, so that a stream holds a second or so of samples
// however long its sound is, and mixing never waits for a decoder.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct sf_private_tag;

namespace platform::bass {

// Frames are counted along what the stream plays: a looping stream goes on past the sound's end
// (frame total + k is the sound's frame k). Frame f sits in slot f % capacity of the ring; one
// slot more after the last holds a copy of the first, so a frame and its successor are always
// next to each other. The decoder (under its own lock, on the worker or a pump) writes frames
// from the decoded end on, never more than the ring's capacity past the frame the mix still
// needs; the mix (one channel per stream) reads below the decoded end.
class CSource
{
public:
    // Null, with a BASS error code in _error, when the bytes or the file hold no sound that can
    // be read. The bytes are read in place and must stay until the source's Close.
    static std::shared_ptr<CSource> OpenMemory(const void* _data, uint64_t _size, int& _error);
    static std::shared_ptr<CSource> OpenFile(const std::string& _path, int& _error);
    ~CSource();
    CSource(const CSource&) = delete;
    CSource& operator=(const CSource&) = delete;

    uint32_t GetRate() const { return m_Rate; }
    uint32_t GetChannels() const { return m_Channels; }
    // Frames of the sound: the header's count until the decoder has met the sound's end, then
    // the count it read.
    uint64_t GetFrames() const;

    // What the mix reads, with the acquire that makes the samples below GetDecoded visible.
    uint64_t GetCapacity() const { return m_Capacity; }
    const float* GetRing() const { return m_Ring.get(); }
    uint64_t GetDecoded() const { return m_Decoded.load(std::memory_order_acquire); }
    // The sound's frame count once the decoder has met its end, else 0.
    uint64_t GetTotal() const { return m_Total.load(std::memory_order_acquire); }
    // The whole sound is in the ring from slot 0 (it is no longer than the ring): every frame of
    // every pass can be read, and nothing more is decoded.
    bool IsWhole() const { return m_Whole.load(std::memory_order_acquire); }
    // No frame beyond GetDecoded will come: the sound has ended and does not loop, or it can
    // no longer be read, or the source is closed.
    bool IsExhausted() const;
    bool HasFailed() const { return m_Failed.load(std::memory_order_acquire); }
    // The mix's side: the first frame it still needs. Frames below it may be overwritten.
    void SetNeeded(uint64_t _frame) { m_Needed.store(_frame, std::memory_order_release); }

    // Whether the decoder goes on from the start at the sound's end.
    void SetLooping(bool _loop);
    // Back to the sound's first frame for a play from the start. The channel must not be mixed
    // meanwhile. False when the sound can no longer be read.
    bool Rewind();
    // Decodes one stretch towards frame _until (exclusive); false when there is nothing more to
    // decode towards it now (reached, ring full, end, failure or closed).
    bool DecodeStep(uint64_t _until);
    // Decodes towards frame _until in stretches.
    void DecodeUntil(uint64_t _until);
    // Ends decoding for good; once it returns, the bytes are not read again. It never waits for
    // a stretch being decoded.
    void Close();
    bool IsClosed() const { return m_Closed.load(std::memory_order_acquire); }

private:
    CSource() = default;
    bool Start(sf_private_tag* _file, int& _error);
    // Stops the stream for good, with one report.
    void Fail();

    // What the decoder reads from memory; Closed under the lock once the bytes may go.
    struct MemoryReader
    {
        const uint8_t* Data = nullptr;
        int64_t Size = 0;
        int64_t Position = 0;
        std::mutex Lock;                        // held while bytes are copied out
        bool Closed = false;
    };

    std::mutex m_DecodeLock;                    // held across a stretch of decoding, never while mixing
    sf_private_tag* m_File = nullptr;           // closed with the source
    MemoryReader m_Reader;
    std::string m_Name;                         // the file's, for the report; empty from memory
    uint32_t m_Rate = 0;
    uint32_t m_Channels = 0;
    uint64_t m_HeaderFrames = 0;
    uint64_t m_Capacity = 0;                    // frames in the ring
    std::unique_ptr<float[]> m_Ring;            // made at the first decoding; capacity + 1 frames
    uint64_t m_FileFrame = 0;                   // the next frame the file gives (decoder's)
    std::atomic<uint64_t> m_Decoded{0};
    std::atomic<uint64_t> m_Needed{0};
    std::atomic<uint64_t> m_Total{0};
    std::atomic<bool> m_Whole{false};
    std::atomic<bool> m_Looping{false};
    std::atomic<bool> m_Failed{false};
    std::atomic<bool> m_Closed{false};
};

}  // namespace platform::bass
