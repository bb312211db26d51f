// The sound module's channels, their mix and the threads around it.
#include "platform/bass/module/Mixer.h"

#include "platform/bass/AudioPump.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform::bass {

namespace {

// Decoded before BASS_ChannelPlay returns (about 190 ms at 44.1 kHz); the worker does the rest
// in chunks of the second size.
constexpr uint64_t FirstChunkFrames = 8192;
constexpr uint64_t WorkerChunkFrames = 32768;
constexpr uint16_t DeviceBufferFrames = 1024;
constexpr int ClockPeriodMs = 10;
constexpr int32_t MinFrequency = 100;
constexpr int32_t MaxFrequency = 200000;

thread_local int t_Error = BASS_OK;

void SetError(int _error)
{
    t_Error = _error;
}

void DeviceCallback(void*, Uint8* _stream, int _length)
{
    CMixer::Instance().Mix(reinterpret_cast<float*>(_stream), uint32_t(_length) / (2 * sizeof(float)));
}

double SourceRate(const Channel& _channel)
{
    return _channel.Frequency > 0 ? double(_channel.Frequency) : double(_channel.Source->GetRate());
}

}  // namespace

bool MixChannel(Channel& _channel, float* _out, uint32_t _frames)
{
    const CSource& source = *_channel.Source;
    const uint32_t channels = source.GetChannels();
    const float* samples = source.GetSamples();
    const double step = SourceRate(_channel) / OutputRate;
    const float volume = float(_channel.Volume) / 100.0f;
    const float left = volume * (_channel.Pan > 0 ? float(100 - _channel.Pan) / 100.0f : 1.0f);
    const float right = volume * (_channel.Pan < 0 ? float(100 + _channel.Pan) / 100.0f : 1.0f);
    double position = _channel.Position;
    uint32_t done = 0;
    while (done < _frames)
    {
        const bool finished = source.IsFinished();
        const uint64_t decoded = source.GetDecoded();
        const uint64_t total = source.GetFrames();
        uint64_t index = uint64_t(position);
        if (finished && index >= total)
        {
            if (_channel.Loop && total > 0)
            {
                position = std::fmod(position, double(total));
                continue;
            }
            _channel.State = ChannelStopped;
            _channel.Position = double(total);
            return false;
        }
        // Frames whose successor is decoded, less one for rounding: no checks inside the loop.
        uint64_t count = 0;
        if (decoded >= 2 && position < double(decoded - 1))
        {
            const double room = (double(decoded - 1) - position) / step;
            count = room > 2.0 ? std::min<uint64_t>(uint64_t(room) - 1, _frames - done) : 0;
        }
        if (count > 0)
        {
            float* out = _out + 2 * done;
            double at = position;
            if (channels == 1)
            {
                for (uint64_t k = 0; k < count; ++k, at += step)
                {
                    const uint64_t i = uint64_t(at);
                    const float fraction = float(at - double(i));
                    const float value = samples[i] + fraction * (samples[i + 1] - samples[i]);
                    out[2 * k] += value * left;
                    out[2 * k + 1] += value * right;
                }
            }
            else
            {
                for (uint64_t k = 0; k < count; ++k, at += step)
                {
                    const uint64_t i = uint64_t(at);
                    const float fraction = float(at - double(i));
                    const float* frame = samples + 2 * i;
                    out[2 * k] += (frame[0] + fraction * (frame[2] - frame[0])) * left;
                    out[2 * k + 1] += (frame[1] + fraction * (frame[3] - frame[1])) * right;
                }
            }
            position = at;
            done += uint32_t(count);
            continue;
        }
        // One frame at a time near the end of what is decoded.
        uint64_t next = index + 1;
        if (next >= decoded)
        {
            if (!finished || index >= decoded)
                break;                          // not decoded yet: the channel waits here
            // The last frame: towards the first when looping, else held.
            index = std::min<uint64_t>(index, total - 1);
            next = _channel.Loop ? 0 : index;
        }
        const float fraction = float(position - double(index));
        for (uint32_t side = 0; side < 2; ++side)
        {
            const uint32_t from = channels == 1 ? 0 : side;
            const float a = samples[index * channels + from];
            const float b = samples[next * channels + from];
            _out[2 * done + side] += (a + fraction * (b - a)) * (side == 0 ? left : right);
        }
        position += step;
        ++done;
    }
    _channel.Position = position;
    // Ended exactly at the last frame: say so now, not one buffer later.
    if (!_channel.Loop && source.IsFinished() && position >= double(source.GetFrames()))
    {
        _channel.State = ChannelStopped;
        return false;
    }
    return true;
}

