// Game time: the process clock and the timer tree.
#include "framework/core/TimeManager.h"

#include "framework/core/LogClient.h"
#include "framework/misc/Assert.h"
#include "platform/win32/Automation.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Time.h"
#include "platform/win32/TimeStampCounter.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace oxel::core {

namespace {

// The time manager that timers made without one use: the first alive, which in the program is
// the application's.
CTimeManager* g_FirstManager = nullptr;

constexpr double MaxFrameStepMs = 200.0;
constexpr DWORD CalibrationSleepMs = 1000;

CTimeSource::ClockFunction g_Clock = nullptr;

thread_local uint64_t t_TimersMade = 0;

// The clock's own reading in milliseconds, before the base is taken off.
double ReadClockMs(bool _use_counter)
{
    // The order is the priority: a replacement clock, then the frame clock if it gives a reading,
    // then the counter or the multimedia timer as Init chose.
    if (g_Clock)
        return g_Clock();
    double frames = 0.0;
    if (platform::ReadFrameClock(frames))
        return frames;
    if (_use_counter)
        return CTimeSource::ReadCounterMs();
    return static_cast<double>(timeGetTime());
}

// The timer named _id, or null for an empty or unknown name.
CTimer* FindById(const std::map<std::wstring, CTimer*>& _timers, const std::wstring& _id)
{
    if (_id.empty())
        return nullptr;
    const auto found = _timers.find(_id);
    return found == _timers.end() ? nullptr : found->second;
}

}  // namespace

double CTimeSource::s_TicksPerMicrosecond = 0.0;
bool CTimeSource::s_UseCounter = false;
double CTimeSource::s_Base = 0.0;

void CTimeSource::Init()
{
    // A 1 ms timer period is requested, and Done must end it. If the request is refused, the
    // time-stamp counter becomes the clock.
    if (timeBeginPeriod(1) == TIMERR_NOERROR)
    {
        s_UseCounter = false;
        GetLog().LogString(CLogClient::Info, L"Time system choose multimedia timer");
    }
    else
    {
        s_UseCounter = true;
        Calibrate();
        GetLog().LogString(CLogClient::Info, L"Time system choose rdtsc");
    }
    // Taken last, since a counter reading means nothing until Calibrate has measured its rate.
    s_Base = ReadClockMs(s_UseCounter);
}

void CTimeSource::Calibrate()
{
    timeBeginPeriod(1);
    const DWORD start_ms = timeGetTime();
    const uint64_t start_ticks = platform::ReadTimeStampCounter();
    Sleep(CalibrationSleepMs);
    const DWORD end_ms = timeGetTime();
    const uint64_t end_ticks = platform::ReadTimeStampCounter();
    timeEndPeriod(1);
    // The unsigned difference stays right if the timer wraps during the sleep, and the minimum of
    // 1 prevents a division by zero. For example, 3,000,000,000 ticks in 1000 ms give 3000 ticks
    // per microsecond.
    const DWORD elapsed_ms = std::max<DWORD>(1, end_ms - start_ms);
    s_TicksPerMicrosecond = static_cast<double>(end_ticks - start_ticks) / elapsed_ms / 1000.0;
}

double CTimeSource::ReadCounterMs()
{
    // Without a calibrated rate the reading is 0 rather than a division by zero.
    if (s_TicksPerMicrosecond <= 0.0)
        return 0.0;
    return static_cast<double>(platform::ReadTimeStampCounter()) / s_TicksPerMicrosecond / 1000.0;
}

double CTimeSource::GetTimeMs()
{
    double frames = 0.0;
    // Taken when the multimedia timer is the clock in use. With a base of 4294967000 and a reading
    // of 200 after the wrap, the 32-bit difference is 496 ms, where a subtraction in double would
    // be hugely negative.
    if (!g_Clock && !s_UseCounter && !platform::ReadFrameClock(frames))
    {
        // The multimedia timer wraps after 49.7 days; the difference in 32 bits survives that.
        return static_cast<double>(timeGetTime() - static_cast<DWORD>(s_Base));
    }
    return ReadClockMs(s_UseCounter) - s_Base;
}

