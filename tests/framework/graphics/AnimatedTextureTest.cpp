// Frame choice of animated textures.
#include "framework/graphics/AnimatedTexture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace oxel::graphics {
namespace {

// Builds animations by hand from frame delays and a map of frame numbers, then checks which frame
// is shown at a given time. Time runs along the map, not the frame list, so a frame may appear
// more than once in a cycle. A looping animation wraps its time by the total, while one played
// once stays on its last frame. An index of -1 means that nothing is shown.
CAnimatedTexture Animation(std::vector<float> _delays, std::vector<uint32_t> _map, bool _once)
{
    CAnimatedTexture animation;
    for (float delay : _delays)
        animation.m_Frames.push_back(CAnimatedTexture::Frame{CTexture(), delay});
    animation.m_FrameMap = std::move(_map);
    animation.m_PlayOnce = _once;
    // Needs both the frames and the map in place, since it adds up the delays of the mapped
    // frames.
    animation.ComputeTotalTime();
    return animation;
}

TEST(AnimatedTexture, GetFrameIndexLoopsPlaysOnceAndPingPongs)
{
    const CAnimatedTexture loop = Animation({100, 100, 100, 100}, {0, 1, 2, 3}, false);
    const CAnimatedTexture once = Animation({100, 100, 100, 100}, {0, 1, 2, 3}, true);
    const CAnimatedTexture ping_pong = Animation({100, 100, 100, 100}, {0, 1, 2, 3, 2, 1}, false);
    EXPECT_FLOAT_EQ(400.0f, loop.m_TotalTime);
    // Six map entries of 100 each, though there are only four frames.
    EXPECT_FLOAT_EQ(600.0f, ping_pong.m_TotalTime);

    // Frame is the frame number found in the map, not the position there: ping-pong at 450 is in
    // the fifth entry, which names frame 2.
    struct Case { const CAnimatedTexture* Animation; const char* Name; float Time; int32_t Frame; };
    const Case cases[] = {
        {&loop, "loop", 0.0f, 0},
        {&loop, "loop", 100.0f, 0},                     // a frame shows up to and including its end
        {&loop, "loop", 100.5f, 1},
        {&loop, "loop", 399.0f, 3},
        {&loop, "loop", 400.0f, 0},                     // wraps to 0
        {&loop, "loop", 1330.0f, 1},                    // wraps to 130
        {&once, "once", 250.0f, 2},
        {&once, "once", 400.0f, 3},                     // stays on the last frame
        {&once, "once", 5000.0f, 3},
        {&ping_pong, "ping-pong", 450.0f, 2},
        {&ping_pong, "ping-pong", 550.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Name << " at " << c.Time);
        EXPECT_EQ(c.Frame, c.Animation->GetFrameIndex(c.Time));
    }
}

TEST(AnimatedTexture, FramesWithoutTimeShowNothingUnlessPlayedOnce)
{
    // A total time of 0 leaves no time to wrap into: nothing is shown.
    const CAnimatedTexture loop = Animation({0, 0}, {0, 1}, false);
    const CAnimatedTexture once = Animation({0, 0}, {0, 1}, true);
    for (float time : {0.0f, 10.0f, 1000.0f})
    {
        SCOPED_TRACE(testing::Message() << "at " << time);
        EXPECT_EQ(-1, loop.GetFrameIndex(time));
        EXPECT_EQ(1, once.GetFrameIndex(time));
    }
}

TEST(AnimatedTexture, StillAndEmptyAnimations)
{
    EXPECT_EQ(-1, CAnimatedTexture().GetFrameIndex(0.0f));
    CAnimatedTexture still = Animation({0}, {}, false);
    // A lone frame needs neither a map nor a delay, but two frames without a map, as below, show
    // nothing.
    EXPECT_EQ(0, still.GetFrameIndex(123.0f));
    EXPECT_NE(nullptr, still.GetTexture(123.0f));
    EXPECT_FALSE(still.IsAnimated());

    CAnimatedTexture unmapped = Animation({100, 100}, {}, false);
    EXPECT_EQ(-1, unmapped.GetFrameIndex(0.0f));
    EXPECT_EQ(nullptr, unmapped.GetTexture(0.0f));
    CAnimatedTexture single = Animation({100, 100}, {1}, false);
    EXPECT_EQ(1, single.GetFrameIndex(0.0f));
}

TEST(AnimatedTexture, FrameTimesAndTotalsStopAtTheFirstUnknownFrame)
{
    // Entry 7 names no frame, so the sum ends at 10 + 20 + 30 = 60 and the final 0 adds nothing.
    const CAnimatedTexture animation = Animation({10, 20, 30}, {0, 1, 2, 7, 0}, false);
    EXPECT_FLOAT_EQ(60.0f, animation.m_TotalTime);
    EXPECT_FLOAT_EQ(0.0f, animation.GetFrameTime(0));
    // This is when the entry starts, 10 + 20, and not its own delay, which is also 30.
    EXPECT_FLOAT_EQ(30.0f, animation.GetFrameTime(2));
    EXPECT_FLOAT_EQ(0.0f, animation.GetFrameTime(5));  // past the map
    // A single entry naming no frame shows nothing rather than reading past the frames.
    EXPECT_EQ(nullptr, Animation({10, 20}, {5}, false).GetTexture(0.0f));
}

}  // namespace
}  // namespace oxel::graphics
