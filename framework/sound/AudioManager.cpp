// The audio manager: its containers and operations, over the sound module.
#include "framework/sound/AudioManager.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/misc/Assert.h"
#include "framework/sound/BassCalls.h"
#include "platform/bass/Bass.h"
#include "platform/win32/Library.h"
#include "platform/win32/Stdio.h"
#include "platform/win32/Text.h"
#include "platform/win32/Time.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace oxel::sound {

// Keeps named sound types and the sounds playing from them, and turns calls by name or by handle
// into changes on either. A type is loaded once under its name; each play makes a channel from it
// and enters a sound under a new handle, which later calls use until Update erases the stopped
// sound. Group volumes, the global volume and priority shifts are kept here, and the sounds
// concerned are told to apply their volume again when one changes. The manager's recursive lock
// guards the containers, while files and streams are handled outside it. Update has to be called
// regularly, for it moves fades on and detects ends.
HINSTANCE__* g_BassDLL = nullptr;

namespace {

// The module is shared: loaded and started by the first live manager, stopped and freed by the
// last, so that no manager's end takes it from the others.
std::mutex g_BassLock;                          // guards g_BassUsers and g_BassDLL's loading
// Counts constructed managers, whether or not the module could be loaded: the step from 0 to 1
// loads it, the step back to 0 frees it.
int g_BassUsers = 0;                            // live managers

// The gap must be exceeded, not just reached, before the next statistics file is written.
constexpr uint32_t StatisticsIntervalMs = 5000;

// Null means the system tick count. The source is shared by every manager in the process.
CAudioManager::TickSource g_TickSource = nullptr;

uint32_t ReadTicks()
{
    return g_TickSource ? g_TickSource() : GetTickCount();
}

}  // namespace

using namespace detail;

// CAudioManager ----------------------------------------------------------------------------

CAudioManager::CAudioManager(core::CTimer* _timer)
    : m_Timer(_timer)
{
    std::lock_guard<std::mutex> lock(g_BassLock);
    // The old count is tested, so only the first of several live managers loads and starts the
    // module. A second manager finds 1 here, raises it to 2 and uses what is already loaded.
    if (g_BassUsers++ == 0)
    {
        g_BassDLL = LoadLibraryW(L"bass.dll");
        CallBass<BASS_InitFunction>("BASS_Init", 1, DWORD(44100), DWORD(0), static_cast<HWND>(nullptr),
                                    static_cast<const void*>(nullptr));
    }
    // Checked outside the first-user branch, so each manager made while the module is absent
    // reports it, not just the one that tried to load it.
    if (!g_BassDLL)
        misc::Assert("bass.dll not found!", __FILE__, __LINE__);
}

// The order matters: sounds are stopped, then sounds and types are destroyed, and only then may
// the module go. The maps are cleared by hand because members are destroyed after this body, when
// the module may already be freed.
CAudioManager::~CAudioManager()
{
    StopAll(0.0f);
    {
        // This lock ends with its block, so the manager's own lock is not held while the shared
        // module lock is taken.
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // The sounds point at their types: they go first, their channels already released.
        m_Sounds.clear();
        m_Types.clear();
    }
    std::lock_guard<std::mutex> lock(g_BassLock);
    if (--g_BassUsers > 0)
        return;
    // Reached by the last manager only: output is stopped and the library shut down while its code
    // is still loaded.
    CallBass<BASS_StopFunction>("BASS_Stop");
    CallBass<BASS_FreeFunction>("BASS_Free");
    if (g_BassDLL)
        FreeLibrary(g_BassDLL);
    // Cleared so that a manager created later starts from an empty handle and loads the module
    // afresh.
    g_BassDLL = nullptr;
}

// Takes no lock itself: the caller must hold m_Lock for the lookup and for as long as it relies on
// the type still being in the map.
CAudioManager::CSoundType* CAudioManager::FindTypeLocked(const std::wstring& _name) const
{
    const auto found = m_Types.find(_name);
    return found == m_Types.end() ? nullptr : found->second.get();
}

