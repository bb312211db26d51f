// The Lua-scripted widget: its table's functions come first, the plain widget's behaviour after.
#include "framework/gui/LuaWidget.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RecordingWidget.h"
#include "tests/support/RendererFixture.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdlib>
#include <memory>
#include <string>

namespace oxel::gui {
namespace {

using test::CRecordingWidget;
using test::MakeRecordingWidget;
using Log = CRecordingWidget::Log;
using LuaWidgetPtr = boost::intrusive_ptr<CLuaWidget>;

// A host "main" with the framework's classes, and a script log the Lua functions write to.
class CScriptHost
{
public:
    // "main" is the id under which MakeLuaWidget finds this host, so a host has to exist before a
    // scripted widget is made.
    CScriptHost() : Lua(L"main", false)
    {
        setenv("OXEL_NO_MESSAGE_BOX", "1", 1);   // a box would wait for a person
        // The classes are registered before any script runs that may touch them.
        lua::RegisterFrameworkApi(Lua);
        Run("calls = {} function note(text) calls[#calls + 1] = text end");
    }

    // A failing ASSERT leaves Run but not its caller, so a test goes on after a script that did
    // not run.
    void Run(const std::string& _code) { ASSERT_TRUE(Lua.Run(_code)) << _code; }

    // The entries of the script log, joined by "|".
    std::string Calls()
    {
        // Reads the log and empties it, so each check sees only what was noted since the one
        // before.
        EXPECT_TRUE(Lua.Run("joined = table.concat(calls, '|')"));
        lua_getglobal(Lua.GetLuaState(), "joined");
        // Copied into a std::string before the pop, because Lua may free the characters once the
        // value is off its stack.
        std::string text = lua_tostring(Lua.GetLuaState(), -1);
        lua_pop(Lua.GetLuaState(), 1);
        EXPECT_TRUE(Lua.Run("calls = {}"));
        return text;
    }

