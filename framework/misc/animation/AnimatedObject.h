// Key-state animation: a time-ordered list of key states played on the object's own timer, once,
// in a loop or ping-pong, forward or backward. The state type is interpolated and applied by the
// derived class.
#pragma once

#include "framework/core/TimeManager.h"
#include "framework/misc/GenericIterator.h"
#include "framework/misc/LifeToken.h"

#include <cstdint>
#include <list>

namespace oxel::misc::anim {

// Instantiated over CClipObjectState only (see AnimatedObject.cpp). Every time here is a whole
// millisecond of the own timer: its time truncated toward zero.
template <class TState>
class CAnimatedObject
{
public:
    struct KeyState
    {
        int32_t Time = 0;                       // milliseconds of the own timer
        bool Interpolate = false;               // runs smoothly to the next key in play order
        TState State;
        misc::CLifeToken Life;                  // script records watch it: keys are deleted under them

        friend std::weak_ptr<const void> TetherLiveness(const KeyState* _key) { return _key->Life.Watch(); }
    };
    // A list, so that a KeyState pointer stays valid until its key is deleted or the list cleared.
    using KeyStates = std::list<KeyState>;
    using KeyStateIteratorT = CGenericIterator<KeyStates>;
    using ConstKeyStateIteratorT = CConstGenericIterator<KeyStates>;

    enum AnimationStates : int32_t
    {
        AnimationStatePlaying = 0,
        AnimationStatePaused = 1,
        AnimationStateStopped = 2,
    };
    enum AnimationTypes : int32_t
    {
        AnimationTypeOnce = 0,
        AnimationTypeLoop = 1,
        AnimationTypePingPong = 2,
    };
    enum AnimationDirections : int32_t
    {
        AnimationDirectionForward = 0,
        AnimationDirectionBackward = 1,
    };

    // The own timer is made through the application's time manager with an empty id under the
    // parent, or under the manager's root without one. Stopped: timer at 0 and paused.
    explicit CAnimatedObject(core::CTimer* _parent = nullptr);
    // The copy gets a clone of the source's timer; the current keys are not carried over.
    CAnimatedObject(const CAnimatedObject& _other);
    CAnimatedObject& operator=(const CAnimatedObject&) = delete;
    virtual ~CAnimatedObject();

    // Fills _state for the coefficient between GetKeyA and GetKeyB (0 at A, 1 at B).
    virtual void InterpolateState(float _coef, TState& _state) = 0;
    // Shows the state; _key_time is the key's time when a key is applied as it is, -1 for an
    // interpolated state.
    virtual void ApplyState(const TState& _state, int32_t _key_time) = 0;

    // Evaluates when the timer has moved since the last evaluation; one comparison otherwise.
    void UpdateState()
    {
        if (GetTimerTime() != m_LastEvaluatedTime)
            Evaluate();
    }

    AnimationStates GetAnimationState() const { return m_AnimationState; }
    AnimationTypes GetAnimationType() const { return m_AnimationType; }
    // Values other than 0, 1 and 2 are ignored.
    void SetAnimationType(int32_t _type);
    AnimationDirections GetAnimationDirection() const { return m_AnimationDirection; }
    // Values other than 0 and 1 are ignored.
    void SetAnimationDirection(int32_t _direction);

    // The place inside the animation, 0..last key time; the end of a cycle shows as its end.
    uint32_t GetTime() const;
    // The last key's time, doubled for ping-pong; 0 without keys.
    int32_t GetPeriodTime() const;

    // False, with nothing changed, when a key of that time exists.
    bool InsertKeyState(int32_t _time, bool _interpolate, const TState& _state, bool _update);
    // False when the key is not in this object's list.
    bool DeleteKeyState(KeyState* _key, bool _update);
    KeyState* FindKeyState(int32_t _time);
    // Empties the list and stops the animation.
    void ClearKeyStates();
    uint32_t EnumKeyStates() const { return static_cast<uint32_t>(m_KeyStates.size()); }
    KeyStateIteratorT GetKeyStates() { return KeyStateIteratorT(m_KeyStates, m_KeyStatesVersion); }
    ConstKeyStateIteratorT GetKeyStates() const { return ConstKeyStateIteratorT(m_KeyStates, m_KeyStatesVersion); }

    // Sets the timer; only a key at exactly that time is applied by the evaluation.
    void SetTime(int32_t _time, bool _update);
    // Sets the timer; the next evaluation applies every key passed since the last one.
    void MoveTime(int32_t _time, bool _update);

    void PlayAnimation();
    void PauseAnimation();
    void StopAnimation();

    core::CTimer* GetTimer() const { return m_Timer.Get(); }

protected:
    void Evaluate();
    // The two keys of the last interpolation; null before the first one.
    const KeyState* GetKeyA() const { return m_KeyA; }
    const KeyState* GetKeyB() const { return m_KeyB; }
    const KeyStates& GetKeyStateList() const { return m_KeyStates; }
    // At the end of the list, whatever its time: loading keeps the file's order.
    void AppendKeyState(const KeyState& _key);
    // The timer's time truncated toward zero; 0 without a timer.
    int32_t GetTimerTime() const;

private:
    using Iterator = typename KeyStates::const_iterator;

    // Where the walk over the keys in play order stands.
    struct Walk
    {
        Iterator From;
        Iterator To;
        Iterator Cursor;
        int32_t Step = 1;                       // +1 towards the list's end, -1 towards its front
        int64_t Base = 0;                       // timer time at which the cursor key is reached
    };

    void EvaluateStopped(int32_t _t);
    void EvaluatePlaying(int32_t _t);
    // Moves the cursor to the next key in play order; false at the end of a play-once walk.
    bool StepKey(Walk& _walk, bool _cycles) const;
    // Loops and ping-pongs that can move time forward; any other plays once.
    bool IsCycling() const;
    void Interpolate(const KeyState& _a, const KeyState& _b, float _coef);
    void SetTimerTime(int32_t _time);
    void PauseTimer(bool _pause);

    KeyStates m_KeyStates;                      // ascending Time
    CListVersion m_KeyStatesVersion;            // told whenever a key state leaves the list
    AnimationStates m_AnimationState = AnimationStateStopped;
    AnimationTypes m_AnimationType = AnimationTypeOnce;
    AnimationDirections m_AnimationDirection = AnimationDirectionForward;
    int32_t m_LastEvaluatedTime = -1;           // -1 while nothing was evaluated
    const KeyState* m_KeyA = nullptr;           // into m_KeyStates, set before each interpolation
    const KeyState* m_KeyB = nullptr;
    TState m_CurrentState;                      // the last interpolated state
    core::CTimerWrapper m_Timer;                // the own timer; null without a time manager
};

}  // namespace oxel::misc::anim