// The caller must hold m_Lock. The cast lets const getters and changing methods share one lookup,
// since the map's elements are const inside a const method.
CAudioManager::CSound* CAudioManager::FindSoundLocked(uint32_t _handle) const
{
    const auto found = m_Sounds.find(_handle);
    return found == m_Sounds.end() ? nullptr : const_cast<CSound*>(&found->second);
}

// The lock covers the lookup alone. The returned pointer is good only until the type is removed,
// so it should not be stored.
const CAudioManager::CSoundType* CAudioManager::FindType(const std::wstring& _name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return FindTypeLocked(_name);
}

// As with FindType, the pointer outlives the lock but not the sound: an Update that finds the
// sound stopped erases it.
const CAudioManager::CSound* CAudioManager::FindSound(uint32_t _handle) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return FindSoundLocked(_handle);
}

// Checks the name twice around an unlocked load. False means that the name is taken or the file
// could not be loaded; in both cases the manager's containers are left as they were.
bool CAudioManager::AddSoundType(const std::wstring& _name, const std::wstring& _group, const std::wstring& _file,
                                 int32_t _max_concurrent_plays, bool _load_on_demand)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (m_Types.count(_name))
            return false;
    }
    // The file is read and its stream made outside the lock: the main thread plays meanwhile.
    auto type = std::make_unique<CSoundType>(this);
    if (!type->Load(_file, _max_concurrent_plays, _load_on_demand))
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Another thread may have added the same name while the file was loading. The first to arrive
    // wins, and this copy is destroyed on return.
    if (m_Types.count(_name))
        return false;
    // emplace leaves an existing entry alone, so a group already set to 40 stays at 40; only a new
    // group starts at 100.
    m_GroupVolumes.emplace(_group, 100.0f);
    type->SetGroup(misc::CStringPoolRef(_group));
    type->SetMaxConcurrentPlays(_max_concurrent_plays);
    m_Types.emplace(_name, std::move(type));
    return true;
}

// Sounds hold plain pointers to their type, so those playing it are stopped and erased before the
// type itself. Their handles become unknown at once, without waiting for Update.
bool CAudioManager::RemoveSoundType(const std::wstring& _name)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const auto found = m_Types.find(_name);
    if (found == m_Types.end())
        return false;
    for (auto sound = m_Sounds.begin(); sound != m_Sounds.end();)
    {
        if (sound->second.GetType() == found->second.get())
        {
            sound->second.Stop(0.0f);
            // erase returns the next entry, which is why the loop advances by hand; the erased
            // iterator could not be incremented.
            sound = m_Sounds.erase(sound);
        }
        else
            ++sound;
    }
    m_Types.erase(found);
    return true;
}

// This and the other setters by name act on the type. They return false only when the name is
// unknown, so the result says nothing about how the value was taken.
bool CAudioManager::SetVolume(const std::wstring& _name, float _volume, float _time, float _delay)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSoundType* type = FindTypeLocked(_name);
    if (type)
        type->SetVolume(_volume, _time, _delay);
    return type != nullptr;
}

bool CAudioManager::SetBalance(const std::wstring& _name, float _balance, float _time, float _delay)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSoundType* type = FindTypeLocked(_name);
    if (type)
        type->SetBalance(_balance, _time, _delay);
    return type != nullptr;
}

bool CAudioManager::SetPriority(const std::wstring& _name, int32_t _priority)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSoundType* type = FindTypeLocked(_name);
    if (type)
        type->SetPriority(_priority);
    return type != nullptr;
}

bool CAudioManager::SetRepeatCount(const std::wstring& _name, int32_t _repeat)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSoundType* type = FindTypeLocked(_name);
    if (type)
        type->SetRepeatCount(_repeat);
    return type != nullptr;
}

bool CAudioManager::SetSpeed(const std::wstring& _name, float _speed)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSoundType* type = FindTypeLocked(_name);
    if (type)
        type->SetSpeed(_speed);
    return type != nullptr;
}

bool CAudioManager::SetConcurrentPlayDelay(const std::wstring& _name, float _delay)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSoundType* type = FindTypeLocked(_name);
    if (type)
        type->SetConcurrentPlayDelay(_delay);
    return type != nullptr;
}