CMixer& CMixer::Instance()
{
    static CMixer mixer;
    return mixer;
}

CMixer::~CMixer()
{
    if (m_InitCount > 0)
    {
        m_InitCount = 1;
        Free();
    }
    StopWorker();
}

int CMixer::GetError()
{
    return t_Error;
}

bool CMixer::Init()
{
    if (m_InitCount++ > 0)
        return true;
    StartWorker();
    if (IsManualAudio())
        SetAudioPump(&CMixer::Pump);
    else
        StartOutput();
    SetError(BASS_OK);
    return true;
}

void CMixer::Stop()
{
    if (m_Device)
        SDL_PauseAudioDevice(m_Device, 1);
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto& entry : m_Channels)
        entry.second->State = ChannelStopped;
}

bool CMixer::Free()
{
    if (m_InitCount == 0)
        return false;
    if (--m_InitCount > 0)
        return true;
    SetAudioPump(nullptr);
    StopOutput();
    std::map<DWORD, std::unique_ptr<Channel>> channels;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        channels.swap(m_Channels);
    }
    for (auto& entry : channels)
        entry.second->Source->Close();
    StopWorker();
    return true;
}

void CMixer::StartOutput()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
    {
        m_AudioInitialised = true;
        SDL_AudioSpec wanted = {};
        wanted.freq = int(OutputRate);
        wanted.format = AUDIO_F32SYS;
        wanted.channels = 2;
        wanted.samples = DeviceBufferFrames;
        wanted.callback = &DeviceCallback;
        SDL_AudioSpec obtained = {};
        m_Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (m_Device)
        {
            SDL_PauseAudioDevice(m_Device, 0);
            return;
        }
    }
    // No device: the channels still run at the output's pace, so sounds end and repeat.
    m_ClockRunning = true;
    m_Clock = std::thread(&CMixer::ClockLoop, this);
}

void CMixer::StopOutput()
{
    if (m_Device)
        SDL_CloseAudioDevice(m_Device);
    m_Device = 0;
    if (m_AudioInitialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_AudioInitialised = false;
    m_ClockRunning = false;
    if (m_Clock.joinable())
        m_Clock.join();
}

void CMixer::ClockLoop()
{
    const auto start = std::chrono::steady_clock::now();
    uint64_t mixed = 0;
    std::vector<float> scratch;
    while (m_ClockRunning)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(ClockPeriodMs));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const uint64_t due =
            uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) * OutputRate / 1000000;
        if (due <= mixed)
            continue;
        const uint32_t frames = uint32_t(std::min<uint64_t>(due - mixed, OutputRate));
        scratch.resize(2 * size_t(frames));
        Mix(scratch.data(), frames);
        mixed = due;
    }
}

void CMixer::StartWorker()
{
    std::lock_guard<std::mutex> lock(m_WorkLock);
    if (m_WorkerRunning)
        return;
    m_WorkerRunning = true;
    m_Worker = std::thread(&CMixer::WorkerLoop, this);
}

void CMixer::StopWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_WorkLock);
        m_WorkerRunning = false;
        m_Work.clear();
    }
    m_WorkReady.notify_all();
    if (m_Worker.joinable())
        m_Worker.join();
}

void CMixer::QueueDecoding(const std::shared_ptr<CSource>& _source)
{
    {
        std::lock_guard<std::mutex> lock(m_WorkLock);
        if (!m_WorkerRunning)
            return;
        m_Work.push_back(_source);
    }
    m_WorkReady.notify_one();
}