void CTimeSource::Done()
{
    // Ends the period that Init requested; in counter mode that request failed and there is
    // nothing to end.
    if (!s_UseCounter)
        timeEndPeriod(1);
}

void CTimeSource::SetClock(ClockFunction _clock)
{
    g_Clock = _clock;
    // Clocks count from different origins, so the base is taken again and time restarts near zero
    // on the new one.
    s_Base = ReadClockMs(s_UseCounter);
}

// Records the parent but does not enter its child list; AddChild does that, and until then the
// parent's update does not reach this timer.
CTimer::CTimer(const misc::CStringPoolRef& _id, CTimer* _parent)
    : m_Id(_id), m_Parent(_parent)
{
}

// Speed factors multiply down the tree: a step of 16 at K 0.5 advances this timer by 8, and a
// child at K 2 by 16. While paused it hands down a step of 0, which stops the subtree and clears
// its frame deltas without touching the children's own pause counts.
void CTimer::Update(float _step)
{
    if (m_PauseCount == 0)
    {
        m_FrameDelta = m_K * _step;
        m_Time += m_FrameDelta;
    }
    else
        m_FrameDelta = 0.0f;
    for (CTimer* child : m_Children)
        child->Update(m_FrameDelta);
}

void CTimer::Pause(bool _pause)
{
    if (_pause)
        ++m_PauseCount;
    else if (m_PauseCount > 0)
        --m_PauseCount;
}

CTimer* CTimer::GetChildTimer(const std::wstring& _id) const
{
    return FindById(m_ChildrenById, _id);
}

size_t CTimer::GetSubtreeSize() const
{
    size_t size = 1;
    for (const CTimer* child : m_Children)
        size += child->GetSubtreeSize();
    return size;
}

bool CTimer::IsHeldInSubtree() const
{
    // The loading thread may attach children meanwhile.
    std::lock_guard<std::recursive_mutex> lock(Manager().m_Lock);
    if (IsHeld())
        return true;
    for (const CTimer* child : m_Children)
        if (child->IsHeldInSubtree())
            return true;
    return false;
}

// Moves the child out of any list it stands in, so it is never updated twice in a frame. It leaves
// the child's m_Parent alone; SetParent changes both. If two children share a name, the later one
// answers to it.
void CTimer::AddChild(CTimer* _child)
{
    if (_child->m_ListedIn)
        _child->m_ListedIn->RemoveChild(_child);
    _child->m_InParent = m_Children.insert(m_Children.end(), _child);
    _child->m_ListedIn = this;
    if (!_child->m_Id.GetString().empty())
        m_ChildrenById[_child->m_Id.GetString()] = _child;
}

void CTimer::RemoveChild(CTimer* _child)
{
    if (_child->m_ListedIn != this)
        return;
    m_Children.erase(_child->m_InParent);
    _child->m_ListedIn = nullptr;
    if (!_child->m_Id.GetString().empty())
    {
        // The name may by now belong to another child, whose entry must stay.
        const auto found = m_ChildrenById.find(_child->m_Id.GetString());
        if (found != m_ChildrenById.end() && found->second == _child)
            m_ChildrenById.erase(found);
    }
}

void CTimer::SetParent(CTimer* _parent)
{
    // Given null, the timer ends up in no list: it still exists in its manager, but the tree's
    // update no longer reaches it.
    if (m_Parent)
        m_Parent->RemoveChild(this);
    m_Parent = _parent;
    if (m_Parent)
        m_Parent->AddChild(this);
}

CTimer* CTimer::AttachTimer(const std::wstring& _id)
{
    return Manager().AttachTimer(_id, this);
}

void CTimer::Destroy()
{
    Manager().RemoveTimer(this);
}

