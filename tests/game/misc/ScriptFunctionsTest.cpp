// The game's free script functions as scripts call them: formatting that reads only the values
// given, the text tests, the effects put on widgets and windows, the main window changed once,
// particle tints and the two drawings of brim.misc.
#include "game/misc/ScriptFunctions.h"

#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/gui/GUIRoot.h"
#include "framework/gui/Window.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "game/RegisterGame.h"
#include "game/effects/gui/WindowEffects.h"
#include "game/misc/GameDrawing.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/ResourceFixture.h"
#include "tests/support/TestClock.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using oxel::graphics::Color;

// Gives each test a Lua state with both APIs registered and a clock the test sets by hand. The
// application, its renderer and the recording device come from the base fixture, so they exist
// only between the base's SetUp and TearDown.
class ScriptFunctions : public oxel::test::CResourceFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because the lines below already use Application. The test clock is
        // made before the time manager's update, so the effects of a test are timed from that
        // clock and not from real time.
        CResourceFixture::SetUp();
        Clock = std::make_unique<oxel::test::CTestClock>();
        Application->GetTimeManager().Update();
        Application->GetRenderer()->SetSourceResolution(1024, 768);
        Lua = std::make_unique<oxel::lua::CLua>(L"", false);
        // The framework's types are registered before the game's functions, whose arguments are
        // such types: brim.AddEffectToWidget, for one, is given an oxel.graphics.Color.
        oxel::lua::RegisterFrameworkApi(*Lua);
        brim::RegisterLuaApi(*Lua);
    }

    void TearDown() override
    {
        // The order is that of SetUp turned round. Windows made by scripts are released while the
        // Lua state still exists, then the state goes, then the application with the base, and the
        // clock last.
        Application->GetGUI().ReleaseWindows();
        Lua.reset();
        CResourceFixture::TearDown();
        Clock.reset();
    }

    // The text of a Lua expression, "<error>" when it does not run.
    std::string Evaluate(const std::string& _expression)
    {
        // The expression is pasted inside tostring, so booleans come back as "true" or "false". It
        // has to yield a value: tostring raises an error when it is given none, so a call that
        // returns nothing must be wrapped, as the nil test does with pcall.
        if (!Lua->Run("result = tostring(" + _expression + ")"))
            return "<error>";
        lua_State* state = Lua->GetLuaState();
        lua_getglobal(state, "result");
        // The text is copied before the pop, because Lua vouches for the pointer only while the
        // value is on the stack.
        const std::string value = lua_tostring(state, -1);
        lua_pop(state, 1);
        return value;
    }

    // Runs the drawing inside a scene of its own and returns the draws by value, so a later call,
    // which clears the records, leaves an earlier result intact and the two can be compared.
    std::vector<oxel::test::CRecordingDX::Draw> DrawScene(const std::function<void()>& _draw)
    {
        oxel::graphics::CRenderer* renderer = Application->GetRenderer();
        // This is EXPECT and not ASSERT because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(renderer->BeginScene());
        // Cleared after BeginScene, so that nothing recorded up to there counts as part of the
        // drawing; the list is read after EndScene, so draws issued by it are included.
        Device->ClearRecords();
        _draw();
        renderer->EndScene();
        return Device->Draws;
    }

    std::unique_ptr<oxel::test::CTestClock> Clock;
    std::unique_ptr<oxel::lua::CLua> Lua;
};

