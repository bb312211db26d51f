// The audio manager: sound types registered from the resource descriptions, playing sounds by
// handle, groups, priority levels, volumes and fades, over the sound module "bass.dll".
#pragma once

#include "framework/core/TimeManager.h"
#include "framework/misc/StringPoolRef.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct HINSTANCE__;

namespace oxel::sound {

// The loaded sound module, null when "bass.dll" could not be loaded.
extern HINSTANCE__* g_BassDLL;

class CAudioManager
{
public:
    // A change of one value spread over a time span, on a timer of its own.
    class CFade
    {
    public:
        // A fade that counts as none: it has no timer and never steps.
        CFade();
        // Makes its own timer under _parent; the change starts _delay ms from now.
        CFade(core::CTimer* _parent, float _delta, float _time, float _delay);

        // The part of the change between the previous step and now.
        float Step();
        // At or past the end at _time (-1: at the last step).
        bool IsFinished(float _time = -1.0f) const;
        bool IsStarted(float _time = -1.0f) const;
        bool IsNone() const { return m_End == m_Start; }
        void Pause(bool _pause);

    private:
        float Now() const;

        core::CTimerWrapper m_Timer;            // a copy clones it
        float m_Start = -1000.0f;
        float m_End = -1000.0f;
        float m_Last = -1000.0f;
        float m_Delta = 0.0f;
        bool m_Given = false;                   // a zero-length change was given
    };

    // What sound types and playing sounds both have.
    class CBaseSound
    {
    public:
        explicit CBaseSound(CAudioManager* _manager);
        virtual ~CBaseSound();

        virtual void ChangeVolume(float _delta, float _time, float _delay);
        virtual void SetVolume(float _volume, float _time, float _delay);
        virtual void SetPriority(int32_t _priority);
        virtual void SetRepeatCount(int32_t _count);
        virtual void SetBalance(float _balance, float _time, float _delay);
        virtual void SetSpeed(float _speed);

        float GetVolume() const { return m_Volume; }
        int32_t GetPriority() const { return m_Priority; }
        int32_t GetRepeatCount() const { return m_RepeatCount; }
        float GetBalance() const { return m_Balance; }
        float GetSpeed() const { return m_Speed; }
        bool IsStopped() const { return m_Stopped; }
        const misc::CStringPoolRef& GetGroup() const { return m_Group; }
        void SetGroup(const misc::CStringPoolRef& _group) { m_Group = _group; }

    protected:
        CBaseSound(const CBaseSound&) = default;
        CBaseSound& operator=(const CBaseSound&) = delete;

        CAudioManager* m_Manager;               // not owned
        bool m_Stopped = false;
        int32_t m_Priority = 0;
        int32_t m_RepeatCount = 1;              // -1 loops without end
        float m_Volume = 100.0f;
        float m_Balance = 0.0f;
        float m_Speed = 1.0f;
        int32_t m_SampleRate = 44100;
        std::list<CFade> m_VolumeFades;
        CFade m_BalanceFade;
        CFade m_StopCountdown;
        misc::CStringPoolRef m_Group;
    };

    // A loadable sound: its stream or memory image, its limits and the defaults of its sounds.
    class CSoundType : public CBaseSound
    {
    public:
        explicit CSoundType(CAudioManager* _manager);
        ~CSoundType() override;
        CSoundType(const CSoundType&) = delete;

        bool Load(const std::wstring& _file, int32_t _max_concurrent_plays, bool _load_on_demand);
        bool LoadToMemory(const std::wstring& _file);
        // A stream for a new play, 0 when none can be had. _image receives the memory image the
        // stream reads, which the play keeps until its stream is freed.
        uint32_t GetStream(std::shared_ptr<const std::vector<uint8_t>>& _image);
        bool CanPlay() const;
        void OnStart();
        void OnStop();
        void Unload();

