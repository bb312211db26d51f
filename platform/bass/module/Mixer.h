// The sound module's channels and their mix: one table under one lock, shared by the callers'
// threads, the output and the decoding worker.
#pragma once

#include "platform/bass/Bass.h"
#include "platform/bass/module/Source.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::bass {

enum ChannelStates : int
{
    ChannelStopped = 0,                         // never played, stopped or at its end
    ChannelPlaying = 1,
    ChannelPaused = 3,
};

struct Channel
{
    std::shared_ptr<CSource> Source;
    double Position = 0.0;                      // in frames of the source along its passes
    int32_t Frequency = 0;                      // 0: the source's own rate
    int32_t Volume = 100;
    int32_t Pan = 0;
    bool Loop = false;
    ChannelStates State = ChannelStopped;
    bool Starting = false;                      // out of the mix while a play rewinds its source
};

// Adds one channel into interleaved stereo output at the output rate, resampling linearly.
// Stops at the end of what is decoded (the channel waits there); at the end of a sound that does
// not loop, or of one that can no longer be read, it sets the channel stopped and returns false.
bool MixChannel(Channel& _channel, float* _out, uint32_t _frames);

class CMixer
{
public:
    static CMixer& Instance();
    ~CMixer();

    bool Init();
    void Stop();
    bool Free();

    HSTREAM CreateFromMemory(const void* _data, QWORD _length);
    HSTREAM CreateFromFile(const std::string& _path);
    bool FreeStream(HSTREAM _stream);
    bool GetInfo(DWORD _channel, BASS_CHANNELINFO& _info);
    QWORD GetLength(DWORD _channel);
    QWORD GetPosition(DWORD _channel);
    float BytesToSeconds(DWORD _channel, QWORD _bytes);
    bool SetAttributes(DWORD _channel, int _freq, int _volume, int _pan);
    DWORD SetFlags(DWORD _channel, DWORD _flags);
    bool Play(DWORD _channel, bool _restart);
    bool Pause(DWORD _channel);
    bool StopChannel(DWORD _channel);
    DWORD IsActive(DWORD _channel);

    // Adds every playing channel into _out (zeroed here), clamped to [-1, 1].
    void Mix(float* _out, uint32_t _frames);
    // The test mode's pump: decodes what the frames need first, then mixes, a ring's worth at a
    // time.
    static void Pump(uint32_t _frames, std::vector<float>& _mix);

    static int GetError();

private:
    using Channels = std::map<DWORD, std::unique_ptr<Channel>>;

    CMixer() = default;
    HSTREAM AddStream(std::shared_ptr<CSource> _source);
    // The entry of a handle, or the end after reporting BASS_ERROR_HANDLE; m_Lock must be held.
    Channels::iterator FindEntry(DWORD _channel);
    // The channel of a handle, or null after reporting BASS_ERROR_HANDLE; m_Lock must be held.
    Channel* FindChannel(DWORD _channel);
    // The source of a handle's channel, or null after reporting BASS_ERROR_HANDLE; takes m_Lock.
    std::shared_ptr<CSource> FindSource(DWORD _channel);
    void StartOutput();
    void StopOutput();
    void StartWorker();
    void StopWorker();
    void WorkerLoop();
    void ClockLoop();
    void QueueDecoding(const std::shared_ptr<CSource>& _source);

    std::mutex m_Lock;                          // guards the channels; held while mixing
    Channels m_Channels;
    DWORD m_LastHandle = 0;                     // handles are never given twice
    int m_InitCount = 0;

    // The output: an SDL device, or, without one, a clock that mixes into nothing at the same
    // pace; none in test mode.
    uint32_t m_Device = 0;
    bool m_AudioInitialised = false;
    std::thread m_Clock;
    std::atomic<bool> m_ClockRunning{false};

    // Decoding ahead of the mix: the worker tops up the rings of the streams that were played,
    // in turn, whenever woken and every refill period.
    std::mutex m_WorkLock;                      // guards the three below
    std::condition_variable m_WorkReady;
    std::vector<std::weak_ptr<CSource>> m_Streams;
    bool m_WorkQueued = false;
    bool m_WorkerRunning = false;
    std::thread m_Worker;
};

}  // namespace platform::bass