// Works in three steps: check the type under the lock, make the stream without it, then register
// and start the sound under it again. Returns the new handle, or 0 when the type is unknown, may
// not play now, gives no stream or does not start.
uint32_t CAudioManager::Play(const std::wstring& _name, float _balance, float _volume, int32_t _priority,
                             int32_t _repeat, float _speed)
{
    std::unique_lock<std::recursive_mutex> lock(m_Lock);
    CSoundType* type = FindTypeLocked(_name);
    // CanPlay is asked before any stream is made, so a refused play costs no file read.
    if (!type || !type->CanPlay())
        return 0;
    // The stream is made (and an on-demand file read) outside the lock. Only this thread
    // removes types or touches their streams, so the type stays as it is meanwhile.
    lock.unlock();
    // Filled by GetStream and handed on with the channel, so the sound shares ownership of these
    // bytes.
    std::shared_ptr<const std::vector<uint8_t>> image;
    const uint32_t channel = type->GetStream(image);
    lock.lock();
    // The number is used up even if the play fails from here on: after handle 7, a play without a
    // channel consumes 8 and the next sound gets 9. Handles are thus not reused after a failure.
    const uint32_t handle = ++m_LastHandle;
    if (!channel)
        return 0;
    // Builds the sound in place inside the map from its type, so it is never copied or moved and
    // its address is settled before it takes the channel.
    CSound& sound = m_Sounds.emplace(std::piecewise_construct, std::forward_as_tuple(handle),
                                     std::forward_as_tuple(type)).first->second;
    sound.AdoptChannel(channel, std::move(image));
    if (!sound.Start(_balance, _volume, _priority, _repeat, _speed))
    {
        // A sound that did not start must not stay behind under a handle the caller never
        // receives.
        m_Sounds.erase(handle);
        return 0;
    }
    // A sound begun while the game is paused must begin paused too. The pauses of the manager's
    // timer and all its parents are added up: 2 on the timer and 1 on its parent give 3 calls to
    // Pause. Without a timer the depth is 0.
    uint32_t depth = 0;
    for (const core::CTimer* timer = m_Timer.Get(); timer; timer = timer->GetParent())
        depth += timer->GetPauseCount();
    for (uint32_t pause = 0; pause < depth; ++pause)
        sound.Pause();
    // Counted only after a successful start, so failed plays never shift the volume of lower
    // priorities.
    AddPriorityPlay(sound.GetPriority());
    return handle;
}

// The sound starts first and receives its group afterwards, which can differ from the group of its
// type. A failed play returns 0, finds no sound below and leaves the groups untouched.
uint32_t CAudioManager::Play(const std::wstring& _name, const std::wstring& _group, float _balance, float _volume,
                             int32_t _priority, int32_t _repeat, float _speed)
{
    // Not under the lock yet: the play makes its stream outside it.
    const uint32_t handle = Play(_name, _balance, _volume, _priority, _repeat, _speed);
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (CSound* sound = FindSoundLocked(handle))
    {
        m_GroupVolumes.emplace(_group, 100.0f);
        sound->SetGroup(misc::CStringPoolRef(_group));
        // The sound was started before it had this group, so its volume has to be applied again
        // with the group's share.
        sound->ApplyVolume();
    }
    return handle;
}

// Starts a fade to volume 0 and passes the same time to the sound's own stop. The entry stays in
// the map, so the handle remains known until Update erases it.
bool CAudioManager::Stop(uint32_t _handle, float _fade_time)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSound* sound = FindSoundLocked(_handle);
    if (!sound)
        return false;
    SetVolume(_handle, 0.0f, _fade_time, 0.0f);
    sound->Stop(_fade_time);
    return true;
}

// Each Stop takes the lock again, which the recursive mutex allows. Walking the map meanwhile
// works because Stop erases nothing from it.
void CAudioManager::StopAll(float _fade_time)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto& entry : m_Sounds)
        Stop(entry.first, _fade_time);
}

void CAudioManager::StopGroup(const std::wstring& _group, float _fade_time)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto& entry : m_Sounds)
    {
        if (entry.second.GetGroup() == _group)
            entry.second.Stop(_fade_time);
    }
}

// Passes on one Pause or one Resume for each call, without looking at the present state;
// PauseGroup does look.
bool CAudioManager::Pause(uint32_t _handle, bool _pause)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSound* sound = FindSoundLocked(_handle);
    if (!sound)
        return false;
    if (_pause)
        sound->Pause();
    else
        sound->Resume();
    return true;
}