void CMixer::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_WorkLock);
    while (true)
    {
        m_WorkReady.wait(lock, [this] { return !m_WorkerRunning || !m_Work.empty(); });
        if (!m_WorkerRunning)
            return;
        std::shared_ptr<CSource> source = m_Work.front().lock();
        m_Work.pop_front();
        if (!source || source->IsDone())
            continue;
        lock.unlock();
        source->DecodeUntil(source->GetDecoded() + WorkerChunkFrames);
        lock.lock();
        // Round robin: every stream being decoded gets its turn.
        if (!source->IsDone() && m_WorkerRunning)
            m_Work.push_back(source);
    }
}

HSTREAM CMixer::AddStream(std::shared_ptr<CSource> _source)
{
    auto channel = std::make_unique<Channel>();
    channel->Source = std::move(_source);
    std::lock_guard<std::mutex> lock(m_Lock);
    const HSTREAM handle = ++m_LastHandle;
    m_Channels.emplace(handle, std::move(channel));
    SetError(BASS_OK);
    return handle;
}

HSTREAM CMixer::CreateFromMemory(const void* _data, QWORD _length)
{
    int error = BASS_OK;
    std::shared_ptr<CSource> source = CSource::OpenMemory(_data, _length, error);
    if (!source)
    {
        SetError(error);
        return 0;
    }
    return AddStream(std::move(source));
}

HSTREAM CMixer::CreateFromFile(const std::string& _path)
{
    int error = BASS_OK;
    std::shared_ptr<CSource> source = CSource::OpenFile(_path, error);
    if (!source)
    {
        SetError(error);
        return 0;
    }
    return AddStream(std::move(source));
}

bool CMixer::FreeStream(HSTREAM _stream)
{
    std::unique_ptr<Channel> channel;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        const auto found = m_Channels.find(_stream);
        if (found == m_Channels.end())
        {
            SetError(BASS_ERROR_HANDLE);
            return false;
        }
        channel = std::move(found->second);
        m_Channels.erase(found);
    }
    // Outside the lock: closing waits for a chunk being decoded, and the mix must not wait.
    channel->Source->Close();
    SetError(BASS_OK);
    return true;
}

std::shared_ptr<CSource> CMixer::FindSource(DWORD _channel)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto found = m_Channels.find(_channel);
    return found == m_Channels.end() ? nullptr : found->second->Source;
}

bool CMixer::GetInfo(DWORD _channel, BASS_CHANNELINFO& _info)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto found = m_Channels.find(_channel);
    if (found == m_Channels.end())
    {
        SetError(BASS_ERROR_HANDLE);
        return false;
    }
    const Channel& channel = *found->second;
    _info = BASS_CHANNELINFO();
    _info.freq = channel.Source->GetRate();
    _info.chans = channel.Source->GetChannels();
    _info.flags = channel.Loop ? BASS_SAMPLE_LOOP : 0;
    SetError(BASS_OK);
    return true;
}

QWORD CMixer::GetLength(DWORD _channel)
{
    const std::shared_ptr<CSource> source = FindSource(_channel);
    if (!source)
    {
        SetError(BASS_ERROR_HANDLE);
        return QWORD(-1);
    }
    return source->GetFrames() * source->GetChannels() * 2;
}

QWORD CMixer::GetPosition(DWORD _channel)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto found = m_Channels.find(_channel);
    if (found == m_Channels.end())
    {
        SetError(BASS_ERROR_HANDLE);
        return QWORD(-1);
    }
    const Channel& channel = *found->second;
    return QWORD(channel.Position) * channel.Source->GetChannels() * 2;
}

float CMixer::BytesToSeconds(DWORD _channel, QWORD _bytes)
{
    const std::shared_ptr<CSource> source = FindSource(_channel);
    if (!source)
    {
        SetError(BASS_ERROR_HANDLE);
        return -1.0f;
    }
    return float(double(_bytes) / (double(source->GetRate()) * source->GetChannels() * 2.0));
}

