// Clip objects on an application whose time manager runs on a clock the test moves by hand.
#pragma once

#include "framework/core/Application.h"
#include "framework/core/TimeManager.h"
#include "framework/sound/AudioManager.h"
#include "tests/support/TestClipObject.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace oxel::test {

// An application without its own set-up: a time manager, and an audio manager when a test
// gives one.
class CClipTestApplication : public core::CApplication
{
public:
    void SetAudioManager(std::unique_ptr<sound::CAudioManager> _audio) { m_AudioManager = std::move(_audio); }
};

class CClipObjectFixture : public testing::Test
{
protected:
    using State = misc::anim::CClipObjectState;
    using Object = CTestClipObject;

    static double Clock() { return s_NowMs; }

    void SetUp() override
    {
        s_NowMs = 1000.0;
        core::CTimeSource::SetClock(&Clock);
        Application = std::make_unique<CClipTestApplication>();
        Application->GetTimeManager().Update();
    }
    void TearDown() override
    {
        Application.reset();
        core::CTimeSource::SetClock(nullptr);
    }

    // Moves the clock on and runs the timers, in steps below their 200 ms cap per frame.
    void Advance(double _ms)
    {
        for (double left = _ms; left > 0.0; left -= 100.0)
        {
            s_NowMs += left < 100.0 ? left : 100.0;
            Application->GetTimeManager().Update();
        }
    }

    // Runs a playing object's timer on to _time, then evaluates it once.
    void RunTo(Object& _object, int _time)
    {
        Advance(_time - static_cast<double>(_object.GetTimer()->GetTime()));
        _object.UpdateState();
    }

    // A state told apart by its position: X is the given value.
    static State MakeState(float _x)
    {
        State state;
        state.Pos = misc::Vector<float>(_x, 0.0f);
        return state;
    }

    // Keys at the given times, each with its time as position X and the same interpolate flag.
    static std::unique_ptr<Object> MakeObject(std::initializer_list<int> _times, bool _interpolate = true)
    {
        auto object = std::make_unique<Object>();
        for (const int time : _times)
            EXPECT_TRUE(object->InsertKeyState(time, _interpolate, MakeState(static_cast<float>(time)), false));
        return object;
    }

    static inline double s_NowMs = 0.0;
    std::unique_ptr<CClipTestApplication> Application;
};

}  // namespace oxel::test