void CAudioManager::PauseAll(bool _pause)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto& entry : m_Sounds)
        Pause(entry.first, _pause);
}

// Only sounds whose state differs are touched, so pausing a group twice in a row sends each of its
// sounds a single Pause.
void CAudioManager::PauseGroup(const std::wstring& _group, bool _pause)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto& entry : m_Sounds)
    {
        CSound& sound = entry.second;
        if (sound.GetGroup() != _group)
            continue;
        if (_pause && !sound.IsPaused())
            sound.Pause();
        else if (!_pause && sound.IsPaused())
            sound.Resume();
    }
}

bool CAudioManager::IsSound(const std::wstring& _name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return FindTypeLocked(_name) != nullptr;
}

// A stopped sound still counts as existing until Update has erased it.
bool CAudioManager::IsSound(uint32_t _handle) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return FindSoundLocked(_handle) != nullptr;
}

// Values outside 0 to 100 are clamped, so 130 is kept as 100. Every sound then applies its volume
// again, as this factor concerns them all.
void CAudioManager::SetGlobalVolume(float _volume)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_GlobalVolume = ClampFloat(_volume, 0.0f, 100.0f);
    ApplyAll();
}

float CAudioManager::GetGlobalVolume() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_GlobalVolume;
}

// Works for a group nobody has used yet: the entry is created at 100 and overwritten, so sounds
// that join later find the volume set here.
void CAudioManager::SetGroupVolume(const std::wstring& _group, float _volume)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    float& volume = m_GroupVolumes.emplace(_group, 100.0f).first->second;
    volume = ClampFloat(_volume, 0.0f, 100.0f);
    ApplyAll();
}

// An unknown group reads as 100, the same value a new entry gets, and the query adds no entry.
float CAudioManager::GetGroupVolume(const std::wstring& _group) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const auto found = m_GroupVolumes.find(_group);
    return found == m_GroupVolumes.end() ? 100.0f : found->second;
}

bool CAudioManager::SetVolume(uint32_t _handle, float _volume, float _time, float _delay)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSound* sound = FindSoundLocked(_handle);
    if (sound)
        sound->SetVolume(_volume, _time, _delay);
    return sound != nullptr;
}

// Unknown handles read as 0, which a silent sound may also return; IsSound tells the two apart.
// The other getters by handle or name share this convention.
float CAudioManager::GetVolume(uint32_t _handle) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const CSound* sound = FindSoundLocked(_handle);
    return sound ? sound->GetVolume() : 0.0f;
}

float CAudioManager::GetVolume(const std::wstring& _name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const CSoundType* type = FindTypeLocked(_name);
    return type ? type->GetVolume() : 0.0f;
}

// Gives the volume of the type the sound was played from, not that of the sound itself.
float CAudioManager::GetTypeVolume(uint32_t _handle) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const CSound* sound = FindSoundLocked(_handle);
    return sound ? sound->GetType()->GetVolume() : 0.0f;
}

bool CAudioManager::ChangeVolume(const std::wstring& _name, float _delta, float _time, float _delay)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSoundType* type = FindTypeLocked(_name);
    if (type)
        type->ChangeVolume(_delta, _time, _delay);
    return type != nullptr;
}

bool CAudioManager::ChangeVolume(uint32_t _handle, float _delta, float _time, float _delay)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSound* sound = FindSoundLocked(_handle);
    if (sound)
        sound->ChangeVolume(_delta, _time, _delay);
    return sound != nullptr;
}

int32_t CAudioManager::GetPriority(const std::wstring& _name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const CSoundType* type = FindTypeLocked(_name);
    return type ? type->GetPriority() : 0;
}

// Moves the sound's play from one level to the other. The old priority must be read before the
// change and the new one after it: going from 5 to 8 lowers the count of level 5 and raises that
// of level 8.
bool CAudioManager::SetPriority(uint32_t _handle, int32_t _priority)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSound* sound = FindSoundLocked(_handle);
    if (!sound)
        return false;
    RemovePriorityPlay(sound->GetPriority());
    sound->SetPriority(_priority);
    AddPriorityPlay(sound->GetPriority());
    return true;
}

