// Key-state animation: which keys are applied when, what is interpolated, and the clock of the
// three play modes.
#include "framework/misc/animation/AnimatedObject.h"

#include "tests/support/ClipObjectFixture.h"
#include "tests/support/XmlTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oxel::misc::anim {
namespace {

using test::CTestClipObject;
using Animation = test::CClipObjectFixture;
using Object = CTestClipObject;

// The key times of the log's entries from _from on (-1 for interpolated states).
std::vector<int> KeyTimes(const Object& _object, size_t _from = 0)
{
    // Tests note the log's size before a step and pass it as _from, so the result holds just the
    // entries which that step added.
    std::vector<int> times;
    for (size_t i = _from; i < _object.Log.size(); ++i)
        times.push_back(_object.Log[i].KeyTime);
    return times;
}

TEST_F(Animation, PlaysOnceForwardAndBackward)
{
    struct Case
    {
        const char* Name;
        int32_t Direction;
        bool FirstInterpolates;                 // the flag of the key the walk starts at
        std::vector<int> KeysAtStart;           // applied at t 0
        // Position equals key time in these objects, so forward play shows 250 and backward play
        // 1000 - 250 = 750. Without interpolation the object stays at the key it started from, 0
        // or 1000.
        float XAt250;                           // shown position at t 250
        bool InterpolatedAt250;
        std::vector<int> KeysAt1000;
    };
    const Case cases[] = {
        {"forward", 0, true, {0}, 250.0f, true, {1000}},
        {"forward, no interpolation", 0, false, {0}, 0.0f, false, {1000}},
        {"backward", 1, true, {1000}, 750.0f, true, {0}},
        {"backward, no interpolation", 1, false, {1000}, 1000.0f, false, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto object = MakeObject({0, 1000});
        // Only the flag of the first key in play order matters between the two keys.
        object->FindKeyState(c.Direction == 0 ? 0 : 1000)->Interpolate = c.FirstInterpolates;
        // The other key gets the opposite flag, so reading the flag from the wrong key would turn
        // the expected result around.
        object->FindKeyState(c.Direction == 0 ? 1000 : 0)->Interpolate = !c.FirstInterpolates;
        object->SetAnimationDirection(c.Direction);
        object->Play();

        // Time has to be evaluated at 0 first, so that the start key is logged apart from what
        // follows.
        RunTo(*object, 0);
        EXPECT_EQ(c.KeysAtStart, KeyTimes(*object));
        size_t seen = object->Log.size();
        RunTo(*object, 250);
        // An interpolated step logs one entry without a key time; with interpolation off nothing
        // is logged at all.
        EXPECT_EQ(c.InterpolatedAt250 ? std::vector<int>{-1} : std::vector<int>{}, KeyTimes(*object, seen));
        EXPECT_FLOAT_EQ(c.XAt250, object->GetPos().X);
        seen = object->Log.size();
        RunTo(*object, 999);
        RunTo(*object, 1000);
        // The step to 999 may log an interpolated state before the end key is applied, so the last
        // entry alone is compared.
        const std::vector<int> at_end = KeyTimes(*object, seen);
        ASSERT_FALSE(at_end.empty());
        EXPECT_EQ(c.KeysAt1000.back(), at_end.back());
        EXPECT_FLOAT_EQ(static_cast<float>(c.KeysAt1000.back()), object->GetPos().X);
        seen = object->Log.size();
        RunTo(*object, 1300);
        RunTo(*object, 5000);
        EXPECT_EQ(seen, object->Log.size()) << "a finished play-once object changes nothing";
    }
}

TEST_F(Animation, ALoopAppliesTheLastAndTheFirstKeyInOneEvaluation)
{
    // Made without interpolation, so the log holds key entries alone and the lists below can be
    // compared exactly.
    auto object = MakeObject({0, 1000}, false);
    object->SetAnimationType(CTestClipObject::AnimationTypeLoop);
    object->Play();
    RunTo(*object, 990);
    // At 990 the first key has been applied and the last has not, so everything logged from here
    // on belongs to the end of the cycle.
    const size_t seen = object->Log.size();
    RunTo(*object, 1000);
    EXPECT_EQ((std::vector<int>{1000, 0}), KeyTimes(*object, seen));
    EXPECT_FLOAT_EQ(0.0f, object->GetPos().X);  // the first key of the next cycle shows
    // A cycle's end still belongs to that cycle: the place at 1000 is 1000, not 0, although the
    // first key already shows. One millisecond later the place is 1.
    EXPECT_EQ(1000u, object->GetTime());
    RunTo(*object, 1001);
    EXPECT_EQ(1u, object->GetTime());
    RunTo(*object, 2500);
    // The step from 1001 to 2500 crosses the cycle end at 2000 and so applies the same pair of
    // keys once more.
    EXPECT_EQ((std::vector<int>{1000, 0, 1000, 0}), KeyTimes(*object, seen));
}

TEST_F(Animation, APingPongWalksToTheEndKeyAndBack)
{
    struct Case { int Time; uint32_t Forward, Backward; };
    // The period is there and back, 2000. At 1500 the forward object is on its way back at 2000 -
    // 1500 = 500. The backward object mirrors it: at 300 it stands at 1000 - 300 = 700, and at
    // 2000 it is at 1000 again.
    const Case cases[] = {{300, 300, 700}, {1500, 500, 500}, {2000, 0, 1000}, {2300, 300, 700}};

    auto forward = MakeObject({0, 1000});
    auto backward = MakeObject({0, 1000});
    for (Object* object : {forward.get(), backward.get()})
    {
        object->SetAnimationType(CTestClipObject::AnimationTypePingPong);
        object->Play();
    }
    // The direction changes after Play but before the first evaluation, so the backward walk still
    // begins at the end key.
    backward->SetAnimationDirection(CTestClipObject::AnimationDirectionBackward);
    EXPECT_EQ(2000, forward->GetPeriodTime());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "t " << c.Time);
        RunTo(*forward, c.Time);
        // RunTo has already advanced the time both objects run on. Calling it again is not needed;
        // the second object just evaluates the same moment.
        backward->UpdateState();
        EXPECT_EQ(c.Forward, forward->GetTime());
        EXPECT_EQ(c.Backward, backward->GetTime());
        // The shown position follows the place in the animation.
        EXPECT_FLOAT_EQ(static_cast<float>(c.Forward), forward->GetPos().X);
        EXPECT_FLOAT_EQ(static_cast<float>(c.Backward), backward->GetPos().X);
    }
    // On the way back the end key was applied once at 1000 and the first key again at 2000.
    int ends = 0, starts = 0;
    // Interpolated entries carry -1 and count for neither. The first key is counted once at the
    // start and once at 2000.
    for (const auto& entry : forward->Log)
    {
        ends += entry.KeyTime == 1000;
        starts += entry.KeyTime == 0;
    }
    EXPECT_EQ(1, ends);
    EXPECT_EQ(2, starts);
}

