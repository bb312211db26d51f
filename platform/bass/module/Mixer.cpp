// The sound module's channels, their mix and the threads around it.
#include "platform/bass/module/Mixer.h"

#include "platform/bass/AudioPump.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform::bass {

namespace {

// Decoded before BASS_ChannelPlay returns (about 93 ms at 44.1 kHz, four device buffers); the
// worker decodes on from there.
constexpr uint64_t FirstFrames = 4096;
// How often the worker tops up the rings while streams play: a ring lasts a second or more.
constexpr int RefillPeriodMs = 20;
// About 23 ms of output at 44.1 kHz.
constexpr uint16_t DeviceBufferFrames = 1024;
constexpr int ClockPeriodMs = 10;
// Limits for a rate set by the caller. A rate of 0 stays outside them, as it selects the source's
// own.
constexpr int32_t MinFrequency = 100;
constexpr int32_t MaxFrequency = 200000;

// The last error of any thread (the callers read it right after the call that failed). Not a
// thread-local: the module is unloaded while the program's threads live on.
std::atomic<int> g_Error{BASS_OK};

void SetError(int _error)
{
    g_Error = _error;
}

// SDL counts bytes and Mix counts stereo frames of two floats: 8192 bytes are 1024 frames.
void DeviceCallback(void*, Uint8* _stream, int _length)
{
    CMixer::Instance().Mix(reinterpret_cast<float*>(_stream), uint32_t(_length) / (2 * sizeof(float)));
}

double SourceRate(const Channel& _channel)
{
    return _channel.Frequency > 0 ? double(_channel.Frequency) : double(_channel.Source->GetRate());
}

}  // namespace

// Adds the channel to _out, so the caller clears the buffer first, and holds the mixer's lock as
// Mix does. Position counts source frames with a fraction and keeps growing over the passes of a
// loop. A source of 22050 Hz moves it by 0.5 for each output frame, and values between two frames
// are interpolated. Returns false once the channel has stopped.
bool MixChannel(Channel& _channel, float* _out, uint32_t _frames)
{
    CSource& source = *_channel.Source;
    const uint32_t channels = source.GetChannels();
    const uint64_t capacity = source.GetCapacity();
    const double step = SourceRate(_channel) / OutputRate;
    const float volume = float(_channel.Volume) / 100.0f;
    // Panning only lowers the far side: volume 80 with pan 50 gives 0.4 on the left and 0.8 on the
    // right.
    const float left = volume * (_channel.Pan > 0 ? float(100 - _channel.Pan) / 100.0f : 1.0f);
    const float right = volume * (_channel.Pan < 0 ? float(100 + _channel.Pan) / 100.0f : 1.0f);
    double position = _channel.Position;
    uint32_t done = 0;
    bool ended = false;
    while (done < _frames)
    {
        // A whole source sets no decoding limit, so a looping channel can read the same ring again
        // on each pass.
        const bool whole = source.IsWhole();
        const uint64_t decoded = whole ? UINT64_MAX : source.GetDecoded();
        const uint64_t total = source.GetTotal();
        // Frames at or past the end of a sound that does not loop are not played.
        const uint64_t last = !_channel.Loop && total > 0 ? total : UINT64_MAX;
        const uint64_t readable = std::min(decoded, last);
        const uint64_t index = uint64_t(position);
        if (index >= last)
        {
            ended = true;
            break;
        }
        if (index >= readable)
        {
            ended = source.IsExhausted();       // else not decoded yet: the channel waits here
            break;
        }
        // Read only after the decoded count: the ring and the frames below it are visible then.
        const float* ring = source.GetRing();
        // The ring is indexed by the remainder: with a capacity of 4096, frame 10000 sits in slot
        // 1808.
        const uint64_t slot = index % capacity;
        // Frames whose successor is readable, up to the end of this pass over the ring (whose
        // successor is the spare slot), less one for rounding: no checks inside the loop.
        const uint64_t bound = std::min(readable - 1, index - slot + capacity);
        // With 5000 frames readable, a capacity of 4096, position 4100 and step 1, bound is 4999,
        // room 899 and count 898. The last frame read is then 4997 and its successor 4998. With a
        // room of 2 or less, count stays 0 and the careful path below takes over.
        uint64_t count = 0;
        if (double(bound) > position)
        {
            const double room = (double(bound) - position) / step;
            count = room > 2.0 ? std::min<uint64_t>(uint64_t(room) - 1, _frames - done) : 0;
        }
        if (count > 0)
        {
            // Counted from the pass's first frame, which sits in slot 0.
            const double base = double(index - slot);
            // From here the position is relative to slot 0, so the loops index the ring without a
            // remainder. The successor of the last slot is ring[capacity], the spare one.
            float* out = _out + 2 * done;
            double at = position - base;
            if (channels == 1)
            {
                for (uint64_t k = 0; k < count; ++k, at += step)
                {
                    const uint64_t i = uint64_t(at);
                    const float fraction = float(at - double(i));
                    const float value = ring[i] + fraction * (ring[i + 1] - ring[i]);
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
                    const float* frame = ring + 2 * i;
                    out[2 * k] += (frame[0] + fraction * (frame[2] - frame[0])) * left;
                    out[2 * k + 1] += (frame[1] + fraction * (frame[3] - frame[1])) * right;
                }
            }
            position = base + at;
            done += uint32_t(count);
            continue;
        }
        // One frame at a time where its successor is the last readable one or not yet there.
        uint64_t next = slot + 1;
        // With a total of 100 and position 99.4, frame 99 has no successor, so it is blended with
        // itself. In the other case the channel waits for the decoder, or ends if the source is
        // exhausted.
        if (index + 1 >= readable)
        {
            if (index + 1 == last)
                next = slot;                    // the last frame of a sound that does not loop is held
            else
            {
                ended = source.IsExhausted();
                break;
            }
        }
        const float fraction = float(position - double(index));
        for (uint32_t side = 0; side < 2; ++side)
        {
            // A mono source feeds its one sample to both sides.
            const uint32_t from = channels == 1 ? 0 : side;
            const float a = ring[slot * channels + from];
            const float b = ring[next * channels + from];
            _out[2 * done + side] += (a + fraction * (b - a)) * (side == 0 ? left : right);
        }
        position += step;
        ++done;
    }
    // Ended exactly at the last frame: say so now, not one buffer later.
    const uint64_t total = source.GetTotal();
    if (!_channel.Loop && total > 0 && position >= double(total))
    {
        ended = true;
        position = double(total);
    }
    _channel.Position = position;
    // Tells the source which frame the next mix starts from.
    source.SetNeeded(uint64_t(position));
    if (ended)
    {
        _channel.State = ChannelStopped;
        return false;
    }
    return true;
}

