// Widgets, windows and trees driven by scripts through "oxel.gui": the value types, the searches of
// the widget tree, what a smart pointer keeps alive, the buttons' states, the tree's script event
// handler and its list of selected nodes, and the refusals of bad arguments.
#include "framework/lua/RegisterFramework.h"

#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Image.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/ClipWidget.h"
#include "framework/gui/EditWidget.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/TimeLineWidget.h"
#include "framework/gui/TreeWidget.h"
#include "framework/gui/Widget.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/gui/Window.h"
#include "framework/lua/Lua.h"
#include "framework/misc/Assert.h"
#include "framework/misc/Color.h"
#include "framework/misc/animation/Clip.h"
#include "tests/framework/lua/ApiTable.h"
#include "tests/framework/lua/ReportingLua.h"
#include "tests/support/ClipFixture.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/TimeLineWindow.h"
#include "tests/support/WidgetFixture.h"

#include "binding/Tether.h"
#include "tests/support/AssertReports.h"

#include <boost/intrusive_ptr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace oxel::lua {
namespace {

using gui::CTreeWidget;

// A host named "ui" that keeps its error reports and printed texts instead of showing them.
class CReportingLua : public test::CTextReportingLua
{
public:
    // The name is how other code finds this host: the windows below load with lua="ui", and the
    // scripts ask oxel.lua.CLua.GetLua('ui') for it.
    CReportingLua() : CTextReportingLua(L"ui") {}
};

// The pictures, textures, colours and clips of the graphics and animation units, with the
// members these tests use, for a build in which those units do not publish them yet.
void DeclareMissingClasses(tether::CHost& _host)
{
    using tether::impl::CustomClass;
    if (_host.FindClassByType(&typeid(graphics::CImage)) == nullptr)
    {
        // Only the constructor from a name is declared. Scripts make pictures and pass them on,
        // and the tests read the textures back in C++.
        auto* image = new CustomClass<graphics::CImage>("CImage");
        image->Constructor<const std::wstring&>();
        _host.Insert(tether::Declare("oxel")->Merge(tether::Declare("graphics")->AddClass(image)));
    }
    if (_host.FindClassByType(&typeid(graphics::Color)) == nullptr)
    {
        auto* color = new CustomClass<graphics::Color>("Color");
        // The first constructor argument is the alpha: Color(10, 1, 2, 3) reads back as Alpha 10,
        // which the edit colour test relies on.
        color->Constructor<int32_t, int32_t, int32_t, int32_t>()->Property("Alpha", &graphics::Color::Alpha);
        _host.Insert(tether::Declare("oxel")->Merge(tether::Declare("graphics")->AddClass(color)));
    }
    if (_host.FindClassByType(&typeid(graphics::CAnimatedTexture)) == nullptr)
    {
        // Declared with no members, because the scripts of these tests call nothing on a texture
        // object.
        auto* texture = new CustomClass<graphics::CAnimatedTexture>("CAnimatedTexture");
        _host.Insert(tether::Declare("oxel")->Merge(tether::Declare("graphics")->AddClass(texture)));
    }
    if (_host.FindClassByType(&typeid(misc::anim::CClip)) == nullptr)
    {
        auto* clip = new CustomClass<misc::anim::CClip>("CClip");
        clip->Method("SetTime", &misc::anim::CClip::SetTime);
        // The clip sits one table deeper than the others, at oxel.misc.anim, so three declarations
        // are merged instead of two.
        _host.Insert(tether::Declare("oxel")->Merge(
            tether::Declare("misc")->Merge(tether::Declare("anim")->AddClass(clip))));
    }
}

// Each test gets a fresh host with the framework API published in it, on top of the widget
// fixture. Script globals last from one chunk to the next within a test, which is why many tests
// first run a setup chunk and then evaluate short expressions against it.
class RegisterGuiScript : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked about here before more is built on a half-made fixture.
        if (HasFatalFailure())
            return;
        Lua = std::make_unique<CReportingLua>();
        // The framework goes first. DeclareMissingClasses asks the host which types it already
        // knows, so in the other order it would find none of them and declare every class itself.
        RegisterFrameworkApi(*Lua);
        DeclareMissingClasses(*Lua);
    }

    void TearDown() override
    {
        // The host goes before the base fixture: script globals still hold widgets and pointers,
        // and these must be released while the GUI they belong to is up.
        Lua.reset();
        CWidgetFixture::TearDown();
    }

    // The text of "result" after the chunk, "<error>" when it failed.
    std::string Evaluate(const std::string& _chunk) { return test::EvaluateResult(*Lua, _chunk); }

    std::unique_ptr<CReportingLua> Lua;
};

TEST_F(RegisterGuiScript, ValueTypesAndConstantsReadBackAsDeclared)
{
    struct Case
    {
        const char* Chunk;
        const char* Expected;
    };
    // The insets are joined in the order left, top, right, bottom, so every digit stands for one
    // side: setting only Right to 7 gives "0070". The layer case prints LayerAlwaysOnTop through
    // '%d' and expects 4294967295, the largest unsigned 32-bit number, so a reading as -1 would
    // fail.
    const Case cases[] = {
        // The four-value constructor takes left, top, right, bottom.
        {"local i = oxel.gui.FloatInsets(1, 2, 3, 4) result = i.Left .. i.Top .. i.Right .. i.Bottom", "1234"},
        {"local i = oxel.gui.IntInsets(1, 2, 3, 4) result = i.Left .. i.Top .. i.Right .. i.Bottom", "1234"},
        {"local i = oxel.gui.FloatInsets() result = i.Left .. i.Top .. i.Right .. i.Bottom", "0000"},
        {"local i = oxel.gui.IntInsets() i.Right = 7 result = i.Left .. i.Top .. i.Right .. i.Bottom", "0070"},
        {"local t = oxel.gui.Time() result = t.wYear .. t.wMonth .. t.wDayOfWeek .. t.wDay .. t.wHour .. "
         "t.wMinute .. t.wSecond .. t.wMilliseconds",
         "00000000"},
        {"local t = oxel.gui.Time() t.wYear = 2026 result = t.wYear", "2026"},
        {"local g = oxel.gui result = g.JustifyLeft .. ' ' .. g.JustifyCenterH .. ' ' .. g.JustifyRight .. ' ' .. "
         "g.JustifyTop .. ' ' .. g.JustifyCenterV .. ' ' .. g.JustifyBottom",
         "-1 0 1 -1 0 1"},
        // The justifications live on the unit's table only.
        {"result = tostring(oxel.gui.CLabelWidget.JustifyLeft)", "nil"},
        {"local w = oxel.gui.CWidget('w', oxel.gui.CWidget.LayerAlwaysOnTop, 0) result = string.format('%d', "
         "w.GetLayer())",
         "4294967295"},
        {"result = tostring(oxel.gui.GetLog() ~= nil)", "true"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk));
    }
}

