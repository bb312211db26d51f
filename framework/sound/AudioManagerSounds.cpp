// The audio manager's sound objects: fades, the attributes both kinds share, sound types and
// playing sounds.
#include "framework/sound/AudioManager.h"

#include "framework/core/LogClient.h"
#include "framework/sound/BassCalls.h"
#include "platform/bass/Bass.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Text.h"

#include <cstdio>
#include <string>
#include <utility>

namespace oxel::sound {

using namespace detail;

namespace {

// A null parent gives a null timer; code that uses the result has to cope, as Now does by
// returning 0.
core::CTimer* MakeTimer(core::CTimer* _parent)
{
    return _parent ? _parent->AttachTimer(std::wstring()) : nullptr;
}

}  // namespace

// CFade ------------------------------------------------------------------------------------

CAudioManager::CFade::CFade() = default;

// Times are on the fade's own timer. With Now() at 0, a delay of 100 and a time of 400, the change
// runs from 100 to 500. m_Last begins at m_Start, so the first step measures from the start of the
// change.
CAudioManager::CFade::CFade(core::CTimer* _parent, float _delta, float _time, float _delay)
    : m_Timer(MakeTimer(_parent)), m_Delta(_delta)
{
    m_Start = Now() + _delay;
    m_End = m_Start + _time;
    m_Last = m_Start;
}

float CAudioManager::CFade::Now() const
{
    return m_Timer.Get() ? m_Timer.Get()->GetTime() : 0.0f;
}

// Returns a difference, not a level, so the steps add up to m_Delta however unevenly they come.
// For a delta of 50 from 100 to 500, a step at 200 gives 50 * 100 / 400 = 12.5 and the next at 600
// gives the remaining 37.5.
float CAudioManager::CFade::Step()
{
    const float now = Now();
    float result = 0.0f;
    if (now >= m_Start)
    {
        if (m_End == m_Start)
        {
            // The whole change at the first step at or after the start, nothing after that.
            result = m_Given ? 0.0f : m_Delta;
            m_Given = true;
        }
        else
        {
            // The span is cut to the fade's limits: a late step must not count time past m_End,
            // nor a first step time before m_Start.
            const float upper = IsFinished(now) ? m_End : now;
            const float lower = IsStarted(m_Last) ? m_Last : m_Start;
            if (upper > lower)
                result = m_Delta * (upper - lower) / (m_End - m_Start);
        }
    }
    // Recorded even before the start, since IsFinished and IsStarted judge by m_Last when called
    // without a time.
    m_Last = now;
    return result;
}

bool CAudioManager::CFade::IsFinished(float _time) const
{
    return (_time == -1.0f ? m_Last : _time) >= m_End;
}

bool CAudioManager::CFade::IsStarted(float _time) const
{
    return m_Start <= (_time == -1.0f ? m_Last : _time);
}

void CAudioManager::CFade::Pause(bool _pause)
{
    if (m_Timer.Get())
        m_Timer.Get()->Pause(_pause);
}

// CBaseSound -------------------------------------------------------------------------------

CAudioManager::CBaseSound::CBaseSound(CAudioManager* _manager)
    : m_Manager(_manager)
{
}

CAudioManager::CBaseSound::~CBaseSound() = default;

// An immediate change goes straight into m_Volume. Any other is queued beside the fades already
// there, and CSound::UpdateFades adds their steps together.
void CAudioManager::CBaseSound::ChangeVolume(float _delta, float _time, float _delay)
{
    // NaN counts as no change, because adding it would turn m_Volume itself into NaN.
    if (std::isnan(_delta))
        _delta = 0.0f;
    if (_time == 0.0f && _delay == 0.0f)
        m_Volume = ClampFloat(m_Volume + _delta, 0.0f, 100.0f);
    else
        m_VolumeFades.emplace_back(m_Manager->GetTimer(), _delta, _time, _delay);
}

void CAudioManager::CBaseSound::SetVolume(float _volume, float _time, float _delay)
{
    // Pending fades are dropped first, or their remaining steps would carry the volume past the
    // target. m_Volume holds the level reached so far, so going from 80 to 30 becomes a change of
    // -50.
    m_VolumeFades.clear();
    ChangeVolume(ClampFloat(_volume, 0.0f, 100.0f) - m_Volume, _time, _delay);
}

void CAudioManager::CBaseSound::SetPriority(int32_t _priority)
{
    // The keep value is tested before the sign, otherwise it would be stored as priority 0.
    if (_priority != KeepInt)
        m_Priority = _priority < 0 ? 0 : _priority;
}

void CAudioManager::CBaseSound::SetRepeatCount(int32_t _count)
{
    // Every negative count except the keep value means endless play and is stored as -1, the one
    // value that Start and CheckEnd compare with.
    if (_count != KeepInt)
        m_RepeatCount = _count < 0 ? -1 : _count;
}

void CAudioManager::CBaseSound::SetBalance(float _balance, float _time, float _delay)
{
    if (_balance == KeepValue)
        return;
    const float target = ClampFloat(_balance, -1.0f, 1.0f);
    // An immediate set leaves m_BalanceFade alone, because UpdateFades applies each step of that
    // fade through this same branch.
    if (_time == 0.0f && _delay == 0.0f)
        m_Balance = target;
    else if (_time == 0.0f)
        m_BalanceFade = CFade();               // a zero-length change after a delay: none
    else
        m_BalanceFade = CFade(m_Manager->GetTimer(), target - m_Balance, _time, _delay);
}

void CAudioManager::CBaseSound::SetSpeed(float _speed)
{
    if (_speed != KeepValue)
        m_Speed = ClampFloat(_speed, 0.0f, 10.0f);
}

// CSoundType -------------------------------------------------------------------------------

CAudioManager::CSoundType::CSoundType(CAudioManager* _manager)
    : CBaseSound(_manager), m_Timer(MakeTimer(_manager->GetTimer()))
{
}

// The stream is freed in the body, while m_Image still exists; members are destroyed after it.
CAudioManager::CSoundType::~CSoundType()
{
    if (m_Stream)
        CallBass<BASS_StreamFreeFunction>("BASS_StreamFree", m_Stream);
}

// _max_concurrent_plays merely selects how to load. The limit that GetStream and CanPlay read is
// set with SetMaxConcurrentPlays and must agree: a type loaded here with 1 has no memory image, so
// GetStream returns 0 under any other limit.
bool CAudioManager::CSoundType::Load(const std::wstring& _file, int32_t _max_concurrent_plays,
                                     bool _load_on_demand)
{
    if (m_Stream || !g_BassDLL)
        return false;
    // A single play needs no copy in memory: the type opens one stream on the file and lends it to
    // the sound. _load_on_demand has no effect here.
    if (_max_concurrent_plays == 1)
    {
        m_Stream = CallBass<BASS_StreamCreateFileFunction>("BASS_StreamCreateFile", FALSE,
                                                           static_cast<const void*>(_file.c_str()), QWORD(0),
                                                           QWORD(0), BASS_UNICODE);
        if (!m_Stream)
        {
            ReportStreamFailure(_file);
            return false;
        }
        return ReadStreamInfo();
    }
    // Checked for on-demand types too, so a missing file or a directory fails at registration and
    // not at the first play.
    const DWORD attributes = GetFileAttributesW(_file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    if (_load_on_demand)
    {
        // A non-empty m_File is what marks the type as on-demand. Until the first load, the length
        // stays -1 and the sample rate 44100.
        m_File = _file;
        return true;
    }
    return LoadToMemory(_file);
}

bool CAudioManager::CSoundType::LoadToMemory(const std::wstring& _file)
{
    if (m_Stream)
        return false;
    HANDLE file = CreateFileW(_file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const DWORD size = GetFileSize(file, nullptr);
    auto image = std::make_shared<std::vector<uint8_t>>(size == INVALID_FILE_SIZE ? 0 : size);
    DWORD total = 0;
    // ReadFile may deliver less than asked for, so it is repeated until the buffer is full. An
    // error or end of file stops the loop, and the image is cut to the bytes received.
    while (total < image->size())
    {
        DWORD read = 0;
        if (!ReadFile(file, image->data() + total, DWORD(image->size()) - total, &read, nullptr) || read == 0)
            break;
        total += read;
    }
    CloseHandle(file);
    image->resize(total);
    // The plays started over the previous image keep their share of it.
    m_Image = std::move(image);
    m_ImageSize = total;
    // BASS reads from the image without copying it, so the buffer must outlive the stream. This
    // stream supplies the sample rate and length; with a limit other than 1, each play gets its
    // own.
    m_Stream = CallBass<BASS_StreamCreateFileFunction>("BASS_StreamCreateFile", TRUE,
                                                       static_cast<const void*>(m_Image->data()), QWORD(0),
                                                       QWORD(m_ImageSize), DWORD(0));
    if (!m_Stream)
    {
        ReportStreamFailure(_file);
        return false;
    }
    return ReadStreamInfo();
}

bool CAudioManager::CSoundType::ReadStreamInfo()
{
    BASS_CHANNELINFO info = {};
    CallBass<BASS_ChannelGetInfoFunction>("BASS_ChannelGetInfo", m_Stream, &info);
    m_SampleRate = static_cast<int32_t>(info.freq);
    const QWORD bytes = CallBass<BASS_ChannelGetLengthFunction>("BASS_ChannelGetLength", m_Stream);
    // BASS gives the length in bytes of decoded data. At 44100 Hz, 16-bit stereo, 176400 bytes are
    // 1 second, stored as 1000 ms.
    m_Length = CallBass<BASS_ChannelBytes2SecondsFunction>("BASS_ChannelBytes2Seconds", m_Stream, bytes) * 1000.0f;
    return true;
}

void CAudioManager::CSoundType::ReportStreamFailure(const std::wstring& _file) const
{
    CallBass<BASS_ErrorGetCodeFunction>("BASS_ErrorGetCode");
    std::fprintf(stderr, "Cannot create sound from file \"%s\"\n", platform::ToUtf8(_file).c_str());
    core::GetLog().LogFormat(core::CLogClient::Error, L"Cannot create sound from file \"%s\"", _file.c_str());
}

// With a limit of 1 the caller borrows the type's own stream and _image stays null. Otherwise it
// gets a new stream that it must free, together with a share of the image.
uint32_t CAudioManager::CSoundType::GetStream(std::shared_ptr<const std::vector<uint8_t>>& _image)
{
    _image.reset();
    // Runs at the first play of an on-demand type, again after Unload, and again after a load that
    // failed.
    if (!m_Stream && !m_File.empty())
        LoadToMemory(m_File);
    if (!m_Stream)
        return 0;
    if (m_MaxConcurrentPlays == 1)
        return m_Stream;
    if (!m_Image)
        return 0;
    const HSTREAM stream = CallBass<BASS_StreamCreateFileFunction>(
        "BASS_StreamCreateFile", TRUE, static_cast<const void*>(m_Image->data()), QWORD(0), QWORD(m_ImageSize),
        DWORD(0));
    if (stream)
        _image = m_Image;
    return stream;
}

// A negative limit means no limit, while 0 refuses every play. With a delay of 200 ms and the last
// start at 1000, plays are refused until 1200.
bool CAudioManager::CSoundType::CanPlay() const
{
    if (m_MaxConcurrentPlays >= 0 && m_Playing >= m_MaxConcurrentPlays)
        return false;
    const float now = m_Timer.Get() ? m_Timer.Get()->GetTime() : 0.0f;
    if (m_ConcurrentPlayDelay >= 0.0f && now < m_LastStart + m_ConcurrentPlayDelay)
        return false;
    return true;
}

// Resume and Restart come through here as well, so they also begin a new delay between starts.
void CAudioManager::CSoundType::OnStart()
{
    ++m_Playing;
    m_LastStart = m_Timer.Get() ? m_Timer.Get()->GetTime() : 0.0f;
}

void CAudioManager::CSoundType::OnStop()
{
    // The count must not fall below 0, or CanPlay would let through more plays than the limit.
    if (m_Playing == 0)
    {
        core::GetLog().LogString(core::CLogClient::Error, L"Try stop more sound, than we have");
        return;
    }
    --m_Playing;
}

// Acts on on-demand types alone, since they keep the path to load from again. With m_Stream at 0,
// the next GetStream reads the file anew.
void CAudioManager::CSoundType::Unload()
{
    if (m_File.empty())
        return;
    if (m_Stream)
        CallBass<BASS_StreamFreeFunction>("BASS_StreamFree", m_Stream);
    m_Stream = 0;
}

// CSound -----------------------------------------------------------------------------------

CAudioManager::CSound::CSound(CSoundType* _type)
    : CBaseSound(*_type), m_Type(_type)
{
    // The flag arrives with the copied base, so it is cleared whatever the type holds.
    m_Stopped = false;
}

// Frees the channel but does not call OnStop. A sound still counted in the type's m_Playing has to
// go through Stop first. m_Type must still exist here, as ReleaseChannel asks it for the limit.
CAudioManager::CSound::~CSound()
{
    ReleaseChannel();
}

void CAudioManager::CSound::ReleaseChannel()
{
    if (!m_Channel)
        return;
    CallBass<BASS_ChannelStopFunction>("BASS_ChannelStop", m_Channel);
    // A type limited to one play lends its own stream to the sound.
    if (m_Type->GetMaxConcurrentPlays() != 1)
        CallBass<BASS_StreamFreeFunction>("BASS_StreamFree", m_Channel);
    // The image is let go after the stream that reads it has been freed. A zero channel makes a
    // second call do nothing.
    m_Channel = 0;
    m_Image.reset();
}

// Lets the caller obtain the stream beforehand; Start then finds m_Channel set and skips
// GetStream.
void CAudioManager::CSound::AdoptChannel(uint32_t _channel, std::shared_ptr<const std::vector<uint8_t>> _image)
{
    ReleaseChannel();
    m_Channel = _channel;
    m_Image = std::move(_image);
}

// Like the other overrides here, it stores the value first and then sends it to the channel.
// ApplyVolume ends in CheckEnd, so a plain setter can also restart or stop a sound whose channel
// has run out.
void CAudioManager::CSound::ChangeVolume(float _delta, float _time, float _delay)
{
    CBaseSound::ChangeVolume(_delta, _time, _delay);
    ApplyVolume();
}

void CAudioManager::CSound::SetPriority(int32_t _priority)
{
    CBaseSound::SetPriority(_priority);
    ApplyVolume();
}

void CAudioManager::CSound::SetBalance(float _balance, float _time, float _delay)
{
    CBaseSound::SetBalance(_balance, _time, _delay);
    ApplyVolume();
}

void CAudioManager::CSound::SetSpeed(float _speed)
{
    CBaseSound::SetSpeed(_speed);
    ApplyVolume();
}

bool CAudioManager::CSound::Start(float _balance, float _volume, int32_t _priority, int32_t _repeat, float _speed)
{
    if (!m_Channel)
    {
        m_Channel = m_Type->GetStream(m_Image);
        if (!m_Channel)
            return false;
    }
    // Counts as paused until the channel plays, so a CheckEnd in between would not take the silent
    // channel for one that has ended.
    m_PauseCount = 1;
    // Read after GetStream, because an on-demand type learns its sample rate while loading.
    m_SampleRate = m_Type->GetSampleRate();
    CBaseSound::SetBalance(_balance, 0.0f, 0.0f);
    // Assigned directly, since SetVolume would clear the fades taken over from the type.
    if (_volume != KeepValue)
        m_Volume = ClampFloat(_volume, 0.0f, 100.0f);
    CBaseSound::SetPriority(_priority);
    CBaseSound::SetRepeatCount(_repeat);
    CBaseSound::SetSpeed(_speed);
    m_Type->OnStart();
    CallBass<BASS_ChannelSetAttributesFunction>("BASS_ChannelSetAttributes", m_Channel,
                                                 Truncate(float(m_SampleRate) * m_Speed), GetEffectiveVolume(),
                                                 Truncate(m_Balance * 100.0f));
    // Endless play is left to BASS through the loop flag; finite repeats are counted in CheckEnd.
    if (m_RepeatCount == -1)
        CallBass<BASS_ChannelSetFlagsFunction>("BASS_ChannelSetFlags", m_Channel, BASS_SAMPLE_LOOP);
    CallBass<BASS_ChannelPlayFunction>("BASS_ChannelPlay", m_Channel, TRUE);
    m_PauseCount = 0;
    return true;
}

// A nonzero time just sets a countdown with no volume change of its own, and UpdateFades calls
// Stop(0) when it runs out. An immediate stop may be repeated without harm to the type's count.
void CAudioManager::CSound::Stop(float _fade_time)
{
    if (_fade_time != 0.0f)
    {
        m_StopCountdown = CFade(m_Manager->GetTimer(), 0.0f, _fade_time, 0.0f);
        return;
    }
    ReleaseChannel();
    // A paused sound was already taken off the type's count by Pause, so it must not be taken off
    // twice.
    if (!m_Stopped && m_PauseCount == 0)
        m_Type->OnStop();
    m_Stopped = true;
    SetRepeatCount(0);
}

void CAudioManager::CSound::Pause()
{
    if (!m_Channel)
        return;
    // Pauses nest, and the first one gives up the sound's place in the type's count.
    if (m_PauseCount == 0)
        m_Type->OnStop();
    for (CFade& fade : m_VolumeFades)
        fade.Pause(true);
    m_BalanceFade.Pause(true);
    ++m_PauseCount;
    CallBass<BASS_ChannelPauseFunction>("BASS_ChannelPause", m_Channel);
}

void CAudioManager::CSound::Resume()
{
    if (!m_Channel || m_PauseCount == 0)
        return;
    // The place given up may be taken by now. With a limit of 2 and two other sounds playing, the
    // resumed sound is stopped, not left paused; the same happens within the type's delay after
    // its last start.
    if (!m_Type->CanPlay())
    {
        Stop(0.0f);
        return;
    }
    for (CFade& fade : m_VolumeFades)
        fade.Pause(false);
    m_BalanceFade.Pause(false);
    if (--m_PauseCount == 0)
    {
        m_Type->OnStart();
        // FALSE continues from the paused position, where Start passes TRUE to play from the
        // beginning.
        CallBass<BASS_ChannelPlayFunction>("BASS_ChannelPlay", m_Channel, FALSE);
    }
}

void CAudioManager::CSound::UpdateFades()
{
    bool changed = false;
    if (!m_VolumeFades.empty())
    {
        float sum = 0.0f;
        for (auto fade = m_VolumeFades.begin(); fade != m_VolumeFades.end();)
        {
            sum += fade->Step();
            if (fade->IsFinished())
                fade = m_VolumeFades.erase(fade);
            else
                ++fade;
        }
        // The steps are summed before the volume is clamped, so +30 and -30 at volume 100 cancel
        // out; applied one by one they would leave 70. The base version is used so that the
        // channel is updated once, at the end.
        CBaseSound::ChangeVolume(sum, 0.0f, 0.0f);
        changed = true;
    }
    if (!m_BalanceFade.IsNone())
    {
        const float step = m_BalanceFade.Step();
        CBaseSound::SetBalance(m_Balance + step, 0.0f, 0.0f);
        if (m_BalanceFade.IsFinished())
            m_BalanceFade = CFade();
        changed = true;
    }
    if (!m_StopCountdown.IsNone())
    {
        m_StopCountdown.Step();
        if (m_StopCountdown.IsFinished())
        {
            Stop(0.0f);
            return;
        }
    }
    if (changed)
        ApplyVolume();
}

// OnStop balances the OnStart inside Start, so m_Playing does not change. CanPlay is not asked, so
// a repeat is not refused by the limit or delay. The keep values preserve the current settings,
// including the reduced repeat count.
void CAudioManager::CSound::Restart()
{
    m_Type->OnStop();
    Start(KeepValue, KeepValue, KeepInt, KeepInt, KeepValue);
}

void CAudioManager::CSound::CheckEnd()
{
    // BASS does not report a paused channel as playing, so without this test a pause would look
    // like the end.
    if (m_PauseCount != 0)
        return;
    if (CallBass<BASS_ChannelIsActiveFunction>("BASS_ChannelIsActive", m_Channel) == BASS_ACTIVE_PLAYING)
        return;
    if (m_Stopped)
    {
        Stop(0.0f);
        return;
    }
    // Reached if the channel ends without looping, for example when the count was set to -1 after
    // Start had chosen the flags.
    if (m_RepeatCount == -1)
    {
        Restart();
        return;
    }
    // A count of 3 becomes 2, then 1, with a restart each time, then 0 and a stop: three plays. A
    // count of 0 plays once, like 1.
    --m_RepeatCount;
    if (m_RepeatCount > 0)
        Restart();
    else
        Stop(0.0f);
}

void CAudioManager::CSound::ApplyVolume()
{
    CallBass<BASS_ChannelSetAttributesFunction>("BASS_ChannelSetAttributes", m_Channel,
                                                 Truncate(float(m_SampleRate) * m_Speed), GetEffectiveVolume(),
                                                 Truncate(m_Balance / 2.0f * 200.0f));
    CheckEnd();
}

// The clamp comes last, so a shift may push the value outside 0 to 100 in between. Volume 80 with
// a shift of -50 gives 40, and a group volume of 50 with a global volume of 100 makes it 20.
int32_t CAudioManager::CSound::GetEffectiveVolume() const
{
    const float shift = m_Manager->GetPriorityShift(m_Priority);
    float volume = shift * m_Volume / 100.0f + m_Volume;
    volume = m_Manager->GetGroupVolume(m_Group) / 100.0f * volume;
    volume = m_Manager->GetGlobalVolume() / 100.0f * volume;
    return Truncate(ClampFloat(volume, 0.0f, 100.0f));
}

float CAudioManager::CSound::GetPosition() const
{
    const QWORD bytes = CallBass<BASS_ChannelGetPositionFunction>("BASS_ChannelGetPosition", m_Channel);
    return CallBass<BASS_ChannelBytes2SecondsFunction>("BASS_ChannelBytes2Seconds", m_Channel, bytes) * 1000.0f;
}

}  // namespace oxel::sound
