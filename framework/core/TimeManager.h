// Game time: the process clock, the tree of timers with speed factors and pause counts, the
// manager that owns and advances them, and the wrapper through which objects hold a timer.
#pragma once

#include "framework/misc/StringPoolRef.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace oxel::core {

class CTimeManager;

// The one process clock, in milliseconds.
class CTimeSource
{
public:
    // Chooses the clock and takes its reading as the base; logs which clock it chose.
    static void Init();
    // Measures the time-stamp counter against the multimedia timer (blocks for one second).
    static void Calibrate();
    static double ReadCounterMs();
    // Milliseconds since Init.
    static double GetTimeMs();
    static void Done();

    // Tests replace the clock with one they move by hand; null restores the system clock.
    using ClockFunction = double (*)();
    static void SetClock(ClockFunction _clock);

private:
    static double s_TicksPerMicrosecond;        // counter ticks per microsecond, from Calibrate
    static bool s_UseCounter;                   // the time-stamp counter is the clock
    static double s_Base;                       // the clock's reading at Init, in milliseconds
};

// A node of the timer tree: its time runs at K times its parent's while it is not paused.
// The time manager owns it through a shared pointer that nobody else keeps: the weak pointers
// of wrappers, handles and script records expire when it goes, whatever takes its address next.
class CTimer : public std::enable_shared_from_this<CTimer>
{
public:
    CTimer(const misc::CStringPoolRef& _id, CTimer* _parent);
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    // Advances by K times the step unless paused, then advances the children by this timer's step.
    void Update(float _step);
    // Pauses nest: each true needs one false; a false at count 0 stays at 0.
    void Pause(bool _pause);
    bool IsPaused() const { return m_PauseCount != 0; }
    uint32_t GetPauseCount() const { return m_PauseCount; }

    float GetTime() const { return static_cast<float>(m_Time); }
    void SetTime(float _time) { m_Time = _time; }
    float GetFrameDelta() const { return m_FrameDelta; }
    float GetK() const { return m_K; }
    void SetK(float _k) { m_K = _k; }
    const misc::CStringPoolRef& GetId() const { return m_Id; }
    CTimer* GetParent() const { return m_Parent; }

    // The named child, null for an empty or unknown id.
    CTimer* GetChildTimer(const std::wstring& _id) const;
    // This timer and all below it: what a leak of timers shows in.
    size_t GetSubtreeSize() const;
    void AddChild(CTimer* _child);
    void RemoveChild(CTimer* _child);
    void SetParent(CTimer* _parent);

    // A new child made by the time manager; null when the id is taken.
    CTimer* AttachTimer(const std::wstring& _id);
    // Removes this timer and its subtree from the time manager, which deletes them.
    void Destroy();
    // A copy of this timer and its subtree under the given parent (null: this timer's parent).
    CTimer* Clone(CTimer* _parent);

    // Held by a wrapper (its owner) or by a handle of compiled code that uses it.
    bool IsHeld() const { return m_Wrapped || m_Handles != 0; }
    bool IsWrapped() const { return m_Wrapped; }
    // This timer or one below it is held: destroying it would pull a timer from under its holder.
    bool IsHeldInSubtree() const;

private:
    friend class CTimeManager;
    friend class CTimerWrapper;
    friend class CTimerHandle;
    CTimeManager& Manager() const;

    misc::CStringPoolRef m_Id;                  // unique among the manager's named timers, or empty
    std::map<std::wstring, CTimer*> m_ChildrenById;   // the named children
    std::list<CTimer*> m_Children;              // every child, in attachment order; not owned
    uint32_t m_PauseCount = 0;
    // Milliseconds run, summed in double: float steps added to a float total stall once the
    // total is large.
    double m_Time = 0.0;
    float m_FrameDelta = 0.0f;                  // the last update's step, 0 while paused
    float m_K = 1.0f;                           // speed factor
    CTimer* m_Parent;                           // not owned
    CTimeManager* m_Manager = nullptr;          // the manager that made it; null: the application's
    // Where it stands in its parent's list and in its manager's, so that it leaves both in
    // constant time.
    CTimer* m_ListedIn = nullptr;
    std::list<CTimer*>::iterator m_InParent;
    std::list<std::shared_ptr<CTimer>>::iterator m_InManager;
    bool m_Wrapped = false;                     // a wrapper holds it; changed under the manager's lock
    uint32_t m_Handles = 0;                     // handles that hold it; the same
};