CMixer& CMixer::Instance()
{
    // Built at the first call, and destroyed when the module or the program goes.
    static CMixer mixer;
    return mixer;
}

// Lowers the count to 1 so that a single Free takes everything down, however many Init calls are
// open. Destroying a thread that is still joinable would end the program.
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
    return g_Error;
}

// Calls are counted, and only the first starts the threads and the output. It succeeds without a
// sound device too, because the clock thread then stands in.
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
    // Done before m_Lock is taken: the device callback takes that lock in Mix, and SDL may wait
    // here for a running callback.
    if (m_Device)
        SDL_PauseAudioDevice(m_Device, 1);
    std::lock_guard<std::mutex> lock(m_Lock);
    // Positions are kept; only the states change.
    for (auto& entry : m_Channels)
        entry.second->State = ChannelStopped;
}

// Takes things down only when the last Init is matched. The order matters: first nothing may mix
// any more, then the sources are closed, then the worker is joined, and only after that can
// m_Streams be cleared without its lock.
bool CMixer::Free()
{
    if (m_InitCount == 0)
        return false;
    if (--m_InitCount > 0)
        return true;
    // PumpAudio holds the pump's lock while it mixes, so this returns only after a running pump is
    // done.
    SetAudioPump(nullptr);
    StopOutput();
    // Swapped out under the lock and closed outside it, so the lock is not held while sources
    // close.
    Channels channels;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        channels.swap(m_Channels);
    }
    for (auto& entry : channels)
        entry.second->Source->Close();
    StopWorker();
    m_Streams.clear();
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
        // No changes to the format are allowed, so SDL converts where the device differs and the
        // callback gets stereo floats at OutputRate.
        m_Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (m_Device)
        {
            // SDL opens a device paused.
            SDL_PauseAudioDevice(m_Device, 0);
            return;
        }
    }
    // No device: the channels still run at the output's pace, so sounds end and repeat.
    m_ClockRunning = true;
    // The flag is set before the thread starts, since ClockLoop would otherwise leave at its first
    // test.
    m_Clock = std::thread(&CMixer::ClockLoop, this);
}

