// GUI effects: timed position and colour changes on their own timers.
#include "framework/gui/Effect.h"

#include "framework/core/Application.h"
#include "framework/core/TimeManager.h"
#include "framework/gui/WidgetFactory.h"
#include "tests/support/RecordingWidget.h"

#include <gtest/gtest.h>

#include <limits>

namespace oxel::gui {
namespace {

using misc::Vector;
using Log = test::CRecordingWidget::Log;

// A time manager driven by a clock the test moves by hand.
class Effects : public testing::Test
{
protected:
    // A static function, since the time source takes a plain function pointer. The time it returns
    // therefore has to be static too, and SetUp sets it back to 1000 for each test.
    static double Clock() { return s_NowMs; }

    void SetUp() override
    {
        s_NowMs = 1000.0;
        // The hand-moved clock goes in before the time source is initialised and the manager is
        // built, so neither of them starts from the real time.
        core::CTimeSource::SetClock(&Clock);
        core::CTimeSource::Init();
        Manager = std::make_unique<core::CTimeManager>();
        Parent = Manager->AttachTimer(L"effects", nullptr);
        Manager->Update();
        Widget = test::MakeRecordingWidget("w", Events);
    }
    void TearDown() override
    {
        // The widget goes first, because its effects own timers that hang on the manager's. The
        // clock is taken out last, when no timer is left to read it.
        Widget.reset();
        Manager.reset();
        core::CTimeSource::SetClock(nullptr);
    }

    // Moves the clock on and runs the timers, in steps below their 200 ms cap per frame, then
    // one frame of the widget.
    void Advance(double _ms)
    {
        // Advance(299) makes five steps of 50 ms and one of 49. The widget is updated once, after
        // the last step, so its effects are applied only at the final time and not at each step.
        for (double left = _ms; left > 0.0; left -= 50.0)
        {
            s_NowMs += left < 50.0 ? left : 50.0;
            Manager->Update();
        }
        Widget->Update();
    }

