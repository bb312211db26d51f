// Scene effects: the alpha fade over its own timer and the list that advances and drops effects.
#include "scene/AlphaEffect.h"
#include "scene/EffectsList.h"
#include "tests/scene/SceneFixture.h"

namespace {

using namespace zorn;
using zorn::test::CProbe;
using zorn::test::CSceneFixture;

using SceneEffects = CSceneFixture;

// Moves the fixture's clock forward by hand, calls Update and reads the alpha the effect left on
// its object. A running fade sets the alpha from the share of its duration that has passed; the
// first update beyond the duration sets it to -1 and ends the effect, and the list then drops it.
// The list is a shared instance, and both tests that use it end with a count of zero.
TEST_F(SceneEffects, AFadeOutFollowsItsTimerAndEndsAfterItsDuration)
{
    CBaseSceneObjectPtr object(new CProbe(L"p", nullptr));
    CEffectsList& list = CEffectsList::Instance();
    list.AddEffect(new CAlphaEffect(object, false, false, 500.0f, nullptr));
    struct Step
    {
        double AdvanceMs;
        float Alpha;
        size_t Effects;
    };
    // Of 500 ms, 125 leave 1 - 0.25 = 0.75 and 375 leave 0.25. At exactly 500 the alpha is 0 but
    // the effect still counts; one millisecond more ends it.
    const Step steps[] = {{125, 0.75f, 1}, {250, 0.25f, 1}, {125, 0.0f, 1}, {1, -1.0f, 0}};
    double now = 0;
    for (const Step& step : steps)
    {
        Advance(step.AdvanceMs);
        now += step.AdvanceMs;
        list.Update();
        EXPECT_FLOAT_EQ(step.Alpha, object->GetFadeAlpha()) << "at " << now << " ms";
        EXPECT_EQ(step.Effects, list.EnumEffects()) << "at " << now << " ms: at the duration it still runs";
    }
}

TEST_F(SceneEffects, FadesInKeepOpaqueOrLeaveTheAlphaForVeryShortDurations)
{
    struct Case
    {
        const char* Name;
        bool FadeIn, KeepOpaque;
        float Duration;
        float AtZero, At40;
    };
    // Forty of 200 ms give 40 / 200 = 0.2 for the fade in. The two shortest durations keep the
    // preset alpha at time zero, where no share is worked out, and are over by 40 ms.
    const Case cases[] = {
        {"fade in", true, false, 200.0f, 0.0f, 0.2f},
        {"kept opaque", false, true, 200.0f, 1.0f, 1.0f},
        {"duration 0: untouched at 0, ended after", true, false, 0.0f, 0.5f, -1.0f},
        {"duration 0.1: the same", false, false, 0.1f, 0.5f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        CBaseSceneObjectPtr object(new CProbe(L"p", nullptr));
        // A preset of 0.5 tells an untouched alpha from the 0, 1 or -1 an effect would set.
        object->SetFadeAlpha(0.5f);
        CBaseEffectPtr effect(new CAlphaEffect(object, c.FadeIn, c.KeepOpaque, c.Duration, nullptr));
        EXPECT_TRUE(effect->Update());
        EXPECT_FLOAT_EQ(c.AtZero, object->GetFadeAlpha());
        Advance(40);
        effect->Update();
        EXPECT_FLOAT_EQ(c.At40, object->GetFadeAlpha());
    }
}

TEST_F(SceneEffects, APausedParentTimerHoldsTheFade)
{
    oxel::core::CTimer* parent = Application->GetTimeManager().AttachTimer(L"scene_fades", nullptr);
    CBaseSceneObjectPtr object(new CProbe(L"p", nullptr));
    CBaseEffectPtr effect(new CAlphaEffect(object, true, false, 100.0f, parent));
    Advance(25);
    effect->Update();
    EXPECT_FLOAT_EQ(0.25f, object->GetFadeAlpha());
    parent->Pause(true);
    Advance(50);
    EXPECT_TRUE(effect->Update());
    EXPECT_FLOAT_EQ(0.25f, object->GetFadeAlpha());
    parent->Pause(false);
    // The 50 ms under pause do not count: 25 + 50 = 75 of 100 ms, hence 0.75.
    Advance(50);
    effect->Update();
    EXPECT_FLOAT_EQ(0.75f, object->GetFadeAlpha());
    // The effect was given the parent timer as a plain pointer, so it goes before the timer is
    // removed.
    effect.reset();
    Application->GetTimeManager().RemoveTimer(parent);
}

TEST_F(SceneEffects, TheListDropsFinishedEffectsAndClearsWithoutALastStep)
{
    CEffectsList& list = CEffectsList::Instance();
    CBaseSceneObjectPtr object(new CProbe(L"p", nullptr));
    list.AddEffect(new CBaseEffect());
    list.AddEffect(new CAlphaEffect(object, false, false, 100.0f, nullptr));
    list.AddEffect(nullptr);
    EXPECT_EQ(2u, list.EnumEffects()) << "an empty effect is refused";
    Advance(50);
    list.Update();
    EXPECT_EQ(1u, list.EnumEffects()) << "the base effect goes at the first update";
    EXPECT_FLOAT_EQ(0.5f, object->GetFadeAlpha());
    // Clearing is not an ending: an effect that ran out would have left -1, whereas here the 0.5
    // from 50 of 100 ms remains.
    list.Clear();
    EXPECT_EQ(0u, list.EnumEffects());
    EXPECT_FLOAT_EQ(0.5f, object->GetFadeAlpha()) << "the last update's alpha stays";
    EXPECT_EQ(1, object->GetRefCount()) << "the effect let the object go";

    // An effect without an object ends at once and touches nothing.
    list.AddEffect(new CAlphaEffect(nullptr, true, false, 100.0f, nullptr));
    list.Update();
    EXPECT_EQ(0u, list.EnumEffects());
}

}  // namespace