        float GetLength() const { return m_Length; }
        int32_t GetSampleRate() const { return m_SampleRate; }
        int32_t GetPlaying() const { return m_Playing; }
        void SetMaxConcurrentPlays(int32_t _max) { m_MaxConcurrentPlays = _max; }
        int32_t GetMaxConcurrentPlays() const { return m_MaxConcurrentPlays; }
        void SetConcurrentPlayDelay(float _delay) { m_ConcurrentPlayDelay = _delay; }
        float GetConcurrentPlayDelay() const { return m_ConcurrentPlayDelay; }
        bool IsLoadOnDemand() const { return !m_File.empty(); }

    private:
        bool ReadStreamInfo();
        void ReportStreamFailure(const std::wstring& _file) const;

        uint32_t m_Stream = 0;
        std::wstring m_File;                    // only for a type that loads on demand
        float m_Length = -1.0f;                 // ms
        int32_t m_Playing = 0;                  // started and not paused
        int32_t m_MaxConcurrentPlays = -1;      // -1: no limit
        float m_LastStart = 0.0f;               // on the own timer
        float m_ConcurrentPlayDelay = -1.0f;    // ms between starts, -1: none
        std::shared_ptr<const std::vector<uint8_t>> m_Image;   // shared with the plays over it
        uint32_t m_ImageSize = 0;
        core::CTimerWrapper m_Timer;
    };

    // One channel started from a type, known by its handle.
    class CSound : public CBaseSound
    {
    public:
        // Takes the type's attributes, group and fades (with cloned timers).
        explicit CSound(CSoundType* _type);
        ~CSound() override;
        CSound(const CSound&) = delete;

        void ChangeVolume(float _delta, float _time, float _delay) override;
        void SetPriority(int32_t _priority) override;
        void SetBalance(float _balance, float _time, float _delay) override;
        void SetSpeed(float _speed) override;

        // Takes a stream made for this sound (with the image it reads) before Start.
        void AdoptChannel(uint32_t _channel, std::shared_ptr<const std::vector<uint8_t>> _image);
        // -2 keeps a value.
        bool Start(float _balance, float _volume, int32_t _priority, int32_t _repeat, float _speed);
        void Stop(float _fade_time);
        void Pause();
        void Resume();
        bool IsPaused() const { return m_PauseCount != 0; }
        void UpdateFades();
        void CheckEnd();
        void ApplyVolume();
        int32_t GetEffectiveVolume() const;
        bool IsOnChannel(uint32_t _channel) const { return m_Channel == _channel; }
        float GetLength() const { return m_Type->GetLength(); }
        float GetPosition() const;
        CSoundType* GetType() const { return m_Type; }
        int32_t GetSampleRate() const { return m_SampleRate; }

    private:
        void ReleaseChannel();
        void Restart();

        CSoundType* m_Type;                     // the manager's entry; not owned
        uint32_t m_Channel = 0;
        int32_t m_PauseCount = 0;
        std::shared_ptr<const std::vector<uint8_t>> m_Image;   // what the channel reads, if any
    };

    struct PriorityLevel
    {
        int32_t Plays = 0;                      // sounds started at this priority
        float VolumeShift = 0.0f;               // percent
    };

    // Takes the timer without owning it; every audio timer is made under it.
    explicit CAudioManager(core::CTimer* _timer);
    ~CAudioManager();
    CAudioManager(const CAudioManager&) = delete;
    CAudioManager& operator=(const CAudioManager&) = delete;

    // Registration; the resource loader calls these from the loading thread.
    bool AddSoundType(const std::wstring& _name, const std::wstring& _group, const std::wstring& _file,
                      int32_t _max_concurrent_plays, bool _load_on_demand);
    bool RemoveSoundType(const std::wstring& _name);
    bool SetVolume(const std::wstring& _name, float _volume, float _time, float _delay);
    bool SetBalance(const std::wstring& _name, float _balance, float _time, float _delay);
    bool SetPriority(const std::wstring& _name, int32_t _priority);
    bool SetRepeatCount(const std::wstring& _name, int32_t _repeat);
    bool SetSpeed(const std::wstring& _name, float _speed);
    bool SetConcurrentPlayDelay(const std::wstring& _name, float _delay);

