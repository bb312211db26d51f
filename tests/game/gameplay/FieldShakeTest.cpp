// The field's shake: force, fading, direction changes and its settings.
#include "game/gameplay/FieldShake.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace brim;

namespace {

class FieldShakeTest : public testing::Test
{
protected:
    // The shake reads its settings while it is being constructed, so a test calls this before it
    // declares its CFieldShake.
    void LoadConstants(const std::string& _shake)
    {
        const auto path = Folder.Write("constants.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Constants>" +
                                                            _shake + "</Constants>");
        ASSERT_TRUE(Application.GetSettings().LoadXml(path.wstring()));
    }

    // Declared before Application and so destroyed after it: the folder is still there while the
    // application shuts down.
    oxel::test::CTempDir Folder;
    oxel::core::CApplication Application;
};

TEST_F(FieldShakeTest, ForceFadesOutInOneSecondAndTurnsEverySecondFrameAtSixtyFrames)
{
    // Fading 8 per second from a force of 8 takes one second, which is 60 of the frames below.
    LoadConstants(R"(<shake_options fade="8" max_force="8" fps="30"/>)");
    CFieldShake shake;
    EXPECT_FALSE(shake.IsRunning());
    EXPECT_EQ(0.0f, shake.GetOffset().X);
    shake.AddForce(5.0f);
    shake.AddForce(5.0f);
    EXPECT_EQ(8.0f, shake.GetForce()) << "capped at the largest force";

    int turns = 0;
    int ended_at = -1;
    // The limit of 70 frames ends the loop for a shake that never stops; ended_at then stays -1
    // and fails the check for 60.
    for (int frame = 1; frame <= 70 && ended_at < 0; ++frame)
    {
        const float angle = shake.GetAngle();
        if (shake.Update(1.0f / 60.0f))
            ended_at = frame;
        if (shake.GetAngle() != angle)
            ++turns;
        if (shake.IsRunning())
        {
            // The offset is the force laid out along the angle, so its length must equal the force
            // whichever way it points.
            const float length = std::hypot(shake.GetOffset().X, shake.GetOffset().Y);
            EXPECT_NEAR(shake.GetForce(), length, 1e-4f);
            EXPECT_GE(shake.GetAngle(), 0.0f);
            EXPECT_LT(shake.GetAngle(), 6.2831855f);
        }
    }
    EXPECT_GE(ended_at, 60);
    // Sixty float steps of 1/60 may add up to slightly less than a second, so one more frame is
    // allowed.
    EXPECT_LE(ended_at, 61);
    // At 30 direction changes per second and 60 frames per second the angle changes every second
    // frame, about 30 times in all.
    EXPECT_NEAR(ended_at / 2.0, turns, 1.0);
    EXPECT_FALSE(shake.IsRunning());
    EXPECT_EQ(0.0f, shake.GetOffset().Y);
    EXPECT_FALSE(shake.Update(0.016f)) << "ended once";
}

TEST_F(FieldShakeTest, AStopEndsAtTheNextUpdateAndAGroupWithoutFadeNeverFades)
{
    LoadConstants(R"(<shake_options max_force="10" fps="30"/>)");
    CFieldShake shake;
    shake.AddForce(9.0f);
    // 600 frames of 0.016 are 9.6 seconds, long enough for even a slow fade to show.
    for (int frame = 0; frame < 600; ++frame)
        EXPECT_FALSE(shake.Update(0.016f));
    EXPECT_EQ(9.0f, shake.GetForce());
    // Stop leaves the report of the end to the next Update, which returns true once.
    shake.Stop();
    EXPECT_TRUE(shake.Update(0.016f));
    EXPECT_FALSE(shake.IsRunning());
}

TEST_F(FieldShakeTest, WithoutSettingsTheDefaultsStayAndItIsReported)
{
    oxel::test::CExpectAssertReports refused{"shake_info"};
    testing::internal::CaptureStderr();
    CFieldShake shake;
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("shake_info"));
    // With no settings loaded the largest force is still 8, so 20 is cut to it.
    shake.AddForce(20.0f);
    EXPECT_EQ(8.0f, shake.GetForce());
}

}  // namespace
