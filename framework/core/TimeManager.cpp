// Game time: the process clock and the timer tree.
#include "framework/core/TimeManager.h"

#include "framework/core/LogClient.h"
#include "framework/misc/Assert.h"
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

// The clock's own reading in milliseconds, before the base is taken off.
double ReadClockMs(bool _use_counter)
{
    if (g_Clock)
        return g_Clock();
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
    const DWORD elapsed_ms = std::max<DWORD>(1, end_ms - start_ms);
    s_TicksPerMicrosecond = static_cast<double>(end_ticks - start_ticks) / elapsed_ms / 1000.0;
}

double CTimeSource::ReadCounterMs()
{
    if (s_TicksPerMicrosecond <= 0.0)
        return 0.0;
    return static_cast<double>(platform::ReadTimeStampCounter()) / s_TicksPerMicrosecond / 1000.0;
}

double CTimeSource::GetTimeMs()
{
    if (!g_Clock && !s_UseCounter)
    {
        // The multimedia timer wraps after 49.7 days; the difference in 32 bits survives that.
        return static_cast<double>(timeGetTime() - static_cast<DWORD>(s_Base));
    }
    return ReadClockMs(s_UseCounter) - s_Base;
}

void CTimeSource::Done()
{
    if (!s_UseCounter)
        timeEndPeriod(1);
}

void CTimeSource::SetClock(ClockFunction _clock)
{
    g_Clock = _clock;
    s_Base = ReadClockMs(s_UseCounter);
}

CTimer::CTimer(const misc::CStringPoolRef& _id, CTimer* _parent)
    : m_Id(_id), m_Parent(_parent)
{
}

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

void CTimer::AddChild(CTimer* _child)
{
    m_Children.push_back(_child);
    if (!_child->m_Id.GetString().empty())
        m_ChildrenById[_child->m_Id.GetString()] = _child;
}

void CTimer::RemoveChild(CTimer* _child)
{
    m_Children.remove(_child);
    if (!_child->m_Id.GetString().empty())
    {
        const auto found = m_ChildrenById.find(_child->m_Id.GetString());
        if (found != m_ChildrenById.end() && found->second == _child)
            m_ChildrenById.erase(found);
    }
}

void CTimer::SetParent(CTimer* _parent)
{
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
    std::lock_guard<std::recursive_mutex> lock(Manager().m_Lock);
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
    return m_Manager ? *m_Manager : *g_FirstManager;
}

CTimeManager::CTimeManager()
{
    if (!g_FirstManager)
        g_FirstManager = this;
    CTimeSource::Init();
    m_Root = AttachTimer(std::wstring(), nullptr);
}

CTimeManager::~CTimeManager()
{
    m_Alive.reset();                            // wrappers holding our timers let go of nothing from here on
    if (g_FirstManager == this)
        g_FirstManager = nullptr;
    CTimeSource::Done();
    for (CTimer* timer : m_Timers)
        delete timer;
}

void CTimeManager::Update()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const double now = CTimeSource::GetTimeMs();
    const double step = std::min(now - m_LastUpdate, MaxFrameStepMs);
    m_LastUpdate = now;
    m_Root->Update(static_cast<float>(step));
}

void CTimeManager::Pause(bool _pause)
{
    const bool was_paused = m_Root->IsPaused();
    m_Root->Pause(_pause);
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
    if (GetTimer(_id))
    {
        GetLog().LogFormat(CLogClient::Warning, L"Timer with id=\"%s\" already exist!", _id.c_str());
        return nullptr;
    }
    CTimer* parent = (!_parent && m_Root) ? m_Root : _parent;
    auto* timer = new CTimer(misc::CStringPoolRef(_id), parent);   // owned by m_Timers
    timer->m_Manager = this;
    m_Timers.push_back(timer);
    if (!_id.empty())
        m_TimersById[_id] = timer;
    if (parent)
        parent->AddChild(timer);
    return timer;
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
    const auto owned = std::find(m_Timers.begin(), m_Timers.end(), _timer);
    if (!_timer || owned == m_Timers.end())
        return;
    if (!_timer->m_Id.GetString().empty())
        m_TimersById.erase(_timer->m_Id.GetString());
    CTimer* parent = _timer->m_Parent;
    if (parent && std::find(m_Timers.begin(), m_Timers.end(), parent) != m_Timers.end())
        parent->RemoveChild(_timer);
    while (!_timer->m_Children.empty())
    {
        CTimer* child = _timer->m_Children.front();
        if (std::find(m_Timers.begin(), m_Timers.end(), child) == m_Timers.end())
            _timer->m_Children.pop_front();     // not ours: only let go of it
        else
            RemoveTimer(child);
    }
    m_Timers.remove(_timer);
    delete _timer;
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
    // After its manager is gone the held timer was deleted with it: nothing is left to destroy.
    if (m_Timer && m_Timer != _timer && !m_ManagerAlive.expired())
        m_Timer->Destroy();
    m_Timer = _timer;
    m_ManagerAlive.reset();
    const CTimeManager* manager = _timer ? (_timer->m_Manager ? _timer->m_Manager : g_FirstManager) : nullptr;
    if (manager)
        m_ManagerAlive = manager->m_Alive;
}

}  // namespace oxel::core
