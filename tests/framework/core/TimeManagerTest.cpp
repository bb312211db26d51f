// The timer tree advanced by a clock the tests move by hand.
#include "framework/core/TimeManager.h"

#include "framework/misc/Assert.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace {

using oxel::core::CTimeManager;
using oxel::core::CTimer;
using oxel::core::CTimerHandle;
using oxel::core::CTimerWrapper;
using oxel::core::CTimeSource;

double g_Now = 0.0;

double ManualClock()
{
    return g_Now;
}

// A time manager on the manual clock, started at an arbitrary reading.
class TimeManager : public testing::Test
{
protected:
    TimeManager()
    {
        g_Now = 123456.0;
        CTimeSource::SetClock(&ManualClock);
        m_Manager = std::make_unique<CTimeManager>();
        m_Manager->Update();                    // the first step spans the start-up
        m_RootStart = m_Manager->GetRoot()->GetTime();
    }
    ~TimeManager() override
    {
        m_Manager.reset();
        CTimeSource::SetClock(nullptr);
    }

    void Frame(double _ms)
    {
        g_Now += _ms;
        m_Manager->Update();
    }

    float RootTime() const { return m_Manager->GetRoot()->GetTime() - m_RootStart; }

    std::unique_ptr<CTimeManager> m_Manager;
    float m_RootStart = 0.0f;
};

TEST_F(TimeManager, AFrameAfterAStallAdvancesAtMost200Ms)
{
    Frame(16);
    EXPECT_FLOAT_EQ(16.0f, RootTime());
    Frame(500);
    EXPECT_FLOAT_EQ(216.0f, RootTime());
    EXPECT_FLOAT_EQ(200.0f, m_Manager->GetRoot()->GetFrameDelta());
}

// A game left on for hours or days: a timer still advances by its frames' steps. Its time is
// read as a float, good to the float's last place at that size.
TEST_F(TimeManager, TimersKeepPaceFarFromTheirStart)
{
    struct Case { const char* Label; double StartMs; };
    const Case cases[] = {
        {"5 hours", 5.0 * 3600e3}, {"4 days", 4.0 * 86400e3}, {"7 days", 7.0 * 86400e3}, {"25 days", 25.0 * 86400e3},
    };
    CTimer* root = m_Manager->GetRoot();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        root->SetTime(static_cast<float>(c.StartMs));
        const float start = root->GetTime();
        for (int frame = 0; frame < 60; ++frame)
            Frame(1000.0 / 60.0);
        const double last_place = std::nextafter(start, std::numeric_limits<float>::infinity()) - start;
        EXPECT_NEAR(1000.0, static_cast<double>(root->GetTime()) - start, last_place);
    }
}

// The clock far from its origin still measures a frame to the millisecond.
TEST_F(TimeManager, TheClockMeasuresShortSpansFarFromItsOrigin)
{
    for (double origin : {0.0, 4.7 * 3600e3, 3.0 * 86400e3, 25.0 * 86400e3})
    {
        SCOPED_TRACE(origin);
        g_Now = origin;
        const double before = m_Manager->GetTimeMs();
        g_Now += 1.0;
        EXPECT_DOUBLE_EQ(1.0, m_Manager->GetTimeMs() - before);
    }
}

TEST_F(TimeManager, SpeedFactorsMultiplyDownTheTree)
{
    CTimer* slow = m_Manager->AttachTimer(L"slow", nullptr);
    CTimer* fast = slow->AttachTimer(L"fast");
    slow->SetK(0.5f);
    fast->SetK(2.0f);
    Frame(16);
    EXPECT_FLOAT_EQ(8.0f, slow->GetTime());
    EXPECT_FLOAT_EQ(16.0f, fast->GetTime());
    EXPECT_EQ(slow, m_Manager->GetRoot()->GetChildTimer(L"slow"));
    EXPECT_EQ(fast, m_Manager->GetTimer(L"fast"));
}

TEST_F(TimeManager, PausesNestAndStopTheWholeSubtree)
{
    CTimer* parent = m_Manager->AttachTimer(L"parent", nullptr);
    CTimer* child = parent->AttachTimer(L"child");
    parent->Pause(true);
    parent->Pause(true);
    parent->Pause(false);
    Frame(16);
    EXPECT_TRUE(parent->IsPaused());
    EXPECT_FALSE(child->IsPaused());            // paused through its parent only
    EXPECT_FLOAT_EQ(0.0f, child->GetFrameDelta());
    EXPECT_FLOAT_EQ(0.0f, child->GetTime());

    parent->Pause(false);
    parent->Pause(false);                       // already at 0: stays there
    EXPECT_FALSE(parent->IsPaused());
    Frame(16);
    EXPECT_FLOAT_EQ(16.0f, child->GetTime());
    parent->Pause(true);                        // one pause is enough again
    EXPECT_TRUE(parent->IsPaused());
}