    static inline double s_NowMs = 0.0;
    std::unique_ptr<core::CTimeManager> Manager;
    core::CTimer* Parent = nullptr;
    std::shared_ptr<Log> Events = std::make_shared<Log>();
    test::RecordingWidgetPtr Widget;
};

// A quarter of the 1000 ms gives a quarter of the way, 25 of 100. The offset is exactly the target
// at 1000 ms, and the effect reports itself dead in that same frame.
TEST_F(Effects, APositionEffectMovesInAStraightLineAndDiesAtTheTarget)
{
    boost::intrusive_ptr<CPositionChangeEffect> effect(new CPositionChangeEffect(Vector<float>(100, 0), 1000, 0, Parent));
    Widget->AddEffect(effect);
    Advance(250);
    EXPECT_EQ(Vector<float>(25, 0), Widget->GetOffset());
    Advance(750);
    EXPECT_EQ(Vector<float>(100, 0), Widget->GetOffset());
    EXPECT_TRUE(effect->IsDead());
    // One more frame, after which the dead effect has to be gone from the widget's list.
    Advance(10);
    EXPECT_TRUE(Widget->GetEffects().IsEnd());
}

// After 250 of 1000 ms the second channel has gone from 255 a quarter of the way to 0: 191.25, cut
// to 191. The last one has gone from 0 to 25. The second step ends at 1050 ms, past the duration,
// and the colour stays at the target.
TEST_F(Effects, AColourEffectTruncatesEachChannel)
{
    Widget->SetColor(graphics::Color(255, 255, 255, 0));
    boost::intrusive_ptr<CColorChangeEffect> effect(
        new CColorChangeEffect(graphics::Color(255, 0, 255, 100), 1000, 0, Parent));
    Widget->AddEffect(effect);
    Advance(250);
    EXPECT_EQ(graphics::Color(255, 191, 255, 25), Widget->GetColor());
    Advance(800);
    EXPECT_EQ(graphics::Color(255, 0, 255, 100), Widget->GetColor());
    EXPECT_TRUE(effect->IsDead());
}

TEST_F(Effects, AColourEffectFromChannelsAtTheEndsOfTheIntRangeStaysWithinTheChannelRange)
{
    // A script may set any int: the step between the two colours does not fit an int.
    const int32_t low = std::numeric_limits<int32_t>::min();
    const int32_t high = std::numeric_limits<int32_t>::max();
    Widget->SetColor(graphics::Color(low, high, low, high));
    // From the lowest int to 255 is a step of 2147483903, more than an int holds. A quarter of the
    // way the first channel is still near -1610612672 and is limited to 0; the second is near
    // 1610612735 and is limited to 255. Were the starting colour limited first, the first channel
    // would read 63 here.
    Widget->AddEffect(new CColorChangeEffect(graphics::Color(255, 0, 255, 0), 1000, 0, Parent));
    Advance(250);
    EXPECT_EQ(graphics::Color(0, 255, 0, 255), Widget->GetColor());
}

TEST_F(Effects, ADelayHoldsTheValueAndAZeroDurationJumps)
{
    Widget->SetOffset(5, 5);
    // Duration 0 and delay 300: the widget keeps its offset up to 299 ms and is at the target at
    // 300, with no step between. The progress must not be taken by dividing by the duration here.
    Widget->AddEffect(new CPositionChangeEffect(Vector<float>(50, 60), 0, 300, Parent));
    Advance(299);
    EXPECT_EQ(Vector<float>(5, 5), Widget->GetOffset());
    Advance(1);
    EXPECT_EQ(Vector<float>(50, 60), Widget->GetOffset());
}

// The effect's timer is a child of the parent and stands still with it. The 500 ms spent in the
// pause do not count, so 250 ms before and 250 after make half of the 1000, and there is no jump
// on resuming.
TEST_F(Effects, APausedParentTimerStopsTheEffects)
{
    Widget->AddEffect(new CPositionChangeEffect(Vector<float>(100, 0), 1000, 0, Parent));
    Advance(250);
    Parent->Pause(true);
    Advance(500);
    EXPECT_EQ(Vector<float>(25, 0), Widget->GetOffset());
    Parent->Pause(false);
    Advance(250);
    EXPECT_EQ(Vector<float>(50, 0), Widget->GetOffset());
}

// Each effect sets the whole offset. Halfway the first would give (50, 0) and the second (0, 50);
// the one added later overwrites the other, and the two are not added up.
TEST_F(Effects, TheLaterOfTwoPositionEffectsWinsTheFrame)
{
    Widget->AddEffect(new CPositionChangeEffect(Vector<float>(100, 0), 1000, 0, Parent));
    Widget->AddEffect(new CPositionChangeEffect(Vector<float>(0, 100), 1000, 0, Parent));
    Advance(500);
    EXPECT_EQ(Vector<float>(0, 50), Widget->GetOffset());
}

TEST_F(Effects, WithoutAParentTimerAnEffectRunsOnTheApplicationsClock)
{
    // The fixture's manager is not updated in this test; the two steps of 25 ms reach the effect
    // through the application's manager alone. The application is a local, destroyed before
    // TearDown runs, which is why the widget has to be released inside the test.
    core::CApplication application;
    Widget->AddEffect(new CPositionChangeEffect(Vector<float>(0, 100), 100, 0, nullptr));
    s_NowMs += 25.0;
    application.GetTimeManager().Update();
    s_NowMs += 25.0;
    application.GetTimeManager().Update();
    Widget->Update();
    EXPECT_EQ(Vector<float>(0, 50), Widget->GetOffset());
    application.GetTimeManager().Pause(true);
    s_NowMs += 50.0;
    application.GetTimeManager().Update();
    Widget->Update();
    EXPECT_EQ(Vector<float>(0, 50), Widget->GetOffset());
    Widget.reset();                                     // its timer goes before the manager
}

// Asking for a name that nobody registered throws, so a caller does not get a null effect.
TEST_F(Effects, TheEffectFactoryKnowsNoTypeOfItsOwn)
{
    EXPECT_THROW(EffectFactory::Instance().CreateObject(L"show_window_effect"), EffectFactoryError);
}

}  // namespace
}  // namespace oxel::gui