int32_t CAudioManager::GetPriority(uint32_t _handle) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const CSound* sound = FindSoundLocked(_handle);
    return sound ? sound->GetPriority() : 0;
}

int32_t CAudioManager::GetRepeatCount(const std::wstring& _name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const CSoundType* type = FindTypeLocked(_name);
    return type ? type->GetRepeatCount() : 0;
}

bool CAudioManager::SetRepeatCount(uint32_t _handle, int32_t _repeat)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSound* sound = FindSoundLocked(_handle);
    if (sound)
        sound->SetRepeatCount(_repeat);
    return sound != nullptr;
}

int32_t CAudioManager::GetRepeatCount(uint32_t _handle) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const CSound* sound = FindSoundLocked(_handle);
    return sound ? sound->GetRepeatCount() : 0;
}

float CAudioManager::GetBalance(const std::wstring& _name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const CSoundType* type = FindTypeLocked(_name);
    return type ? type->GetBalance() : 0.0f;
}

bool CAudioManager::SetBalance(uint32_t _handle, float _balance, float _time, float _delay)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSound* sound = FindSoundLocked(_handle);
    if (sound)
        sound->SetBalance(_balance, _time, _delay);
    return sound != nullptr;
}

float CAudioManager::GetBalance(uint32_t _handle) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const CSound* sound = FindSoundLocked(_handle);
    return sound ? sound->GetBalance() : 0.0f;
}

float CAudioManager::GetSpeed(const std::wstring& _name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const CSoundType* type = FindTypeLocked(_name);
    return type ? type->GetSpeed() : 0.0f;
}

bool CAudioManager::SetSpeed(uint32_t _handle, float _speed)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CSound* sound = FindSoundLocked(_handle);
    if (sound)
        sound->SetSpeed(_speed);
    return sound != nullptr;
}

float CAudioManager::GetSpeed(uint32_t _handle) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const CSound* sound = FindSoundLocked(_handle);
    return sound ? sound->GetSpeed() : 0.0f;
}

float CAudioManager::GetLength(const std::wstring& _name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const CSoundType* type = FindTypeLocked(_name);
    return type ? type->GetLength() : 0.0f;
}

float CAudioManager::GetLength(uint32_t _handle) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const CSound* sound = FindSoundLocked(_handle);
    return sound ? sound->GetLength() : 0.0f;
}

float CAudioManager::GetPosition(uint32_t _handle) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const CSound* sound = FindSoundLocked(_handle);
    return sound ? sound->GetPosition() : 0.0f;
}

// The caller holds m_Lock. Only the first play on a level changes anything for others, since a
// level's shift counts once however many sounds play on it; later plays just raise the count.
void CAudioManager::AddPriorityPlay(int32_t _priority)
{
    PriorityLevel& level = m_PriorityLevels[_priority];
    if (++level.Plays == 1 && level.VolumeShift != 0.0f)
        ApplyBelow(_priority);
}

// The counterpart of AddPriorityPlay: the last play to leave lifts the level's shift from the
// sounds below. The level itself stays in the map, so its shift is still there for the next play.
void CAudioManager::RemovePriorityPlay(int32_t _priority)
{
    const auto found = m_PriorityLevels.find(_priority);
    if (found == m_PriorityLevels.end())
    {
        core::GetLog().LogString(core::CLogClient::Error, L"Try remove not exist priority");
        return;
    }
    // The first test keeps the count from falling below zero, and the decrement happens only when
    // it holds.
    if (found->second.Plays > 0 && --found->second.Plays == 0 && found->second.VolumeShift != 0.0f)
        ApplyBelow(_priority);
}

// Sets how far the volume of lower priorities moves while something plays on this level. It may be
// set before anything has played there; a zero shift on an unknown level creates no entry.
void CAudioManager::SetPriorityVolume(int32_t _priority, float _shift)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const auto found = m_PriorityLevels.find(_priority);
    if (found == m_PriorityLevels.end())
    {
        if (_shift == 0.0f)
            return;
        m_PriorityLevels[_priority].VolumeShift = _shift;
    }
    else
    {
        if (found->second.VolumeShift == _shift)
            return;
        found->second.VolumeShift = _shift;
    }
    ApplyBelow(_priority);
}