CTimer* CTimer::Clone(CTimer* _parent)
{
    // Held across the whole copy, so the loading thread cannot change the subtree midway.
    // AttachTimer and the nested clones take the lock again, which the recursive mutex allows.
    std::lock_guard<std::recursive_mutex> lock(Manager().m_Lock);
    // Clones get an empty id, since ids are unique within a manager; they cannot be found by name.
    // The pause count, time, last step and speed are copied, but not the marks of wrappers and
    // handles, so a clone starts unheld.
    CTimer* clone = Manager().AttachTimer(std::wstring(), _parent ? _parent : m_Parent);
    clone->m_PauseCount = m_PauseCount;
    clone->m_Time = m_Time;
    clone->m_FrameDelta = m_FrameDelta;
    clone->m_K = m_K;
    // A copy of the list: cloning under this very timer would otherwise grow it while it is read.
    const std::vector<CTimer*> children(m_Children.begin(), m_Children.end());
    for (CTimer* child : children)
        child->Clone(clone);
    return clone;
}

CTimeManager& CTimer::Manager() const
{
    // A timer without a manager of its own falls back on the first one, which must be alive at
    // that point.
    return m_Manager ? *m_Manager : *g_FirstManager;
}

std::weak_ptr<const void> TetherLiveness(const CTimer* _timer)
{
    return _timer->weak_from_this();
}

CTimeManager::CTimeManager()
{
    if (!g_FirstManager)
        g_FirstManager = this;
    // The clock must be running before any time is read. m_Root is still null during the
    // AttachTimer call below, so the root is made without a parent; later timers given no parent
    // go under it.
    CTimeSource::Init();
    m_Root = AttachTimer(std::wstring(), nullptr);
}

CTimeManager::~CTimeManager()
{
    if (g_FirstManager == this)
        g_FirstManager = nullptr;
    CTimeSource::Done();
    // Wrappers and handles that still hold a timer see it expire and let go of nothing.
    m_Timers.clear();
}

void CTimeManager::Update()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const double now = CTimeSource::GetTimeMs();
    // After a stall from 1000 to 1350 ms the tree advances by 200, and the other 150 are dropped,
    // because m_LastUpdate moves to the full reading. Game time can thus fall behind the clock but
    // never catches up in one jump.
    const double step = std::min(now - m_LastUpdate, MaxFrameStepMs);
    m_LastUpdate = now;
    m_Root->Update(static_cast<float>(step));
}

void CTimeManager::Pause(bool _pause)
{
    const bool was_paused = m_Root->IsPaused();
    m_Root->Pause(_pause);
    // Only the call that brings the count back to 0 restarts the measurement. Otherwise the first
    // step afterwards would include the paused span if no update ran during it.
    if (was_paused && !m_Root->IsPaused())
        m_LastUpdate = CTimeSource::GetTimeMs();
}

float CTimeManager::GetTime() const
{
    return static_cast<float>(GetTimeMs());
}

double CTimeManager::GetTimeMs() const
{
    return CTimeSource::GetTimeMs();
}

CTimer* CTimeManager::AttachTimer(const std::wstring& _id, CTimer* _parent)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // An empty id finds nothing here, so there can be any number of unnamed timers. GetTimer takes
    // the lock again on this thread.
    if (GetTimer(_id))
    {
        GetLog().LogFormat(CLogClient::Warning, L"Timer with id=\"%s\" already exist!", _id.c_str());
        return nullptr;
    }
    CTimer* parent = (!_parent && m_Root) ? m_Root : _parent;
    const auto owned = m_Timers.insert(m_Timers.end(), std::make_shared<CTimer>(misc::CStringPoolRef(_id), parent));
    CTimer* timer = owned->get();
    ++t_TimersMade;
    timer->m_Manager = this;
    // List iterators stay valid while other timers come and go, which lets Delete erase this entry
    // without a search.
    timer->m_InManager = owned;
    if (!_id.empty())
        m_TimersById[_id] = timer;
    if (parent)
        parent->AddChild(timer);
    return timer;
}

uint64_t CTimeManager::GetTimersMadeOnThisThread()
{
    return t_TimersMade;
}

CTimer* CTimeManager::GetTimer(const std::wstring& _id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return FindById(m_TimersById, _id);
}

void CTimeManager::RemoveTimer(CTimer* _timer)
{
    // Update and Pause go through the root; it lives as long as the manager.
    if (!OXEL_ASSERT(!_timer || _timer != m_Root))
        return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!_timer || _timer->m_Manager != this)
        return;
    // Only the top of the subtree has to leave a parent's list; the lists below disappear with
    // their owners in Delete.
    if (_timer->m_ListedIn)
        _timer->m_ListedIn->RemoveChild(_timer);
    Delete(_timer);
}

