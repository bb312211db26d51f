// The silent audio manager keeps types and handles as the callers expect of the real one.
#include "framework/sound/AudioManager.h"

#include <gtest/gtest.h>

namespace {

using oxel::core::CTimeManager;
using oxel::sound::CAudioManager;

TEST(AudioManager, TypesHandlesAndLimitsBehaveWithoutSound)
{
    CTimeManager time;
    CAudioManager audio(time.AttachTimer(L"AudioManager", nullptr));
    EXPECT_TRUE(audio.AddSoundType(L"click", L"ui", L"sounds\\click.wav", 2, false));
    EXPECT_FALSE(audio.AddSoundType(L"click", L"ui", L"sounds\\other.wav", 5, false));   // the old type stays

    EXPECT_EQ(0u, audio.Play(L"", -2, -2, -2, -2, -2));
    EXPECT_EQ(0u, audio.Play(L"missing", -2, -2, -2, -2, -2));
    const uint32_t first = audio.Play(L"click", -2, -2, -2, -2, -2);
    const uint32_t second = audio.Play(L"click", -2, 40, -2, -2, -2);
    EXPECT_NE(0u, first);
    EXPECT_NE(first, second);
    EXPECT_EQ(0u, audio.Play(L"click", -2, -2, -2, -2, -2));   // two copies at most
    EXPECT_FLOAT_EQ(100.0f, audio.GetVolume(first));
    EXPECT_FLOAT_EQ(40.0f, audio.GetVolume(second));

    EXPECT_TRUE(audio.Pause(first, true));
    EXPECT_FALSE(audio.Pause(12345, true));
    audio.Stop(first, 0.0f);
    EXPECT_FALSE(audio.SetVolume(first, 10.0f, 0.0f, 0.0f));
    EXPECT_NE(0u, audio.Play(L"click", -2, -2, -2, -2, -2));   // a copy is free again

    EXPECT_TRUE(audio.SetSpeed(L"click", 2.0f));
    EXPECT_FALSE(audio.SetSpeed(L"missing", 2.0f));
    audio.PauseAll(true);
    ASSERT_FALSE(audio.GetCalls().empty());
    EXPECT_EQ(L"PauseAll(true)", audio.GetCalls().back());
}

TEST(AudioManager, ItsTimerGoesWithIt)
{
    CTimeManager time;
    {
        CAudioManager audio(time.AttachTimer(L"AudioManager", nullptr));
        EXPECT_NE(nullptr, time.GetTimer(L"AudioManager"));
    }
    EXPECT_EQ(nullptr, time.GetTimer(L"AudioManager"));
}

}  // namespace