// Adds the shifts of all levels strictly above the given one that have plays. With level 5 at -20
// and level 8 at -10, both playing, priority 3 gets -30, priority 5 gets -10 and priority 8 gets
// 0.
float CAudioManager::GetPriorityShift(int32_t _priority) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    float shift = 0.0f;
    for (auto level = m_PriorityLevels.upper_bound(_priority); level != m_PriorityLevels.end(); ++level)
    {
        if (level->second.Plays != 0)
            shift += level->second.VolumeShift;
    }
    return shift;
}

// Uses the same strict comparison as GetPriorityShift, so exactly the sounds that a change on this
// level can affect are refreshed. The caller holds m_Lock.
void CAudioManager::ApplyBelow(int32_t _priority)
{
    for (auto& entry : m_Sounds)
    {
        if (entry.second.GetPriority() < _priority)
            entry.second.ApplyVolume();
    }
}

void CAudioManager::ApplyAll()
{
    for (auto& entry : m_Sounds)
        entry.second.ApplyVolume();
}

// Includes paused sounds and stopped ones that Update has not erased yet.
int32_t CAudioManager::GetSoundsCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return static_cast<int32_t>(m_Sounds.size());
}

// Every type is asked, whether loaded on demand or not; this loop makes no distinction of its own.
void CAudioManager::UnloadAllOnDemandSounds()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto& entry : m_Types)
        entry.second->Unload();
}

// One pass over the sounds: those already stopped are erased, the others are checked for their end
// and have their fades moved on. With heavy debugging on, statistics are written from time to time
// as well.
void CAudioManager::Update()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (auto entry = m_Sounds.begin(); entry != m_Sounds.end();)
    {
        CSound& sound = entry->second;
        if (sound.IsStopped())
        {
            entry = m_Sounds.erase(entry);
            continue;
        }
        // CheckEnd may stop the sound, hence the second test before the fades. A sound that ends
        // here stays in the map until the next Update erases it.
        sound.CheckEnd();
        if (!sound.IsStopped())
            sound.UpdateFades();
        ++entry;
    }
    const bool dump = core::g_Application && core::g_Application->GetDebugLevel() >= core::CApplication::DebugHeavy;
    if (!dump)
        return;
    const uint32_t now = ReadTicks();
    // The first pass with debugging on only notes the time, so the first file comes after a full
    // interval.
    if (!m_StatisticsStarted)
    {
        m_StatisticsStarted = true;
        m_LastStatistics = now;
        return;
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFF000 to 0x00000400
    // gives 0x1400, or 5120 ms, which is past the interval.
    if (now - m_LastStatistics > StatisticsIntervalMs)
    {
        m_LastStatistics = now;
        WriteStatistics();
    }
}

// Writes one line for each type that has sounds in the map, with its name and their number. After
// 26 files the letters repeat and the oldest file is overwritten.
void CAudioManager::WriteStatistics()
{
    // The letters run from A to Z and then start again, so every name stays a plain file name.
    const char name[] = {'s', 'o', 'u', 'n', 'd', '_', 's', 't', 'a', 't', '_', m_StatisticsLetter, '\0'};
    // Advanced before the file is opened, so a name that cannot be opened is not tried again next
    // time.
    m_StatisticsLetter = m_StatisticsLetter == 'Z' ? 'A' : char(m_StatisticsLetter + 1);
    FILE* file = _wfopen(platform::FromUtf8(name).c_str(), L"wt");
    if (!file)
        return;
    for (const auto& type : m_Types)
    {
        int32_t count = 0;
        for (const auto& sound : m_Sounds)
            count += sound.second.GetType() == type.second.get() ? 1 : 0;
        if (count > 0)
            std::fprintf(file, "%20s %i\n", platform::ToUtf8(type.first).c_str(), count);
    }
    std::fclose(file);
}

// Replaces the clock behind the statistics interval for all managers; null brings back the
// system's tick count.
void CAudioManager::SetTickSource(TickSource _ticks)
{
    g_TickSource = _ticks;
}

}  // namespace oxel::sound