TEST_F(Animation, AStoppedObjectShowsTheStateOfTheTimeWithoutSounds)
{
    auto object = MakeObject({0, 1000});
    // Past the last key a stopped object shows that key's state, with both neighbours set to the
    // last key. It is logged as an interpolated state rather than as an applied key, so nothing
    // tied to applying a key happens.
    object->SetTime(2000, true);
    ASSERT_EQ(1u, object->Log.size());
    EXPECT_EQ(-1, object->Log[0].KeyTime);
    EXPECT_EQ(object->FindKeyState(1000), object->GetKeyA());
    EXPECT_EQ(object->FindKeyState(1000), object->GetKeyB());
    EXPECT_FLOAT_EQ(1000.0f, object->GetPos().X);

    object->SetTime(400, true);                 // scrubbing runs on the key times
    EXPECT_FLOAT_EQ(400.0f, object->GetPos().X);
    EXPECT_EQ(-1, object->Log.back().KeyTime);
    EXPECT_EQ(CTestClipObject::AnimationStateStopped, object->GetAnimationState());

    const size_t seen = object->Log.size();
    object->SetTime(-10, true);                 // before the first key: nothing to show
    // Nothing is logged, so the object goes on showing the position from 400.
    EXPECT_EQ(seen, object->Log.size());
}

