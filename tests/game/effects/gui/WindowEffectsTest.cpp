// The game's GUI effects on a clock set by hand, drawn through a recording device: screen changes
// through black, widgets shown and hidden behind a fade, windows that grow in over their shadow
// and shrink away in a widget of their parent.
#include "game/effects/gui/WindowEffects.h"

#include "framework/core/Settings.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/GUIRoot.h"
#include "framework/gui/Window.h"
#include "framework/gui/WidgetFactory.h"
#include "game/misc/ScriptFunctions.h"
#include "tests/support/AssertReports.h"
#include "tests/support/ResourceFixture.h"
#include "tests/support/TestClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace brim::effects::gui;
using oxel::graphics::Color;
using oxel::gui::CBaseWidget;
using oxel::gui::CBaseWindow;
using oxel::gui::CEffect;
using oxel::gui::CWidget;

// The times, scales and alphas expected below come from these records; colours are written alpha
// first. Showing gives only a begin colour and hiding only an end colour: the other end is opaque
// white. The hide record sits inside a group, so the lookup has to reach below the top level.
const char* const Records = R"(<Effects>
  <gui_effect id="show_window_effect" begin_scale="0.8 0.8" end_scale="1 1" time="250" shift_time="0"
              begin_color="#0 255 255 255"/>
  <group>
    <gui_effect id="hide_window_effect" begin_scale="1 1" end_scale="0.9 0.9" time="200" shift_time="0"
                end_color="#0 255 255 255"/>
  </group>
  <gui_effect id="shadow_window_effect" shadow_color="#128 0 0 0" no_shadow_color="#0 0 0 0"/>
</Effects>)";

// The staged program's folder: the tests start there, before a fixture moves to its own.
const std::filesystem::path Staged = std::filesystem::current_path();