TEST_F(RegisterGuiScript, ScriptLogRecordsGoToTheLuaChannel)
{
    // The call itself must answer true before the record is looked for; otherwise a refused call
    // would only show up as a wait that found nothing.
    ASSERT_EQ("true", Evaluate("result = tostring(oxel.gui.GetLog().LogString(oxel.core.CLogClient.Warning, "
                               "'from the gui table'))"));
    test::CLogRecorder::Record record;
    ASSERT_TRUE(Log.WaitFor(L"from the gui table", &record));
    // Oxel.gui hands out a log client whose records carry the channel "lua", and the script's
    // CLogClient.Warning arrives as level 20.
    EXPECT_EQ(L"lua", record.Channel);
    EXPECT_EQ(20u, record.Level);
}

TEST_F(RegisterGuiScript, AnIdAloneFindsDirectChildrenAndTheFlagSearchesTheSubtree)
{
    // The tree is top, child, grandchild. Only "top" is a global; the child and the grandchild are
    // each handed over through a CWidgetPtrT, so they outlive the chunk's locals and the cases
    // below can search for them.
    ASSERT_TRUE(Lua->Run(R"(
        top = oxel.gui.CWidget('top', 0, 0)
        local child = oxel.gui.CWidget('child', 0, 0)
        child.AddWidget(oxel.gui.CWidgetPtrT(oxel.gui.CWidget('grandchild', 0, 0)))
        top.AddWidget(oxel.gui.CWidgetPtrT(child))
    )"));
    struct Case
    {
        const char* Chunk;
        const char* Expected;
    };
    // Leaving the flag out must give the same as passing false, hence the two grandchild cases
    // that expect nil. A failed search still returns a pointer, and its get() is nil, so the
    // chunks can call get() without a check. The __const cases repeat both kinds of search on the
    // constant view of the widget.
    const Case cases[] = {
        {"result = top.GetWidget('child').get().GetId().c_str()", "child"},
        {"result = tostring(top.GetWidget('grandchild').get())", "nil"},
        {"result = tostring(top.GetWidget('grandchild', false).get())", "nil"},
        {"result = top.GetWidget('grandchild', true).get().GetId().c_str()", "grandchild"},
        {"result = __const(top, true).GetWidget('child').get().GetId().c_str()", "child"},
        {"result = __const(top, true).GetWidget('grandchild', true).get().GetId().c_str()", "grandchild"},
        {"result = tostring(top.GetWidget('nobody', true).get())", "nil"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk));
    }
}

