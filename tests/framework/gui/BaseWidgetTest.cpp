// The widget tree: layers, deferred removal, drawing, flags and the conversion of points.
#include "framework/gui/BaseWidget.h"

#include "framework/core/Application.h"
#include "framework/gui/Effect.h"
#include "framework/gui/Widget.h"
#include "framework/misc/LifeToken.h"
#include "tests/support/AssertReports.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RecordingWidget.h"
#include "tests/support/RendererFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace oxel::gui {
namespace {

using misc::Vector;
using test::CRecordingWidget;
using test::MakeRecordingWidget;
using Log = CRecordingWidget::Log;

constexpr uint32_t LineList = 2;

// The ids of the children, front to back.
std::vector<std::wstring> ChildIds(const CBaseWidget& _parent)
{
    std::vector<std::wstring> ids;
    for (auto it = _parent.GetWidgets(); !it.IsEnd(); it.Next())
        ids.push_back(it.Get()->GetId());
    return ids;
}

size_t Count(const Log& _log, const std::string& _entry)
{
    return static_cast<size_t>(std::count(_log.begin(), _log.end(), _entry));
}

class BaseWidgetDrawing : public test::CRendererFixture
{
protected:
    void SetUp() override
    {
        CRendererFixture::SetUp();
        OpenWindow(1024, 768);
        ASSERT_TRUE(Renderer->BeginScene());
        Device->ClearRecords();
    }
    std::vector<test::CRecordingDX::Draw> Finish()
    {
        Renderer->EndScene();
        return Device->Draws;
    }
};

TEST(BaseWidget, AdaptPosRoundsHalfAwayFromZero)
{
    auto log = std::make_shared<Log>();
    auto widget = MakeRecordingWidget("w", log);
    widget->SetOffset(0.5f, 0.5f);
    struct Case { int X, Y, ExpectedX, ExpectedY; };
    const Case cases[] = {
        {3, 3, 3, 3},       // 2.5 rounds up
        {-2, -2, -3, -3},   // -2.5 rounds away from zero
        {1, 0, 1, -1},      // 0.5 and -0.5
        {0, 0, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "point (" << c.X << ", " << c.Y << ")");
        const Vector<int> local = widget->AdaptPos(Vector<int>(c.X, c.Y));
        EXPECT_EQ(c.ExpectedX, local.X);
        EXPECT_EQ(c.ExpectedY, local.Y);
    }
}

TEST(BaseWidget, AddWidgetOrdersChildrenByLayer)
{
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);

    // An empty parent gives a top-layer child layer 1; so does one with only always-on-top ones.
    auto on_top = MakeRecordingWidget("on_top", log, CWidget::LayerAlwaysOnTop);
    parent->AddWidget(on_top);
    auto first = MakeRecordingWidget("first", log);
    parent->AddWidget(first);
    EXPECT_EQ(1u, first->GetLayer());

    auto five = MakeRecordingWidget("five", log, 5);
    parent->AddWidget(five);
    // A top-layer child takes the front-most layer that is not always on top, and goes in
    // front of the children of that layer.
    auto second = MakeRecordingWidget("second", log);
    parent->AddWidget(second);
    EXPECT_EQ(5u, second->GetLayer());
    auto also_one = MakeRecordingWidget("also_one", log, 1);
    parent->AddWidget(also_one);
    EXPECT_EQ((std::vector<std::wstring>{L"on_top", L"second", L"five", L"also_one", L"first"}), ChildIds(*parent));

    // Adding a child again changes nothing.
    parent->AddWidget(first);
    parent->AddWidget(nullptr);
    EXPECT_EQ(5u, ChildIds(*parent).size());
    EXPECT_EQ(parent.get(), first->GetParentWidget());

    // A layer change sorts at the next update, stably and unsigned.
    first->SetLayer(7);
    EXPECT_EQ(L"first", ChildIds(*parent).back());
    parent->Update();
    EXPECT_EQ((std::vector<std::wstring>{L"on_top", L"first", L"second", L"five", L"also_one"}), ChildIds(*parent));
}