// A staged settings file without its declaration, for LoadSettings.
std::string StagedSettings(const std::string& _file)
{
    // The path starts from Staged because the fixture has changed the current directory by the
    // time this runs. A file that does not open gives an empty string.
    std::ifstream in(Staged / _file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    if (xml.compare(0, 5, "<?xml") == 0)
        xml.erase(0, xml.find("?>") + 2);
    return xml;
}

// A window that counts its ends.
class CCountedWindow : public oxel::gui::CWindow
{
public:
    // The counter is shared by all instances and survives a test, so each test that reads it sets
    // it to 0 before making its windows.
    ~CCountedWindow() override { ++Ends; }
    static inline int Ends = 0;
};

// A widget that counts its ends.
class CCountedWidget : public CWidget
{
public:
    explicit CCountedWidget(const std::wstring& _id) : CWidget(_id, 0, 0) {}
    ~CCountedWidget() override { ++Ends; }
    static inline int Ends = 0;
};

// Tests hang widgets and effects under Main, move the clock with At, and then call Update
// themselves on a widget, on Main or on the whole GUI. Moving the clock alone updates no widget,
// which lets a test look at the state between a moment in time and the update that reacts to it.
class WindowEffects : public oxel::test::CResourceFixture
{
protected:
    void SetUp() override
    {
        CResourceFixture::SetUp();
        // The clock is put in place before the time manager's first update, so that update already
        // reads the hand-set time.
        Clock = std::make_unique<oxel::test::CTestClock>();
        Application->GetTimeManager().Update();
        // The source resolution and the main window have the same size, so widget coordinates and
        // the screen corner that ScreenQuads looks for agree.
        Application->GetRenderer()->SetSourceResolution(1024, 768);
        Main = new CBaseWindow(L"main");
        Main->SetSize(1024, 768);
        Application->GetGUI().SetMainWindow(Main);
        Application->GetGUI().Update();
    }

    void TearDown() override
    {
        // The teardown mirrors SetUp: the GUI lets go of its windows, the fixture drops its own
        // count on Main, and only then does the base fixture go. The clock is released last.
        Application->GetGUI().ReleaseWindows();
        Main.reset();
        CResourceFixture::TearDown();
        Clock.reset();
    }

    // Moves the clock to the time and runs the time manager's timers (the colour changes).
    void At(double _ms)
    {
        // Time moves in steps of at most 50 ms with one timer update each: from 0, At(125) stops
        // at 50, 100 and 125. A time already reached does nothing, not even a timer update, and
        // the clock is never turned back.
        while (Clock->Now() < _ms)
        {
            Clock->Set(std::min(_ms, Clock->Now() + 50.0));
            Application->GetTimeManager().Update();
        }
    }

    // The returned pointer is a second count beside Main's, so a widget removed from Main lives
    // until the test lets it go too. Its 100 by 50 size keeps the widget's own area away from the
    // screen's far corner.
    boost::intrusive_ptr<CWidget> AddWidget(const std::wstring& _id)
    {
        boost::intrusive_ptr<CWidget> widget(new CWidget(_id, 0, 0));
        widget->SetSize(100, 50);
        Main->AddWidget(widget);
        return widget;
    }

    // Takes a newly made effect and leaves the widget as its holder. The returned pointer adds no
    // count: it may be read only while the widget keeps the effect, which means before the update
    // that drops a dead one.
    template <class T>
    T* AddEffect(CBaseWidget& _widget, T* _effect)
    {
        _widget.AddEffect(boost::intrusive_ptr<CEffect>(_effect));
        return _effect;
    }

    // The colours (0xAARRGGBB) of the quads drawn over the whole screen, in drawing order: each
    // covers the screen's far corner, which a quad's two triangles both hold.
    std::vector<uint32_t> ScreenQuads(const CBaseWidget& _widget)
    {
        // The records are cleared after the scene begins and read after it ends, so they hold this
        // widget's drawing and nothing from an earlier call.
        oxel::graphics::CRenderer* renderer = Application->GetRenderer();
        EXPECT_TRUE(renderer->BeginScene());
        Device->ClearRecords();
        _widget.Draw(renderer);
        renderer->EndScene();
        std::vector<uint32_t> colours;
        // Vertices lie half a pixel up and left of the coordinates, so the corner 1024, 768 is
        // recorded near 1023.5, 767.5. Equal neighbours are merged because both triangles hold the
        // corner; two quads of the same colour drawn in a row would therefore also read as one.
        for (const auto& draw : Device->Draws)
            for (const auto& vertex : draw.Vertices)
                if (std::fabs(vertex.X + 0.5f - 1024.0f) < 0.01f && std::fabs(vertex.Y + 0.5f - 768.0f) < 0.01f)
                    if (colours.empty() || colours.back() != vertex.Diffuse)
                        colours.push_back(vertex.Diffuse);
        return colours;
    }

    // The cast also matches derived classes, so Count<CEffect> counts effects of any kind. A dead
    // effect stays in the list until a later update, and is skipped unless _alive_only is false.
    template <class T>
    static int Count(const CBaseWidget& _widget, bool _alive_only = true)
    {
        int count = 0;
        for (auto effects = _widget.GetEffects(); !effects.IsEnd(); effects.Next())
            if (dynamic_cast<T*>(effects.Get().get()) && !(_alive_only && effects.Get()->IsDead()))
                ++count;
        return count;
    }

    // Alpha alone does not decide: transparent white and transparent black are different colours
    // here, and the tests rely on telling them apart.
    static bool SameColor(const Color& _a, const Color& _b)
    {
        return _a.Alpha == _b.Alpha && _a.Red == _b.Red && _a.Green == _b.Green && _a.Blue == _b.Blue;
    }

    std::unique_ptr<oxel::test::CTestClock> Clock;
    boost::intrusive_ptr<CBaseWindow> Main;
};

using Quads = std::vector<uint32_t>;

TEST_F(WindowEffects, ShowingFromDarkCoversTheWidgetUntilItsSecondUpdateAndThenUncoversIt)
{
    const auto widget = AddWidget(L"w");
    widget->AddFlags(CBaseWidget::FlagHidden);
    // Adding the effect clears the hidden flag at once. The black quad has to cover the widget
    // from that moment, or the widget would flash before the fade starts.
    AddEffect(*widget, new CShowFromDarkEffect(300, 0));
    EXPECT_FALSE(widget->GetFlags() & CBaseWidget::FlagHidden);
    EXPECT_EQ(Quads{0xFF000000}, ScreenQuads(*widget));
    At(100);
    widget->Update();                           // the first update only counts
    EXPECT_EQ(Quads{0xFF000000}, ScreenQuads(*widget));
    At(200);
    widget->Update();                           // the second fixes the start
    EXPECT_EQ(Quads{0xFF000000}, ScreenQuads(*widget));
    // The fade counts from the update at 200, not from when it was added: 150 of 300 ms leaves 255
    // * 0.5 = 127.5, cut to 127, which is 0x7F.
    At(350);
    widget->Update();
    EXPECT_EQ(Quads{0x7F000000}, ScreenQuads(*widget));
    At(500);
    widget->Update();
    EXPECT_EQ(Quads{}, ScreenQuads(*widget));
    // The update at 500 ended the fade and this one drops the dead effect, so even a count that
    // includes dead effects is 0.
    widget->Update();
    EXPECT_EQ(0, Count<CEffect>(*widget, false));
}

// A game left on for days fades as smoothly as a fresh one: half way through the fade is half
// dark, however far the clock is from its origin.
TEST_F(WindowEffects, ShowingFromDarkFadesEvenlyFarFromTheClocksOrigin)
{
    // In milliseconds these are 0, 16.9 million, 259 million and 2.16 billion. A 32-bit float
    // loses single milliseconds from the second value on, moves in steps of 16 ms at the third and
    // of 256 ms at the fourth, and the last is also past the range of a signed 32-bit int.
    const double origins[] = {0.0, 4.7 * 3600e3, 3.0 * 86400e3, 25.0 * 86400e3};
    for (size_t i = 0; i < std::size(origins); ++i)
    {
        SCOPED_TRACE(origins[i]);
        const auto widget = AddWidget(L"w" + std::to_wstring(i));
        // The clock is set directly, because At would need tens of millions of 50 ms steps to
        // reach the last origin.
        Clock->Set(origins[i]);
        Application->GetTimeManager().Update();
        AddEffect(*widget, new CShowFromDarkEffect(300, 0));
        widget->Update();
        widget->Update();                       // the second fixes the start
        Clock->Set(origins[i] + 150.0);
        widget->Update();
        EXPECT_EQ(Quads{0x7F000000}, ScreenQuads(*widget));
    }
}

TEST_F(WindowEffects, HidingDarkensSwapsTheWidgetsLightensAndRemovesTheWidget)
{
    const auto widget = AddWidget(L"hidden");
    const auto other = AddWidget(L"other");
    other->AddFlags(CBaseWidget::FlagHidden);
    // Darkening takes the first 500 ms and lightening the next 500. The other widget starts hidden
    // so that the swap in the middle can be seen.
    CHideEffect* hide = AddEffect(*widget, new CHideEffect(500, 500, 0, other.get()));
    // The hide effect brings a CRemoveWidget along; this is what takes the widget away at the end.
    EXPECT_EQ(1, Count<CRemoveWidget>(*widget));
    struct Step
    {
        double Ms;
        uint32_t Quad;
    };
    // The quad's alpha follows the time: 250 of 500 ms gives 127 or 0x7F, and 450 of 500 gives
    // 229.5, cut to 229 or 0xE5.
    const Step first[] = {{250, 0x7F000000}, {450, 0xE5000000}};
    for (const Step& step : first)
    {
        At(step.Ms);
        Main->Update();
        EXPECT_EQ(Quads{step.Quad}, ScreenQuads(*widget)) << step.Ms;
    }
    // Up to the middle only the quad changes and the widget keeps its colour. The swap happens in
    // the one update that reaches full black, so neither change is visible.
    EXPECT_TRUE(SameColor(Color(255, 255, 255, 255), widget->GetColor()));
    At(500);
    Main->Update();
    EXPECT_TRUE(SameColor(Color(0, 0, 0, 0), widget->GetColor()));
    EXPECT_FALSE(other->GetFlags() & CBaseWidget::FlagHidden);
    At(750);
    Main->Update();
    // The widget draws invisibly; the quad keeps its own colour.
    EXPECT_EQ(Quads{0x7F000000}, ScreenQuads(*widget));
    EXPECT_FALSE(hide->IsDead());
    At(1000);
    Main->Update();
    EXPECT_TRUE(hide->IsDead());
    EXPECT_TRUE(widget->GetFlags() & CBaseWidget::FlagDead);
    // The update at 1000 only marks the widget dead; its parent drops it in the next one.
    Main->Update();
    EXPECT_FALSE(Main->GetWidget(L"hidden", false));
    EXPECT_TRUE(Main->GetWidget(L"other", false));
}

TEST_F(WindowEffects, EffectsRunOnTheProcessClockWhileTheGameIsPaused)
{
    const auto widget = AddWidget(L"paused");
    // The pause comes before the effect is added, so the effect both starts and ends under it. An
    // effect on the paused game time would never reach its 100 ms.
    Application->GetTimeManager().Pause(true);
    AddEffect(*widget, new CRemoveWidget(100));
    At(60);
    Main->Update();
    EXPECT_FALSE(widget->GetFlags() & CBaseWidget::FlagDead);
    At(100);
    Main->Update();
    EXPECT_TRUE(widget->GetFlags() & CBaseWidget::FlagDead);
    Application->GetTimeManager().Pause(false);
}

TEST_F(WindowEffects, ShowingKeepsTheWidgetInvisibleUntilTheMiddleAndHidesTheOther)
{
    const auto widget = AddWidget(L"shown");
    const auto other = AddWidget(L"other");
    AddEffect(*widget, new CShowEffect(500, 500, 0, other.get()));
    // The mirror of hiding: the new widget is transparent from the start and the old one stays
    // visible. These three times all lie before the middle at 500.
    for (double ms : {0.0, 250.0, 450.0})
    {
        At(ms);
        Main->Update();
        EXPECT_TRUE(SameColor(Color(0, 0, 0, 0), widget->GetColor())) << ms;
        EXPECT_FALSE(other->GetFlags() & CBaseWidget::FlagHidden) << ms;
    }
    At(500);
    Main->Update();
    EXPECT_TRUE(SameColor(Color(255, 255, 255, 255), widget->GetColor()));
    EXPECT_TRUE(other->GetFlags() & CBaseWidget::FlagHidden);
    At(1000);
    // One update ends the effect and the second would drop a dead widget, so the widget still
    // being there shows that it was never marked.
    Main->Update();
    Main->Update();
    EXPECT_TRUE(Main->GetWidget(L"shown", false)) << "only the hide effect removes its widget";
    // A null other widget is passed over.
    const auto lone = AddWidget(L"lone");
    // With both durations 0 the first update already reaches the middle, and the clock need not
    // move.
    AddEffect(*lone, new CShowEffect(0, 0, 0, nullptr));
    Main->Update();
    EXPECT_TRUE(SameColor(Color(255, 255, 255, 255), lone->GetColor()));
}

TEST_F(WindowEffects, AFadeWhoseOtherWidgetIsItsOwnTurnsItWithoutKeepingIt)
{
    // Holding a count on its own widget, the effect and the widget would outlive their holders.
    const auto shown = AddWidget(L"shown");
    const auto hidden = AddWidget(L"hidden");
    hidden->AddFlags(CBaseWidget::FlagHidden);
    // One baseline serves both widgets, since each is held by Main and by the test. It is taken
    // before the effects are added, so a count taken by either would show as a difference.
    const int32_t counts = shown->GetRefCount();
    AddEffect(*shown, new CShowEffect(0, 0, 0, shown.get()));
    AddEffect(*hidden, new CHideEffect(0, 0, 0, hidden.get()));
    EXPECT_EQ(counts, shown->GetRefCount());
    EXPECT_EQ(counts, hidden->GetRefCount());
    Main->Update();
    EXPECT_TRUE(shown->GetFlags() & CBaseWidget::FlagHidden) << "the show effect hides its other widget";
    EXPECT_FALSE(hidden->GetFlags() & CBaseWidget::FlagHidden) << "the hide effect shows its other widget";
}

TEST_F(WindowEffects, AFadeWhoseOtherWidgetHoldsItsWidgetTurnsItWithoutKeepingIt)
{
    // An other widget above the effect's widget holds it through its children: a count on it
    // would keep the whole branch alive past its last holder. The effect may come before the
    // widget joins the branch.
    struct Case
    {
        const char* Name;
        int Above;              // 1: the parent, 2: the grandparent
        bool Show;
        bool JoinsLater;
    };
    // Both kinds of fade are tried on both distances. The last two cases add the effect before the
    // widget is in the branch, so whether the other widget is above it cannot be settled when the
    // effect is made.
    const Case cases[] = {
        {"show, parent", 1, true, false},        {"show, grandparent", 2, true, false},
        {"hide, parent", 1, false, false},       {"hide, grandparent", 2, false, false},
        {"show, parent, joins later", 1, true, true}, {"hide, grandparent, joins later", 2, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        CCountedWidget::Ends = 0;
        boost::intrusive_ptr<CWidget> top(new CCountedWidget(L"top"));
        boost::intrusive_ptr<CWidget> middle(new CCountedWidget(L"middle"));
        boost::intrusive_ptr<CWidget> faded(new CCountedWidget(L"faded"));
        Main->AddWidget(top);
        top->AddWidget(middle);
        if (!c.JoinsLater)
            middle->AddWidget(faded);
        CWidget* other = c.Above == 1 ? middle.get() : top.get();
        // A hide effect shows its other widget, so that widget starts hidden; otherwise the turn
        // at the middle would change nothing.
        if (!c.Show)
            other->AddFlags(CBaseWidget::FlagHidden);
        // The count is compared after a late join as well, so the effect may not hold the other
        // widget before the join and keep that count afterwards.
        const int32_t counts = other->GetRefCount();
        const double start = Clock->Now();
        // The second duration sets the middle, here 100 ms after the start. The 1000 ms after it
        // keep the effect running while the branch is taken apart below.
        if (c.Show)
            AddEffect(*faded, new CShowEffect(1000, 100, 0, other));
        else
            AddEffect(*faded, new CHideEffect(1000, 100, 0, other));
        if (c.JoinsLater)
            middle->AddWidget(faded);
        EXPECT_EQ(counts, other->GetRefCount());
        At(start + 100);
        Main->Update();
        EXPECT_EQ(c.Show, (other->GetFlags() & CBaseWidget::FlagHidden) != 0) << "the fade turns it at the middle";

        // The branch goes with its last holder while the effect still runs.
        Main->RemoveWidget(top);
        Main->Update();
        top.reset();
        middle.reset();
        faded.reset();
        // The three widgets end only if nothing in the branch counts upwards: the parents hold
        // their children, and the test's pointers were the last holders from outside.
        EXPECT_EQ(3, CCountedWidget::Ends);
    }
}

TEST_F(WindowEffects, AFadeWhoseOtherWidgetWentRunsOnWithoutIt)
{
    CCountedWidget::Ends = 0;
    boost::intrusive_ptr<CWidget> middle(new CCountedWidget(L"middle"));
    boost::intrusive_ptr<CWidget> faded(new CCountedWidget(L"faded"));
    const auto top = AddWidget(L"top");
    const auto elsewhere = AddWidget(L"elsewhere");
    top->AddWidget(middle);
    middle->AddWidget(faded);
    // This is the count with no effect involved: one from the parent and one from the test.
    const int32_t uncounted = middle->GetRefCount();
    const double start = Clock->Now();
    AddEffect(*faded, new CShowEffect(1000, 100, 0, middle.get()));
    EXPECT_EQ(uncounted, middle->GetRefCount());

    // Moved away, the widget no longer hangs below its other widget, which its parent then
    // drops: held by nothing else, it goes, and the effect runs on to its middle without it.
    elsewhere->AddWidget(faded);
    // Moving the widget out of the branch must not make the effect take up a count now, or the
    // other widget would outlive its reset below.
    EXPECT_EQ(uncounted, middle->GetRefCount());
    top->RemoveWidget(middle);
    Main->Update();
    middle.reset();
    EXPECT_EQ(1, CCountedWidget::Ends);
    At(start + 100);
    Main->Update();
    // The fade started its widget transparent, so opaque white shows that it passed the middle
    // although there was no other widget left to hide.
    EXPECT_TRUE(SameColor(Color(255, 255, 255, 255), faded->GetColor()));

    // An other widget that dies above the widget, its last holder gone: the effect reads it as
    // gone and runs on.
    const auto holder = AddWidget(L"holder");
    boost::intrusive_ptr<CWidget> parent(new CCountedWidget(L"parent"));
    const boost::intrusive_ptr<CWidget> child(new CWidget(L"child", 0, 0));
    holder->AddWidget(parent);
    parent->AddWidget(child);
    const double second = Clock->Now();
    // Here the child is not moved away first: its parent dies while still above it. The child
    // survives through the test's own pointer.
    AddEffect(*child, new CShowEffect(1000, 100, 0, parent.get()));
    holder->RemoveWidget(parent);
    Main->Update();
    parent.reset();
    // The count covers both halves of the test: the middle widget from above and this parent. The
    // child is a plain widget and does not count.
    EXPECT_EQ(2, CCountedWidget::Ends);
    // The child needs a parent again, since Main->Update reaches only the widgets below Main.
    holder->AddWidget(child);
    At(second + 100);
    Main->Update();
    EXPECT_TRUE(SameColor(Color(255, 255, 255, 255), child->GetColor()));
}

TEST_F(WindowEffects, FadesThatNameEachOthersWidgetsInARingGoWithTheirLastHolder)
{
    // Each widget's fade names the next one: neither holds the other, and counts both ways
    // would keep the ring alive past its last holder.
    struct Case
    {
        const char* Name;
        int Size;
        bool OtherGoesFirst;    // the first widget's other widget goes alone, mid-fade
    };
    const Case cases[] = {
        {"two", 2, false}, {"three", 3, false}, {"two, the other goes first", 2, true},
        {"three, the other goes first", 3, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        CCountedWidget::Ends = 0;
        // The branch is a plain widget, so the ends counted below are those of the ring alone.
        auto branch = AddWidget(L"branch");
        std::vector<boost::intrusive_ptr<CWidget>> ring;
        for (int i = 0; i < c.Size; ++i)
        {
            ring.emplace_back(new CCountedWidget(L"ring" + std::to_wstring(i)));
            branch->AddWidget(ring.back());
        }
        const double start = Clock->Now();
        // Hide, show, hide: the hide effect shows its other widget, the show effect hides it.
        for (int i = 0; i < c.Size; ++i)
        {
            // The remainder closes the ring: with three widgets, 0 names 1, 1 names 2 and 2 names
            // 0.
            CWidget* other = ring[(i + 1) % c.Size].get();
            if (i % 2 == 0)
            {
                other->AddFlags(CBaseWidget::FlagHidden);
                AddEffect(*ring[i], new CHideEffect(1000, 100, 0, other));
            }
            else
            {
                AddEffect(*ring[i], new CShowEffect(1000, 100, 0, other));
            }
        }
        if (c.OtherGoesFirst)
        {
            // The second widget goes before the middle and takes its own show fade with it. The
            // first fade still names it and has to reach its middle alone.
            branch->RemoveWidget(ring[1]);
            branch->Update();
            ring[1].reset();
            EXPECT_EQ(1, CCountedWidget::Ends) << "nothing but the first fade held it";
        }
        At(start + 100);
        Main->Update();
        EXPECT_TRUE(SameColor(Color(0, 0, 0, 0), ring[0]->GetColor())) << "the first fade ran on to its middle";
        for (int i = 1; i < c.Size; ++i)
        {
            // Hidden by the show fade before it, when that one still runs.
            if (ring[i])
            {
                // Widget 1 started hidden and is shown by the fade of widget 0. Widget 2 started
                // visible and is hidden by the fade of widget 1, so it stays visible when widget 1
                // went first.
                EXPECT_EQ(i % 2 == 0 && ring[i - 1], (ring[i]->GetFlags() & CBaseWidget::FlagHidden) != 0) << i;
            }
        }

        // The branch goes with its last holder while the fades still run.
        At(start + 500);
        Main->Update();
        Main->RemoveWidget(branch);
        Main->Update();
        branch.reset();
        ring.clear();
        // Where one widget went early it is already in the count, so the sum is the ring's size in
        // each case.
        EXPECT_EQ(c.Size, CCountedWidget::Ends);
    }
}

TEST_F(WindowEffects, AFadeWhoseOtherWidgetDrawsItsOwnClosingWindowLetsTheWindowGo)
{
    // The draw widget holds the window, which holds the fade through itself or a child: a
    // count on the draw widget would keep all of them alive.
    struct Case
    {
        const char* Name;
        bool OnChild;           // the fade is on a widget of the window, not on the window
        bool Show;
        bool WindowHeld;        // the test keeps the window: the draw widget goes alone
    };
    const Case cases[] = {
        {"hide on the window", false, false, false},
        {"show on a widget of it", true, true, false},
        {"show on the window, the draw widget goes first", false, true, true},
        {"hide on a widget of it, the draw widget goes first", true, false, true},
    };
    LoadSettings(Records);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        CCountedWindow::Ends = 0;
        CCountedWidget::Ends = 0;
        // The window is made without a template, so the closing effect is added by hand below. The
        // child is a counted widget, so the window and its content are followed separately.
        boost::intrusive_ptr<CCountedWindow> dialog(new CCountedWindow());
        dialog->SetSize(400, 300);
        boost::intrusive_ptr<CWidget> child(new CCountedWidget(L"child"));
        dialog->AddWidget(child);
        Main->AddChildWindow(dialog);
        const double start = Clock->Now();
        dialog->AddEffect(boost::intrusive_ptr<CEffect>(new CWindowHideEffect()));
        // With a closing effect on it, the removed window is handed to a draw widget, which
        // becomes a child of Main and plays the animation.
        ASSERT_TRUE(Main->RemoveChildWindow());
        auto children = Main->GetWidgets();
        ASSERT_FALSE(children.IsEnd());
        // A plain pointer, because a counted one would itself keep the draw widget alive and spoil
        // the test. The weak pointer below watches its life without holding it.
        CWidget* const draw = children.Get().get();
        ASSERT_NE(nullptr, dynamic_cast<brim::CDrawWindowWidget*>(draw));
        const std::weak_ptr<const void> drawn = draw->WatchLife();
        CBaseWidget& faded = c.OnChild ? static_cast<CBaseWidget&>(*child) : *dialog;
        if (c.Show)
            AddEffect(faded, new CShowEffect(1000, 300, 0, draw));
        else
            AddEffect(faded, new CHideEffect(1000, 300, 0, draw));
        // The window still holds the child, so the reference taken above stays valid. Unless the
        // case keeps the window, the draw widget is the last holder of both after this.
        child.reset();
        if (!c.WindowHeld)
            dialog.reset();

        // The draw widget ends the closing at 200 ms, mid-fade.
        At(start + 200);
        Main->Update();
        Main->Update();
        EXPECT_TRUE(Main->GetWidgets().IsEnd());
        EXPECT_TRUE(drawn.expired());
        if (c.WindowHeld)
        {
            EXPECT_EQ(0, CCountedWindow::Ends);
            At(start + 300);
            // The window is no longer below Main, so it has to be updated directly for its fade,
            // or its child's, to go on.
            dialog->Update();
            EXPECT_TRUE(SameColor(c.Show ? Color(255, 255, 255, 255) : Color(0, 0, 0, 0), faded.GetColor()))
                << "the fade ran on to its middle";
            dialog.reset();
        }
        EXPECT_EQ(1, CCountedWindow::Ends);
        EXPECT_EQ(1, CCountedWidget::Ends);
    }
}

TEST_F(WindowEffects, NothingAClosingWindowHoldsTakesTheWidgetThatDrawsIt)
{
    // The draw widget holds the window: held back by a count from the window, through its
    // children, its child window or its focus, neither would ever go.
    using Attach = std::function<void(CBaseWindow& _window, CWidget& _child, CBaseWindow& _inner, CWidget& _draw)>;
    struct Case
    {
        const char* Name;
        const char* Refused;
        Attach Take;
    };
    // The widget about to be taken is asked whether it already holds the taker. The draw widget
    // holds the window, and through it the child and the inner window, so each of these
    // attachments would close a circle of counts.
    const Case cases[] = {
        {"the window takes it", "!_child->HoldsWidget(*this)",
         [](CBaseWindow& _window, CWidget&, CBaseWindow&, CWidget& _draw) {
             _window.AddWidget(boost::intrusive_ptr<CWidget>(&_draw));
         }},
        {"a widget of the window takes it", "!_child->HoldsWidget(*this)",
         [](CBaseWindow&, CWidget& _child, CBaseWindow&, CWidget& _draw) {
             _child.AddWidget(boost::intrusive_ptr<CWidget>(&_draw));
         }},
        {"its child window takes it", "!_child->HoldsWidget(*this)",
         [](CBaseWindow&, CWidget&, CBaseWindow& _inner, CWidget& _draw) {
             _inner.AddWidget(boost::intrusive_ptr<CWidget>(&_draw));
         }},
        {"a widget of the window takes a box that holds it", "!_child->HoldsWidget(*this)",
         [](CBaseWindow&, CWidget& _child, CBaseWindow&, CWidget& _draw) {
             // The box may take the draw widget, since the draw widget does not hold it. The
             // refusal comes one step later, and only if the question is passed down from the box
             // to what it contains.
             const boost::intrusive_ptr<CWidget> box(new CWidget(L"box", 0, 0));
             box->AddWidget(boost::intrusive_ptr<CWidget>(&_draw));
             _child.AddWidget(box);
         }},
        {"the window focuses a box that holds it", "!_child->HoldsWidget(*this)",
         [](CBaseWindow& _window, CWidget&, CBaseWindow&, CWidget& _draw) {
             const boost::intrusive_ptr<CWidget> box(new CWidget(L"box", 0, 0));
             box->AddWidget(boost::intrusive_ptr<CWidget>(&_draw));
             _window.SetChildFocused(box.get());
         }},
        {"the window focuses it", "!_child->HoldsWidget(*this)",
         [](CBaseWindow& _window, CWidget&, CBaseWindow&, CWidget& _draw) { _window.SetChildFocused(&_draw); }},
        {"the window takes a child window that holds it", "!_window->HoldsWidget(*this)",
         [](CBaseWindow& _window, CWidget&, CBaseWindow&, CWidget& _draw) {
             // A child window is refused by a check of its own, which is why the expected text
             // differs in this case.
             boost::intrusive_ptr<CBaseWindow> other(new CBaseWindow(L"other"));
             other->AddWidget(boost::intrusive_ptr<CWidget>(&_draw));
             _window.AddChildWindow(other);
         }},
    };
    LoadSettings(Records);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        CCountedWindow::Ends = 0;
        boost::intrusive_ptr<CCountedWindow> dialog(new CCountedWindow());
        const boost::intrusive_ptr<CWidget> child(new CWidget(L"child", 0, 0));
        dialog->AddWidget(child);
        // The inner window is counted too, which makes the expected number of ends 2.
        dialog->AddChildWindow(boost::intrusive_ptr<CBaseWindow>(new CCountedWindow()));
        Main->AddChildWindow(dialog);
        const double start = Clock->Now();
        dialog->AddEffect(boost::intrusive_ptr<CEffect>(new CWindowHideEffect()));
        ASSERT_TRUE(Main->RemoveChildWindow());
        ASSERT_FALSE(Main->GetWidgets().IsEnd());
        CWidget* const draw = Main->GetWidgets().Get().get();
        {
            oxel::test::CExpectAssertReports refused{c.Refused, 1};
            c.Take(*dialog, *child, *dialog->GetChildWindow(), *draw);
        }
        // From here on the window has no holder outside the closing, so a refused attachment that
        // had still left a count behind would keep it alive.
        dialog.reset();
        At(start + 200);
        Main->Update();
        Main->Update();
        EXPECT_EQ(2, CCountedWindow::Ends) << "the window and its child window went with the closing";
    }
}

TEST_F(WindowEffects, AWindowScalesAboutItsCentreAndIsEnabledAtTheEnd)
{
    LoadSettings(R"(<Effects><gui_effect id="grow" begin_scale="0.5 0.5" end_scale="1 1" time="200"/></Effects>)");
    const auto widget = AddWidget(L"window");
    widget->SetSize(400, 300);
    widget->SetOffset(100, 100);
    CWindowShowHideBaseEffect* grow = AddEffect(*widget, new CWindowShowHideBaseEffect(L"grow"));
    EXPECT_TRUE(widget->GetFlags() & CBaseWidget::FlagDisabled);
    struct Step
    {
        double Ms;
        float X, Y, Scale;
    };
    // The offset moves by half of the size that is missing, which keeps the centre in place. At
    // scale 0.5, X is 100 + 0.5 * 400 / 2 = 200 and Y is 100 + 0.5 * 300 / 2 = 175; at 0.75 they
    // are 150 and 137.5.
    const Step steps[] = {{0, 200, 175, 0.5f}, {100, 150, 137.5f, 0.75f}, {200, 100, 100, 1.0f}};
    for (const Step& step : steps)
    {
        At(step.Ms);
        widget->Update();
        SCOPED_TRACE(step.Ms);
        EXPECT_FLOAT_EQ(step.X, widget->GetOffset().X);
        EXPECT_FLOAT_EQ(step.Y, widget->GetOffset().Y);
        EXPECT_FLOAT_EQ(step.Scale, widget->GetRotation().M[0]);
        EXPECT_FLOAT_EQ(step.Scale, widget->GetRotation().M[4]);
    }
    // The update that reaches the end sets the exact end scale, marks the effect dead and enables
    // the widget together, so no further update is needed before the widget can be used.
    EXPECT_TRUE(grow->IsDead());
    EXPECT_FALSE(widget->GetFlags() & CBaseWidget::FlagDisabled);
}

TEST_F(WindowEffects, AChangingShadowCoversTheWholeScreenAndIsExactlyItsTargetAfterItsEnd)
{
    LoadSettings(Records);
    const auto widget = AddWidget(L"w");
    // The offset and the scale would move and shrink a quad drawn in the widget's own space; the
    // shadow has to fill the screen in spite of them.
    widget->SetOffset(300, 200);
    widget->SetRotation(oxel::misc::MatrixScale(0.5f, 0.5f));
    // The change waits 50 ms and then takes 100, so it runs from 50 to 150.
    AddEffect(*widget, new CWindowChangeShadowEffect(Color(0, 0, 0, 0), Color(200, 10, 20, 30), 100, 50, true));
    EXPECT_EQ(Quads{}, ScreenQuads(*widget)) << "nothing before the start";
    At(100);
    // No widget update has run: the colour is worked out while drawing. At 100 the change is half
    // done, and 200, 10, 20, 30 become 100, 5, 10, 15, or 0x64050A0F.
    EXPECT_EQ(Quads{0x64050A0F}, ScreenQuads(*widget));
    At(170);
    EXPECT_EQ(Quads{0xC80A141E}, ScreenQuads(*widget)) << "after the end, before the update that ends it";
    // The ending update replaces the change with a steady shadow. That one reads shadow_color from
    // the record, so the colour goes from this test's own target to alpha 128.
    widget->Update();
    EXPECT_EQ(1, Count<CWindowShadowEffect>(*widget));
    EXPECT_EQ(Quads{0x80000000}, ScreenQuads(*widget)) << "the steady shadow takes the record's colour";

    // Channels a script set at the ends of the int range: the step between them does not fit an
    // int, and the quad stays within the channel range.
    const auto far = AddWidget(L"far");
    const int32_t low = std::numeric_limits<int32_t>::min();
    const int32_t high = std::numeric_limits<int32_t>::max();
    // Half way to 0 the channels are still about a thousand million above or below it, so they are
    // clamped to 255 and 0: alpha and green full, red and blue none.
    AddEffect(*far, new CWindowChangeShadowEffect(Color(high, low, high, low), Color(0, 0, 0, 0), 100, 0, true));
    At(220);
    EXPECT_EQ(Quads{0xFF00FF00}, ScreenQuads(*far));
}

TEST_F(WindowEffects, WithoutTheRecordsTheScaleEndsAtOnceAndNoShadowIsAdded)
{
    LoadSettings("<Effects/>");
    const auto widget = AddWidget(L"w");
    widget->SetOffset(10, 20);
    AddEffect(*widget, new CWindowShowEffect());
    // The scaling is the one live effect; a shadow would make it two.
    EXPECT_EQ(1, Count<CEffect>(*widget));
    // Without a record there is no time to run, so the first update ends the effect and leaves the
    // offset and the scale as they were.
    widget->Update();
    EXPECT_EQ(0, Count<CEffect>(*widget));
    EXPECT_FLOAT_EQ(10, widget->GetOffset().X);
    EXPECT_FLOAT_EQ(1, widget->GetRotation().M[0]);
    EXPECT_FALSE(widget->GetFlags() & CBaseWidget::FlagDisabled);
    EXPECT_EQ(Quads{}, ScreenQuads(*widget));
}

TEST_F(WindowEffects, ADialogGrowsInOverItsShadowAndShrinksAwayInADrawWidgetOfItsParent)
{
    LoadSettings(Records);
    // The element names its template and the template names the two effects, so the window learns
    // of its animations only through Load.
    const auto& templates = LoadSettings(
        R"(<GUITemplates><window_template id="dialog" show_effect="show_window_effect" hide_effect="hide_window_effect"/></GUITemplates>)");
    const auto& element = LoadSettings(R"(<window id="quit_dialog" window_template="dialog"/>)");
    CCountedWindow::Ends = 0;
    boost::intrusive_ptr<CCountedWindow> dialog(new CCountedWindow());
    dialog->Load(element, templates);
    dialog->SetSize(400, 300);
    // The offset centres the window: (1024 - 400) / 2 = 312 and (768 - 300) / 2 = 234.
    dialog->SetOffset(312, 234);
    Main->AddChildWindow(dialog);

    // Opening: disabled, transparent, the shadow from none to the record's over 250 ms.
    EXPECT_TRUE(dialog->GetFlags() & CBaseWidget::FlagDisabled);
    EXPECT_TRUE(SameColor(Color(0, 255, 255, 255), dialog->GetColor()));
    EXPECT_TRUE(brim::WindowHasEffects(*dialog));
    At(125);
    dialog->Update();
    EXPECT_TRUE(dialog->GetFlags() & CBaseWidget::FlagDisabled);
    // Half of 250 ms brings alpha to 127 and the scale from 0.8 to 0.9, which leaves a tenth of
    // the width missing and moves the left edge by half of that, 20.
    EXPECT_EQ(127, dialog->GetColor().Alpha);
    EXPECT_FLOAT_EQ(312 + 0.1f * 400 / 2, dialog->GetOffset().X);
    At(250);
    dialog->Update();
    EXPECT_FALSE(dialog->GetFlags() & CBaseWidget::FlagDisabled);
    EXPECT_TRUE(SameColor(Color(255, 255, 255, 255), dialog->GetColor()));
    EXPECT_FLOAT_EQ(312, dialog->GetOffset().X);
    // The update at 250 ended the opening effects; this one clears them out, so the count with
    // dead effects included can be checked.
    dialog->Update();
    EXPECT_EQ(1, Count<CWindowShadowEffect>(*dialog));
    EXPECT_EQ(1, Count<CEffect>(*dialog, false)) << "only the steady shadow stays";
    EXPECT_EQ(Quads{0x80000000}, ScreenQuads(*dialog));

    // Closing: the window leaves its parent for a draw widget that plays the animation.
    ASSERT_TRUE(Main->RemoveChildWindow());
    EXPECT_FALSE(Main->GetChildWindow());
    // The steady shadow must leave the window, because the draw widget now draws a fading one and
    // both together would be too dark.
    EXPECT_EQ(0, Count<CWindowShadowEffect>(*dialog));
    auto children = Main->GetWidgets();
    ASSERT_FALSE(children.IsEnd());
    auto* draw = dynamic_cast<brim::CDrawWindowWidget*>(children.Get().get());
    ASSERT_NE(nullptr, draw);
    EXPECT_EQ(dialog.get(), draw->GetWindow());
    // The draw widget takes over the window's place and the window moves to the origin inside it;
    // keeping both offsets would apply the position twice.
    EXPECT_FLOAT_EQ(312, draw->GetOffset().X);
    EXPECT_FLOAT_EQ(0, dialog->GetOffset().X);
    EXPECT_EQ(1, Count<CWindowChangeShadowEffect>(*draw));
    EXPECT_EQ(1, Count<CWindowShowHideBaseEffect>(*draw));
    EXPECT_EQ(1, Count<CRemoveWidget>(*draw));
    EXPECT_EQ(1, Count<oxel::gui::CColorChangeEffect>(*draw));
    dialog.reset();
    EXPECT_EQ(0, CCountedWindow::Ends) << "the draw widget holds the window";

    // The closing began at 250, so 350 is half of its 200 ms: the scale is 0.95 and the left edge
    // has moved by 10.
    At(350);
    Main->Update();
    EXPECT_FLOAT_EQ(312 + 0.05f * 400 / 2, draw->GetOffset().X);
    EXPECT_EQ(127, draw->GetColor().Alpha);
    const Quads half = ScreenQuads(*draw);
    ASSERT_FALSE(half.empty());
    // Half of the shadow's 128, times the draw widget's own alpha of 127.
    EXPECT_EQ(0x1F000000u, half.front()) << "the shadow lightens under the window";
    // 450 is the end of the 200 ms. The first update marks the draw widget dead, the second drops
    // it and with it the last hold on the window.
    At(450);
    Main->Update();
    Main->Update();
    EXPECT_TRUE(Main->GetWidgets().IsEnd()) << "the draw widget is gone";
    EXPECT_EQ(1, CCountedWindow::Ends);
}

TEST_F(WindowEffects, TheShippedQuitDialogGrowsInOverItsShadowAndShrinksAway)
{
    oxel::gui::RegisterStandardWidgets();
    LoadSettings(StagedSettings("properties/effects.xml"));
    const auto& templates = LoadSettings(StagedSettings("properties/guitemplates.xml"));
    const auto& gui = LoadSettings(StagedSettings("properties/gui.xml"));
    const oxel::core::CSettingsGroup* element = gui.GetChildByAttributeRef(L"window", L"id", L"quit_dialog", true);
    ASSERT_NE(nullptr, element);
    boost::intrusive_ptr<oxel::gui::CWindow> dialog(new oxel::gui::CWindow());
    dialog->Load(*element, templates);
    EXPECT_EQ(L"show_window_effect", dialog->GetShowEffect());
    EXPECT_EQ(L"hide_window_effect", dialog->GetHideEffect());
    // Place and width are read from the loaded dialog rather than written here, so the test does
    // not depend on the position given in the settings.
    const float x = dialog->GetOffset().X, width = dialog->GetSize().X;
    Main->AddChildWindow(dialog);
    // The clock has not moved since the window was added, so this update applies the start scale
    // of 0.8. The missing fifth of the width is split between both sides, which gives the 0.1
    // below.
    dialog->Update();
    EXPECT_FLOAT_EQ(x + 0.1f * width, dialog->GetOffset().X) << "it starts at 0.8 of its size";
    EXPECT_EQ(1, Count<CWindowChangeShadowEffect>(*dialog));
    At(250);
    dialog->Update();
    dialog->Update();
    EXPECT_EQ(1, Count<CWindowShadowEffect>(*dialog));
    EXPECT_EQ(Quads{0x80000000}, ScreenQuads(*dialog)) << "half black under it";
    ASSERT_TRUE(Main->RemoveChildWindow());
    At(450);
    Main->Update();
    Main->Update();
    EXPECT_TRUE(Main->GetWidgets().IsEnd()) << "shrunk away after 200 ms";
}

TEST_F(WindowEffects, AClosingWindowWithoutTheRecordsIsStillTakenAway)
{
    LoadSettings("<Effects/>");
    CCountedWindow::Ends = 0;
    boost::intrusive_ptr<CCountedWindow> dialog(new CCountedWindow());
    Main->AddChildWindow(dialog);
    dialog->AddEffect(boost::intrusive_ptr<CEffect>(new CWindowHideEffect()));
    // Main still holds the window as its child, so dropping the test's pointer does not end it
    // yet.
    dialog.reset();
    ASSERT_TRUE(Main->RemoveChildWindow());
    // The clock does not move: without a record the closing has no length, yet the draw widget
    // still has to mark itself dead and be dropped.
    Main->Update();
    Main->Update();
    EXPECT_TRUE(Main->GetWidgets().IsEnd());
    EXPECT_EQ(1, CCountedWindow::Ends);
}

TEST_F(WindowEffects, TheMainWindowChangesOnceThroughBlackAndTheNewOneComesOutOfIt)
{
    const auto button = AddWidget(L"button");
    boost::intrusive_ptr<CBaseWindow> next(new CBaseWindow(L"next"));
    // The old window darkens for 200 ms and the new one then lightens for 300.
    EXPECT_TRUE(brim::AddChangeMainWindowEffect(200, 300, 0, next, false));
    EXPECT_FALSE(brim::AddChangeMainWindowEffect(200, 300, 0, next, false)) << "one change at a time";
    EXPECT_FALSE(brim::AddChangeMainWindowEffect(200, 300, 0, nullptr, false));
    EXPECT_EQ(1, Count<CChangeMainWindowEffect>(*Main));
    // The widgets of the old window are disabled for the length of the change, so a button cannot
    // be used while the screen goes dark.
    EXPECT_TRUE(button->GetFlags() & CBaseWidget::FlagDisabled);

    At(100);
    Application->GetGUI().Update();
    EXPECT_EQ(Quads{0x7F000000}, ScreenQuads(*Main));
    // The screen is fully black now, but the switch waits for one more update.
    At(200);
    Application->GetGUI().Update();
    EXPECT_EQ(Main, Application->GetGUI().GetMainWindow()) << "switched at the next update";
    Application->GetGUI().Update();
    EXPECT_EQ(next, Application->GetGUI().GetMainWindow());
    // Switched, the effect lets the window go: the GUI and the test hold it, nothing more.
    EXPECT_EQ(2, next->GetRefCount());
    EXPECT_EQ(1, Count<CShowFromDarkEffect>(*next));
    // The new window starts under a full black quad, so the picture does not jump at the switch.
    EXPECT_EQ(Quads{0xFF000000}, ScreenQuads(*next));
    At(350);
    Application->GetGUI().Update();             // its second update fixes the start
    // 150 of the 300 ms have passed since the start was fixed at 350, so the quad is half dark,
    // 0x7F.
    At(500);
    Application->GetGUI().Update();
    EXPECT_EQ(Quads{0x7F000000}, ScreenQuads(*next));

    // The old window shown again does not switch back.
    Application->GetGUI().SetMainWindow(Main);
    // The change effect is still on the old window and its time is long over, so updating that
    // window again would switch once more if the effect did not remember that it has done so.
    Application->GetGUI().Update();
    At(900);
    Application->GetGUI().Update();
    Application->GetGUI().Update();
    EXPECT_EQ(Main, Application->GetGUI().GetMainWindow());
    EXPECT_EQ(1, Count<CChangeMainWindowEffect>(*Main)) << "never marked dead";
}

}  // namespace