TEST_F(RegisterGuiScript, AWidgetHandedToItsPointerLivesWhileTheTreeHoldsIt)
{
    // The label is Lua's until its pointer takes it; after that only the tree's references count.
    ASSERT_TRUE(Lua->Run(R"(
        holder = oxel.gui.CWidget('holder', 0, 0)
        do
            local label = oxel.gui.CLabelWidget()
            label.SetText('kept')
            holder.AddWidget(oxel.gui.CWidgetPtrT(label))
        end
        collectgarbage() collectgarbage()
        do
            local found = __cast(holder.GetWidget('', false).get(), oxel.gui.CLabelWidget)
            found.SetText(tostring(found.GetText()) .. ' and found')
        end
        collectgarbage() collectgarbage()
    )"));
    // The text shows two things at once: the label outlived both collections after its local went
    // out of scope, and the handle found through the tree changed the same label instead of a
    // copy.
    EXPECT_EQ("kept and found", Evaluate("result = tostring(__cast(holder.GetWidget('', false).get(), "
                                         "oxel.gui.CLabelWidget).GetText())"));
    // A pointer made and dropped by the script leaves the widget to the tree.
    EXPECT_EQ("kept and found", Evaluate("do local p = holder.GetWidget('', false) local q = "
                                         "oxel.gui.CWidgetPtrT(p.get()) end collectgarbage() collectgarbage() "
                                         "result = tostring(__cast(holder.GetWidget('', false).get(), "
                                         "oxel.gui.CLabelWidget).GetText())"));
    // The child is let go first, then the holder, which is Lua's own and is destroyed by the
    // collector once the global is nil. Running through both releases without an error is all that
    // is asked here.
    ASSERT_TRUE(Lua->Run("holder.RemoveAllWidgets() holder = nil collectgarbage() collectgarbage()"));
}

TEST_F(RegisterGuiScript, LayingInFrontNeedsTheParentAndTwoOfItsChildren)
{
    // Both children start in layer 5, the orphan in 3 and the other in 9. Since the numbers
    // differ, Layers() shows at a glance whether a refused call moved something: the untouched
    // state reads "5 5 3".
    ASSERT_TRUE(Lua->Run(R"(
        parent = oxel.gui.CWidget('parent', 0, 0)
        for _, id in ipairs({'a', 'b'}) do parent.AddWidget(oxel.gui.CWidgetPtrT(oxel.gui.CWidget(id, 5, 0))) end
        orphan = oxel.gui.CWidget('orphan', 3, 0)
        other = oxel.gui.CWidget('other', 9, 0)
        function Layers()
            local a = parent.GetWidget('a').get()
            local b = parent.GetWidget('b').get()
            return a.GetLayer() .. ' ' .. b.GetLayer() .. ' ' .. orphan.GetLayer()
        end
    )"));
    // Without a parent nothing changes.
    EXPECT_EQ("5 5 3", Evaluate("orphan.LayInFront(other) result = Layers()"));
    // A widget that is no child of the parent is refused with a report and joins nothing.
    oxel::test::CExpectAssertReports reports{"_child.GetParentWidget() == &_widget && _other.GetParentWidget() == &_widget", 2};
    // The first refusal breaks the left half of the condition, as the orphan has no parent. The
    // nil at the end shows that it was not adopted on the way.
    EXPECT_EQ("5 5 3 nil", Evaluate("parent.LayChildWidgetInFront(orphan, parent.GetWidget('a').get()) "
                                    "result = Layers() .. ' ' .. tostring(orphan.GetParentWidget())"));
    // The count adds up over the life of the expectation: 1 after this call, 2 after the next one.
    EXPECT_EQ(1u, reports.Count());
    // This time the right half of the condition fails: 'a' is a child of the parent, but 'other'
    // is not.
    EXPECT_EQ("5 5 3", Evaluate("parent.LayChildWidgetInFront(parent.GetWidget('a').get(), other) result = Layers()"));
    EXPECT_EQ(2u, reports.Count());
    // The accepted case. 'a' is put down to layer 1 and then laid in front of 'b', which is in
    // layer 5, and must end in layer 5 itself. The 'b' in the result is only the text for success.
    EXPECT_EQ("b", Evaluate("parent.GetWidget('a').get().SetLayer(1) parent.Update() "
                            "parent.GetWidget('a').get().LayInFront(parent.GetWidget('b').get()) parent.Update() "
                            "result = parent.GetWidget('a').get().GetLayer() == 5 and 'b' or 'no'"));
}

TEST_F(RegisterGuiScript, TheWindowsSuperActionDoesNothingWhileItsOwnReachesTheActionScript)
{
    // Every action that reaches the script is added to "heard" with a semicolon, so both the
    // number and the order of the calls can be read from one string.
    ASSERT_TRUE(Lua->Run("heard = '' function Hear(window, action, child) heard = heard .. tostring(action) .. ';' end"));
    boost::intrusive_ptr<gui::CWindow> window(new gui::CWindow());
    window->Load(LoadSettings(R"(<window id="w" lua="ui" on_action_script="Hear"/>)"), LoadSettings("<GUITemplates/>"));
    // The attribute must have resolved to this test's host. With another one or none, the action
    // script would look for Hear in the wrong place and the result below would mean nothing.
    ASSERT_EQ(Lua.get(), window->GetLua());
    ASSERT_TRUE(Lua->Run("function Act(window) window.SuperOnChildAction('super', nil) "
                         "window.OnChildAction('own', nil) end"));
    tether::CallLuaFunction(*Lua, "Act", 1, window.get());
    // Both calls pass through Act, the super one first. Had it been routed to the script as well,
    // the text would read "super;own;".
    EXPECT_EQ("own;", Evaluate("result = heard"));
}

TEST_F(RegisterGuiScript, TheSuperHandlersRunTheWindowsRoutingWithoutComingBackToTheTable)
{
    // Each counted handler calls the window's Super function of the same event with its own
    // arguments. If that function came back to the table, the handler would call itself again and
    // the count would run past one for each event. The three empty functions answer the other
    // events without counting.
    ASSERT_TRUE(Lua->Run(R"(
        calls = 0
        T = {}
        for _, event in ipairs({"OnKeyDown", "OnMouseDown", "OnMouseMove"}) do
            T[event] = function(window, ...)
                calls = calls + 1
                return window["Super" .. event](...)
            end
        end
        function T.OnChildAction(window, action, child) end
        function T.DoDraw(window, renderer) end
        function T.DoUpdate(window) end
    )"));
    boost::intrusive_ptr<gui::CWindow> window(new gui::CWindow());
    window->Load(LoadSettings(R"(<window id="w" lua="ui" lua_overload_table="T"/>)"), LoadSettings("<GUITemplates/>"));
    // With dragging off, the press at (5, 5) cannot begin a move of the window, so nothing in the
    // window claims the events and all three handlers are expected to return false.
    window->SetCanDrag(false);
    EXPECT_FALSE(window->OnKeyDown(65, 0, 0, false));
    EXPECT_FALSE(window->OnMouseDown(misc::Vector<int>(5, 5), gui::CBaseWidget::LeftButton, 0, false));
    EXPECT_FALSE(window->OnMouseMove(misc::Vector<int>(6, 6), 0, false));
    // Three events were sent and each may enter the table once, so 3 rules out both a handler that
    // was skipped and one that was entered again.
    EXPECT_EQ("3", Evaluate("result = calls"));
    EXPECT_TRUE(Lua->Reports.empty());
}

TEST_F(RegisterGuiScript, AButtonsStateReadsTheSameAsANumberInEveryState)
{
    // State() joins the two readings with "=", so a mismatch shows as unequal sides. The size of
    // 100 by 40 matters: the mouse events below are sent to (5, 5), which has to lie inside the
    // button.
    ASSERT_TRUE(Lua->Run(R"(
        button = oxel.gui.CButtonWidget(oxel.graphics.CImage(''), oxel.gui.CLabelWidgetPtrT(oxel.gui.CLabelWidget()),
                                        'b', 0, 0)
        button.SetSize(100, 40)
        function State() return button.GetButtonState() .. '=' .. button.GetButtonStateInt() end
    )"));
    EXPECT_EQ("0=0", Evaluate("result = State()"));
    // The checks build on each other and must stay in this order: the move over the button gives
    // 1, the press that follows gives 2, and disabling the still pressed button gives 3.
    EXPECT_EQ("1=1", Evaluate("button.OnMouseMove(oxel.misc.IntVector(5, 5), 0, false) result = State()"));
    EXPECT_EQ("2=2", Evaluate("button.OnMouseDown(oxel.misc.IntVector(5, 5), 0, 0, false) result = State()"));
    EXPECT_EQ("3=3", Evaluate("button.DisableButton(true) result = State()"));
    // The published constant is compared with the C++ enumerator and not with a literal, so the
    // two cannot drift apart unnoticed.
    EXPECT_EQ(std::to_string(gui::CButtonWidget::StateDisabled), Evaluate("result = oxel.gui.CButtonWidget.StateDisabled"));
}

TEST_F(RegisterGuiScript, CheckboxesImagesAndEditColoursFromScripts)
{
    // Two pictures are needed with textures of their own, since the checks below tell "red" from
    // "blue" by comparing texture pointers.
    MakeImages({{"red", 8, 4, 0xFFFF0000}, {"blue", 6, 2, 0xFF0000FF}});
    ASSERT_TRUE(Lua->Run(R"(
        local image = oxel.graphics.CImage
        box = oxel.gui.CCheckboxWidget(image('red'), image('blue'), nil, 'text', 'box', 0, 0)
        pictures = oxel.gui.CImageWidget('red', 'pictures', 0, 0)
        edit = oxel.gui.CEditWidget(image('red'), image('blue'), 'typed', nil, oxel.gui.FloatInsets(1, 2, 3, 4),
                                    'edit', 0, 0)
    )"));
    // The box starts unchecked, is checked, and is then set to the unspecified state, which
    // IsChecked() reports as false, just like an unchecked box.
    EXPECT_EQ("false true false", Evaluate("local a = box.IsChecked() box.Check(true, false) local b = box.IsChecked() "
                                           "box.SetUnspecifiedState() result = tostring(a) .. ' ' .. tostring(b) .. "
                                           "' ' .. tostring(box.IsChecked())"));

    // The window takes both over through their pointers; the test reads them there.
    ASSERT_TRUE(Lua->Run("function Adopt(window) window.AddWidget(oxel.gui.CWidgetPtrT(pictures)) "
                         "window.AddWidget(oxel.gui.CWidgetPtrT(edit)) end"));
    // The cast fixes the type the script receives the window as to gui::CBaseWindow, whichever
    // window type the fixture's member has.
    tether::CallLuaFunction(*Lua, "Adopt", 1, static_cast<gui::CBaseWindow*>(Window.get()));
    // The cast yields null both when the window holds no widget of that id and when it holds one
    // of another class, so the two assertions below cover either failure.
    auto* pictures = dynamic_cast<gui::CImageWidget*>(Window->GetWidget(L"pictures", false).get());
    auto* edit = dynamic_cast<gui::CEditWidget*>(Window->GetWidget(L"edit", false).get());
    ASSERT_NE(nullptr, pictures);
    ASSERT_NE(nullptr, edit);
    // A second CImage made from the same name gives the same texture, so these pointers can be
    // compared with what the widget shows. The assertion that they differ keeps the later
    // comparisons from passing by accident.
    const graphics::CAnimatedTexture* red = graphics::CImage(L"red").GetTexture();
    const graphics::CAnimatedTexture* blue = graphics::CImage(L"blue").GetTexture();
    ASSERT_NE(nullptr, red);
    ASSERT_NE(red, blue);
    EXPECT_EQ(red, pictures->GetImage().GetTexture());
    // SetImage takes either a picture object or a name. Going to blue by the one and back to red
    // by the other makes each call change something that can be seen.
    ASSERT_TRUE(Lua->Run("pictures.SetImage(oxel.graphics.CImage('blue'))"));
    EXPECT_EQ(blue, pictures->GetImage().GetTexture()) << "by a picture";
    ASSERT_TRUE(Lua->Run("pictures.SetImage('red')"));
    EXPECT_EQ(red, pictures->GetImage().GetTexture()) << "by a name";

    EXPECT_EQ(L"typed", edit->GetText());
    // Reads the alpha of slots 0, 1 and 2 into one string with a space after each, as in "10 11 12
    // ". The alpha alone is enough, because the test gives every slot a different one.
    const auto colours = [&] {
        std::string text;
        for (int slot = 0; slot < 3; ++slot)
            text += std::to_string(edit->GetEditColor(static_cast<gui::CEditWidget::EditColors>(slot)).Alpha) + " ";
        return text;
    };
    const std::string before = colours();
    // Slot 3 is one past the last and -1 one before the first, so both ends of the range are
    // tried. The colour's alpha of 7 would appear in the string if either call wrote to a
    // neighbouring slot.
    ASSERT_TRUE(Lua->Run("edit.SetEditColors(3, oxel.graphics.Color(7, 1, 2, 3)) "
                         "edit.SetEditColors(-1, oxel.graphics.Color(7, 1, 2, 3))"));
    EXPECT_EQ(before, colours()) << "slots outside 0..2 change nothing";
    ASSERT_TRUE(Lua->Run("edit.SetEditColors(0, oxel.graphics.Color(10, 1, 2, 3)) "
                         "edit.SetEditColors(1, oxel.graphics.Color(11, 1, 2, 3)) "
                         "edit.SetEditColors(2, oxel.graphics.Color(12, 1, 2, 3))"));
    EXPECT_EQ("10 11 12 ", colours());
}

TEST_F(RegisterGuiScript, ATimeSetThroughTheClipShowsInTheNextDraw)
{
    MakeImages({{"logo", 40, 30}});
    // The picture slides from x = 0 at time 0 to x = 100 at time 1000. The first key point is
    // interpolated, so at time 500 the left edge stands at 0 + 100 * 500 / 1000 = 50.
    Folder.Write("clips/slide.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 R"(<Clip id="slide" x="0" y="0" w="200" h="100">)"
                 R"(<image id="img" i_id="logo" vis="true" p="0 0" py="0 0 40 0 40 30 0 30" c="-1">)"
                 R"(<kp t="0" itpl="true" p="0 0" py="0 0 40 0 40 30 0 30" c="-1"/><kp t="1000" p="100 0"/></image></Clip>)");
    // The library reads the clips when it is loaded, so the file has to be written first, and the
    // widget that names the clip "slide" has to be loaded after this.
    misc::anim::g_ClipLibrary.Load();
    boost::intrusive_ptr<gui::CWidget> made(gui::WidgetFactory::Instance().CreateObject(L"clip_widget"));
    boost::intrusive_ptr<gui::CClipWidget> widget(dynamic_cast<gui::CClipWidget*>(made.get()));
    ASSERT_NE(nullptr, widget);
    Load(widget.get(), R"(<clip_widget id="c" clip="slide" abs_pos="true" x="0" y="0"/>)");
    // Draws the window once and returns the left edge of everything drawn. The records are cleared
    // after the scene has begun, so only what Window->Draw itself sends is measured.
    const auto draw_left = [&] {
        graphics::CRenderer* renderer = Application->GetRenderer();
        // An ASSERT cannot be used here: it returns without a value, and this lambda returns a
        // number.
        EXPECT_TRUE(renderer->BeginScene());
        Device->ClearRecords();
        Window->Draw(renderer);
        renderer->EndScene();
        return test::Bounds(Device->Draws).X;
    };
    // The tolerance of just over half a pixel leaves room for an offset of half a pixel in the
    // drawn corners, while a wrong clip time would miss by far more.
    EXPECT_NEAR(0.0f, draw_left(), 0.51f);
    ASSERT_TRUE(Lua->Run("function SetTime(widget) widget.GetClip().SetTime(500) end"));
    tether::CallLuaFunction(*Lua, "SetTime", 1, widget.get());
    EXPECT_NEAR(50.0f, draw_left(), 0.51f);
}

TEST_F(RegisterGuiScript, AColourEffectMadeByAScriptFadesItsWidget)
{
    // The effect runs to alpha 0 over 200 units of the clock that Advance moves. Both the panel
    // and the effect are locals of Fade, so once it returns only the window and the panel keep
    // them alive.
    ASSERT_TRUE(Lua->Run(R"(
        function Fade(window)
            local panel = oxel.gui.CWidget('faded', 0, 0)
            window.AddWidget(oxel.gui.CWidgetPtrT(panel))
            local effect = oxel.gui.CColorChangeEffect(oxel.graphics.Color(0, 255, 255, 255), 200, 0, nil)
            -- Handed over as the pointer the operation takes, as the game's scripts do.
            panel.AddEffect(oxel.gui.CEffectPtrT(effect))
        end
    )"));
    tether::CallLuaFunction(*Lua, "Fade", 1, static_cast<gui::CBaseWindow*>(Window.get()));
    // Collecting here, before any time passes, makes the fade below run on an effect that the
    // script no longer refers to.
    ASSERT_TRUE(Lua->Run("collectgarbage() collectgarbage()"));
    const boost::intrusive_ptr<gui::CWidget> panel = Window->GetWidget(L"faded", false);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(255, panel->GetColor().Alpha);
    // 100 of 200 is halfway. Only "between the ends" is checked, so the test does not depend on
    // how the alpha is rounded.
    Advance(100);
    EXPECT_GT(panel->GetColor().Alpha, 0);
    EXPECT_LT(panel->GetColor().Alpha, 255);
    // The total is now 250, past the duration of 200, so the alpha must stop at exactly 0 and not
    // run beyond it.
    Advance(150);
    EXPECT_EQ(0, panel->GetColor().Alpha);
    // One more step is taken before the list is checked, so the removal may happen on the update
    // after the one that finished the fade.
    Advance(50);
    EXPECT_TRUE(panel->GetEffects().IsEnd()) << "the finished effect leaves the widget";
}

TEST_F(RegisterGuiScript, AFlashWidgetWithoutItsMovieTakesItsSizeAndDrawsNothing)
{
    // The constructor asks for 64 by 32 and LoadMovie for 80 by 40. Neither movie is there, so the
    // test can tell that the size comes from the arguments and that the later call wins.
    ASSERT_TRUE(Lua->Run(R"(
        function Show(window)
            local flash = oxel.gui.CFlashWidget('missing.swf', 64, 32, '', 'flash', 0, 0)
            window.AddWidget(oxel.gui.CWidgetPtrT(flash))
            flash.LoadMovie('still_missing.swf', 80, 40, '')
        end
    )"));
    tether::CallLuaFunction(*Lua, "Show", 1, static_cast<gui::CBaseWindow*>(Window.get()));
    const boost::intrusive_ptr<gui::CWidget> flash = Window->GetWidget(L"flash", false);
    ASSERT_NE(nullptr, flash);
    EXPECT_EQ(misc::Vector<float>(80, 40), flash->GetSize());
    graphics::CRenderer* renderer = Application->GetRenderer();
    ASSERT_TRUE(renderer->BeginScene());
    Device->ClearRecords();
    Window->Draw(renderer);
    renderer->EndScene();
    // The whole window is drawn, not just the widget, so the list is empty only if nothing in the
    // window sends a draw.
    EXPECT_TRUE(Device->Draws.empty());
}

// Shared by the tree tests, which name these functions to SetEventHandler. Record writes "event
// node other", for example "3 leaf nil", and agrees; Refuse notes the event and answers false;
// Raise and Text fail by an error and by a result that is no boolean. Calls() returns the notes
// and empties them, so each check sees only what happened since the last one.
const char* const TreeHandlers = R"(
calls = {}
handlers = {}
local function name(node)
    return node and tostring(node.GetText()) or 'nil'
end
function handlers.Record(tree, event, node, other)
    calls[#calls + 1] = event .. ' ' .. name(node) .. ' ' .. name(other)
    return true
end
function handlers.Refuse(tree, event, node, other)
    calls[#calls + 1] = 'refused ' .. event
    return false
end
function handlers.Raise()
    error('handler broke')
end
function handlers.Text()
    return 'yes'
end
function Calls()
    local text = table.concat(calls, ';')
    calls = {}
    return text
end
)";

TEST_F(RegisterGuiScript, TheTreesScriptHandlerHearsEveryEventWithTheOtherNodeOrNil)
{
    // Has to run before the next chunk is used: it creates the "handlers" table that
    // 'handlers.Record' is looked up in, and the global Calls.
    ASSERT_TRUE(Lua->Run(TreeHandlers));
    ASSERT_TRUE(Lua->Run(R"(
        -- The tree holds itself during its events: it must be held by a pointer, not by Lua.
        held_tree = oxel.gui.CTreeWidgetPtrT(oxel.gui.CTreeWidget())
        tree = held_tree.get()
        tree.SetEventHandler(oxel.lua.CLua.GetLua('ui'), 'handlers.Record')
        local icon = oxel.graphics.CImage('')
        group = tree.AddNode(icon, 'group', 7, 70)
        group.RaiseFlag(oxel.gui.CTreeWidget.CNode.FlagGroup)
        leaf = tree.AddNode(icon, 'leaf', group, 8, 80)
        refused = tostring(tree.AddNode(icon, 'under a leaf', leaf, 9, 90))
    )"));
    // The user type comes first, then the user data; a leaf takes no children.
    EXPECT_EQ("group 7 70|leaf 8 80 group|nil", Evaluate(R"(
        local g = tree.GetFirstNode()
        local l = g.GetFirstChild()
        result = g.GetText().c_str() .. ' ' .. g.GetUserType() .. ' ' .. g.GetUserData() .. '|' ..
                 l.GetText().c_str() .. ' ' .. l.GetUserType() .. ' ' ..
                 l.GetUserData() .. ' ' .. l.GetParent().GetText().c_str() .. '|' .. refused)"));
    // Adding sends event 0 with nil as the other node, even for the leaf that went under the
    // group. There are two entries for three AddNode calls: the refused one under the leaf is not
    // announced.
    EXPECT_EQ("0 group nil;0 leaf nil", Evaluate("result = Calls()"));
    // 80 is the last argument of the AddNode call for the leaf, its user data; the 8 before it is
    // the user type and is not what this search compares.
    EXPECT_EQ("leaf", Evaluate("result = tree.FindNodeByUserData(80).GetText().c_str()"));

    // A move to the top asks with nil for the root; a move into a group names the group. The
    // former parent of a top-level node is the tree's hidden root, whose text is empty.
    EXPECT_EQ("true;3 leaf nil;1 leaf group", Evaluate("local moved = tree.MoveNode(leaf, nil, group) "
                                                       "result = tostring(moved) .. ';' .. Calls()"));
    // Event 3 comes before the move and names the target, event 1 after it and names the former
    // parent. Here that parent's text is empty, so the expected string ends in the space after
    // "leaf".
    EXPECT_EQ("true;3 leaf group;1 leaf ", Evaluate("local moved = tree.MoveNode(leaf, group, nil) "
                                                       "result = tostring(moved) .. ';' .. Calls()"));
    // Removal is a single event, 2, without a second node.
    EXPECT_EQ("2 leaf nil", Evaluate("tree.RemoveNode(leaf) result = Calls()"));

    // A second handler replaces the first: one handler for every event.
    ASSERT_TRUE(Lua->Run("tree.SetEventHandler(oxel.lua.CLua.GetLua('ui'), 'handlers.Refuse') "
                         "other = tree.AddNode(oxel.graphics.CImage(''), 'other', 0, 0) Calls()"));
    // Only the question is heard: with the answer false the move is dropped and event 1 never
    // follows. The Calls() at the end of the setup chunk threw away the note from adding 'other',
    // which went in although the same handler answers false to everything.
    EXPECT_EQ("false;refused 3", Evaluate("result = tostring(tree.MoveNode(other, group, nil)) .. ';' .. Calls()"));
}

TEST_F(RegisterGuiScript, ABrokenTreeHandlerIsReportedAndRefuses)
{
    ASSERT_TRUE(Lua->Run(TreeHandlers));
    ASSERT_TRUE(Lua->Run(R"(
        -- The tree holds itself during its events: it must be held by a pointer, not by Lua.
        held_tree = oxel.gui.CTreeWidgetPtrT(oxel.gui.CTreeWidget())
        tree = held_tree.get()
        local icon = oxel.graphics.CImage('')
        group = tree.AddNode(icon, 'group', 0, 0)
        group.RaiseFlag(oxel.gui.CTreeWidget.CNode.FlagGroup)
        leaf = tree.AddNode(icon, 'leaf', 0, 0)
    )"));
    struct Case
    {
        const char* Function;
        const char* Report;
    };
    // Three ways for a handler to go wrong: its name leads to no function, it raises an error, or
    // it returns a string where a boolean is needed. Each must count as a refusal and leave its
    // own message.
    const Case cases[] = {
        {"handlers.Missing", "can't find function handlers.Missing"},
        {"handlers.Raise", "handler broke"},
        {"handlers.Text", "return value can't be converted"},
    };
    // The same move is tried every time. This works because each broken handler refuses it, so the
    // leaf is still at the top level and the group still empty when the next case begins.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Function);
        // Without this a message from an earlier case could satisfy the search below.
        Lua->Reports.clear();
        ASSERT_TRUE(Lua->Run(std::string("tree.SetEventHandler(oxel.lua.CLua.GetLua('ui'), '") + c.Function + "')"));
        // "false" is the answer of MoveNode and "true" says the group still has no child, so a
        // move that reported failure but was carried out anyway would be caught.
        EXPECT_EQ("false true", Evaluate("result = tostring(tree.MoveNode(leaf, group, nil)) .. ' ' .. "
                                         "tostring(group.GetFirstChild() == nil)"));
        std::string reports;
        for (const std::string& report : Lua->Reports)
            reports += report + "\n";
        EXPECT_NE(std::string::npos, reports.find(c.Report)) << reports;
    }
}

TEST_F(RegisterGuiScript, FlagsAndTheSelectedNodesList)
{
    // The script makes the list object and GetSelectedNodes fills it. Both nodes carry the
    // selected flag, so the list holds two entries, 'first' and then 'second'.
    ASSERT_TRUE(Lua->Run(R"(
        -- The tree holds itself during its events: it must be held by a pointer, not by Lua.
        held_tree = oxel.gui.CTreeWidgetPtrT(oxel.gui.CTreeWidget())
        tree = held_tree.get()
        local icon = oxel.graphics.CImage('')
        first = tree.AddNode(icon, 'first', 0, 1)
        second = tree.AddNode(icon, 'second', 0, 2)
        first.RaiseFlag(oxel.gui.CTreeWidget.CNode.FlagSelected)
        second.RaiseFlag(oxel.gui.CTreeWidget.CNode.FlagSelected)
        nodes = oxel.gui.CTreeWidget.SelectedNodesT()
        tree.GetSelectedNodes(nodes)
    )"));
    // Any one of several bits answers true.
    EXPECT_EQ("true false", Evaluate("local n = oxel.gui.CTreeWidget.CNode result = tostring(first.ReadFlag(n.FlagGroup "
                                     "+ n.FlagSelected)) .. ' ' .. tostring(first.ReadFlag(n.FlagGroup + n.FlagExpanded))"));
    // Positions count from 0, so at(0) must agree with front() and, with two nodes, at(1) with
    // back().
    EXPECT_EQ("2 first second first second", Evaluate("result = nodes.size() .. ' ' .. nodes.at(0).GetText().c_str() .. "
                                                      "' ' .. nodes.at(1).GetText().c_str() .. ' ' .. "
                                                      "nodes.front().GetText().c_str() .. ' ' .. "
                                                      "nodes.back().GetText().c_str()"));
    // Past the contents: a report and nothing read.
    Lua->Reports.clear();
    EXPECT_EQ("<error>", Evaluate("result = tostring(nodes.at(5))"));
    EXPECT_FALSE(Lua->Reports.empty());
    // Cleared again so that the next check needs a report of its own from front() on an empty
    // list.
    Lua->Reports.clear();
    EXPECT_EQ("<error>", Evaluate("local empty = oxel.gui.CTreeWidget.SelectedNodesT() result = tostring(empty.front())"));
    EXPECT_FALSE(Lua->Reports.empty());
    // Positions compare by order; the walk ends where "_end" equals.
    EXPECT_EQ("true true false true true", Evaluate(
        "local b = nodes.begin() local e = nodes._end() "
        "result = tostring(b < e) .. ' ' .. tostring(b <= b) .. ' ' .. tostring(e < b) .. ' ' .. "
        "tostring(b + 2 == e) .. ' ' .. tostring(nodes.rbegin().value.GetText().c_str() == 'second')"));
    // An iterator kept across a change is refused: a report, and nothing read.
    Lua->Reports.clear();
    // Unlike the reads past the contents, this does not end the chunk: b.value is nil and the line
    // runs on to set the result. The pop_back takes 'second' away, so the list must not be relied
    // on to hold two nodes after this.
    EXPECT_EQ("nil", Evaluate("local b = nodes.begin() nodes.pop_back() result = tostring(b.value)"));
    EXPECT_FALSE(Lua->Reports.empty());
}

// Counts of 2^30 nodes and more, and inserts that would make the list that long, are refused with
// an error: a constructor makes nothing, a change changes nothing.
TEST_F(RegisterGuiScript, CountsOfSelectedNodesOfTwoToTheThirtyAndMoreAreRefused)
{
    // The values sit at and above the limit from several sides. The last one is the sum check:
    // 1073741823 alone is below 2^30, but with the one node already in the list it would make
    // 1073741824, which is exactly 2^30.
    for (const char* call : {"oxel.gui.CTreeWidget.SelectedNodesT(2^31)",
                             "oxel.gui.CTreeWidget.SelectedNodesT(4294967295, nil)", "l.resize(2^30, nil)",
                             "l.assign(4294967295, nil)", "l.insert(l.begin(), 2^30, nil)",
                             "l.insert(l.begin(), 1073741823, nil)"})
    {
        SCOPED_TRACE(call);
        Lua->Reports.clear();
        // Every call gets a new list of one node. "1" shows that the list kept its size and "nil"
        // that the call gave nothing back; the chunk itself goes on after the refusal.
        EXPECT_EQ("1 nil", Evaluate(std::string("local l = oxel.gui.CTreeWidget.SelectedNodesT(1) local made = ") +
                                    call + " result = l.size() .. ' ' .. tostring(made)"));
        ASSERT_EQ(1u, Lua->Reports.size());
        EXPECT_NE(std::string::npos, Lua->Reports.front().find("elements are too many")) << Lua->Reports.front();
    }
}

TEST_F(RegisterGuiScript, NilWhereAnObjectIsNeededIsReportedAndNothingHappens)
{
    // Each function makes one call with nil, or with a pointer made from nil, and is run by name
    // below. Cursor first selects CursorHand, so there is a known kind to compare with after the
    // custom cursor has been refused.
    ASSERT_TRUE(Lua->Run(R"(
        holder = oxel.gui.CWidget('holder', 0, 0)
        function Draw() holder.Draw(nil) end
        function Add() holder.AddWidget(oxel.gui.CWidgetPtrT(nil)) end
        function Effect() holder.AddEffect(oxel.gui.CEffectPtrT(nil)) end
        function Modal() result = oxel.gui.CBaseWindow('w').DoModal(oxel.gui.CBaseWindowPtrT(nil)) end
        function Child() oxel.gui.CBaseWindow('w').AddChildWindow(oxel.gui.CBaseWindowPtrT(nil)) end
        function Cursor()
            local cursor = oxel.gui.g_Cursor.Instance()
            cursor.SetCursor(oxel.gui.CCursor.CursorHand)
            cursor.SetCustomCursor(nil)
            result = cursor.GetCursor()
        end
    )"));
    // The first text is the function to run, the second the condition that must appear in the
    // assertion report, so each refusal is tied to the argument that caused it.
    const std::pair<const char*, const char*> calls[] = {
        {"Draw", "_renderer != nullptr"}, {"Add", "_child != nullptr"},   {"Effect", "_effect != nullptr"},
        {"Modal", "_dialog != nullptr"},  {"Child", "_child != nullptr"}, {"Cursor", "_texture != nullptr"}};
    for (const auto& [function, refusal] : calls)
    {
        SCOPED_TRACE(function);
        // Lives for one turn of the loop and expects one report, so a call that reports twice or
        // not at all is charged to its own case.
        test::CExpectAssertReports reported{refusal, 1};
        ASSERT_TRUE(Lua->Run(std::string(function) + "()"));
    }
    EXPECT_EQ("0", Evaluate("local n = 0 local w = holder.GetWidget('', false).get() if w then n = 1 end result = n"));
    // Modal and Cursor are run a second time for their results, and the expectations of the loop
    // ended with it, so both need new ones here.
    test::CExpectAssertReports modal{"_dialog != nullptr", 1};
    EXPECT_EQ("0", Evaluate("Modal()")) << "no modal loop without a window";
    test::CExpectAssertReports cursor{"_texture != nullptr", 1};
    EXPECT_EQ("1", Evaluate("Cursor()")) << "the cursor keeps its kind";
}

// The time line of the tools, loaded on the test GUI with the staged test pictures and font.
class RegisterGuiTimeLine : public test::CGuiFixture
{
protected:
    // The host is ready before the window is shown. The script then receives the widget through
    // Take, which stores it in the global "timeline" that the tests use.
    void SetUp() override
    {
        CGuiFixture::SetUp();
        if (HasFatalFailure())
            return;
        Lua = std::make_unique<CReportingLua>();
        RegisterFrameworkApi(*Lua);
        ShowWindow(test::TimeLineWindowXml());
        // Only a plain pointer to a widget of the shown window, so it must not be used once the
        // base TearDown has run.
        m_TimeLine = Find<gui::CTimeLineWidget>(L"timeline");
        ASSERT_NE(nullptr, m_TimeLine);
        ASSERT_TRUE(Lua->Run("function Take(time_line) timeline = time_line end"));
        tether::CallLuaFunction(*Lua, "Take", 1, m_TimeLine);
    }

    void TearDown() override
    {
        // Ends the host, and with it the global "timeline", while the widget it refers to still
        // exists.
        Lua.reset();
        CGuiFixture::TearDown();
    }

    std::string Evaluate(const std::string& _chunk) { return test::EvaluateResult(*Lua, _chunk); }

    std::unique_ptr<CReportingLua> Lua;
    gui::CTimeLineWidget* m_TimeLine = nullptr;
};

TEST_F(RegisterGuiTimeLine, TheBarsComeInPairsWithTheirLabelsAndTheWalksStopAtTheEnd)
{
    // The number is the bar's user data, by which the later chunks find it again: 3 for 'walk', 4
    // for 'jump'. Only 'walk' gets key points; 'jump' stays empty for the check at the end of a
    // walk.
    ASSERT_TRUE(Lua->Run(R"(
        local walk = timeline.AddAnimationBar('walk', 3)
        timeline.AddAnimationBar('jump', 4)
        for _, frame in ipairs({2, 6, 9}) do walk.InsertKeyPoint(frame, false, 0) end
    )"));
    // Each step of this walk gives a pair: first the bar, then the label that shows its name, in
    // the order the bars were added.
    EXPECT_EQ("3 walk;4 jump;", Evaluate(R"(
        result = ''
        local bars = timeline.GetAnimationBars()
        while not bars.IsEnd() do
            local pair = bars.Get()
            result = result .. pair.first.GetUserData() .. ' ' .. tostring(pair.second.GetText()) .. ';'
            bars.Next()
        end)"));
    // An animation is the span between two neighbouring key points, so the frames 2, 6 and 9 make
    // two of them, 2-6 and 6-9.
    EXPECT_EQ("2 6 9 |2-6 6-9 ", Evaluate(R"(
        local bar = timeline.GetAnimationBarByUserData(3)
        local frames, spans = '', ''
        local points = bar.GetKeyPoints()
        while not points.IsEnd() do frames = frames .. points.Get().GetFrame() .. ' ' points.Next() end
        local animations = __const(bar, true).GetAnimations()
        while not animations.IsEnd() do
            local span = animations.Get()
            spans = spans .. span.GetLeft().GetFrame() .. '-' .. span.GetRight().GetFrame() .. ' '
            animations.Next()
        end
        result = frames .. '|' .. spans)"));
    // At the end a read and a step are reported and give nothing.
    Lua->Reports.clear();
    // Bar 4 has no key points, so its iterator stands at the end from the start. Next() and Get()
    // each leave one report, which makes the two counted below, while IsEnd() may be asked freely.
    EXPECT_EQ("true nil", Evaluate("local it = timeline.GetAnimationBarByUserData(4).GetKeyPoints() it.Next() "
                                   "local got = it.Get() result = tostring(it.IsEnd()) .. ' ' .. tostring(got)"));
    EXPECT_EQ(2u, Lua->Reports.size());
    // A nil key point is refused with a report and removes nothing.
    oxel::test::CExpectAssertReports reports{"_key_point != nullptr", 1};
    // All three key points must still be there after the refused call.
    EXPECT_EQ("false 3", Evaluate("local bar = timeline.GetAnimationBarByUserData(3) "
                                  "result = tostring(bar.RemoveKeyPoint(nil)) .. ' ' .. bar.EnumKeyPoints()"));
    EXPECT_EQ(1u, reports.Count());
    // The same call with a real key point succeeds: taking out frame 6 leaves 2 and 9.
    EXPECT_EQ("true 2", Evaluate("local bar = timeline.GetAnimationBarByUserData(3) "
                                 "result = tostring(bar.RemoveKeyPoint(bar.GetKeyPointByFrame(6))) .. ' ' .. "
                                 "bar.EnumKeyPoints()"));
}

TEST_F(RegisterGuiTimeLine, AWidgetsChildrenAreWalkedInOrder)
{
    std::string expected;
    // The expected order comes from the same walk done in C++, so the test compares the two walks
    // and does not depend on the ids written in the window's XML.
    for (auto it = m_TimeLine->GetWidgets(); !it.IsEnd(); it.Next())
    {
        // Copying the wide characters one by one into a narrow string is enough for these ids as
        // long as they are plain ASCII.
        const std::wstring& id = it.Get()->GetId();
        if (id.compare(0, 6, L"panel_") == 0)
            expected += (expected.empty() ? "" : " ") + std::string(id.begin(), id.end());
    }
    // There is one space fewer than there are names, hence the + 1. The check makes sure the
    // comparison below covers three panels and not a list that came out too short.
    ASSERT_EQ(3u, static_cast<size_t>(std::count(expected.begin(), expected.end(), ' ') + 1)) << expected;
    EXPECT_EQ(expected, Evaluate(R"(
        local names = {}
        local children = timeline.GetWidgets()
        while not children.IsEnd() do
            local id = tostring(children.Get().get().GetId())
            if id:sub(1, 6) == 'panel_' then names[#names + 1] = id end
            children.Next()
        end
        result = table.concat(names, ' '))"));
}

// A tree with the test font's 20-pixel rows at (100, 100), clicked by injected input.
class RegisterGuiTreeClicks : public test::CGuiFixture
{
protected:
    // The two corner constants must match the x and y of the tree in the XML below, and the 20 in
    // IconX and TextX its offset="20"; change them together or the clicks land elsewhere.
    static constexpr int TreeX = 100;
    static constexpr int TreeY = 100;
    static constexpr int IconX = TreeX + 20 + 8;            // one level in, the middle of the icon
    // That is 100 + 20 + 16 + 4 + 4 = 144: past the indent, the 16 pixels of the icon and a gap of
    // 4, then 4 pixels into the text. The icon's middle is at 100 + 20 + 8 = 128.
    static constexpr int TextX = TreeX + 20 + 16 + 4 + 4;   // inside the text

    void SetUp() override
    {
        CGuiFixture::SetUp();
        if (HasFatalFailure())
            return;
        Lua = std::make_unique<CReportingLua>();
        RegisterFrameworkApi(*Lua);
        DeclareMissingClasses(*Lua);
        // The tree template names this picture in check_texture, so it has to exist before the
        // window is shown.
        AddImage("signs", 32, 16, 0xFF808080u, 2);
        ShowWindow(R"(<window width="1024" height="768">
  <tree_widget id="tree" tree_template="tree" abs_pos="true" x="100" y="100"/>
</window>)",
                   R"(<tree_template id="tree" font="test" offset="20" check_texture="signs" background="white"/>)");
        m_Tree = Find<gui::CTreeWidget>(L"tree");
        ASSERT_NE(nullptr, m_Tree);
        // Gives the tree an area from (100, 100) to (400, 500), so the points clicked in the test
        // lie inside it.
        m_Tree->SetSize(300.0f, 400.0f);
        ASSERT_TRUE(Lua->Run(TreeHandlers));
        ASSERT_TRUE(Lua->Run("function Take(found) tree = found end"));
        tether::CallLuaFunction(*Lua, "Take", 1, m_Tree);
    }

    void TearDown() override
    {
        Lua.reset();
        CGuiFixture::TearDown();
    }

    std::string Evaluate(const std::string& _chunk) { return test::EvaluateResult(*Lua, _chunk); }

    std::unique_ptr<CReportingLua> Lua;
    gui::CTreeWidget* m_Tree = nullptr;
};

TEST_F(RegisterGuiTreeClicks, ClicksAndTheSelectionReachTheScriptWithNil)
{
    // The handler is set after the node is added, so the notes start without event 0 and hold only
    // what the clicks cause.
    ASSERT_TRUE(Lua->Run(R"(
        tree.AddNode(oxel.graphics.CImage('white'), 'a', 0, 1)
        tree.SetEventHandler(oxel.lua.CLua.GetLua('ui'), 'handlers.Record')
        tree.UpdateNodes()
    )"));
    // Lets the GUI process the new node before the first click, so that there is a row to hit.
    Pump();
    // 10 pixels below the tree's top edge is the middle of its first 20-pixel row.
    Click(IconX, TreeY + 10);
    const std::string icon = Evaluate("result = Calls()");
    // The text is searched and not compared as a whole, because one click may send other events
    // besides the one looked for. Event 4 belongs to the icon, and the node it names is 'a', with
    // nil as the other one.
    EXPECT_NE(std::string::npos, icon.find("4 a nil")) << icon;
    // The click on the icon may have selected the node. Clearing the selection lets the next click
    // select it anew and send event 6, and Calls() drops what the clearing itself reported.
    ASSERT_TRUE(Lua->Run("tree.ClearSelection() Calls()"));
    Click(TextX, TreeY + 10);
    const std::string select = Evaluate("result = Calls()");
    EXPECT_NE(std::string::npos, select.find("6 a nil")) << select;
    // A double click inside the text is what sends event 5; the single click before it at the same
    // place was checked only for the selection.
    DoubleClick(TextX, TreeY + 10);
    const std::string text = Evaluate("result = Calls()");
    EXPECT_NE(std::string::npos, text.find("5 a nil")) << text;
}

}  // namespace
}  // namespace oxel::lua
