// The audio manager's interface. This build plays nothing: it keeps the sound types and the
// handles of "playing" sounds and records every call, so callers and tests see what was asked.
#pragma once

#include "framework/core/TimeManager.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace oxel::sound {

class CAudioManager
{
public:
    // The timer is held and destroyed with the manager.
    explicit CAudioManager(core::CTimer* _timer);
    ~CAudioManager();
    CAudioManager(const CAudioManager&) = delete;
    CAudioManager& operator=(const CAudioManager&) = delete;

    // Pauses or resumes the sounds playing now; sounds started later are not affected.
    void PauseAll(bool _pause);
    void Update();

    // False when the name is taken (the old type stays) or the type cannot be made.
    bool AddSoundType(const std::wstring& _name, const std::wstring& _group_template, const std::wstring& _file,
                      int32_t _max_copies, bool _load_on_demand);
    bool SetVolume(const std::wstring& _type, float _volume, float _fade_time, float _delay);
    bool SetBalance(const std::wstring& _type, float _balance, float _fade_time, float _delay);
    bool SetPriority(const std::wstring& _type, int32_t _priority);
    bool SetRepeatCount(const std::wstring& _type, int32_t _count);
    bool SetSpeed(const std::wstring& _type, float _speed);
    bool SetConcurrentPlayDelay(const std::wstring& _type, float _delay);

    // -2 in a number keeps the type's default. 0 for an empty or unknown name, or when the
    // type already plays as many copies as it may.
    uint32_t Play(const std::wstring& _type, float _balance, float _volume, int32_t _priority, int32_t _repeat_count,
                  float _speed);
    bool Pause(uint32_t _handle, bool _pause);
    void Stop(uint32_t _handle, float _fade_time_ms);
    bool SetVolume(uint32_t _handle, float _volume, float _fade_time, float _delay);
    float GetVolume(uint32_t _handle) const;

    // Every call so far, as text such as "PauseAll(true)", for tests.
    const std::vector<std::wstring>& GetCalls() const { return m_Calls; }

private:
    struct SoundType
    {
        std::wstring Group;
        std::wstring File;
        int32_t MaxCopies = 0;                  // 0: no limit
        bool LoadOnDemand = false;
        float Volume = 100.0f;
        float Balance = 0.0f;
        int32_t Priority = 0;
        int32_t RepeatCount = 0;
        float Speed = 1.0f;
        float ConcurrentPlayDelay = 0.0f;
    };
    struct Sound
    {
        std::wstring Type;
        float Volume = 100.0f;
        bool Paused = false;
    };

    void Record(const std::wstring& _call);
    SoundType* FindType(const std::wstring& _name);
    // Records the call as "_method(_type)" and sets the field of a known type.
    template <typename T>
    bool SetTypeValue(const wchar_t* _method, const std::wstring& _type, T SoundType::*_field, T _value);

    core::CTimerWrapper m_Timer;
    float m_GlobalVolume = 100.0f;
    std::map<std::wstring, SoundType> m_Types;
    std::map<uint32_t, Sound> m_Sounds;         // by handle
    uint32_t m_NextHandle = 1;
    std::vector<std::wstring> m_Calls;
};

}  // namespace oxel::sound