// A recording widget that runs an action of the test after its update and its clicks.
class CActingWidget : public CRecordingWidget
{
public:
    using CRecordingWidget::CRecordingWidget;
    void DoUpdate() override
    {
        CRecordingWidget::DoUpdate();
        if (OnUpdate)
            OnUpdate();
    }
    bool OnMouseDown(const Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override
    {
        const bool handled = CRecordingWidget::OnMouseDown(_point, _button, _modifiers, _broadcast);
        if (OnDown)
            OnDown();
        return handled;
    }

    std::function<void()> OnUpdate;
    std::function<void()> OnDown;
};

TEST(BaseWidget, AChildAddedDuringAWalkWaitsForTheNextWalk)
{
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    boost::intrusive_ptr<CActingWidget> adder(new CActingWidget("adder", log));
    auto late = MakeRecordingWidget("late", log);
    parent->AddWidget(adder);
    adder->OnUpdate = [&] { parent->AddWidget(late); };
    parent->Update();
    EXPECT_EQ((Log{"adder update", "parent update"}), *log);
    EXPECT_EQ((std::vector<std::wstring>{L"late", L"adder"}), ChildIds(*parent)) << "in the list at once";
    adder->OnUpdate = nullptr;
    log->clear();
    parent->Update();
    EXPECT_EQ((Log{"late update", "adder update", "parent update"}), *log);
}

TEST(BaseWidget, AMoveAskedInANestedWalkWaitsForTheOutermostOne)
{
    // The front child's update clicks the parent; the click's walk reaches the back child,
    // which asks to go in front. The list keeps its order until the update's walk ends.
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    boost::intrusive_ptr<CActingWidget> back(new CActingWidget("back", log));
    boost::intrusive_ptr<CActingWidget> front(new CActingWidget("front", log));
    back->At(0, 0, 10, 10);
    front->At(0, 0, 10, 10);
    parent->AddWidget(back);
    parent->AddWidget(front);
    std::vector<std::wstring> during;
    front->OnUpdate = [&] {
        parent->OnMouseDown(Vector<int>(5, 5), CBaseWidget::LeftButton, 0, false);
        during = ChildIds(*parent);
    };
    back->OnDown = [&] { parent->LayChildWidgetInFront(*back, *front); };
    parent->Update();
    EXPECT_EQ((Log{"front update", "parent down 5 5", "front down 5 5", "back down 5 5", "back update", "parent update"}),
              *log);
    EXPECT_EQ((std::vector<std::wstring>{L"front", L"back"}), during);
    EXPECT_EQ((std::vector<std::wstring>{L"back", L"front"}), ChildIds(*parent));
}

TEST(BaseWidget, LayInFrontPlacesAChildDirectlyBeforeAnother)
{
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    auto a = MakeRecordingWidget("a", log, 3);
    auto b = MakeRecordingWidget("b", log, 2);
    auto c = MakeRecordingWidget("c", log, 1);
    parent->AddWidget(a);
    parent->AddWidget(b);
    parent->AddWidget(c);
    c->LayInFront(*b);
    EXPECT_EQ(2u, c->GetLayer());
    parent->Update();
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"c", L"b"}), ChildIds(*parent));
}

// Marks a sibling dead from its own update.
class CKillerWidget : public CRecordingWidget
{
public:
    using CRecordingWidget::CRecordingWidget;
    void DoUpdate() override
    {
        CRecordingWidget::DoUpdate();
        if (Victim)
            GetParentWidget()->RemoveWidget(Victim);
    }
    CWidget* Victim = nullptr;
};