// The liveness of a timer for script records: expires when the timer is destroyed.
std::weak_ptr<const void> TetherLiveness(const CTimer* _timer);

// Owns every timer and advances the tree once per frame by the elapsed time, at most 200 ms.
// Its destructor deletes the timers that remain; wrappers and handles that still hold one see
// it gone and let go of nothing. Attaching, removing, cloning and the update
// run under one lock: the loading thread makes timers too (sound types).
class CTimeManager
{
public:
    CTimeManager();
    ~CTimeManager();
    CTimeManager(const CTimeManager&) = delete;
    CTimeManager& operator=(const CTimeManager&) = delete;

    void Update();
    // Pausing the root stops the whole tree; the span a pause lasted is never counted.
    void Pause(bool _pause);
    // The clock in milliseconds since start-up. The float form is what the interface promises;
    // a float of a long session steps in whole milliseconds and worse, so whatever measures
    // spans takes the double form and subtracts before it narrows.
    float GetTime() const;
    double GetTimeMs() const;

    // Null, with a warning, when a timer of that id exists. No parent means the root.
    CTimer* AttachTimer(const std::wstring& _id, CTimer* _parent);
    CTimer* GetTimer(const std::wstring& _id) const;
    // Deletes the timer and its subtree, each timer in constant time; a timer this manager does
    // not own is left alone, and the root is refused with a report. Held timers below go as
    // well: their wrappers and handles read empty, as they would had the subtree's owner kept
    // them under a paused or slowed parent that is no longer there to run them.
    void RemoveTimer(CTimer* _timer);

    CTimer* GetRoot() const { return m_Root; }

    // Timers made so far on the calling thread by any manager: what a load made is the
    // difference across it.
    static uint64_t GetTimersMadeOnThisThread();

private:
    friend class CTimerWrapper;
    friend class CTimerHandle;
    friend class CTimer;
    // Guards the tree's shape; re-entrant, since removing and cloning recurse.
    mutable std::recursive_mutex m_Lock;
    void Delete(CTimer* _timer);

    std::list<std::shared_ptr<CTimer>> m_Timers;   // every timer made here; the only owners
    std::map<std::wstring, CTimer*> m_TimersById;
    CTimer* m_Root = nullptr;
    // The clock at the last update. Kept in double so that long sessions still measure
    // steps to the millisecond; the steps themselves are floats.
    double m_LastUpdate = 0.0;
};

// Holds one timer and destroys it with itself; a copy holds a clone of the timer. A timer has
// one wrapper at most: a second one is refused with a report and holds nothing. A timer that
// went without it (its manager, or a removal of a subtree above it) leaves the wrapper empty.
class CTimerWrapper
{
public:
    CTimerWrapper() = default;
    explicit CTimerWrapper(CTimer* _timer);
    CTimerWrapper(const CTimerWrapper& _other);
    CTimerWrapper& operator=(const CTimerWrapper& _other);
    ~CTimerWrapper();

    // Destroys the held timer, then holds the given one.
    void Reset(CTimer* _timer);
    // Null once the timer is gone.
    CTimer* Get() const { return m_Alive.expired() ? nullptr : m_Timer; }

private:
    CTimer* m_Timer = nullptr;                  // owned through the time manager
    std::weak_ptr<CTimer> m_Alive;
};

// A timer that compiled code uses but does not own: null once the timer is gone. While a
// handle holds a timer, scripts cannot destroy it or a timer above it.
class CTimerHandle
{
public:
    CTimerHandle() = default;
    explicit CTimerHandle(CTimer* _timer) { Reset(_timer); }
    CTimerHandle(const CTimerHandle& _other) { Reset(_other.Get()); }
    CTimerHandle& operator=(const CTimerHandle& _other);
    ~CTimerHandle() { Reset(nullptr); }

    void Reset(CTimer* _timer);
    CTimer* Get() const { return m_Alive.expired() ? nullptr : m_Timer; }

private:
    CTimer* m_Timer = nullptr;
    std::weak_ptr<CTimer> m_Alive;
};

}  // namespace oxel::core
