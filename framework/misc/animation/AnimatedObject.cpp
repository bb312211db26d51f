// Key-state animation: evaluation, the walk over the keys, time and the key list.
#include "framework/misc/animation/AnimatedObject.h"

#include "framework/core/Application.h"
#include "framework/misc/MathUtils.h"
#include "framework/misc/animation/ClipObjectState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>

namespace oxel::misc::anim {

template <class TState>
CAnimatedObject<TState>::CAnimatedObject(core::CTimer* _parent)
{
    core::CTimer* timer = nullptr;
    if (_parent)
        timer = _parent->AttachTimer(std::wstring());
    else if (core::g_Application)
        timer = core::g_Application->GetTimeManager().AttachTimer(std::wstring(), nullptr);
    m_Timer.Reset(timer);
    PauseTimer(true);
}

template <class TState>
CAnimatedObject<TState>::CAnimatedObject(const CAnimatedObject& _other)
    : m_KeyStates(_other.m_KeyStates), m_AnimationState(_other.m_AnimationState),
      m_AnimationType(_other.m_AnimationType), m_AnimationDirection(_other.m_AnimationDirection),
      m_LastEvaluatedTime(_other.m_LastEvaluatedTime), m_CurrentState(_other.m_CurrentState),
      m_Timer(_other.m_Timer)
{
}

template <class TState>
CAnimatedObject<TState>::~CAnimatedObject() = default;

template <class TState>
int32_t CAnimatedObject<TState>::GetTimerTime() const
{
    const core::CTimer* timer = m_Timer.Get();
    if (!timer)
        return 0;
    // Kept one above the lowest int, so that "time - 1" stays an int; NaN reads as 0.
    return std::max(TruncateToInteger<int32_t>(timer->GetTime()), std::numeric_limits<int32_t>::min() + 1);
}

template <class TState>
void CAnimatedObject<TState>::SetTimerTime(int32_t _time)
{
    if (core::CTimer* timer = m_Timer.Get())
        timer->SetTime(static_cast<float>(_time));
}

template <class TState>
void CAnimatedObject<TState>::PauseTimer(bool _pause)
{
    core::CTimer* timer = m_Timer.Get();
    if (timer && timer->IsPaused() != _pause)
        timer->Pause(_pause);
}

template <class TState>
void CAnimatedObject<TState>::SetAnimationType(int32_t _type)
{
    if (_type >= AnimationTypeOnce && _type <= AnimationTypePingPong)
        m_AnimationType = static_cast<AnimationTypes>(_type);
}

template <class TState>
void CAnimatedObject<TState>::SetAnimationDirection(int32_t _direction)
{
    if (_direction == AnimationDirectionForward || _direction == AnimationDirectionBackward)
        m_AnimationDirection = static_cast<AnimationDirections>(_direction);
}

template <class TState>
int32_t CAnimatedObject<TState>::GetPeriodTime() const
{
    if (m_KeyStates.empty())
        return 0;
    const int64_t last = m_KeyStates.back().Time;
    return static_cast<int32_t>(m_AnimationType == AnimationTypePingPong ? last * 2 : last);
}

template <class TState>
uint32_t CAnimatedObject<TState>::GetTime() const
{
    // A last key before 0 (keys out of time order) leaves no span to place the time in.
    if (m_KeyStates.empty() || m_KeyStates.back().Time <= 0)
        return 0;
    // In 64 bits: the doubled period and the remainders of extreme times stay defined.
    const int64_t last = m_KeyStates.back().Time;
    const int64_t t = GetTimerTime();
    const bool backward = m_AnimationDirection == AnimationDirectionBackward;
    // A remainder in 0 .. _period - 1 for negative times too: they lie in the cycles before 0.
    const auto remainder = [t](int64_t _period) { return ((t % _period) + _period) % _period; };
    int64_t r = 0;
    switch (m_AnimationType)
    {
    case AnimationTypeOnce:
        r = std::clamp<int64_t>(t, 0, last);
        if (backward)
            r = last - r;
        break;
    case AnimationTypeLoop:
        r = remainder(last);
        if (t != 0 && r == 0)
            r = last;                           // the end of a cycle shows as its end
        if (backward)
            r = last - r;
        break;
    case AnimationTypePingPong:
        r = remainder(2 * last);
        if (t != 0 && r == 0)
            r = 2 * last;
        if (backward)
            r = r <= last ? last - r : r - last;
        else
            r = r <= last ? r : 2 * last - r;
        break;
    }
    return static_cast<uint32_t>(r);
}

template <class TState>
bool CAnimatedObject<TState>::IsCycling() const
{
    // A period of 0 cannot give a cycle start, and a last key not later than the first (keys
    // out of time order) would never carry time forward: such objects play once.
    return m_AnimationType != AnimationTypeOnce && m_KeyStates.size() > 1 &&
           m_KeyStates.back().Time > m_KeyStates.front().Time && GetPeriodTime() > 0;
}

template <class TState>
void CAnimatedObject<TState>::Interpolate(const KeyState& _a, const KeyState& _b, float _coef)
{
    m_KeyA = &_a;
    m_KeyB = &_b;
    InterpolateState(_coef, m_CurrentState);
    ApplyState(m_CurrentState, -1);
}

template <class TState>
void CAnimatedObject<TState>::Evaluate()
{
    if (m_KeyStates.empty())
        return;
    const int32_t t = GetTimerTime();
    if (m_AnimationState == AnimationStateStopped)
        EvaluateStopped(t);
    else
        EvaluatePlaying(t);
}

template <class TState>
void CAnimatedObject<TState>::EvaluateStopped(int32_t _t)
{
    // A stopped object shows the state of time t on the key times themselves, without sounds.
    if (m_KeyStates.size() == 1)
        ApplyState(m_KeyStates.front().State, -1);
    else if (_t > m_KeyStates.back().Time)
        Interpolate(m_KeyStates.back(), m_KeyStates.back(), 0.5f);
    else
    {
        for (Iterator first = m_KeyStates.begin(), second = std::next(first); second != m_KeyStates.end();
             first = second++)
        {
            if (first->Time <= _t && _t <= second->Time)
            {
                const int64_t span = int64_t(second->Time) - first->Time;
                // Two keys of one time (a hand-written file) show the first of them.
                const float coef = span != 0 ? static_cast<float>(int64_t(_t) - first->Time) / static_cast<float>(span)
                                             : 0.0f;
                Interpolate(*first, *second, coef);
                break;
            }
        }
    }
    m_LastEvaluatedTime = _t;
}

template <class TState>
bool CAnimatedObject<TState>::StepKey(Walk& _walk, bool _cycles) const
{
    if (_walk.Cursor == _walk.To)
    {
        if (!_cycles)
            return false;
        if (m_AnimationType == AnimationTypeLoop)
        {
            // The last key and the first key of the next cycle share one moment.
            _walk.Cursor = _walk.From;
            return true;
        }
        std::swap(_walk.From, _walk.To);        // ping-pong turns back at the end key
        _walk.Step = -_walk.Step;
    }
    const Iterator next = _walk.Step > 0 ? std::next(_walk.Cursor) : std::prev(_walk.Cursor);
    _walk.Base += (int64_t(next->Time) - _walk.Cursor->Time) * _walk.Step;
    _walk.Cursor = next;
    return true;
}

template <class TState>
void CAnimatedObject<TState>::EvaluatePlaying(int32_t _t)
{
    if (m_KeyStates.size() == 1)
    {
        if (m_LastEvaluatedTime == -1)
            ApplyState(m_KeyStates.front().State, 0);
        m_LastEvaluatedTime = _t;
        return;
    }

    const bool cycles = IsCycling();
    Walk walk;
    if (m_AnimationDirection == AnimationDirectionBackward)
    {
        walk.From = std::prev(m_KeyStates.end());
        walk.To = m_KeyStates.begin();
        walk.Step = -1;
    }
    else
    {
        walk.From = m_KeyStates.begin();
        walk.To = std::prev(m_KeyStates.end());
        walk.Step = 1;
    }
    if (m_LastEvaluatedTime != -1 && cycles)
    {
        // The start of the cycle that holds the last evaluated time.
        const int64_t period = GetPeriodTime();
        walk.Base = (m_LastEvaluatedTime / period) * period;
    }
    walk.Cursor = walk.From;

    // Skip the keys applied before; a play-once walk already at its end has nothing more to do.
    while (walk.Base <= m_LastEvaluatedTime)
        if (!StepKey(walk, cycles))
            return;
    if (cycles)
    {
        // A whole walk cycle brings the cursor back to the same key, direction and ends, with
        // the base one cycle on: skip all cycles but the last one or two before t, whose keys are
        // still applied, so that a move across many cycles ends as the whole walk would.
        const int64_t first = m_KeyStates.front().Time;
        const int64_t cycle = (int64_t(m_KeyStates.back().Time) - first) *
                              (m_AnimationType == AnimationTypePingPong ? 2 : 1);
        const int64_t ahead = int64_t(_t) - walk.Base;
        if (ahead > 2 * cycle)
            walk.Base += (ahead / cycle - 1) * cycle;
    }
    // Apply every key passed since, with the sound of its time.
    while (walk.Base <= _t)
    {
        ApplyState(walk.Cursor->State, walk.Cursor->Time);
        if (!StepKey(walk, cycles))
        {
            m_LastEvaluatedTime = _t;
            return;
        }
    }

    // The cursor is the first key beyond t. Its predecessor in play order is missing while the
    // cursor is still the first key (t below 0): then there is nothing to interpolate from.
    Iterator prev = walk.Cursor;
    bool has_prev = false;
    if (walk.Step > 0)
    {
        has_prev = walk.Cursor != m_KeyStates.begin();
        if (has_prev)
            --prev;
    }
    else
    {
        ++prev;
        has_prev = prev != m_KeyStates.end();
    }
    if (has_prev)
    {
        const int64_t span = std::llabs(int64_t(walk.Cursor->Time) - prev->Time);
        const int64_t prev_base = walk.Base - span;
        if (_t != prev_base && prev->Interpolate && span != 0)
            Interpolate(*prev, *walk.Cursor, static_cast<float>(_t - prev_base) / static_cast<float>(span));
    }
    m_LastEvaluatedTime = _t;
}

template <class TState>
void CAnimatedObject<TState>::SetTime(int32_t _time, bool _update)
{
    if (m_KeyStates.empty())
        return;
    SetTimerTime(_time);
    m_LastEvaluatedTime = _time == std::numeric_limits<int32_t>::min() ? _time : _time - 1;
    if (_update)
        Evaluate();
}

template <class TState>
void CAnimatedObject<TState>::MoveTime(int32_t _time, bool _update)
{
    if (m_KeyStates.empty())
        return;
    SetTimerTime(_time);
    if (_update)
        Evaluate();
}

template <class TState>
void CAnimatedObject<TState>::PlayAnimation()
{
    PauseTimer(false);
    m_AnimationState = AnimationStatePlaying;
    // The keys at the current time are applied again by the next evaluation.
    m_LastEvaluatedTime = GetTimerTime() - 1;
}

template <class TState>
void CAnimatedObject<TState>::PauseAnimation()
{
    PauseTimer(true);
    m_AnimationState = AnimationStatePaused;
}

template <class TState>
void CAnimatedObject<TState>::StopAnimation()
{
    SetTimerTime(0);
    m_LastEvaluatedTime = -1;
    PauseTimer(true);
    m_AnimationState = AnimationStateStopped;
}

template <class TState>
bool CAnimatedObject<TState>::InsertKeyState(int32_t _time, bool _interpolate, const TState& _state, bool _update)
{
    auto position = m_KeyStates.begin();
    for (; position != m_KeyStates.end() && position->Time <= _time; ++position)
        if (position->Time == _time)
            return false;
    KeyState key;
    key.Time = _time;
    key.Interpolate = _interpolate;
    key.State = _state;
    m_KeyStates.insert(position, key);
    if (_update)
        Evaluate();
    return true;
}

template <class TState>
bool CAnimatedObject<TState>::DeleteKeyState(KeyState* _key, bool _update)
{
    const auto found =
        std::find_if(m_KeyStates.begin(), m_KeyStates.end(), [_key](const KeyState& _entry) { return &_entry == _key; });
    if (found == m_KeyStates.end())
        return false;
    if (m_KeyA == _key || m_KeyB == _key)
        m_KeyA = m_KeyB = nullptr;
    m_KeyStatesVersion.Erase(m_KeyStates, found);
    if (_update)
        Evaluate();
    return true;
}

template <class TState>
typename CAnimatedObject<TState>::KeyState* CAnimatedObject<TState>::FindKeyState(int32_t _time)
{
    for (KeyState& key : m_KeyStates)
        if (key.Time == _time)
            return &key;
    return nullptr;
}

template <class TState>
void CAnimatedObject<TState>::ClearKeyStates()
{
    m_KeyStates.clear();
    m_KeyStatesVersion.Change();
    m_KeyA = m_KeyB = nullptr;
    m_LastEvaluatedTime = -1;
    StopAnimation();
}

template <class TState>
void CAnimatedObject<TState>::AppendKeyState(const KeyState& _key)
{
    m_KeyStates.push_back(_key);
}

template class CAnimatedObject<CClipObjectState>;

}  // namespace oxel::misc::anim
