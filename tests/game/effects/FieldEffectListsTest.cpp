// The field's effect lists: update order, deletion of finished effects, drawing order, effects
// added while the lists are walked, and the game timer that drives them.
#include "game/gameplay/FieldEffectLists.h"

#include "framework/core/Application.h"
#include "framework/core/TimeManager.h"
#include "framework/misc/Assert.h"
#include "game/effects/BaseFieldEffect.h"
#include "game/effects/visual/BaseVisualFieldEffect.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace brim;
using oxel::core::CTimeManager;
using oxel::core::CTimer;
using oxel::core::CTimeSource;

namespace {

// Runs the effect lists with small recording effects and compares the order of their calls with
// the expected one. The effects write their updates, draws and deletion into one journal per test,
// and a hook inside Update lets an effect finish itself or add others while the lists are being
// walked. Time comes from this variable, which a test moves by hand and then passes on to the
// timers with a manager update. The last two tests use plain base effects to check that they draw
// nothing and which timer theirs runs under.
double g_Now = 0.0;
double ManualClock() { return g_Now; }

using Journal = std::vector<std::string>;

// Writes each call into a journal as "<name>:<call>"; a hook may run inside Update.
template <typename Base>
class CJournalEffect : public Base
{
public:
    // The arguments after the name go to the base unchanged: the parent timer, and for a visual
    // effect its layer too. The journal is kept by reference and must outlive the effect, whose
    // destructor still writes to it.
    template <typename... Args>
    CJournalEffect(Journal& _journal, std::string _name, Args... _args)
        : Base(_args...), m_Journal(_journal), m_Name(std::move(_name))
    {
    }
    ~CJournalEffect() override { m_Journal.push_back(m_Name + ":deleted"); }

    // The entry is written before the hook runs, so whatever the hook causes comes later in the
    // journal. The base's Update is not called; an effect finishes here only if a hook or the test
    // marks it.
    void Update() override
    {
        m_Journal.push_back(m_Name + ":update");
        if (OnUpdate)
            OnUpdate(*this);
    }
    void DrawUnderCaps(oxel::graphics::CRenderer*) override { m_Journal.push_back(m_Name + ":under"); }
    void Draw(oxel::graphics::CRenderer*) override { m_Journal.push_back(m_Name + ":draw"); }

    std::function<void(CJournalEffect&)> OnUpdate;

protected:
    Journal& m_Journal;
    std::string m_Name;
};

// The shared template can override only what both bases declare. The shader pass is journaled
// here, for visual effects alone.
class CJournalVisual : public CJournalEffect<effects::visual::CBaseVisualFieldEffect>
{
public:
    CJournalVisual(Journal& _journal, std::string _name, CTimer* _parent, int32_t _layer)
        : CJournalEffect(_journal, std::move(_name), _parent, _layer)
    {
    }
    void DrawShaderPass(oxel::graphics::CRenderer*) override { m_Journal.push_back(m_Name + ":shader"); }
};

using CJournalField = CJournalEffect<effects::CBaseFieldEffect>;

class FieldEffectLists : public testing::Test
{
protected:
    FieldEffectLists()
    {
        // The clock is a global, so each test sets it back. It is installed before the manager is
        // made, so that the manager starts from 5000 and not from the real time.
        g_Now = 5000.0;
        CTimeSource::SetClock(&ManualClock);
        Manager = std::make_unique<CTimeManager>();
        Manager->Update();
        GameTimer = Manager->AttachTimer(L"game_timer", nullptr);
    }
    ~FieldEffectLists() override
    {
        // The effects go first, since their timers hang under the manager's game timer. The clock
        // goes last, as it is a static setting that would outlast the test.
        Lists.Clear();
        Manager.reset();
        CTimeSource::SetClock(nullptr);
    }

    // The effect is created bare; the list it is added to takes it over and deletes it once
    // finished.
    CJournalVisual* Visual(const std::string& _name, int32_t _layer)
    {
        return new CJournalVisual(Log, _name, GameTimer, _layer);
    }
    CJournalField* Field(const std::string& _name) { return new CJournalField(Log, _name, GameTimer); }