TEST_F(Animation, SetTimeAppliesOnlyTheKeyAtTheTimeAndMoveTimeEveryKeyPassed)
{
    struct Case { const char* Name; bool Move; int Time; std::vector<int> Keys; };
    const Case cases[] = {
        {"SetTime", false, 200, {200}},
        {"MoveTime", true, 250, {100, 200}},
        {"SetTime between keys", false, 150, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // No interpolation here either, so that an empty list really means that no key was
        // applied.
        auto object = MakeObject({0, 100, 200, 300}, false);
        object->Play();
        RunTo(*object, 0);
        // Pausing after the key at 0 was applied fixes the starting point. MoveTime to 250 then
        // passes 100 and 200, while SetTime to 200 jumps there and applies just the key at 200,
        // skipping 100.
        object->Pause();
        const size_t seen = object->Log.size();
        if (c.Move)
            object->MoveTime(c.Time, true);
        else
            object->SetTime(c.Time, true);
        // The list is compared twice: here, right after the call, and again after time has gone
        // by, to show that the paused object adds nothing later.
        EXPECT_EQ(c.Keys, KeyTimes(*object, seen));
        EXPECT_EQ(CTestClipObject::AnimationStatePaused, object->GetAnimationState());
        // A paused timer stands, so nothing more is evaluated.
        Advance(500);
        object->UpdateState();
        EXPECT_EQ(c.Keys, KeyTimes(*object, seen));
    }
}

TEST_F(Animation, SetTimePastTheEndOfAFinishedPlayOnceObjectChangesNothing)
{
    auto object = MakeObject({0, 1000});
    object->Play();
    RunTo(*object, 0);
    // Runs beyond the end at 1000, so the play-once object is finished before the time is set
    // again. A stopped object, by contrast, would log a state for the time set.
    RunTo(*object, 1500);
    const size_t seen = object->Log.size();
    const float shown = object->GetPos().X;
    object->SetTime(2000, true);
    EXPECT_EQ(seen, object->Log.size());
    EXPECT_FLOAT_EQ(shown, object->GetPos().X);
}

TEST_F(Animation, TransportMovesTheTimerAndTheState)
{
    auto object = MakeObject({0, 1000});
    EXPECT_EQ(CTestClipObject::AnimationStateStopped, object->GetAnimationState());
    EXPECT_TRUE(object->GetTimer()->IsPaused());
    Advance(300);
    // The timer starts paused, so the 300 ms that went by do not count.
    EXPECT_EQ(0.0f, object->GetTimer()->GetTime());

    object->Play();
    RunTo(*object, 400);
    object->Pause();
    EXPECT_TRUE(object->GetTimer()->IsPaused());
    Advance(300);
    // The pause came at 400, and the 300 ms after it leave the place unchanged.
    EXPECT_EQ(400u, object->GetTime());

    // Playing again applies the keys of the current time again.
    object->SetTime(1000, true);
    // Taken after SetTime, which may itself apply the key at 1000, so that just the entry caused
    // by playing again is counted.
    const size_t seen = object->Log.size();
    object->Play();
    object->UpdateState();
    EXPECT_EQ(std::vector<int>{1000}, KeyTimes(*object, seen));

    object->Stop();
    EXPECT_EQ(0.0f, object->GetTimer()->GetTime());
    EXPECT_TRUE(object->GetTimer()->IsPaused());
    EXPECT_EQ(CTestClipObject::AnimationStateStopped, object->GetAnimationState());
    // Stop resets the timer but leaves the shown state alone; the position changes at the next
    // evaluation.
    EXPECT_FLOAT_EQ(1000.0f, object->GetPos().X);   // nothing evaluated yet
}

TEST_F(Animation, EditsKeyStatesAndIgnoresValuesOutOfRange)
{
    auto object = MakeObject({0, 1000});
    // A second key at the same time is refused and leaves the two existing keys as they were.
    EXPECT_FALSE(object->InsertKeyState(1000, true, MakeState(5), false));
    EXPECT_EQ(2u, object->EnumKeyStates());
    EXPECT_TRUE(object->InsertKeyState(500, true, MakeState(5), false));
    EXPECT_TRUE(object->InsertKeyState(-20, true, MakeState(6), false));
    std::vector<int> times;
    for (auto keys = object->GetKeyStates(); !keys.IsEnd(); keys.Next())
        times.push_back(keys.Get().Time);
    // Insertion keeps the keys sorted by time, wherever they are added, and a negative time is
    // accepted as the first key.
    EXPECT_EQ((std::vector<int>{-20, 0, 500, 1000}), times);

    CTestClipObject::KeyState* key = object->FindKeyState(500);
    ASSERT_NE(nullptr, key);
    CTestClipObject::KeyState stranger;
    // A key state that is not in the object's own list is refused, even though the pointer itself
    // is valid.
    EXPECT_FALSE(object->DeleteKeyState(&stranger, false));
    EXPECT_TRUE(object->DeleteKeyState(key, false));
    EXPECT_EQ(nullptr, object->FindKeyState(500));

    object->SetAnimationType(CTestClipObject::AnimationTypePingPong);
    // Types run from 0 to 2 and directions from 0 to 1. A value outside the range leaves the
    // earlier setting in place instead of resetting it.
    object->SetAnimationType(3);
    object->SetAnimationType(-1);
    EXPECT_EQ(CTestClipObject::AnimationTypePingPong, object->GetAnimationType());
    object->SetAnimationDirection(CTestClipObject::AnimationDirectionBackward);
    object->SetAnimationDirection(2);
    EXPECT_EQ(CTestClipObject::AnimationDirectionBackward, object->GetAnimationDirection());

    object->Play();
    RunTo(*object, 300);
    // Clearing the keys of a playing object also stops it and resets its timer. The period is then
    // 0, and asking for the place must still give 0 rather than divide by that period.
    object->ClearKeyStates();
    EXPECT_EQ(0u, object->EnumKeyStates());
    EXPECT_EQ(CTestClipObject::AnimationStateStopped, object->GetAnimationState());
    EXPECT_EQ(0.0f, object->GetTimer()->GetTime());
    EXPECT_EQ(0, object->GetPeriodTime());
    EXPECT_EQ(0u, object->GetTime());
}

TEST_F(Animation, ACopyRunsOnACloneOfTheTimer)
{
    auto object = MakeObject({0, 1000});
    object->Play();
    RunTo(*object, 300);
    // Clone returns a raw pointer that the caller owns. The copy takes over the time of 300 and
    // keeps playing on a timer of its own.
    std::unique_ptr<CClipObject> copy(object->Clone());
    EXPECT_NE(object->GetTimer(), copy->GetTimer());
    EXPECT_EQ(300.0f, copy->GetTimer()->GetTime());
    Advance(100);
    EXPECT_EQ(400.0f, copy->GetTimer()->GetTime());
    object.reset();
    copy->UpdateState();                        // the source's keys are gone; the copy has its own
    EXPECT_FLOAT_EQ(400.0f, copy->GetPos().X);
}

// Hand-written files can hold keys that the editor never makes; every evaluation still ends.
TEST_F(Animation, DegenerateKeysEndEveryEvaluation)
{
    struct Case { const char* Name; std::string Xml; int SetTimeTo; };
    // In the text, at is the play mode (1 loop, 2 ping-pong, play once without it), ad="1" plays
    // backward, t is a key's time and itpl turns on interpolation after it. Keys that all lie at 0
    // make a period of 0, and a last key before the first makes a negative span; a walk that
    // advanced by such a period would never reach its target.
    const Case cases[] = {
        {"all keys at 0, looping", R"(<test at="1"><kp t="0"/><kp t="0"/><kp t="0"/></test>)", 0},
        {"all keys at 0, ping-pong", R"(<test at="2"><kp t="0"/><kp t="0"/></test>)", 0},
        {"last key before the first, ping-pong", R"(<test at="2"><kp t="1000"/><kp t="500"/></test>)", 0},
        {"last key before the first, looping backward",
         R"(<test at="1" ad="1"><kp t="1000"/><kp t="0"/><kp t="-400"/></test>)", 0},
        {"out of order, ping-pong", R"(<test at="2"><kp t="0" itpl="true"/><kp t="1000"/><kp t="500"/></test>)", 0},
        {"one key, looping", R"(<test at="1"><kp t="0"/></test>)", 0},
        {"negative time, looping", R"(<test at="1"><kp t="0" itpl="true"/><kp t="1000"/></test>)", -50},
        {"negative time, ping-pong backward",
         R"(<test at="2" ad="1"><kp t="0" itpl="true"/><kp t="1000" itpl="true"/></test>)", -50},
        {"negative time, once", R"(<test><kp t="0" itpl="true"/><kp t="1000"/></test>)", -50},
    };
    test::CXmlTree tree;
    struct NoPaths : CClipObject::LoadPathHelper
    {
        // No key in these texts names a path, so the loader needs no real path object.
        CPathObject* GetPathObject(const std::wstring&) override { return nullptr; }
    } paths;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Object object;
        object.Load(tree.Load(c.Xml), paths);
        // Caps the states an object may apply, so a walk without end fails the test instead of
        // hanging it.
        object.ApplyLimit = 10000;
        object.Play();
        const auto run = [&] {
            // Mixes small steps with jumps across one or more periods, because each takes a
            // different way through the keys.
            for (int t : {0, 16, 500, 1000, 1016, 2400, 5000})
                RunTo(object, t);
            object.SetTime(c.SetTimeTo, true);
            Advance(30);
            object.UpdateState();
            // After the 30 ms the time is SetTimeTo + 30, so this moves back by 50 and ends before
            // 0 in every case. The last move then crosses the whole animation forward.
            object.MoveTime(c.SetTimeTo - 20, true);
            object.MoveTime(3000, true);
        };
        EXPECT_NO_THROW(run());
        // NaN is the one float value that differs from itself, so comparing the position with
        // itself finds it.
        for (const auto& entry : object.Log)
            EXPECT_EQ(entry.State.Pos.X, entry.State.Pos.X) << "no state may be made of NaN";
    }
}