// Expects the caller to hold the lock and to have unlisted the timer. Works depth first, so a
// timer is freed after the children this manager owns.
void CTimeManager::Delete(CTimer* _timer)
{
    if (!_timer->m_Id.GetString().empty())
    {
        const auto named = m_TimersById.find(_timer->m_Id.GetString());
        if (named != m_TimersById.end() && named->second == _timer)
            m_TimersById.erase(named);
    }
    for (CTimer* child : _timer->m_Children)
    {
        // Cleared directly instead of through RemoveChild, which would erase from the list this
        // loop is walking.
        child->m_ListedIn = nullptr;
        if (child->m_Manager == this)
            Delete(child);
        // not ours: only let go of it
    }
    m_Timers.erase(_timer->m_InManager);        // the last owner: the timer goes here
}

CTimerWrapper::CTimerWrapper(CTimer* _timer)
{
    Reset(_timer);
}

CTimerWrapper::CTimerWrapper(const CTimerWrapper& _other)
{
    *this = _other;
}

CTimerWrapper& CTimerWrapper::operator=(const CTimerWrapper& _other)
{
    // Clone first: on self-assignment the held timer is the one being cloned.
    CTimer* source = _other.Get();               // null once its manager is gone
    // The clone goes under the source's own parent, as a sibling. An empty source gives null, and
    // Reset then destroys whatever this wrapper held.
    CTimer* clone = source ? source->Clone(nullptr) : nullptr;
    Reset(clone);
    return *this;
}

CTimerWrapper::~CTimerWrapper()
{
    Reset(nullptr);
}

void CTimerWrapper::Reset(CTimer* _timer)
{
    CTimer* held = Get();
    if (_timer == held)
        return;
    // An expired weak pointer means no shared pointer owns the timer, so its end could not be
    // noticed.
    if (_timer && _timer->weak_from_this().expired())
        _timer = nullptr;                       // no manager made it: nothing can watch it
    if (_timer)
    {
        std::lock_guard<std::recursive_mutex> lock(_timer->Manager().m_Lock);
        if (!OXEL_ASSERT(!_timer->m_Wrapped))   // a second owner would destroy it under the first
            _timer = nullptr;
        else
            _timer->m_Wrapped = true;
    }
    // The new timer is recorded before the old one is removed. If it sat below the old one, the
    // removal destroys it too, m_Alive expires and Get returns null.
    m_Timer = _timer;
    m_Alive = _timer ? _timer->weak_from_this() : std::weak_ptr<CTimer>();
    // Last: the new timer may sit below the old one, and then goes with it.
    if (held)
    {
        CTimeManager& manager = held->Manager();
        std::lock_guard<std::recursive_mutex> lock(manager.m_Lock);
        // The mark is dropped before the removal, which destroys the timer if its manager owns it.
        // The manager reference is taken beforehand, since held may be gone afterwards.
        held->m_Wrapped = false;
        manager.RemoveTimer(held);
    }
}

CTimerHandle& CTimerHandle::operator=(const CTimerHandle& _other)
{
    Reset(_other.Get());
    return *this;
}

void CTimerHandle::Reset(CTimer* _timer)
{
    CTimer* held = Get();
    // Setting the same timer again leaves its count alone, so one handle counts once.
    if (_timer == held)
        return;
    if (held)
    {
        std::lock_guard<std::recursive_mutex> lock(held->Manager().m_Lock);
        // Letting go only lowers the count and never destroys the timer; Get has already returned
        // null if the timer was gone, so no freed counter is touched.
        --held->m_Handles;
    }
    if (_timer && _timer->weak_from_this().expired())
        _timer = nullptr;
    m_Timer = _timer;
    m_Alive = _timer ? _timer->weak_from_this() : std::weak_ptr<CTimer>();
    if (_timer)
    {
        std::lock_guard<std::recursive_mutex> lock(_timer->Manager().m_Lock);
        ++_timer->m_Handles;
    }
}

}  // namespace oxel::core