TEST_F(BaseWidgetDrawing, RemovalIsDeferredToTheParentsNextUpdate)
{
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    boost::intrusive_ptr<CKillerWidget> killer(new CKillerWidget("killer", log, 2));
    auto victim = MakeRecordingWidget("victim", log, 1);
    killer->At(0, 0, 10, 10);
    victim->At(20, 0, 10, 10);
    parent->AddWidget(killer);
    parent->AddWidget(victim);
    killer->Victim = victim.get();

    // Still updated in the pass that marked it, since it comes later in the list.
    parent->Update();
    EXPECT_EQ(1u, Count(*log, "victim update"));
    EXPECT_TRUE(victim->GetFlags() & CBaseWidget::FlagDead);
    EXPECT_EQ(parent.get(), victim->GetParentWidget());

    // Still drawn that frame, but it gets no input.
    parent->Draw(Renderer.get());
    Finish();
    EXPECT_EQ(1u, Count(*log, "victim draw"));
    victim->Answer = true;
    EXPECT_FALSE(parent->OnMouseDown(Vector<int>(25, 5), CBaseWidget::LeftButton, 0, false));
    EXPECT_EQ(0u, Count(*log, "victim down 5 5"));

    // Gone after the next update, with its parent pointer cleared; the pointer we hold keeps it.
    killer->Victim = nullptr;
    parent->Update();
    EXPECT_EQ((std::vector<std::wstring>{L"killer"}), ChildIds(*parent));
    EXPECT_EQ(nullptr, victim->GetParentWidget());
    EXPECT_FALSE(parent->RemoveWidget(victim));
}

TEST_F(BaseWidgetDrawing, HiddenChildrenAreNotDrawnButStillUpdatedAndSentInput)
{
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    auto hidden = MakeRecordingWidget("hidden", log);
    hidden->At(0, 0, 10, 10);
    hidden->AddFlags(CBaseWidget::FlagHidden);
    hidden->Answer = true;
    parent->AddWidget(hidden);

    parent->Draw(Renderer.get());
    EXPECT_EQ(0u, Count(*log, "hidden draw"));
    parent->Update();
    EXPECT_EQ(1u, Count(*log, "hidden update"));
    EXPECT_TRUE(parent->OnMouseDown(Vector<int>(5, 5), CBaseWidget::LeftButton, 0, false));
    // Drawn when asked directly.
    hidden->Draw(Renderer.get());
    Finish();
    EXPECT_EQ(1u, Count(*log, "hidden draw"));
}

TEST(BaseWidget, DisabledWidgetsSkipTheirOwnUpdateOnly)
{
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    auto child = MakeRecordingWidget("child", log);
    parent->AddWidget(child);
    parent->AddFlags(CBaseWidget::FlagDisabled);
    parent->Update();
    EXPECT_EQ(0u, Count(*log, "parent update"));
    EXPECT_EQ(1u, Count(*log, "child update"));
}

TEST(BaseWidget, GetWidgetPrefersADirectChildOverADeeperOne)
{
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    auto first = MakeRecordingWidget("first", log, 2);
    auto deep = MakeRecordingWidget("target", log);
    auto direct = MakeRecordingWidget("target", log, 1);
    parent->AddWidget(first);
    first->AddWidget(deep);
    parent->AddWidget(direct);
    direct->AddFlags(CBaseWidget::FlagDead | CBaseWidget::FlagDisabled);
    EXPECT_EQ(direct, parent->GetWidget(L"target", true));
    EXPECT_EQ(deep, first->GetWidget(L"target", false));
    EXPECT_FALSE(parent->GetWidget(L"nothing", true));
    EXPECT_FALSE(first->GetWidget(L"first", true));
}

TEST(BaseWidget, SetFlagsCallsTheHooksBeforeStoringTheWord)
{
    auto log = std::make_shared<Log>();
    auto widget = MakeRecordingWidget("w", log);
    widget->SetFlags(CBaseWidget::FlagHidden | CBaseWidget::FlagDisabled);
    EXPECT_EQ((Log{"w hidden 1 flags 0", "w disabled 1 flags 0"}), *log);
    log->clear();
    widget->RemFlags(CBaseWidget::FlagHidden);
    EXPECT_EQ((Log{"w hidden 0 flags 3"}), *log);
    EXPECT_EQ(CBaseWidget::FlagDisabled, widget->GetFlags());
}