TEST_F(Animation, ThePlaceInTheAnimationStaysWithinItForEveryTime)
{
    struct Case { const char* Name; std::string Xml; int Time; uint32_t Expected; };
    // Play-once times are held at the start, which is 1000 when playing backward. Looping times
    // wrap upward: -50 + 1000 = 950, and -2050 needs three cycles to reach 950 as well. Playing
    // backward mirrors that to 1000 - 950 = 50. Ping-pong wraps by 2000, so -50 becomes 1950,
    // which is 50 on the way back. The last time leaves -1520 after whole periods, and -1520 +
    // 2000 = 480.
    const Case cases[] = {
        {"once", R"(<test><kp t="0"/><kp t="1000"/></test>)", -50, 0},
        {"once backward", R"(<test ad="1"><kp t="0"/><kp t="1000"/></test>)", -50, 1000},
        {"loop", R"(<test at="1"><kp t="0"/><kp t="1000"/></test>)", -50, 950},
        {"loop, cycles back", R"(<test at="1"><kp t="0"/><kp t="1000"/></test>)", -2050, 950},
        {"loop backward", R"(<test at="1" ad="1"><kp t="0"/><kp t="1000"/></test>)", -50, 50},
        {"loop backward, keys out of order", R"(<test at="1" ad="1"><kp t="500"/><kp t="0"/><kp t="1000"/></test>)",
         -50, 50},
        {"ping-pong", R"(<test at="2"><kp t="0"/><kp t="1000"/></test>)", -50, 50},
        {"ping-pong backward", R"(<test at="2" ad="1"><kp t="0"/><kp t="1000"/></test>)", -50, 950},
        {"ping-pong, near the lowest time", R"(<test at="2"><kp t="0"/><kp t="1000"/></test>)", -2147483520, 480},
    };
    test::CXmlTree tree;
    struct NoPaths : CClipObject::LoadPathHelper
    {
        CPathObject* GetPathObject(const std::wstring&) override { return nullptr; }
    } paths;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Object object;
        object.Load(tree.Load(c.Xml), paths);
        object.SetTime(c.Time, false);
        EXPECT_EQ(c.Expected, object.GetTime());
    }
}