TEST_F(TimeManager, ResumingDoesNotCountThePausedSpan)
{
    Frame(16);
    m_Manager->Pause(true);
    Frame(5000);
    EXPECT_FLOAT_EQ(16.0f, RootTime());
    m_Manager->Pause(false);
    Frame(16);
    EXPECT_FLOAT_EQ(16.0f, m_Manager->GetRoot()->GetFrameDelta());
    EXPECT_FLOAT_EQ(32.0f, RootTime());
}

TEST_F(TimeManager, RemovingATimerRemovesItsSubtreeAndItsNames)
{
    CTimer* parent = m_Manager->AttachTimer(L"parent", nullptr);
    parent->AttachTimer(L"child");
    parent->Destroy();
    EXPECT_EQ(nullptr, m_Manager->GetTimer(L"parent"));
    EXPECT_EQ(nullptr, m_Manager->GetTimer(L"child"));
    EXPECT_EQ(nullptr, m_Manager->GetRoot()->GetChildTimer(L"parent"));
    EXPECT_NE(nullptr, m_Manager->AttachTimer(L"child", nullptr));   // the name is free again

    CTimer stranger(oxel::misc::CStringPoolRef(L"stranger"), nullptr);
    m_Manager->RemoveTimer(&stranger);          // not the manager's: left alone
    Frame(16);
}

TEST_F(TimeManager, WrapperCopiesAreIndependentClones)
{
    CTimerWrapper original(m_Manager->AttachTimer(L"effect", nullptr));
    original.Get()->SetK(0.5f);
    original.Get()->AttachTimer(L"inner")->SetK(3.0f);
    Frame(16);
    original.Get()->Pause(true);

    CTimerWrapper copy(original);
    ASSERT_NE(nullptr, copy.Get());
    ASSERT_NE(original.Get(), copy.Get());
    EXPECT_TRUE(copy.Get()->GetId().GetString().empty());
    EXPECT_FLOAT_EQ(8.0f, copy.Get()->GetTime());
    EXPECT_FLOAT_EQ(0.5f, copy.Get()->GetK());
    EXPECT_TRUE(copy.Get()->IsPaused());
    EXPECT_EQ(original.Get()->GetParent(), copy.Get()->GetParent());   // a sibling of the original

    // Same subtree shape, and the copy runs on its own.
    copy.Get()->Pause(false);
    Frame(16);
    EXPECT_FLOAT_EQ(16.0f, copy.Get()->GetTime());
    EXPECT_FLOAT_EQ(8.0f, original.Get()->GetTime());

    CTimer* copied_root = copy.Get();
    copy = copy;                                // a clone of itself replaces the timer
    ASSERT_NE(nullptr, copy.Get());
    EXPECT_NE(copied_root, copy.Get());
    EXPECT_FLOAT_EQ(16.0f, copy.Get()->GetTime());

    CTimerWrapper empty;
    copy = empty;
    EXPECT_EQ(nullptr, copy.Get());
}

TEST_F(TimeManager, WrapperDestroysItsTimerWithItself)
{
    {
        CTimerWrapper wrapper(m_Manager->AttachTimer(L"held", nullptr));
        wrapper.Get()->AttachTimer(L"held_child");
    }
    EXPECT_EQ(nullptr, m_Manager->GetTimer(L"held"));
    EXPECT_EQ(nullptr, m_Manager->GetTimer(L"held_child"));
}

TEST_F(TimeManager, WrappersThatOutliveTheManagerLetGoOfNothing)
{
    // Script-held objects can keep their timers past shutdown; their release must not reach
    // the freed manager or its freed timers (the address sanitizer checks the reads).
    auto named = std::make_unique<CTimerWrapper>(m_Manager->AttachTimer(L"held", nullptr));
    auto child = std::make_unique<CTimerWrapper>(named->Get()->AttachTimer(L"held_child"));
    auto copy = std::make_unique<CTimerWrapper>(*named);
    ASSERT_NE(nullptr, copy->Get());
    m_Manager.reset();
    EXPECT_EQ(nullptr, named->Get());
    EXPECT_EQ(nullptr, copy->Get());
    CTimerWrapper late(*named);                 // a copy made now holds nothing
    EXPECT_EQ(nullptr, late.Get());
    child.reset();
    copy->Reset(nullptr);
    named.reset();
    copy.reset();
}