// Handles both kinds of output, and a failed start too, as each step checks what was set up. It
// must be called without m_Lock, because closing the device and joining the clock both wait for a
// Mix that may need it.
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
        // Counted from the start and not from the last wake, so late wakes and rounding do not add
        // up: 10500 microseconds make 463 frames due.
        const uint64_t due =
            uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) * OutputRate / 1000000;
        if (due <= mixed)
            continue;
        // At most one second is mixed in one go. After a stall of three seconds 44100 frames are
        // mixed and the other 88200 are skipped, as mixed still moves up to due.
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
        // Changed under the lock, so the worker cannot miss it between testing the flag and going
        // to sleep. The join below is outside the lock, which the worker needs in order to leave.
        std::lock_guard<std::mutex> lock(m_WorkLock);
        m_WorkerRunning = false;
    }
    m_WorkReady.notify_all();
    if (m_Worker.joinable())
        m_Worker.join();
}

// Hands a stream to the worker, which holds it weakly so that the list does not keep a freed
// stream alive. Without a running worker the call does nothing.
void CMixer::QueueDecoding(const std::shared_ptr<CSource>& _source)
{
    {
        std::lock_guard<std::mutex> lock(m_WorkLock);
        if (!m_WorkerRunning)
            return;
        // Neither pointer ordering before the other means that both share one owner; this also
        // works for entries that have expired.
        const bool known = std::any_of(m_Streams.begin(), m_Streams.end(), [&](const std::weak_ptr<CSource>& _stream) {
            return !_stream.owner_before(_source) && !_source.owner_before(_stream);
        });
        if (!known)
            m_Streams.push_back(_source);
        // Set for a known stream too, so that a sleeping worker looks at it at once.
        m_WorkQueued = true;
    }
    m_WorkReady.notify_one();
}

void CMixer::WorkerLoop()
{
    std::vector<std::shared_ptr<CSource>> streams;
    std::unique_lock<std::mutex> lock(m_WorkLock);
    while (m_WorkerRunning)
    {
        // Cleared before the pass: a request that arrives during decoding sets it again, and the
        // wait below then returns at once.
        m_WorkQueued = false;
        // Freed, unreadable and whole streams need nothing more.
        for (auto it = m_Streams.begin(); it != m_Streams.end();)
        {
            std::shared_ptr<CSource> stream = it->lock();
            if (!stream || stream->IsExhausted() || stream->IsWhole())
                it = m_Streams.erase(it);
            else
            {
                // The strong reference keeps the stream alive while it is decoded without the
                // lock.
                streams.push_back(std::move(stream));
                ++it;
            }
        }
        lock.unlock();
        // A stretch at a time, so that a play or a pump waits for one at most.
        for (const std::shared_ptr<CSource>& stream : streams)
            stream->DecodeUntil(UINT64_MAX);
        // Dropped before the lock is taken again, so a stream freed meanwhile is destroyed here,
        // outside the lock, and is not held through the wait.
        streams.clear();
        lock.lock();
        const auto woken = [this] { return !m_WorkerRunning || m_WorkQueued; };
        // Without streams the worker sleeps until it is woken; with streams it also wakes by
        // itself to top up the rings.
        if (m_Streams.empty())
            m_WorkReady.wait(lock, woken);
        else
            m_WorkReady.wait_for(lock, std::chrono::milliseconds(RefillPeriodMs), woken);
    }
}

HSTREAM CMixer::AddStream(std::shared_ptr<CSource> _source)
{
    auto channel = std::make_unique<Channel>();
    channel->Source = std::move(_source);
    std::lock_guard<std::mutex> lock(m_Lock);
    // Counted up before use and not taken from a list of free numbers, so a freed handle does not
    // soon name another stream.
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

// The channel leaves the map under the lock, so no later mix can find it, and its source is closed
// after the lock is released.
bool CMixer::FreeStream(HSTREAM _stream)
{
    std::unique_ptr<Channel> channel;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        const auto found = FindEntry(_stream);
        if (found == m_Channels.end())
            return false;
        channel = std::move(found->second);
        m_Channels.erase(found);
    }
    // The decoder may be in the middle of a stretch: it lets go of the source when it is done.
    channel->Source->Close();
    SetError(BASS_OK);
    return true;
}

// The caller holds m_Lock for as long as it uses the result. An unknown handle sets the error
// here, so callers only have to return their failure value.
CMixer::Channels::iterator CMixer::FindEntry(DWORD _channel)
{
    const auto found = m_Channels.find(_channel);
    if (found == m_Channels.end())
        SetError(BASS_ERROR_HANDLE);
    return found;
}