// Moving a looping object across a million cycles walks only the last of them: its keys are
// applied, so the object ends showing what the whole walk would have left.
TEST_F(Animation, MovingAcrossManyCyclesAppliesOnlyTheLastOnes)
{
    struct Case { const char* Name; int32_t Type, Direction; float Shown; uint32_t Time; };
    // The loop's place is the remainder by 20, which is 4, or 20 - 4 = 16 backward. Ping-pong has
    // a period of 40 with remainder 24, so it is on its way back at 40 - 24 = 16, or at 4 when
    // started backward. Without interpolation the last key passed shows: 0 or 20.
    const Case cases[] = {
        {"loop", CTestClipObject::AnimationTypeLoop, 0, 0.0f, 4},
        {"loop backward", CTestClipObject::AnimationTypeLoop, 1, 20.0f, 16},
        {"ping-pong", CTestClipObject::AnimationTypePingPong, 0, 20.0f, 16},
        {"ping-pong backward", CTestClipObject::AnimationTypePingPong, 1, 0.0f, 4},
    };
    // Whole 20 and 40 ms cycles and 24 ms more, a time the timer's float holds exactly.
    constexpr int32_t Far = 20000000 + 24;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The keys lie 10 ms apart, so the move spans a million loop cycles, and walking all of
        // them would apply millions of keys.
        auto object = MakeObject({0, 10, 20}, false);
        object->SetAnimationType(c.Type);
        object->SetAnimationDirection(c.Direction);
        object->Play();
        RunTo(*object, 0);
        object->Pause();
        const size_t seen = object->Log.size();
        // Far above the expected dozen keys but far below a full walk, so walking every cycle
        // fails at once.
        object->ApplyLimit = seen + 100;
        ASSERT_NO_THROW(object->MoveTime(Far, true));
        const std::vector<int> keys = KeyTimes(*object, seen);
        EXPECT_GE(keys.size(), 3u) << "at least the last cycle's keys";
        EXPECT_LE(keys.size(), 12u) << "no more than two cycles' keys";
        EXPECT_FLOAT_EQ(c.Shown, object->GetPos().X);
        EXPECT_EQ(c.Time, object->GetTime());
    }
}

TEST_F(Animation, ANegativeTimeWhilePlayingInterpolatesNothingBeforeTheFirstKey)
{
    auto object = MakeObject({0, 1000});
    object->SetAnimationType(CTestClipObject::AnimationTypeLoop);
    object->Play();
    RunTo(*object, 500);
    const size_t seen = object->Log.size();
    // In a loop, -50 gives the place 950, yet no state is shown for it. The 30 ms that follow
    // bring the time to -20, still before the first key, so the log must not grow.
    object->SetTime(-50, true);
    Advance(30);
    object->UpdateState();
    EXPECT_EQ(seen, object->Log.size());
    RunTo(*object, 0);                          // time reaches the first key again
    EXPECT_EQ(std::vector<int>{0}, KeyTimes(*object, seen));
    // Normal playing resumes after the negative stretch: 100 ms past the first key the position is
    // interpolated to 100 again.
    RunTo(*object, 100);
    EXPECT_FLOAT_EQ(100.0f, object->GetPos().X);
}

}  // namespace
}  // namespace oxel::misc::anim