// Compiled code that removes a subtree takes the held timers below with it: their wrapper and
// handle read empty and let go of nothing.
TEST_F(TimeManager, HoldersBelowARemovedSubtreeReadEmpty)
{
    CTimer* parent = m_Manager->AttachTimer(L"parent", nullptr);
    CTimerWrapper wrapper(parent->AttachTimer(L"wrapped"));
    CTimerHandle handle(wrapper.Get());
    CTimerHandle copy(handle);
    EXPECT_TRUE(parent->IsHeldInSubtree());
    EXPECT_FALSE(parent->IsHeld());
    m_Manager->RemoveTimer(parent);
    EXPECT_EQ(nullptr, wrapper.Get());
    EXPECT_EQ(nullptr, handle.Get());
    EXPECT_EQ(nullptr, copy.Get());
    EXPECT_EQ(nullptr, m_Manager->GetTimer(L"wrapped"));
    EXPECT_EQ(1u, m_Manager->GetRoot()->GetSubtreeSize());
    wrapper.Reset(m_Manager->AttachTimer(L"next", nullptr));   // nothing of the old one is touched
    Frame(16);
}

TEST_F(TimeManager, HandlesHoldWhileTheyLast)
{
    CTimer* timer = m_Manager->AttachTimer(L"used", nullptr);
    {
        CTimerHandle handle(timer);
        CTimerHandle other;
        other = handle;
        EXPECT_TRUE(timer->IsHeld());
        handle.Reset(nullptr);
        EXPECT_TRUE(timer->IsHeld());
    }
    EXPECT_FALSE(timer->IsHeld());
    timer->Destroy();
    EXPECT_EQ(nullptr, m_Manager->GetTimer(L"used"));
}

// A second owner would destroy the timer under the first.
TEST_F(TimeManager, ATimerHasOneWrapperAtMost)
{
    oxel::test::CExpectAssertReports reports{"!_timer->m_Wrapped", 1};
    CTimerWrapper first(m_Manager->AttachTimer(L"owned", nullptr));
    {
        CTimerWrapper second(first.Get());
        EXPECT_EQ(1u, reports.Count());
        EXPECT_EQ(nullptr, second.Get());
    }
    ASSERT_NE(nullptr, m_Manager->GetTimer(L"owned"));
    EXPECT_EQ(first.Get(), m_Manager->GetTimer(L"owned"));
    first.Reset(first.Get());                  // the same timer again changes nothing
    EXPECT_EQ(1u, reports.Count());
    EXPECT_TRUE(first.Get()->IsWrapped());
}

TEST_F(TimeManager, RemovingTheRootIsRefusedWithAReport)
{
    oxel::test::CExpectAssertReports reports{"!_timer || _timer != m_Root", 2};
    m_Manager->RemoveTimer(m_Manager->GetRoot());
    EXPECT_EQ(1u, reports.Count());
    ASSERT_NE(nullptr, m_Manager->GetRoot());
    m_Manager->GetRoot()->Destroy();
    EXPECT_EQ(2u, reports.Count());
    Frame(16);
    m_Manager->Pause(true);
    m_Manager->Pause(false);
    EXPECT_FLOAT_EQ(16.0f, RootTime());
}

TEST_F(TimeManager, TimersComeAndGoOnAnotherThreadWhileTheTreeAdvances)
{
    // The loading thread makes and drops timers (sound types, their fades) while frames run.
    CTimer* parent = m_Manager->AttachTimer(L"audio", nullptr);
    constexpr int Rounds = 2000;
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int round = 0; round < Rounds; ++round)
        {
            CTimerWrapper timer(parent->AttachTimer(std::wstring()));
            CTimerWrapper copy(timer);          // a clone under the same parent
        }
        done = true;
    });
    for (int frame = 0; frame < 100000 && !done; ++frame)
        Frame(1);
    loader.join();
    ASSERT_TRUE(done);
    Frame(10);
    EXPECT_EQ(nullptr, parent->GetChildTimer(L"x"));
    EXPECT_NEAR(10.0f, parent->GetFrameDelta(), 1e-6f);
}

TEST(TimeManagerLog, ADuplicateNamedTimerGivesNullAndAWarning)
{
    oxel::test::CLogRecorder log;
    CTimeManager manager;
    CTimer* first = manager.AttachTimer(L"game_timer", nullptr);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, manager.AttachTimer(L"game_timer", nullptr));
    EXPECT_EQ(nullptr, manager.AttachTimer(L"game_timer", first));
    oxel::test::CLogRecorder::Record record;
    ASSERT_TRUE(log.WaitFor(L"Timer with id=\"game_timer\" already exist!", &record));
    EXPECT_EQ(L"core", record.Channel);
    EXPECT_EQ(20u, record.Level);
    EXPECT_TRUE(log.WaitFor(L"Time system choose multimedia timer"));
    // Unnamed timers never collide.
    EXPECT_NE(nullptr, manager.AttachTimer(L"", nullptr));
    EXPECT_NE(nullptr, manager.AttachTimer(L"", nullptr));
}

}  // namespace