// Conversions are matched one by one with the values. With 3 and 4 the third %d finds no value and
// stays as text, a %s given the number 7 stays too, and %n is never carried out.
TEST_F(ScriptFunctions, FormattingReadsOnlyTheValuesGivenAndStopsAt1023Characters)
{
    struct Case
    {
        const char* Call;
        std::string Expected;
    };
    // The cut can be followed in numbers: 'ab' repeated 1000 times is 2000 characters, and the
    // first 1023 are 511 pairs, which make 1022, and one more 'a'. A width of 2000 is cut in the
    // same way. In the tab case the doubled backslash lets Lua, not C++, read the escape.
    const Case cases[] = {
        {"brim.StringFormat('%d-%d', 3, 4)", "3-4"},
        {"brim.StringFormat('[%5d]', 42)", "[   42]"},
        {"brim.StringFormat('%s and %s', 'salt', 'pepper')", "salt and pepper"},
        {"brim.StringFormat('level %s', 'one')", "level one"},
        {"brim.StringFormat('%d %d %d', 3, 4)", "3 4 %d"},
        {"brim.StringFormat('%s', 7)", "%s"},
        {"brim.StringFormat('a%nb', 1)", "a%nb"},
        {"#tostring(brim.StringFormat('%s', string.rep('ab', 1000)))", "1023"},
        {"tostring(brim.StringFormat('%s', string.rep('ab', 1000))) == string.rep('ab', 511) .. 'a'", "true"},
        {"#tostring(brim.StringFormat('%2000d', 7))", "1023"},
        {"brim.IsAllSpaces('')", "false"},
        {"brim.IsAllSpaces('   ')", "true"},
        {"brim.IsAllSpaces(' \\t')", "false"},
        {"brim.ReplaceDollarByS('$449$')", "S449S"},
        {"brim.ReplaceDollarByS('no dollar')", "no dollar"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Expected, Evaluate(c.Call)) << c.Call;
}

// A nil widget must raise no Lua error, only a report in the log that carries the function's name.
// A real main window is set first, so there is something that a wrong fallback could put an effect
// on.
TEST_F(ScriptFunctions, EffectFunctionsGivenNilChangeNothing)
{
    boost::intrusive_ptr<oxel::gui::CWindow> main(new oxel::gui::CWindow());
    Application->GetGUI().SetMainWindow(main);
    Application->GetGUI().Update();
    struct Case
    {
        const char* Call;
        const wchar_t* Report;
    };
    const Case cases[] = {
        {"brim.AddEffectToWidget(nil, oxel.graphics.Color(), 100, 0)", L"AddEffectToWidget"},
        {"brim.AddShowEffectToWidget(nil, 100, 100, 0, nil)", L"AddShowEffectToWidget"},
        {"brim.AddHideEffectToWidget(nil, 100, 100, 0, nil)", L"AddHideEffectToWidget"},
        {"brim.AddShowToWidget(nil, oxel.graphics.Color(), oxel.graphics.Color(), 100, 0, true)", L"AddShowToWidget"},
        {"brim.AddRemoveEffectToWidget(nil, 0)", L"AddRemoveEffectToWidget"},
    };
    oxel::test::CLogRecorder log;
    for (const Case& c : cases)
    {
        // These functions are called for their effect, so each is wrapped in a function under
        // pcall; "true" then means that it ran without raising an error.
        EXPECT_EQ("true", Evaluate("pcall(function() " + std::string(c.Call) + " end)")) << c.Call;
        EXPECT_TRUE(log.WaitFor(std::wstring(c.Report) + L": no widget to put the effect on")) << c.Call;
    }
    // The window change tells the script by its result, not by an error, that a nil window was
    // refused; the next line checks that the refusal left the current window without effects.
    EXPECT_EQ("false", Evaluate("brim.AddChangeMainWindowEffect(100, 100, 0, nil, false)"));
    EXPECT_TRUE(main->GetEffects().IsEnd());
}

// One timeline runs through the whole test: the change starts at 0, the level is in place at 300,
// and the box that starts to hide at 300 is gone at 500. A changed duration or clock value moves
// every step after it.
TEST_F(ScriptFunctions, ScriptsPutEffectsOnWidgetsAndChangeTheMainWindowOnce)
{
    ASSERT_TRUE(Lua->Run(R"lua(
        menu = oxel.gui.CWindow()
        oxel.core.g_Application.SetMainWindow(oxel.gui.CBaseWindowPtrT(menu))
    )lua"));
    Application->GetGUI().Update();
    ASSERT_TRUE(Application->GetGUI().GetMainWindow());
    EXPECT_EQ("false", Evaluate("brim.WindowHasEffects(menu)"));
    // The second request comes while the first is still running on the menu, so it has to be
    // refused; otherwise two windows would compete to become the main one.
    ASSERT_TRUE(Lua->Run(R"lua(
        level = oxel.gui.CWindow()
        first = brim.AddChangeMainWindowEffect(300, 300, 0, oxel.gui.CBaseWindowPtrT(level), false)
        second = brim.AddChangeMainWindowEffect(300, 300, 0, oxel.gui.CBaseWindowPtrT(oxel.gui.CWindow()), false)
    )lua"));
    EXPECT_EQ("true false", Evaluate("tostring(first) .. ' ' .. tostring(second)"));
    EXPECT_EQ("true", Evaluate("brim.WindowHasEffects(menu)"));

    // 300 is the first duration given to the change, so by now the menu's half is over and the new
    // window can take its place.
    Clock->Set(300);
    Application->GetGUI().Update();
    Application->GetGUI().Update();
    const boost::intrusive_ptr<oxel::gui::CBaseWindow> level = Application->GetGUI().GetMainWindow();
    EXPECT_EQ("true", Evaluate("brim.WindowHasEffects(level)")) << "it comes out of black";
    // The effects are told apart by dynamic_cast, since the list holds them by a common base.
    // Exactly one fade from dark is expected: two would mean that the refused request had left one
    // as well.
    EXPECT_EQ(1, [&] {
        int count = 0;
        for (auto effects = level->GetEffects(); !effects.IsEnd(); effects.Next())
            count += dynamic_cast<brim::effects::gui::CShowFromDarkEffect*>(effects.Get().get()) ? 1 : 0;
        return count;
    }());

    // A widget of the level, hidden through black and removed after both halves.
    ASSERT_TRUE(Lua->Run(R"lua(
        box = oxel.gui.CWidget("box", 0, 0)
        level.AddWidget(oxel.gui.CWidgetPtrT(box))
        brim.AddHideEffectToWidget(box, 100, 100, 0, nil)
        brim.AddEffectToWidget(level, oxel.graphics.Color(128, 10, 20, 30), 0, 0)
    )lua"));
    // The colour effect was given a duration of 0, so this one update already shows its end
    // colour, alpha 128 and red 10. The hiding of the box has just begun, so the box must still be
    // found.
    Application->GetGUI().Update();
    EXPECT_EQ(128, level->GetColor().Alpha);
    EXPECT_EQ(10, level->GetColor().Red);
    EXPECT_TRUE(level->GetWidget(L"box", false));
    // The box began to hide at 300 and has two halves of 100, so 300 + 100 + 100 = 500 is the
    // first moment at which it may be removed.
    Clock->Set(500);
    Application->GetGUI().Update();
    Application->GetGUI().Update();
    EXPECT_FALSE(level->GetWidget(L"box", false));
}

// The effect on a names b and the effect on b names a. If both effects owned the widget they name,
// the two widgets would keep each other alive after leaving the window, and neither pointer below
// would expire.
TEST_F(ScriptFunctions, TwoFadesThatNameEachOthersWidgetsGoWithTheirBranch)
{
    ASSERT_TRUE(Lua->Run(R"lua(
        menu = oxel.gui.CWindow()
        oxel.core.g_Application.SetMainWindow(oxel.gui.CBaseWindowPtrT(menu))
        a, b = oxel.gui.CWidget("a", 0, 0), oxel.gui.CWidget("b", 0, 0)
        menu.AddWidget(oxel.gui.CWidgetPtrT(a))
        menu.AddWidget(oxel.gui.CWidgetPtrT(b))
        brim.AddHideEffectToWidget(a, 1000, 100, 0, b)
        brim.AddShowEffectToWidget(b, 1000, 100, 0, a)
    )lua"));
    Application->GetGUI().Update();
    const boost::intrusive_ptr<oxel::gui::CBaseWindow> menu = Application->GetGUI().GetMainWindow();
    ASSERT_TRUE(menu);
    // Only weak pointers are kept. What GetWidget returns lasts to the end of the statement, so
    // the test itself does not hold the widgets.
    const std::weak_ptr<const void> a = menu->GetWidget(L"a", false)->WatchLife();
    const std::weak_ptr<const void> b = menu->GetWidget(L"b", false)->WatchLife();
    // 50 lies well inside the first duration of 1000, so both fades are still running when their
    // widgets are taken out.
    Clock->Set(50);
    Application->GetGUI().Update();

    // Closed mid-fade, with no script record left.
    ASSERT_TRUE(Lua->Run(R"lua(
        menu.RemoveWidget(a)
        menu.RemoveWidget(b)
        a, b = nil, nil
        collectgarbage("collect")
    )lua"));
    // By now the window has given the widgets up, and setting the globals to nil and collecting
    // has dropped Lua's references. The menu is still held here, so the widgets must go through
    // their removal and not because their window is destroyed.
    Application->GetGUI().Update();
    EXPECT_TRUE(a.expired());
    EXPECT_TRUE(b.expired());
}

// The draw widget sits in the menu and draws the menu's child window. Putting it into that child
// would make a window contain the widget that draws it, and focusing it there would point back up
// the same branch, so both calls must change nothing.
TEST_F(ScriptFunctions, NothingAWindowHoldsTakesTheWidgetThatDrawsIt)
{
    ASSERT_TRUE(Lua->Run(R"lua(
        menu = oxel.gui.CWindow()
        oxel.core.g_Application.SetMainWindow(oxel.gui.CBaseWindowPtrT(menu))
        dialog = oxel.gui.CWindow()
        menu.AddChildWindow(oxel.gui.CBaseWindowPtrT(dialog))
    )lua"));
    Application->GetGUI().Update();
    const boost::intrusive_ptr<oxel::gui::CBaseWindow> menu = Application->GetGUI().GetMainWindow();
    ASSERT_TRUE(menu && menu->GetChildWindow());
    // What a closing dialog leaves in its parent.
    const boost::intrusive_ptr<oxel::gui::CWidget> draw(new brim::CDrawWindowWidget(menu->GetChildWindow().get()));
    // Making the widget is enough to place it in the menu, since nothing here adds it. The scripts
    // below reach it through menu.GetWidget, so the cases depend on this.
    ASSERT_EQ(menu.get(), draw->GetParentWidget());
    struct Case
    {
        const char* Call;
        const wchar_t* Report;
    };
    const Case cases[] = {
        {"dialog.AddWidget(menu.GetWidget('', false))",
         L"'AddWidget': the widget is this one or holds it; nothing done."},
        {"dialog.SetChildFocused(menu.GetWidget('', false).get())",
         L"'SetChildFocused': the widget holds the window; nothing done."},
    };
    for (const Case& c : cases)
    {
        // Each case has its own recorder, so a report left by the first can't satisfy the second.
        // Sync comes before Records is read, so the report just made is among them.
        oxel::test::CLogRecorder log;
        ASSERT_TRUE(Lua->Run(c.Call)) << c.Call;
        ASSERT_TRUE(log.Sync());
        const auto records = log.Records();
        EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const auto& _record) {
            return _record.Text.find(c.Report) != std::wstring::npos;
        })) << c.Call;
    }
    EXPECT_FALSE(menu->GetWidgets().IsEnd()) << "the draw widget stays where it was";
    EXPECT_EQ(nullptr, menu->GetChildWindow()->GetFocusedWidget());
}

TEST_F(ScriptFunctions, ATintKeepsTheKeysAlphasAndTheVariations)
{
    // The colours are given as alpha, red, green, blue: the first three are the keys, with alphas
    // 10, 20 and 30, and the last two are the variations.
    oxel::graphics::CParticleSystem system;
    system.SetColors(Color(10, 1, 2, 3), Color(20, 4, 5, 6), Color(30, 7, 8, 9), Color(51, 51, 51, 51),
                     Color(40, 11, 12, 13));
    // The colour is a global on purpose, so it can be read again after the call. Its alpha of 0
    // differs from that of every key, so a tint that copied the alpha too would show at once.
    ASSERT_TRUE(Lua->Run(R"lua(
        function Tint(system)
            colour = oxel.graphics.Color(0, 200, 100, 50)
            brim.SetParticleSystemColor(system, colour)
        end
    )lua"));
    Lua->CallLuaFunction<void>("Tint", &system);
    Color keys[5];
    system.GetColors(keys[0], keys[1], keys[2], keys[3], keys[4]);
    const int alphas[3] = {10, 20, 30};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(alphas[i], keys[i].Alpha) << i;
        EXPECT_EQ(200, keys[i].Red) << i;
        EXPECT_EQ(100, keys[i].Green) << i;
        EXPECT_EQ(50, keys[i].Blue) << i;
    }
    EXPECT_EQ(51, keys[3].Red);
    EXPECT_EQ(40, keys[4].Alpha);
    EXPECT_EQ(11, keys[4].Red);
    // The keys need alphas of their own combined with the given red, green and blue; this shows
    // that they were not combined inside the script's colour.
    EXPECT_EQ("0 200", Evaluate("colour.Alpha .. ' ' .. colour.Red")) << "the colour given stays";
}

// Each drawing is made twice, once through Lua and once by a direct call with the same arguments,
// and the recorded draws must agree. An argument that the binding swaps or drops shows up as a
// different vertex.
TEST_F(ScriptFunctions, TheSectorAndTheBorderedImageDrawFromScriptsAsTheyDoFromTheProgram)
{
    oxel::graphics::CSurface square{64, 64, oxel::graphics::PF_A8R8G8B8, 0};
    ASSERT_TRUE(Application->GetRenderer()->CreateSurface(&square, false));
    oxel::graphics::CTexture texture{&square};
    oxel::graphics::CAnimatedTexture image;
    ASSERT_TRUE(Lua->Run(R"lua(
        function Sector(renderer, texture) brim.misc.RenderTextureSector(renderer, texture, nil, 0, math.pi / 2) end
        function Bordered(renderer, image)
            brim.misc.RenderBorderedImage(renderer, image, 100, 50, oxel.graphics.Color(255, 0, 0, 0), nil)
        end
    )lua"));
    oxel::graphics::CRenderer* renderer = Application->GetRenderer();
    // The values are compared exactly, with no tolerance, since both sides run the same code on
    // equal input. The sizes are compared before the elements, so the second list is never read
    // past its end.
    const auto same = [](const std::vector<oxel::test::CRecordingDX::Draw>& _a,
                         const std::vector<oxel::test::CRecordingDX::Draw>& _b) {
        if (_a.size() != _b.size())
            return false;
        for (size_t i = 0; i < _a.size(); ++i)
        {
            if (_a[i].Type != _b[i].Type || _a[i].Vertices.size() != _b[i].Vertices.size())
                return false;
            for (size_t v = 0; v < _a[i].Vertices.size(); ++v)
                if (_a[i].Vertices[v].X != _b[i].Vertices[v].X || _a[i].Vertices[v].Y != _b[i].Vertices[v].Y ||
                    _a[i].Vertices[v].Diffuse != _b[i].Vertices[v].Diffuse)
                    return false;
        }
        return true;
    };
    const auto sector = DrawScene([&] { Lua->CallLuaFunction<void>("Sector", renderer, &texture); });
    // Without this check, two empty lists would count as the same drawing.
    EXPECT_FALSE(sector.empty());
    // The angle is equal on both sides once rounded to float: 3.14159265f is the float nearest to
    // pi, and halving it is exact.
    EXPECT_TRUE(same(DrawScene([&] { brim::misc::RenderTextureSector(renderer, &texture, nullptr, 0, 3.14159265f / 2); }),
                     sector));
    const auto bordered = DrawScene([&] { Lua->CallLuaFunction<void>("Bordered", renderer, &image); });
    EXPECT_TRUE(same(DrawScene([&] {
                         brim::misc::RenderBorderedImage(renderer, &image, 100, 50, Color(255, 0, 0, 0), nullptr);
                     }),
                     bordered));
}

}  // namespace
