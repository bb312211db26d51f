// The audio manager's interface, silent: types and handles are kept, nothing is heard.
#include "framework/sound/AudioManager.h"

namespace oxel::sound {

namespace {

constexpr float KeepDefault = -2.0f;

}  // namespace

CAudioManager::CAudioManager(core::CTimer* _timer)
    : m_Timer(_timer)
{
}

CAudioManager::~CAudioManager() = default;

void CAudioManager::Record(const std::wstring& _call)
{
    m_Calls.push_back(_call);
}

CAudioManager::SoundType* CAudioManager::FindType(const std::wstring& _name)
{
    const auto found = m_Types.find(_name);
    return found == m_Types.end() ? nullptr : &found->second;
}

void CAudioManager::PauseAll(bool _pause)
{
    Record(_pause ? L"PauseAll(true)" : L"PauseAll(false)");
    for (auto& entry : m_Sounds)
        entry.second.Paused = _pause;
}

void CAudioManager::Update()
{
}

bool CAudioManager::AddSoundType(const std::wstring& _name, const std::wstring& _group_template,
                                 const std::wstring& _file, int32_t _max_copies, bool _load_on_demand)
{
    Record(L"AddSoundType(" + _name + L")");
    if (_name.empty() || m_Types.count(_name))
        return false;
    SoundType type;
    type.Group = _group_template;
    type.File = _file;
    type.MaxCopies = _max_copies;
    type.LoadOnDemand = _load_on_demand;
    m_Types[_name] = type;
    return true;
}

template <typename T>
bool CAudioManager::SetTypeValue(const wchar_t* _method, const std::wstring& _type, T SoundType::*_field, T _value)
{
    Record(std::wstring(_method) + L"(" + _type + L")");
    SoundType* type = FindType(_type);
    if (type)
        type->*_field = _value;
    return type != nullptr;
}

bool CAudioManager::SetVolume(const std::wstring& _type, float _volume, float, float)
{
    return SetTypeValue(L"SetVolume", _type, &SoundType::Volume, _volume);
}

bool CAudioManager::SetBalance(const std::wstring& _type, float _balance, float, float)
{
    return SetTypeValue(L"SetBalance", _type, &SoundType::Balance, _balance);
}

bool CAudioManager::SetPriority(const std::wstring& _type, int32_t _priority)
{
    return SetTypeValue(L"SetPriority", _type, &SoundType::Priority, _priority);
}

bool CAudioManager::SetRepeatCount(const std::wstring& _type, int32_t _count)
{
    return SetTypeValue(L"SetRepeatCount", _type, &SoundType::RepeatCount, _count);
}

bool CAudioManager::SetSpeed(const std::wstring& _type, float _speed)
{
    return SetTypeValue(L"SetSpeed", _type, &SoundType::Speed, _speed);
}

bool CAudioManager::SetConcurrentPlayDelay(const std::wstring& _type, float _delay)
{
    return SetTypeValue(L"SetConcurrentPlayDelay", _type, &SoundType::ConcurrentPlayDelay, _delay);
}

uint32_t CAudioManager::Play(const std::wstring& _type, float, float _volume, int32_t, int32_t, float)
{
    Record(L"Play(" + _type + L")");
    SoundType* type = FindType(_type);
    if (!type)
        return 0;
    if (type->MaxCopies > 0)
    {
        int32_t playing = 0;
        for (const auto& entry : m_Sounds)
            playing += entry.second.Type == _type ? 1 : 0;
        if (playing >= type->MaxCopies)
            return 0;
    }
    const uint32_t handle = m_NextHandle++;
    Sound sound;
    sound.Type = _type;
    sound.Volume = _volume == KeepDefault ? type->Volume : _volume;
    m_Sounds[handle] = sound;
    return handle;
}

bool CAudioManager::Pause(uint32_t _handle, bool _pause)
{
    Record(_pause ? L"Pause(true)" : L"Pause(false)");
    const auto found = m_Sounds.find(_handle);
    if (found == m_Sounds.end())
        return false;
    found->second.Paused = _pause;
    return true;
}

void CAudioManager::Stop(uint32_t _handle, float)
{
    Record(L"Stop");
    m_Sounds.erase(_handle);
}

bool CAudioManager::SetVolume(uint32_t _handle, float _volume, float, float)
{
    Record(L"SetVolume");
    const auto found = m_Sounds.find(_handle);
    if (found == m_Sounds.end())
        return false;
    found->second.Volume = _volume;
    return true;
}

float CAudioManager::GetVolume(uint32_t _handle) const
{
    const auto found = m_Sounds.find(_handle);
    return found == m_Sounds.end() ? 0.0f : found->second.Volume;
}

}  // namespace oxel::sound
