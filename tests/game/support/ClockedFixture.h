// A test of an effect that runs on the application's time: the temporary current folder for its
// files, a clock the test moves and the application whose time manager reads it.
#pragma once

#include "framework/core/Application.h"
#include "framework/core/TimeManager.h"
#include "framework/misc/RuntimeRandom.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace brim::test {

class CClockedFixture : public testing::Test
{
protected:
    // The application seeds the game's generator from the clock: an effect draws the same
    // numbers on every run.
    CClockedFixture() { oxel::misc::RuntimeSrand(1); }

    // One frame: the clock moves _ms, then the time manager updates.
    void Frame(float _ms)
    {
        m_Clock.Advance(_ms);
        m_Application.GetTimeManager().Update();
    }

    oxel::test::CTempDir m_Folder;
    oxel::test::CCurrentDir m_Current{m_Folder.Path()};
    CManualClock m_Clock;                       // before the application, whose timers read it
    oxel::core::CApplication m_Application;
};

}  // namespace brim::test