TEST(BaseWidget, ADyingParentClearsTheParentPointersOfChildrenHeldElsewhere)
{
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    auto child = MakeRecordingWidget("child", log);
    parent->AddWidget(child);
    parent.reset();
    EXPECT_EQ(1u, Count(*log, "parent destroyed"));
    EXPECT_EQ(nullptr, child->GetParentWidget());
    // Actions and focus requests of the orphan go nowhere instead of into freed memory.
    child->OnChildAction(L"pressed", child.get());
    child->SetChildFocused(child.get());
}

TEST(BaseWidget, AWidgetReadsAsGoneToWhatEndsWithIt)
{
    // What a dying widget lets go of may watch it: reading it as alive, it would reach a widget
    // whose effects and children are being torn down.
    class CWatchingEffect : public CEffect
    {
    public:
        CWatchingEffect(CBaseWidget& _watched, int& _alive_at_end)
            : m_Watched(&_watched), m_AliveAtEnd(_alive_at_end)
        {
        }
        ~CWatchingEffect() override { m_AliveAtEnd += m_Watched.get() != nullptr ? 1 : 0; }

    private:
        misc::CWatchedLink<CBaseWidget> m_Watched;
        int& m_AliveAtEnd;
    };
    struct Case
    {
        const char* Name;
        bool OnChild;           // the effect is on a child that goes with the widget
    };
    const Case cases[] = {{"its own effect", false}, {"an effect of its child", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        int alive_at_end = 0;
        boost::intrusive_ptr<CWidget> widget(new CWidget(L"widget", 0, 0));
        boost::intrusive_ptr<CWidget> child(new CWidget(L"child", 0, 0));
        widget->AddWidget(child);
        CWidget& carrier = c.OnChild ? *child : *widget;
        carrier.AddEffect(boost::intrusive_ptr<CEffect>(new CWatchingEffect(*widget, alive_at_end)));
        child.reset();
        widget.reset();
        EXPECT_EQ(0, alive_at_end);
    }
}

TEST(BaseWidget, RemoveAllWidgetsDropsChildrenAndTheLayoutAtOnce)
{
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    auto child = MakeRecordingWidget("child", log);
    parent->AddWidget(child);
    parent->RemoveAllWidgets();
    EXPECT_TRUE(ChildIds(*parent).empty());
    EXPECT_EQ(nullptr, child->GetParentWidget());
    EXPECT_FALSE(parent->GetLayoutBox());
}

// A child another widget took while this list was walked waits in it until the next Update; the
// list going (cleared, or its widget dying) leaves the child where it went.
TEST(BaseWidget, AListGoingLeavesAChildTakenDuringItsWalkWithItsNewParent)
{
    for (const bool dies : {false, true})
    {
        SCOPED_TRACE(dies ? "the old parent dies" : "the old parent clears its children");
        auto log = std::make_shared<Log>();
        auto old_parent = MakeRecordingWidget("old", log);
        auto new_parent = MakeRecordingWidget("new", log);
        boost::intrusive_ptr<CActingWidget> mover(new CActingWidget("mover", log));
        old_parent->AddWidget(mover);
        mover->OnUpdate = [&] { new_parent->AddWidget(mover); };
        old_parent->Update();
        mover->OnUpdate = nullptr;
        ASSERT_EQ((std::vector<std::wstring>{L"mover"}), ChildIds(*old_parent)) << "waits in the old list";
        if (dies)
            old_parent.reset();
        else
            old_parent->RemoveAllWidgets();
        EXPECT_EQ(new_parent.get(), mover->GetParentWidget());
        new_parent->Update();
        EXPECT_EQ(new_parent.get(), mover->GetParentWidget());
        EXPECT_EQ((std::vector<std::wstring>{L"mover"}), ChildIds(*new_parent));
    }
}

// A subtree's height is kept from one AddWidget to the next: every change below it, made after
// it was measured, still counts when it is added again.
TEST(BaseWidget, TheDepthLimitSeesEveryChangeBelowASubtreeMeasuredBefore)
{
    using Ptr = boost::intrusive_ptr<CWidget>;
    const auto widget = [] { return Ptr(new CWidget(L"w", 0, 0)); };
    // _levels widgets under _top, built from the bottom up; the lowest one.
    const auto chain_below = [&widget](const Ptr& _top, int _levels) {
        Ptr bottom = widget();
        Ptr top = bottom;
        for (int i = 1; i < _levels; ++i)
        {
            Ptr above = widget();
            above->AddWidget(top);
            top = above;
        }
        _top->AddWidget(top);
        return bottom;
    };
    struct Case
    {
        const char* Label;
        std::function<void(const Ptr& _top, const Ptr& _bottom, const Ptr& _middle)> Change;
        int Height;                             // of the subtree after the change
    };
    const Case cases[] = {
        {"nothing changed", [](const Ptr&, const Ptr&, const Ptr&) {}, 11},
        {"a chain added below its lowest widget",
         [&](const Ptr&, const Ptr& _bottom, const Ptr&) { chain_below(_bottom, 5); }, 16},
        {"its lower half taken by a widget outside",
         [&](const Ptr&, const Ptr&, const Ptr& _middle) { widget()->AddWidget(_middle); }, 5},
        {"its lower half moved below a longer branch of its own",
         [&](const Ptr& _top, const Ptr&, const Ptr& _middle) {
             const Ptr lower = _middle->GetWidgets().Get();
             chain_below(_top, 10)->AddWidget(lower);
         }, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        const Ptr top = widget();
        const Ptr bottom = chain_below(top, 10);
        Ptr middle = top;
        for (int i = 0; i < 5; ++i)
            middle = middle->GetWidgets().Get();
        widget()->AddWidget(top);               // measured here
        c.Change(top, bottom, middle);
        // A parent standing just high enough, and one a level lower.
        const Ptr root = widget();
        const Ptr fits = chain_below(root, CBaseWidget::MaxDepth - c.Height - 1);
        const Ptr deeper = widget();
        fits->AddWidget(deeper);
        {
            const test::CExpectAssertReports refused{"Depth() + _child->Height() <= MaxDepth", 1};
            deeper->AddWidget(top);
        }
        EXPECT_TRUE(ChildIds(*deeper).empty()) << "refused a level too deep";
        fits->AddWidget(top);
        EXPECT_EQ(fits.get(), top->GetParentWidget()) << "taken where it just fits";
    }
}

// "debug_render" is read once per process: tests that switch it on run in a process of their own.
void SwitchDebugRenderOn(core::CApplication& _application)
{
    boost::shared_ptr<core::CSettingsGroup> settings(new core::CSettingsGroup(L"settings"));
    settings->AddValue(L"debug_render", L"true");
    _application.GetSettings().AddChild(settings);
}

TEST_F(BaseWidgetDrawing, DebugOutlinesFollowTheTruncatedOffsetUnlessFloatDrawingIsAsked)
{
    if (test::RunThisTestInChild("the process with debug drawing"))
        return;
    core::CApplication application;
    SwitchDebugRenderOn(application);
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    auto truncated = MakeRecordingWidget("truncated", log, 2);
    auto exact = MakeRecordingWidget("exact", log, 1);
    truncated->At(10.7f, -3.2f, 20, 10);
    exact->At(10.7f, 3.2f, 20, 10);
    exact->AddFlags(CBaseWidget::FlagDrawFloatRect);
    truncated->SetColor(graphics::Color(255, 255, 0, 0));
    parent->AddWidget(truncated);
    parent->AddWidget(exact);

    parent->Draw(Renderer.get());
    const auto draws = Finish();
    std::vector<graphics::RenderVertex> vertices;
    for (const auto& draw : draws)
    {
        EXPECT_EQ(LineList, draw.Type);
        vertices.insert(vertices.end(), draw.Vertices.begin(), draw.Vertices.end());
    }
    // The parent's empty outline, then the back child (exact), then the front one; four lines
    // each, starting at the top-left corner. Pixel centres sit half a pixel up and left.
    ASSERT_EQ(24u, vertices.size());
    EXPECT_FLOAT_EQ(10.7f - 0.5f, vertices[8].X);
    EXPECT_FLOAT_EQ(3.2f - 0.5f, vertices[8].Y);
    EXPECT_FLOAT_EQ(9.5f, vertices[16].X);
    EXPECT_FLOAT_EQ(-3.5f, vertices[16].Y);
    EXPECT_FLOAT_EQ(29.5f, vertices[17].X);
    EXPECT_EQ(0xFFFF0000u, vertices[16].Diffuse);
    // The hit test still uses the exact offset.
    EXPECT_EQ(misc::Vector<int>(-1, 4), truncated->AdaptPos(misc::Vector<int>(10, 1)));
}

TEST_F(BaseWidgetDrawing, WithoutDebugRenderNothingButTheChildrenDraws)
{
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    auto back = MakeRecordingWidget("back", log, 1);
    auto front = MakeRecordingWidget("front", log, 2);
    parent->AddWidget(front);
    parent->AddWidget(back);
    parent->Draw(Renderer.get());
    EXPECT_TRUE(Finish().empty());
    EXPECT_EQ((Log{"parent draw", "back draw", "front draw"}), *log);
}

// Records the drawing colour the renderer has while the widget draws.
class CColourProbe : public CEffect
{
public:
    bool PreDraw(const CBaseWidget&, graphics::CRenderer* _renderer) override
    {
        Seen = _renderer->GetColor();
        Matrix = _renderer->GetMatrix();
        return IsDead();
    }
    graphics::Color Seen;
    misc::Matrix<float> Matrix;
};

TEST_F(BaseWidgetDrawing, ColourAndTransformAccumulateDownTheTreeAndAreRestoredAfterwards)
{
    auto log = std::make_shared<Log>();
    auto parent = MakeRecordingWidget("parent", log);
    auto child = MakeRecordingWidget("child", log);
    parent->At(100, 50, 10, 10);
    parent->SetColor(graphics::Color(128, 255, 255, 255));
    child->At(5, 6, 10, 10);
    child->SetColor(graphics::Color(255, 255, 128, 255));
    child->SetRotation(misc::MatrixRotation(static_cast<float>(M_PI) / 2.0f));
    parent->AddWidget(child);
    boost::intrusive_ptr<CColourProbe> probe(new CColourProbe());
    child->AddEffect(probe);

    parent->Draw(Renderer.get());
    EXPECT_EQ(graphics::Color(128, 255, 128, 255), probe->Seen);
    // The child's origin is at (105, 56); its x axis points down the screen.
    const misc::Vector<float> origin = misc::Vector<float>(0, 0) * probe->Matrix;
    const misc::Vector<float> along = misc::Vector<float>(1, 0) * probe->Matrix;
    EXPECT_FLOAT_EQ(105.0f, origin.X);
    EXPECT_FLOAT_EQ(56.0f, origin.Y);
    EXPECT_NEAR(105.0f, along.X, 1e-5f);
    EXPECT_NEAR(57.0f, along.Y, 1e-5f);
    EXPECT_EQ(graphics::Color(), Renderer->GetColor());
    EXPECT_EQ(misc::MatrixIdentity(), Renderer->GetMatrix());
    Finish();
}

}  // namespace
}  // namespace oxel::gui