Channel* CMixer::FindChannel(DWORD _channel)
{
    const auto found = FindEntry(_channel);
    return found == m_Channels.end() ? nullptr : found->second.get();
}

// Returns a shared reference, so the source outlives the lock even if another thread frees the
// stream.
std::shared_ptr<CSource> CMixer::FindSource(DWORD _channel)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const Channel* found = FindChannel(_channel);
    return found ? found->Source : nullptr;
}

bool CMixer::GetInfo(DWORD _channel, BASS_CHANNELINFO& _info)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    Channel* const channel = FindChannel(_channel);
    if (!channel)
        return false;
    _info = BASS_CHANNELINFO();
    // The source's own rate, even when SetAttributes has set another one for playing.
    _info.freq = channel->Source->GetRate();
    _info.chans = channel->Source->GetChannels();
    _info.flags = channel->Loop ? BASS_SAMPLE_LOOP : 0;
    SetError(BASS_OK);
    return true;
}

QWORD CMixer::GetLength(DWORD _channel)
{
    const std::shared_ptr<CSource> source = FindSource(_channel);
    if (!source)
        return QWORD(-1);
    // Two bytes for each sample of each channel: 44100 stereo frames give 176400 bytes. An unknown
    // handle gives all bits set.
    return source->GetFrames() * source->GetChannels() * 2;
}

QWORD CMixer::GetPosition(DWORD _channel)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    Channel* const channel = FindChannel(_channel);
    if (!channel)
        return QWORD(-1);
    // Along the passes of a looping channel: within the sound.
    const uint64_t total = channel->Source->GetFrames();
    // With a total of 1000 frames, a looping position of 2300.5 becomes 300.5. It is then cut to
    // frame 300, which is byte 1200 in stereo, so the answer falls on a frame boundary.
    const double position = channel->Loop ? std::fmod(channel->Position, double(total)) : channel->Position;
    return QWORD(position) * channel->Source->GetChannels() * 2;
}

float CMixer::BytesToSeconds(DWORD _channel, QWORD _bytes)
{
    const std::shared_ptr<CSource> source = FindSource(_channel);
    if (!source)
        return -1.0f;
    // Uses the source's own rate, so a changed playing rate does not alter the answer: 88200 bytes
    // of mono at 44100 Hz are one second.
    return float(double(_bytes) / (double(source->GetRate()) * source->GetChannels() * 2.0));
}

bool CMixer::SetAttributes(DWORD _channel, int _freq, int _volume, int _pan)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    Channel* const channel = FindChannel(_channel);
    if (!channel)
        return false;
    // 0 is the source's own rate, -1 leaves the rate; so do -1 for the volume and -101 for the pan.
    if (_freq == 0)
        channel->Frequency = 0;
    else if (_freq > 0)
        channel->Frequency = std::clamp<int32_t>(_freq, MinFrequency, MaxFrequency);
    // Other values are pulled into range, so -5 mutes the channel.
    if (_volume != -1)
        channel->Volume = std::clamp(_volume, 0, 100);
    if (_pan != -101)
        channel->Pan = std::clamp(_pan, -100, 100);
    SetError(BASS_OK);
    return true;
}

DWORD CMixer::SetFlags(DWORD _channel, DWORD _flags)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    Channel* const channel = FindChannel(_channel);
    if (!channel)
        return DWORD(-1);
    // Looping is switched off when the flag is absent, and other flags are dropped. The source is
    // told as well, since it decodes ahead of the mix.
    channel->Loop = (_flags & BASS_SAMPLE_LOOP) != 0;
    channel->Source->SetLooping(channel->Loop);
    SetError(BASS_OK);
    return _flags & BASS_SAMPLE_LOOP;
}