    // The new sound's handle, 0 when nothing started. -2 keeps the type's value.
    uint32_t Play(const std::wstring& _name, float _balance, float _volume, int32_t _priority, int32_t _repeat,
                  float _speed);
    // The same with the sound in _group instead of its type's.
    uint32_t Play(const std::wstring& _name, const std::wstring& _group, float _balance, float _volume,
                  int32_t _priority, int32_t _repeat, float _speed);
    bool Stop(uint32_t _handle, float _fade_time);
    void StopAll(float _fade_time);
    void StopGroup(const std::wstring& _group, float _fade_time);
    bool Pause(uint32_t _handle, bool _pause);
    void PauseAll(bool _pause);
    void PauseGroup(const std::wstring& _group, bool _pause);
    bool IsSound(const std::wstring& _name) const;
    bool IsSound(uint32_t _handle) const;

    void SetGlobalVolume(float _volume);
    float GetGlobalVolume() const;
    void SetGroupVolume(const std::wstring& _group, float _volume);
    float GetGroupVolume(const std::wstring& _group) const;
    bool SetVolume(uint32_t _handle, float _volume, float _time, float _delay);
    float GetVolume(uint32_t _handle) const;
    float GetVolume(const std::wstring& _name) const;
    float GetTypeVolume(uint32_t _handle) const;
    bool ChangeVolume(const std::wstring& _name, float _delta, float _time, float _delay);
    bool ChangeVolume(uint32_t _handle, float _delta, float _time, float _delay);
    int32_t GetPriority(const std::wstring& _name) const;
    bool SetPriority(uint32_t _handle, int32_t _priority);
    int32_t GetPriority(uint32_t _handle) const;
    int32_t GetRepeatCount(const std::wstring& _name) const;
    bool SetRepeatCount(uint32_t _handle, int32_t _repeat);
    int32_t GetRepeatCount(uint32_t _handle) const;
    float GetBalance(const std::wstring& _name) const;
    bool SetBalance(uint32_t _handle, float _balance, float _time, float _delay);
    float GetBalance(uint32_t _handle) const;
    float GetSpeed(const std::wstring& _name) const;
    bool SetSpeed(uint32_t _handle, float _speed);
    float GetSpeed(uint32_t _handle) const;
    float GetLength(const std::wstring& _name) const;
    float GetLength(uint32_t _handle) const;
    float GetPosition(uint32_t _handle) const;
    void SetPriorityVolume(int32_t _priority, float _shift);

    int32_t GetSoundsCount() const;
    core::CTimer* GetTimer() const { return m_Timer.Get(); }
    void UnloadAllOnDemandSounds();
    void Update();

    // The type of that name or the sound of that handle, null when none; main thread only.
    // Tests read their state through these.
    const CSoundType* FindType(const std::wstring& _name) const;
    const CSound* FindSound(uint32_t _handle) const;
    // The sum of the shifts of the levels above _priority that have plays.
    float GetPriorityShift(int32_t _priority) const;

    // Tests replace the tick count that paces the statistics dump; null restores it.
    using TickSource = uint32_t (*)();
    static void SetTickSource(TickSource _ticks);

private:
    CSoundType* FindTypeLocked(const std::wstring& _name) const;
    CSound* FindSoundLocked(uint32_t _handle) const;
    void AddPriorityPlay(int32_t _priority);
    void RemovePriorityPlay(int32_t _priority);
    void ApplyBelow(int32_t _priority);
    void ApplyAll();
    void WriteStatistics();

    // Guards the type and group maps (the loading thread registers types) and, so that every
    // public call is one step, the rest of the manager. Never held while a file is read or a
    // stream is made.
    mutable std::recursive_mutex m_Lock;
    float m_GlobalVolume = 100.0f;
    core::CTimerHandle m_Timer;                 // empty once the timer is gone
    std::map<std::wstring, std::unique_ptr<CSoundType>> m_Types;
    std::map<uint32_t, CSound> m_Sounds;        // by handle, the order of starting
    std::map<int32_t, PriorityLevel> m_PriorityLevels;
    std::map<std::wstring, float> m_GroupVolumes;
    uint32_t m_LastHandle = 0;
    bool m_StatisticsStarted = false;
    uint32_t m_LastStatistics = 0;              // tick count of the last dump
    char m_StatisticsLetter = 'A';
};

}  // namespace oxel::sound