    lua::CLua Lua;
};

LuaWidgetPtr MakeLuaWidget(const std::wstring& _id, const std::string& _table, unsigned int _layer = CWidget::LayerTop)
{
    LuaWidgetPtr widget(new CLuaWidget(_id, _layer, 0));
    // The host comes before the table: naming the table calls its __CreateInstance, and that needs
    // a host to run in.
    widget->SetLua(L"main");
    widget->SetOverloadTable(_table);
    return widget;
}

class LuaWidgetTest : public testing::Test
{
protected:
    // GoogleTest makes a new fixture for each test, so the globals of one script do not reach the
    // next test.
    CScriptHost Host;
};

TEST_F(LuaWidgetTest, AnInstanceTableNamedByTheClassTableTakesTheCalls)
{
    // Each call of __CreateInstance makes a global table whose missing functions are looked up in
    // Button, and returns its name. The widget then uses that name in place of "Button".
    Host.Run("Button = { count = 0 } "
             "function Button.__CreateInstance() "
             "  Button.count = Button.count + 1 "
             "  local name = 'button_' .. Button.count "
             "  _G[name] = setmetatable({ name = name }, { __index = Button }) "
             "  return name "
             "end "
             "function Button.OnKeyDown(self, key) note('class ' .. key) return true end "
             "Plain = {} function Plain.__CreateInstance() end "
             "function Plain.OnKeyDown(self, key) note('plain ' .. key) return true end");
    LuaWidgetPtr first = MakeLuaWidget(L"a", "Button");
    LuaWidgetPtr second = MakeLuaWidget(L"b", "Button");
    EXPECT_EQ("button_1", first->GetOverloadTable());
    EXPECT_EQ("button_2", second->GetOverloadTable());
    // Added after the widget was made and still found, so functions are looked up at the time of
    // the call. The first widget has no function of its own and falls back to the one in Button.
    Host.Run("function button_2.OnKeyDown(self, key) note(button_2.name .. ' ' .. key) return true end");
    EXPECT_TRUE(first->OnKeyDown(65, 0, 0, false));
    EXPECT_TRUE(second->OnKeyDown(66, 0, 0, false));
    EXPECT_EQ("class 65|button_2 66", Host.Calls());

    // Answering nothing keeps the class table, without a report.
    testing::internal::CaptureStderr();
    LuaWidgetPtr plain = MakeLuaWidget(L"c", "Plain");
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ("Plain", plain->GetOverloadTable());
    EXPECT_TRUE(plain->OnKeyDown(67, 0, 0, false));
    EXPECT_EQ("plain 67", Host.Calls());
}

TEST_F(LuaWidgetTest, PassesItselfAndTheEventsArguments)
{
    // OnMouseWheel answers 1 instead of true, which counts as true in Lua and has to count for the
    // widget as well.
    Host.Run("W = {} function W.__CreateInstance() end "
             "function W.OnChar(self, c, m, l, b) note(__get_type(self) .. ' ' .. self.GetId().c_str() .. ' ' .. c "
             "  .. ' ' .. m .. ' ' .. l .. ' ' .. tostring(b)) return true end "
             "function W.OnMouseDown(self, p, button, m, b) note('down ' .. p.X .. ' ' .. p.Y .. ' ' .. button .. ' ' .. m "
             "  .. ' ' .. tostring(b)) return true end "
             "function W.OnMouseWheel(self, p, steps, m, b) note('wheel ' .. steps .. ' ' .. m) return 1 end "
             "function W.OnChildAction(self, action, child) note(action.c_str() .. ' ' .. child.GetId().c_str()) "
             "  return true end");
    LuaWidgetPtr widget = MakeLuaWidget(L"w", "W");
    // The character arrives in Lua as a UTF-8 string, two bytes for this one, while modifiers and
    // the other values arrive as numbers.
    EXPECT_TRUE(widget->OnChar(L'\u00e9', 2, 7, true));
    EXPECT_TRUE(widget->OnMouseDown(misc::Vector<int>(3, -4), CBaseWidget::RightButton, 1, false));
    EXPECT_TRUE(widget->OnMouseWheel(misc::Vector<int>(0, 0), -2, 4, false));
    auto log = std::make_shared<Log>();
    auto child = MakeRecordingWidget("kid", log);
    // The child was never added to the widget; the action is handed over directly, so only the
    // passing of the arguments is tested.
    widget->OnChildAction(L"pressed", child.get());
    EXPECT_EQ("oxel.gui.CLuaWidget w \xc3\xa9 2 7 true|down 3 -4 1 1 false|wheel -2 4|pressed kid", Host.Calls());
}

TEST_F(LuaWidgetTest, AFalseOnMouseDownLetsThePressThrough)
{
    Host.Run("W = { answer = false } function W.__CreateInstance() end "
             "function W.OnMouseDown(self, p) note('lua ' .. p.X .. ' ' .. p.Y) return W.answer end");
    auto log = std::make_shared<Log>();
    auto root = MakeRecordingWidget("root", log);
    root->At(0, 0, 100, 100);
    auto behind = MakeRecordingWidget("behind", log, 1);
    behind->At(0, 0, 100, 100);
    LuaWidgetPtr scripted = MakeLuaWidget(L"scripted", "W", 2);
    // The press at (20, 30) becomes (10, 20) inside the scripted widget, which stands at (10, 10).
    // Its layer puts it before "behind", so it is asked first.
    scripted->SetOffset(10, 10);
    scripted->SetSize(50, 50);
    auto inside = MakeRecordingWidget("inside", log);
    inside->At(0, 0, 50, 50);
    scripted->AddWidget(inside);
    root->AddWidget(behind);
    root->AddWidget(scripted);

    EXPECT_FALSE(root->OnMouseDown(misc::Vector<int>(20, 30), CBaseWidget::LeftButton, 0, false));
    EXPECT_EQ("lua 10 20", Host.Calls());
    // After the false answer the press goes the plain way: to the child inside, then on to the
    // widget behind, which sees it in the coordinates of the root.
    EXPECT_EQ((Log{"root down 20 30", "inside down 10 20", "behind down 20 30"}), *log);

    log->clear();
    // The function reads W.answer on each call, so the same widget now claims the press, and
    // neither its child nor the widget behind hears of it.
    Host.Run("W.answer = true");
    EXPECT_TRUE(root->OnMouseDown(misc::Vector<int>(20, 30), CBaseWidget::LeftButton, 0, false));
    EXPECT_EQ("lua 10 20", Host.Calls());
    EXPECT_EQ((Log{"root down 20 30"}), *log);
}

TEST_F(LuaWidgetTest, AnUnclaimedChildActionGoesOnToTheParent)
{
    // The child's function leaves out the third argument, which Lua simply drops.
    Host.Run("Parent = {} function Parent.__CreateInstance() end "
             "function Parent.OnChildAction(self, action, child) note('parent ' .. action.c_str()) return true end "
             "Child = { claim = false } function Child.__CreateInstance() end "
             "function Child.OnChildAction(self, action) note('child ' .. action.c_str()) return Child.claim end");
    LuaWidgetPtr parent = MakeLuaWidget(L"parent", "Parent");
    LuaWidgetPtr child = MakeLuaWidget(L"child", "Child");
    parent->AddWidget(child);
    auto log = std::make_shared<Log>();
    auto button = MakeRecordingWidget("button", log);
    // Called on the child directly, with a button that is not in the tree. The parent hears of it
    // only because the child did not claim it.
    child->OnChildAction(L"pressed", button.get());
    EXPECT_EQ("child pressed|parent pressed", Host.Calls());
    Host.Run("Child.claim = true");
    child->OnChildAction(L"overed", button.get());
    EXPECT_EQ("child overed", Host.Calls());
}

TEST_F(LuaWidgetTest, AScriptErrorIsReportedAndThePlainBehaviourRuns)
{
    // Level 0 keeps Lua from putting the script position before the message, so the text can be
    // compared exactly.
    Host.Run("Broken = {} function Broken.__CreateInstance() end "
             "function Broken.OnKeyDown() error('broken handler', 0) end");
    LuaWidgetPtr widget = MakeLuaWidget(L"w", "Broken");
    auto log = std::make_shared<Log>();
    // The flag asks for broadcast key presses. It makes the child a witness that the plain
    // dispatch still ran after the error.
    auto child = MakeRecordingWidget("child", log, CWidget::LayerTop, CWidget::BroadcastOnKeyDown);
    widget->AddWidget(child);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(widget->OnKeyDown(13, 0, 0, true));
    const std::string output = testing::internal::GetCapturedStderr();
    // The message on its first line, then the traceback; on standard error and in the box.
    EXPECT_EQ(0u, output.find("broken handler\nstack traceback:\n")) << output;
    EXPECT_NE(std::string::npos, output.find("\n[Lua Error!] broken handler\nstack traceback:\n")) << output;
    EXPECT_EQ((Log{"child key 13 broadcast"}), *log);   // the base dispatch ran
    // A failed call must leave neither the message nor the traceback on the stack, or it would
    // grow with each error.
    EXPECT_EQ(0, lua_gettop(Host.Lua.GetLuaState()));
}

TEST_F(LuaWidgetTest, LoadTakesTheHostAndTableFromTheElement)
{
    Host.Run("Loaded = {} function Loaded.__CreateInstance() note('create') end "
             "function Loaded.Load(self, element, templates) "
             "  note('load ' .. __get_typeex(element) .. ' ' .. element.GetValue('lua_overload_table').c_str()) end "
             "function Loaded.DoUpdate() note('update') return true end");
    core::CSettingsGroup element(L"widget");
    element.AddValue(L"lua_overload_table", L"Loaded");
    // Without "lua" there is no host, so nothing is called.
    {
        LuaWidgetPtr widget(new CLuaWidget(L"", 0, 0));
        widget->Load(element, core::CSettingsGroup::GetEmptyGroup());
        widget->DoUpdate();
        EXPECT_EQ("", Host.Calls());
    }
    // The same element now names a host too. The instance is created before Load is called, and
    // Load already goes to the script.
    element.AddValue(L"lua", L"main");
    LuaWidgetPtr widget(new CLuaWidget(L"", 0, 0));
    widget->Load(element, core::CSettingsGroup::GetEmptyGroup());
    widget->DoUpdate();
    // The element reaches the script as const, which the type name shows.
    EXPECT_EQ("create|load oxel.core.CSettingsGroup const Loaded|update", Host.Calls());

    // A host id nobody registered leaves the widget plain.
    core::CSettingsGroup other(L"widget");
    // The log was emptied by the check above, so an empty result here speaks for this widget
    // alone.
    other.AddValue(L"lua", L"elsewhere");
    other.AddValue(L"lua_overload_table", L"Loaded");
    LuaWidgetPtr plain(new CLuaWidget(L"", 0, 0));
    plain->Load(other, core::CSettingsGroup::GetEmptyGroup());
    plain->DoUpdate();
    EXPECT_EQ("", Host.Calls());
}

// "debug_render" is read once per process: tests that switch it on run in a process of their own.
void SwitchDebugRenderOn(core::CApplication& _application)
{
    // Has to run before the first drawing in the process, since a later change would no longer be
    // noticed.
    boost::shared_ptr<core::CSettingsGroup> settings(new core::CSettingsGroup(L"settings"));
    settings->AddValue(L"debug_render", L"true");
    _application.GetSettings().AddChild(settings);
}

class LuaWidgetDrawing : public test::CRendererFixture
{
protected:
    // Opens a scene and then clears the records, so that Device->Draws holds only what the test
    // draws. Ending the scene is left to the test.
    void SetUp() override
    {
        CRendererFixture::SetUp();
        OpenWindow(1024, 768);
        ASSERT_TRUE(Renderer->BeginScene());
        Device->ClearRecords();
    }
};

TEST_F(LuaWidgetDrawing, ATrueDoDrawReplacesTheOutlineAndTheChildren)
{
    // In the process that started the test this runs the child and returns true; what follows runs
    // only in the child, where the setting has not been read yet.
    if (test::RunThisTestInChild("the process with debug drawing"))
        return;
    core::CApplication application;
    SwitchDebugRenderOn(application);
    CScriptHost host;
    host.Run("W = { replace = true } function W.__CreateInstance() end "
             "function W.DoDraw(self, renderer) note(__get_typeex(self) .. ' ' .. __get_type(renderer)) "
             "  return W.replace end");
    auto log = std::make_shared<Log>();
    LuaWidgetPtr widget = MakeLuaWidget(L"w", "W");
    widget->SetSize(20, 10);
    auto child = MakeRecordingWidget("child", log);
    widget->AddWidget(child);

    widget->Draw(Renderer.get());
    Renderer->EndScene();
    // With debug drawing on, the widget would outline itself. No draws and an empty log show that
    // a true answer skips both the outline and the children.
    EXPECT_TRUE(Device->Draws.empty());
    EXPECT_TRUE(log->empty());
    EXPECT_EQ("oxel.gui.CLuaWidget const oxel.graphics.CRenderer", host.Calls());

    host.Run("W.replace = false");
    // A new scene with cleared records, so that the second drawing is judged by itself.
    ASSERT_TRUE(Renderer->BeginScene());
    Device->ClearRecords();
    widget->Draw(Renderer.get());
    Renderer->EndScene();
    EXPECT_FALSE(Device->Draws.empty());       // the outlines
    EXPECT_EQ((Log{"child draw"}), *log);
}

}  // namespace
}  // namespace oxel::gui