// Works in three steps so that m_Lock is not held while decoding: mark the channel as starting,
// rewind and decode, then set the state under the lock again.
bool CMixer::Play(DWORD _channel, bool _restart)
{
    std::shared_ptr<CSource> source;
    uint64_t from = 0;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        Channel* const channel = FindChannel(_channel);
        if (!channel)
            return false;
        source = channel->Source;
        // Without a restart the channel goes on from where it was paused or stopped: from frame
        // 10000, decoding up to 14096 is asked for below.
        from = _restart ? 0 : uint64_t(channel->Position);
        channel->Starting = true;
    }
    // Out of the mix meanwhile: a rewind may start the ring again. The first stretch is ready
    // when the channel starts; the worker decodes on from there.
    const bool readable = !source->HasFailed() && (!_restart || source->Rewind());
    if (readable)
        source->DecodeUntil(from + FirstFrames);
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Looked up again, because the stream may have been freed while the lock was released.
        Channel* const channel = FindChannel(_channel);
        if (!channel)
            return false;
        channel->Starting = false;
        if (!readable)
        {
            channel->State = ChannelStopped;
            SetError(BASS_ERROR_FILEFORM);
            return false;
        }
        if (_restart)
            channel->Position = 0.0;
        channel->State = ChannelPlaying;
    }
    QueueDecoding(source);
    SetError(BASS_OK);
    return true;
}

bool CMixer::Pause(DWORD _channel)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    Channel* const channel = FindChannel(_channel);
    if (!channel)
        return false;
    // A stopped channel stays stopped, and the call still succeeds.
    if (channel->State == ChannelPlaying)
        channel->State = ChannelPaused;
    SetError(BASS_OK);
    return true;
}

bool CMixer::StopChannel(DWORD _channel)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    Channel* const channel = FindChannel(_channel);
    if (!channel)
        return false;
    // The position stays, so a later Play without a restart goes on from here.
    channel->State = ChannelStopped;
    SetError(BASS_OK);
    return true;
}

DWORD CMixer::IsActive(DWORD _channel)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Searches the map directly, so asking about a freed handle answers stopped and leaves the
    // last error alone. The channel states must have the same numbers as the BASS_ACTIVE values
    // for the cast to hold.
    const auto found = m_Channels.find(_channel);
    return found == m_Channels.end() ? BASS_ACTIVE_STOPPED : DWORD(found->second->State);
}

// Run by the device callback, the clock thread or the pump. Clearing comes first because the
// channels add to the buffer.
void CMixer::Mix(float* _out, uint32_t _frames)
{
    std::fill(_out, _out + 2 * size_t(_frames), 0.0f);
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto& entry : m_Channels)
        {
            if (entry.second->State == ChannelPlaying && !entry.second->Starting)
                MixChannel(*entry.second, _out, _frames);
        }
    }
    // Clamped only after all channels are added: 0.8 + 0.7 - 0.6 comes out as 0.9, where clamping
    // on the way would give 0.4.
    for (size_t i = 0; i < 2 * size_t(_frames); ++i)
        _out[i] = std::clamp(_out[i], -1.0f, 1.0f);
}

// Fills _mix in pieces, decoding what each piece needs on the calling thread before mixing it.
void CMixer::Pump(uint32_t _frames, std::vector<float>& _mix)
{
    CMixer& mixer = Instance();
    _mix.resize(2 * size_t(_frames));
    std::vector<std::pair<std::shared_ptr<CSource>, uint64_t>> needed;
    for (uint32_t done = 0; done < _frames;)
    {
        // As many frames as every ring can feed, and first what they will read, so that the test
        // mode never waits for the worker.
        uint32_t frames = _frames - done;
        needed.clear();
        {
            std::lock_guard<std::mutex> lock(mixer.m_Lock);
            for (auto& entry : mixer.m_Channels)
            {
                const Channel& channel = *entry.second;
                if (channel.State == ChannelPlaying && !channel.Starting && !channel.Source->IsWhole())
                {
                    // Turns ring frames into output frames, with four kept back as a margin. A
                    // ring of 44100 frames played at 88200 Hz feeds 22048. At least one frame is
                    // taken, so the loop moves on.
                    const double fed = (double(channel.Source->GetCapacity()) - 4.0) * OutputRate / SourceRate(channel);
                    frames = std::min(frames, std::max<uint32_t>(1, uint32_t(std::max(0.0, fed))));
                }
            }
            // A second pass, because the piece's length is known only after every channel has been
            // looked at.
            for (auto& entry : mixer.m_Channels)
            {
                const Channel& channel = *entry.second;
                if (channel.State == ChannelPlaying && !channel.Starting)
                    needed.emplace_back(channel.Source, uint64_t(channel.Position + double(frames) * SourceRate(channel) /
                                                                                     OutputRate) + 2);
            }
        }
        // The lock is released by now, and the shared references keep the sources alive meanwhile.
        for (auto& need : needed)
            need.first->DecodeUntil(need.second);
        mixer.Mix(_mix.data() + 2 * size_t(done), frames);
        done += frames;
    }
}

}  // namespace platform::bass