bool CMixer::SetAttributes(DWORD _channel, int _freq, int _volume, int _pan)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto found = m_Channels.find(_channel);
    if (found == m_Channels.end())
    {
        SetError(BASS_ERROR_HANDLE);
        return false;
    }
    Channel& channel = *found->second;
    // 0 is the source's own rate, -1 leaves the rate; so do -1 for the volume and -101 for the pan.
    if (_freq == 0)
        channel.Frequency = 0;
    else if (_freq > 0)
        channel.Frequency = std::clamp<int32_t>(_freq, MinFrequency, MaxFrequency);
    if (_volume != -1)
        channel.Volume = std::clamp(_volume, 0, 100);
    if (_pan != -101)
        channel.Pan = std::clamp(_pan, -100, 100);
    SetError(BASS_OK);
    return true;
}

DWORD CMixer::SetFlags(DWORD _channel, DWORD _flags)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto found = m_Channels.find(_channel);
    if (found == m_Channels.end())
    {
        SetError(BASS_ERROR_HANDLE);
        return DWORD(-1);
    }
    found->second->Loop = (_flags & BASS_SAMPLE_LOOP) != 0;
    SetError(BASS_OK);
    return _flags & BASS_SAMPLE_LOOP;
}

bool CMixer::Play(DWORD _channel, bool _restart)
{
    std::shared_ptr<CSource> source;
    double from = 0.0;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        const auto found = m_Channels.find(_channel);
        if (found == m_Channels.end())
        {
            SetError(BASS_ERROR_HANDLE);
            return false;
        }
        source = found->second->Source;
        from = _restart ? 0.0 : found->second->Position;
    }
    // The first stretch is ready when the channel starts; the worker decodes on from there.
    source->DecodeUntil(uint64_t(from) + FirstChunkFrames);
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        const auto found = m_Channels.find(_channel);
        if (found == m_Channels.end())
        {
            SetError(BASS_ERROR_HANDLE);
            return false;
        }
        if (_restart)
            found->second->Position = 0.0;
        found->second->State = ChannelPlaying;
    }
    if (!source->IsDone())
        QueueDecoding(source);
    SetError(BASS_OK);
    return true;
}

bool CMixer::Pause(DWORD _channel)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto found = m_Channels.find(_channel);
    if (found == m_Channels.end())
    {
        SetError(BASS_ERROR_HANDLE);
        return false;
    }
    if (found->second->State == ChannelPlaying)
        found->second->State = ChannelPaused;
    SetError(BASS_OK);
    return true;
}

bool CMixer::StopChannel(DWORD _channel)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto found = m_Channels.find(_channel);
    if (found == m_Channels.end())
    {
        SetError(BASS_ERROR_HANDLE);
        return false;
    }
    found->second->State = ChannelStopped;
    SetError(BASS_OK);
    return true;
}

DWORD CMixer::IsActive(DWORD _channel)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto found = m_Channels.find(_channel);
    return found == m_Channels.end() ? BASS_ACTIVE_STOPPED : DWORD(found->second->State);
}

void CMixer::Mix(float* _out, uint32_t _frames)
{
    std::fill(_out, _out + 2 * size_t(_frames), 0.0f);
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto& entry : m_Channels)
        {
            if (entry.second->State == ChannelPlaying)
                MixChannel(*entry.second, _out, _frames);
        }
    }
    for (size_t i = 0; i < 2 * size_t(_frames); ++i)
        _out[i] = std::clamp(_out[i], -1.0f, 1.0f);
}

void CMixer::Pump(uint32_t _frames, std::vector<float>& _mix)
{
    CMixer& mixer = Instance();
    // Decode first what these frames will read, so the test mode never waits for the worker.
    std::vector<std::pair<std::shared_ptr<CSource>, uint64_t>> needed;
    {
        std::lock_guard<std::mutex> lock(mixer.m_Lock);
        for (auto& entry : mixer.m_Channels)
        {
            const Channel& channel = *entry.second;
            if (channel.State != ChannelPlaying)
                continue;
            uint64_t until = uint64_t(channel.Position + double(_frames) * SourceRate(channel) / OutputRate) + 2;
            if (channel.Loop && until >= channel.Source->GetFrames())
                until = UINT64_MAX;
            needed.emplace_back(channel.Source, until);
        }
    }
    for (auto& need : needed)
        need.first->DecodeUntil(need.second);
    _mix.resize(2 * size_t(_frames));
    mixer.Mix(_mix.data(), _frames);
}

}  // namespace platform::bass
