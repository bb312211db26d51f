// The clip object base: interpolation of its state, what applying a state does, and its flags.
#include "framework/misc/animation/ClipObject.h"

#include "tests/support/ClipObjectFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace oxel::misc::anim {
namespace {

using ClipObjects = test::CClipObjectFixture;
using Object = test::CTestClipObject;

// Wrapping adds and subtracts whole turns in float, so an exact comparison would be too strict.
constexpr float CoefTolerance = 1e-5f;          // float steps of the wrapped path coefficient

// A stopped object with keys A at 0 and B at _span: scrubbing to t interpolates at t / _span.
std::unique_ptr<Object> MakePair(const CClipObjectState& _a, const CClipObjectState& _b, int _span = 1000)
{
    auto object = std::make_unique<Object>();
    object->InsertKeyState(0, true, _a, false);
    object->InsertKeyState(_span, true, _b, false);
    return object;
}

TEST_F(ClipObjects, ThePathCoefficientTakesTheShorterWayRound)
{
    CClipObjectState a, b;
    a.Coef = 0.9f;
    b.Coef = 0.1f;
    auto object = MakePair(a, b);
    struct Case { int Time; float Coef; };
    // From 0.9 to 0.1 is 0.2 forward through 1.0 but 0.8 backward, so the blend goes forward. At
    // 250 it is 0.9 + 0.05 = 0.95, and at 750 it is 1.05, which wraps to 0.05.
    const Case cases[] = {{0, 0.9f}, {250, 0.95f}, {500, 1.0f}, {750, 0.05f}, {1000, 0.1f}};
    for (const Case& c : cases)
    {
        object->SetTime(c.Time, true);
        // The test object logs each state it applies, so the last entry is the one SetTime has
        // just produced.
        EXPECT_NEAR(c.Coef, object->Log.back().State.Coef, CoefTolerance) << "t " << c.Time;
    }

    // Backward wins a tie; values wrap before they are compared.
    struct WrapCase { float A, B, Coef, Expected; };
    // In the first case both ways are 0.5 long. Backward gives 0.25 - 0.5 * 0.5 = 0, while forward
    // would give 0.5, so the expected value shows which way was taken.
    const WrapCase wraps[] = {
        {0.25f, 0.75f, 0.5f, 0.0f},             // half a turn either way: backward through 0
        {0.2f, 0.4f, 0.5f, 0.3f},
        {2.25f, 0.5f, 1.0f, 0.5f},              // 2.25 is 0.25
        {-0.25f, 0.75f, 0.5f, 0.75f},           // -0.25 is 0.75
        {1.0f, 0.0f, 0.0f, 1.0f},               // 1.0 stays 1.0
    };
    for (const WrapCase& w : wraps)
    {
        a.Coef = w.A;
        b.Coef = w.B;
        auto pair = MakePair(a, b);
        // The pair spans 1000 ms, so a coefficient of 0.5 becomes time 500.
        pair->SetTime(static_cast<int>(w.Coef * 1000), true);
        // EXPECT_NEAR does not wrap, so 0.0 and 1.0 count as different answers although they are
        // the same place on a closed path. The last case depends on this.
        EXPECT_NEAR(w.Expected, pair->Log.back().State.Coef, CoefTolerance) << w.A << " to " << w.B;
    }
}

// Checks a quarter of the way, where a linear blend is easy to work out by hand: x goes from 0 to
// 100 and gives 25, y goes from 10 to -10 and gives 5.
TEST_F(ClipObjects, InterpolatesFloatsLinearlyAndTruncatesColourChannels)
{
    CClipObjectState a, b;
    a.Pos = Vector<float>(0, 10);
    b.Pos = Vector<float>(100, -10);
    a.Angle = 0.0f;
    b.Angle = 6.0f;                             // no shortest way for the angle
    // The first state keeps its default polygon, with all corners at zero, so a quarter of the 40
    // by 20 rectangle is 10 by 5.
    b.Poly = Poly4FromRect(Rect<float>(0, 0, 40, 20));
    a.Color = graphics::Color(10, 10, 200, 0);
    // The order matters for green: 200 to 300 at 0.25 gives 225. Clamping 300 to 255 first would
    // give 213.
    b.Color = graphics::Color(0, 0, 300, 255);  // out of range: clamped after interpolating
    auto object = MakePair(a, b);
    object->SetTime(250, true);
    // This refers to an entry of the log, so it is read before the next SetTime adds another one.
    const CClipObjectState& s = object->Log.back().State;
    EXPECT_EQ(Vector<float>(25, 5), s.Pos);
    EXPECT_FLOAT_EQ(1.5f, s.Angle);
    EXPECT_EQ(Poly4FromRect(Rect<float>(0, 0, 10, 5)), s.Poly);
    EXPECT_EQ(7, s.Color.Alpha) << "10 to 0 at 0.25 is 7.5, truncated";
    EXPECT_EQ(7, s.Color.Red);
    EXPECT_EQ(225, s.Color.Green);
    // 0 to 255 at 0.25 is 63.75, cut to 63 and not rounded to 64.
    EXPECT_EQ(63, s.Color.Blue);

    // On the key itself the stored green is 300, so this shows that the clamp also covers states
    // that are not blended.
    object->SetTime(1000, true);
    EXPECT_EQ(255, object->Log.back().State.Color.Green);
    EXPECT_EQ(graphics::Color(0, 0, 255, 255), object->GetColor());

    // Channels at the ends of the int range (a script may set any) blend without overflow.
    a.Color = graphics::Color(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 0, 0);
    b.Color = graphics::Color(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, 0);
    auto extremes = MakePair(a, b);
    extremes->SetTime(250, true);
    // From the largest to the smallest int the difference is 4,294,967,295, which does not fit 32
    // bits. A quarter of the way the value is still about 1.07 billion, which clamps to 255. Red
    // runs the other way and clamps to 0.
    EXPECT_EQ(255, extremes->Log.back().State.Color.Alpha);
    EXPECT_EQ(0, extremes->Log.back().State.Color.Red);
}

TEST_F(ClipObjects, FlipsSwitchNearKeyBAndCustomFlagsShowOnlyAtTheKeys)
{
    CClipObjectState a, b;
    a.FlipFlags = CClipObjectState::FlipHorizontal;
    b.FlipFlags = CClipObjectState::FlipVertical;
    a.CustomFlags = 1;
    b.CustomFlags = 2;
    auto object = MakePair(a, b, 10000);        // a millisecond is 0.0001 of the coefficient
    constexpr int Unchecked = -1;               // on the custom flags' float boundary
    struct Case { int Time; int Flips, Custom; };
    // The flips are those of key A up to a coefficient of 0.9989 and those of key B from 0.999.
    // The custom flags are zero except close to a key: time 5, at 0.0005, still shows A's, time
    // 11, at 0.0011, shows none, and 9991 shows B's. The expected flips 1 and 2 are the horizontal
    // and the vertical flag.
    const Case cases[] = {
        {0, 1, 1},     {5, 1, 1},             {11, 1, 0},   {5000, 1, 0},
        {9989, 1, 0},  {9990, 2, Unchecked},  {9991, 2, 2}, {10000, 2, 2},
    };
    for (const Case& c : cases)
    {
        object->SetTime(c.Time, true);
        EXPECT_EQ(c.Flips, object->GetFlipFlags()) << "t " << c.Time;
        if (c.Custom != Unchecked)
        {
            EXPECT_EQ(c.Custom, object->GetCustomFlags()) << "t " << c.Time;
        }
    }
}

// The values differ from property to property, so a setter that wrote into the wrong field would
// show up in the state read back.
TEST_F(ClipObjects, ApplyingAStateSetsEveryPropertyAndGetStateReadsThemBack)
{
    Object object;
    CClipObjectState state;
    state.Pos = Vector<float>(3, 4);
    state.Coef = 0.5f;
    state.Poly = Poly4FromRect(Rect<float>(-1, -1, 2, 2));
    state.Angle = 0.25f;
    state.Color = graphics::Color(128, 1, 2, 3);
    state.FlipFlags = 3;
    state.CustomFlags = 9;
    // The key time -1 marks a state that belongs to no key.
    object.ApplyState(state, -1);
    const CClipObjectState read = object.GetState();
    EXPECT_EQ(state.Pos, read.Pos);
    EXPECT_EQ(0.0f, read.Coef);                 // measured on the path; there is none
    EXPECT_EQ(state.Poly, read.Poly);
    EXPECT_EQ(state.Angle, read.Angle);
    EXPECT_EQ(state.Color, read.Color);
    EXPECT_EQ(3, read.FlipFlags);
    EXPECT_EQ(9, read.CustomFlags);

    object.RemFlipFlags(CClipObjectState::FlipHorizontal);
    EXPECT_EQ(CClipObjectState::FlipVertical, object.GetFlipFlags());
    object.AddFlipFlags(CClipObjectState::FlipHorizontal);
    EXPECT_EQ(3, object.GetFlipFlags());
    object.AddCustomFlags(4);
    object.RemCustomFlags(1);
    // 9 with 4 added is 13, and without 1 it is 12. The flag 8 was not named in either call and
    // must survive both.
    EXPECT_EQ(12, object.GetCustomFlags());

    // The polygon is a 2 by 2 square around the position (3, 4), turned by the angle set above.
    // The first point is about 0.7 from the centre, less than the half side of 1, so it is inside
    // at any angle. The second is about 2.5 away, beyond the corners at about 1.4, so it is
    // outside at any angle.
    EXPECT_TRUE(object.IsContains(Vector<float>(3.5f, 4.5f)));
    EXPECT_FALSE(object.IsContains(Vector<float>(5.5f, 4.5f)));
}

// A key time holds one sound: binding again replaces the name, and a time with no binding reads as
// an empty string. Removing one binding must leave those of other times in place.
TEST_F(ClipObjects, KeepsSoundBindingsByKeyTime)
{
    Object object;
    object.SetSound(100, "click");
    object.SetSound(100, "bell");               // rebinds
    object.SetSound(0, "start");
    EXPECT_EQ("bell", object.GetSound(100));
    object.UnsetSound(100);
    object.UnsetSound(555);                     // nothing bound: nothing happens
    EXPECT_EQ("", object.GetSound(100));
    EXPECT_EQ("start", object.GetSound(0));
}

// This fixture sets no audio manager, so each call below that would touch a sound has to cope with
// its absence.
TEST_F(ClipObjects, WithoutAnAudioManagerKeySoundsDoNothing)
{
    auto object = MakeObject({0, 1000});
    object->SetSound(0, "click");
    object->SetSound(1000, "bell");
    object->Play();
    RunTo(*object, 0);
    RunTo(*object, 1000);
    object->Pause();
    object->DisableSounds(true);
    object->Play();
    object->Stop();
    EXPECT_TRUE(object->GetPlayingSounds().empty());
    // The log shows that both keys were still applied, so the absent sounds did not hold up the
    // animation.
    EXPECT_EQ(0, object->Log.front().KeyTime);
    EXPECT_EQ(1000, object->Log.back().KeyTime);
}

}  // namespace
}  // namespace oxel::misc::anim