    // Every journal entry of one kind of call, in order.
    Journal Calls(const std::string& _call) const
    {
        Journal names;
        // For "zero:under" and the call "under", the last 5 of 10 characters match and the first
        // 10 - 5 - 1 = 4 are kept: "zero". The size check comes first because the subtraction is
        // unsigned and would wrap on a shorter entry.
        for (const std::string& entry : Log)
            if (entry.size() > _call.size() && entry.compare(entry.size() - _call.size(), _call.size(), _call) == 0)
                names.push_back(entry.substr(0, entry.size() - _call.size() - 1));
        return names;
    }

    void DrawAll()
    {
        // A null renderer will do, because the journal effects never touch it.
        Lists.DrawVisualUnderCaps(nullptr);
        Lists.DrawEffects(nullptr);
        Lists.DrawVisualEffects(nullptr);
        Lists.DrawVisualShaderPass(nullptr);
    }

    std::unique_ptr<CTimeManager> Manager;
    CTimer* GameTimer = nullptr;
    Journal Log;
    CFieldEffectLists Lists;
};

TEST_F(FieldEffectLists, VisualEffectsDrawByLayerWithTheNewestOfALayerFirst)
{
    Lists.AddVisualEffect(Visual("first5", 5));
    Lists.AddVisualEffect(Visual("zero", 0));
    Lists.AddVisualEffect(Visual("second5", 5));
    Lists.AddEffect(Field("field"));
    DrawAll();
    // Added as first5, zero, second5: layer 0 goes ahead of layer 5, and second5 is put before the
    // older first5. The field effect is absent although it would journal an under-caps call, as
    // these two passes walk the visual effects only.
    const Journal order{"zero", "second5", "first5"};
    EXPECT_EQ(order, Calls("under"));
    EXPECT_EQ(order, Calls("shader"));
    // The field effects draw after the caps, before the visual effects' main pass.
    const Journal draws{"field", "zero", "second5", "first5"};
    EXPECT_EQ(draws, Calls("draw"));
    EXPECT_EQ(1, Lists.GetEffectsCount());
    EXPECT_EQ(3, Lists.GetVisualEffectsCount());

    Log.clear();
    Lists.Update();
    // The visual list is updated in its drawing order, and the field effects follow.
    const Journal updates{"zero", "second5", "first5", "field"};
    EXPECT_EQ(updates, Calls("update"));
}

TEST_F(FieldEffectLists, AnEffectThatFinishesInItsUpdateIsGoneBeforeTheNextIsUpdated)
{
    CJournalField* first = Field("first");
    first->OnUpdate = [](CJournalField& _self) { _self.SetFinished(true); };
    Lists.AddEffect(first);
    Lists.AddEffect(Field("second"));
    Lists.Update();
    // The deletion stands between the two updates: a finished effect is removed at once, not in a
    // sweep after the walk.
    const Journal expected{"first:update", "first:deleted", "second:update"};
    EXPECT_EQ(expected, Log);
    EXPECT_EQ(1, Lists.GetEffectsCount());
    Log.clear();
    DrawAll();
    EXPECT_EQ(Journal{"second"}, Calls("draw"));
}

TEST_F(FieldEffectLists, AnEffectMarkedFinishedFromOutsideGetsOneMoreUpdate)
{
    CJournalField* effect = Field("marked");
    Lists.AddEffect(effect);
    // The mark is acted on only after the effect's own Update, so setting it beforehand does not
    // skip that call.
    effect->SetFinished(true);
    Lists.Update();
    const Journal expected{"marked:update", "marked:deleted"};
    EXPECT_EQ(expected, Log);
    EXPECT_EQ(0, Lists.GetEffectsCount());
}

TEST_F(FieldEffectLists, EffectsAddedDuringTheWalkAreUpdatedInTheSamePass)
{
    // A visual effect makes a field effect, which in turn makes another and finishes itself:
    // as the cap move makes the match destruction, and the field drop the new caps.
    CJournalVisual* maker = Visual("maker", 0);
    maker->OnUpdate = [this](auto& _self) {
        Lists.AddEffect(Field("child"));
        _self.OnUpdate = nullptr;
    };
    CJournalField* parent = Field("parent");
    parent->OnUpdate = [this](CJournalField& _self) {
        CJournalField* appended = Field("appended");
        // This one finishes in its first update, so it is created, updated and deleted within a
        // single pass.
        appended->OnUpdate = [](CJournalField& _appended) { _appended.SetFinished(true); };
        Lists.AddEffect(appended);
        _self.SetFinished(true);
    };
    Lists.AddVisualEffect(maker);
    Lists.AddEffect(parent);
    Lists.Update();
    // The maker's child joins the field list behind parent, and parent then adds appended behind
    // child. Parent's removal must not disturb the walk, which goes on to child and appended. Only
    // child is left, hence the count of 1.
    const Journal expected{"maker:update", "parent:update", "parent:deleted", "child:update",
                           "appended:update", "appended:deleted"};
    EXPECT_EQ(expected, Log);
    EXPECT_EQ(1, Lists.GetEffectsCount());
}

TEST_F(FieldEffectLists, AVisualEffectHandedAsAFieldEffectIsReported)
{
    // Set up before the call, because the report is raised inside AddEffect.
    oxel::test::CExpectAssertReports reports{"!_effect->IsVisual()", 1};
    Lists.AddEffect(Visual("misplaced", 3));
    EXPECT_EQ(1u, reports.Count());
}

TEST_F(FieldEffectLists, APausedGameTimerStopsEveryEffect)
{
    CJournalField* field = Field("field");
    CJournalVisual* visual = Visual("visual", 1);
    Lists.AddEffect(field);
    Lists.AddVisualEffect(visual);
    ASSERT_NE(nullptr, field->GetTimer());
    ASSERT_NE(nullptr, visual->GetTimer());
    // Each effect has a timer of its own below the game timer, which is how one pause reaches them
    // all.
    EXPECT_EQ(GameTimer, field->GetTimer()->GetParent());
    EXPECT_TRUE(field->GetTimer()->GetId().GetString().empty());

    g_Now += 40.0;
    Manager->Update();
    EXPECT_FLOAT_EQ(40.0f, field->GetTimer()->GetTime());
    GameTimer->Pause(true);
    g_Now += 100.0;
    Manager->Update();
    EXPECT_FLOAT_EQ(40.0f, field->GetTimer()->GetTime());
    EXPECT_FLOAT_EQ(40.0f, visual->GetTimer()->GetTime());
    GameTimer->Pause(false);
    g_Now += 10.0;
    // 40 ms before the pause and 10 after it give 50, not 150: the 100 ms spent paused are not
    // made up later.
    Manager->Update();
    EXPECT_FLOAT_EQ(50.0f, visual->GetTimer()->GetTime());
}


using FieldEffectDrawing = oxel::test::CRendererFixture;

TEST_F(FieldEffectDrawing, ABaseOnlyEffectDrawsNothingInAnyPass)
{
    // Declared before the lists, so the effects are destroyed while the manager of their timers
    // still exists.
    CTimeManager manager;
    CFieldEffectLists lists;
    lists.AddVisualEffect(new effects::visual::CBaseVisualFieldEffect(manager.GetRoot(), 0));
    lists.AddEffect(new effects::CBaseFieldEffect(manager.GetRoot()));
    OpenWindow(1024, 768);
    ASSERT_TRUE(Renderer->BeginScene());
    // Cleared once the scene has begun, so that only draws from the four passes can be counted.
    Device->ClearRecords();
    lists.DrawVisualUnderCaps(Renderer.get());
    lists.DrawEffects(Renderer.get());
    lists.DrawVisualEffects(Renderer.get());
    lists.DrawVisualShaderPass(Renderer.get());
    Renderer->EndScene();
    EXPECT_TRUE(Device->Draws.empty());
    // The base Update does not finish an effect, so both are still in their lists.
    lists.Update();
    EXPECT_EQ(1, lists.GetEffectsCount());
    EXPECT_EQ(1, lists.GetVisualEffectsCount());
}

TEST(FieldEffect, WithoutAParentItsTimerRunsUnderTheRoot)
{
    // With a null parent the timer is attached under the root of the application's time manager,
    // so an application has to exist before the effect and outlive it.
    oxel::core::CApplication application;
    effects::visual::CBaseVisualFieldEffect effect(nullptr, 7);
    ASSERT_NE(nullptr, effect.GetTimer());
    EXPECT_EQ(application.GetTimeManager().GetRoot(), effect.GetTimer()->GetParent());
    EXPECT_EQ(7, effect.GetLayer());
    EXPECT_TRUE(effect.IsVisual());
    EXPECT_FALSE(effect.IsFinished());
}

}  // namespace
