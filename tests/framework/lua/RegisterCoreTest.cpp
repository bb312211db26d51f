// The core unit as scripts see it: the application and its settings, logs and windows, reached
// through oxel.core.g_Application.
#include "framework/lua/RegisterFramework.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/gui/BaseWindow.h"
#include "framework/lua/Lua.h"
#include "framework/sound/AudioManager.h"
#include "tests/framework/lua/ApiTable.h"
#include "tests/support/ResourceFixture.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <map>
#include <set>
#include <string>

namespace oxel::lua {
namespace {

using namespace test;   // the table's row makers
using core::CSettingsGroup;
using core::CTimer;
using graphics::CAnimatedTexture;
using graphics::CSurface;
using std::string;
using std::wstring;
using WindowPtr = boost::intrusive_ptr<gui::CBaseWindow>;

// "oxel.core" as scripts must find it.
const ApiRow CoreRows[] = {
    ObjectConstant("oxel.core.g_Application"),
    Class("oxel.core.CTimeManager"),
    Method<bool>("oxel.core.CTimeManager.Pause", NonConst, "void"),
    Method<>("oxel.core.CTimeManager.GetTime", Const, "float"),
    Method<const wstring&, CTimer*>("oxel.core.CTimeManager.AttachTimer", NonConst, "CTimer*"),
    Method<const wstring&>("oxel.core.CTimeManager.GetTimer", NonConst, "CTimer*"),
    Method<const CTimer*>("oxel.core.CTimeManager.RemoveTimer", NonConst, "void"),
    Class("oxel.core.CTimerWrapper"),
    Ctor<CTimer*>("oxel.core.CTimerWrapper"),
    Ctor<const core::CTimerWrapper&>("oxel.core.CTimerWrapper"),
    Method<>("oxel.core.CTimerWrapper.Get", NonConst, "CTimer*"),
    Method<>("oxel.core.CTimerWrapper.Get", Const, "const CTimer*"),
    Class("oxel.core.CTimer"),
    Method<>("oxel.core.CTimer.GetId", Const, "const wstring&"),
    Method<const wstring&>("oxel.core.CTimer.AttachTimer", NonConst, "CTimer*"),
    Method<const wstring&>("oxel.core.CTimer.GetChildTimer", Const, "CTimer*"),
    Method<float>("oxel.core.CTimer.SetK", NonConst, "void"),
    Method<>("oxel.core.CTimer.GetK", Const, "float"),
    Method<>("oxel.core.CTimer.GetTime", Const, "float"),
    Method<float>("oxel.core.CTimer.SetTime", NonConst, "void"),
    Method<>("oxel.core.CTimer.GetFrameDelta", Const, "float"),
    Method<bool>("oxel.core.CTimer.Pause", NonConst, "void"),
    Method<>("oxel.core.CTimer.IsPaused", Const, "bool"),
    Method<>("oxel.core.CTimer.Destroy", NonConst, "void"),
    Class("oxel.core.CSettings", "oxel.core.CSettingsGroup"),
    Ctor<>("oxel.core.CSettings"),
    Method<const wstring&>("oxel.core.CSettings.LoadXml", NonConst, "bool"),
    Class("oxel.core.SettingsGroupPtrT"),
    Ctor<CSettingsGroup*>("oxel.core.SettingsGroupPtrT"),
    Method<>("oxel.core.SettingsGroupPtrT.get", Const, "CSettingsGroup*"),
    Class("oxel.core.CSettingsGroup"),
    Ctor<const wstring&>("oxel.core.CSettingsGroup"),
    Method<>("oxel.core.CSettingsGroup.GetId", Const, "const wstring&"),
    Method<boost::shared_ptr<CSettingsGroup>, const wstring&>("oxel.core.CSettingsGroup.AddChild", NonConst, "void"),
    Method<const CSettingsGroup&>("oxel.core.CSettingsGroup.RemoveChild", NonConst, "void"),
    Method<const wstring&>("oxel.core.CSettingsGroup.EnumChildren", Const, "unsigned"),
    Method<>("oxel.core.CSettingsGroup.GetFirstChild", Const, "const CSettingsGroup&"),
    Method<>("oxel.core.CSettingsGroup.GetFirstChildRef", Const, "const CSettingsGroup*"),
    Method<const wstring&, bool>("oxel.core.CSettingsGroup.GetChild", Const, "const CSettingsGroup&"),
    Method<const wstring&, bool>("oxel.core.CSettingsGroup.GetChildRef", Const, "const CSettingsGroup*"),
    Method<const wstring&, const wstring&, const wstring&, bool>("oxel.core.CSettingsGroup.GetChildByAttribute",
                                                                  Const, "const CSettingsGroup&"),
    Method<const wstring&, const wstring&, const wstring&, bool>("oxel.core.CSettingsGroup.GetChildByAttributeRef",
                                                                  Const, "const CSettingsGroup*"),
    Method<const wstring&, bool>("oxel.core.CSettingsGroup.GetNamedChild", Const, "const CSettingsGroup&"),
    Method<const wstring&, bool>("oxel.core.CSettingsGroup.GetNamedChildRef", Const, "const CSettingsGroup*"),
    Method<>("oxel.core.CSettingsGroup.GetNextSibling", Const, "const CSettingsGroup&"),
    Method<>("oxel.core.CSettingsGroup.GetNextSiblingRef", Const, "const CSettingsGroup*"),
    Method<const wstring&, const wstring&>("oxel.core.CSettingsGroup.AddValue", NonConst, "void"),
    Method<const wchar_t*, const wchar_t*>("oxel.core.CSettingsGroup.AddValue", NonConst, "void"),
    Method<const wstring&>("oxel.core.CSettingsGroup.IsValue", Const, "bool"),
    Method<const wstring&>("oxel.core.CSettingsGroup.GetValue", Const, "const wstring&"),
    Method<>("oxel.core.CSettingsGroup.EnumAttributes", Const, "unsigned"),
    Method<unsigned>("oxel.core.CSettingsGroup.GetAttribute", Const, "const wstring&"),
    Method<CSettingsGroup&>("oxel.core.CSettingsGroup.CopyTo", Const, "void"),
    Class("oxel.core.CResourceManager"),
    Method<const CSettingsGroup&>("oxel.core.CResourceManager.LoadResources", NonConst, "void"),
    Method<const wstring&>("oxel.core.CResourceManager.GetTexture", Const, "const CAnimatedTexture*"),
    Method<const wstring&>("oxel.core.CResourceManager.RemoveTexture", NonConst, "void"),
    Method<const CAnimatedTexture*>("oxel.core.CResourceManager.RemoveTexture", NonConst, "void"),
    Method<const wstring&>("oxel.core.CResourceManager.GetFont", Const, "const CFont*"),
    Method<const wstring&>("oxel.core.CResourceManager.RemoveFont", NonConst, "void"),
    Method<const graphics::CFont*>("oxel.core.CResourceManager.RemoveFont", NonConst, "void"),
    Method<const wstring&, bool, bool>("oxel.core.CResourceManager.LoadSurface", NonConst, "CSurface*"),
    Method<const wstring&>("oxel.core.CResourceManager.GetSurface", NonConst, "CSurface*"),
    Method<const CSurface&>("oxel.core.CResourceManager.GetSurfacePath", Const, "const wstring&"),
    Method<const wstring&>("oxel.core.CResourceManager.RemoveSurface", NonConst, "void"),
    Method<const CSurface*>("oxel.core.CResourceManager.RemoveSurface", NonConst, "void"),
    Method<const wchar_t*>("oxel.core.CResourceManager.LoadOnDemandSurfaces", NonConst, "void"),
    Method<const wchar_t*>("oxel.core.CResourceManager.UnloadOnDemandSurfaces", NonConst, "void"),
    Method<>("oxel.core.CResourceManager.UnloadAllOnDemandSurfaces", NonConst, "void"),
    Method<const CSurface&>("oxel.core.CResourceManager.CreateSurfaceCopy", NonConst, "CSurface*"),
    Method<const CSurface&, int, int>("oxel.core.CResourceManager.CreateSurfaceCopy", NonConst, "CSurface*"),
    Method<CAnimatedTexture&, CAnimatedTexture&>("oxel.core.CResourceManager.CreateTextureCopy", NonConst, "bool"),
    Method<>("oxel.core.CResourceManager.InvalidateSurfaces", NonConst, "void"),
    Method<>("oxel.core.CResourceManager.RestoreLostSurfaces", NonConst, "void"),
    Method<>("oxel.core.CResourceManager.CollectUnusedResources", NonConst, "void"),
    Class("oxel.core.CApplication"),
    Constant("oxel.core.CApplication.DebugNone", 0),
    Constant("oxel.core.CApplication.DebugCheats", 1),
    Constant("oxel.core.CApplication.DebugLight", 2),
    Constant("oxel.core.CApplication.DebugHeavy", 3),
    Method<>("oxel.core.CApplication.Load", NonConst, "void"),
    Method<const WindowPtr&>("oxel.core.CApplication.SetMainWindow", NonConst, "void"),
    Method<>("oxel.core.CApplication.GetMainWindow", NonConst, "CBaseWindowPtrT"),
    Method<>("oxel.core.CApplication.GetTopWindow", NonConst, "CBaseWindowPtrT"),
    Method<bool, bool, unsigned, unsigned>("oxel.core.CApplication.ChangeScreenMode", NonConst, "bool"),
    Method<>("oxel.core.CApplication.GetAppDataFolder", Const, "const wstring&"),
    Method<>("oxel.core.CApplication.Shutdown", NonConst, "void"),
    Method<>("oxel.core.CApplication.GetLog", Const, "const CSubSystemLogClient&"),
    Method<>("oxel.core.CApplication.GetLog", NonConst, "CSubSystemLogClient&"),
    Method<>("oxel.core.CApplication.GetSettings", Const, "const CSettings&"),
    Method<>("oxel.core.CApplication.GetSettings", NonConst, "CSettings&"),
    Method<>("oxel.core.CApplication.GetTimeManager", Const, "const CTimeManager&"),
    Method<>("oxel.core.CApplication.GetTimeManager", NonConst, "CTimeManager&"),
    Method<>("oxel.core.CApplication.GetRenderer", Const, "const CRenderer*"),
    Method<>("oxel.core.CApplication.GetRenderer", NonConst, "CRenderer*"),
    Method<>("oxel.core.CApplication.GetResourceManager", Const, "const CResourceManager*"),
    Method<>("oxel.core.CApplication.GetResourceManager", NonConst, "CResourceManager*"),
    Method<>("oxel.core.CApplication.GetAudioManager", Const, "const CAudioManager*"),
    Method<>("oxel.core.CApplication.GetAudioManager", NonConst, "CAudioManager*"),
    Method<>("oxel.core.CApplication.GetDebugLevel", Const, "unsigned"),
    Method<unsigned>("oxel.core.CApplication.SetDebugLevel", NonConst, "void"),
    Method<unsigned>("oxel.core.CApplication.LimitFPS", NonConst, "void"),
    Function<>("oxel.core.GetLog", "CSubSystemLogClient&"),
    Class("oxel.core.CSubSystemLogClient"),
    Method<int, const wstring&>("oxel.core.CSubSystemLogClient.LogString", NonConst, "bool"),
    Method<int, const string&>("oxel.core.CSubSystemLogClient.LogString", NonConst, "bool"),
    Method<int, const char*>("oxel.core.CSubSystemLogClient.LogString", NonConst, "bool"),
    Method<int, const wchar_t*>("oxel.core.CSubSystemLogClient.LogString", NonConst, "bool"),
    Class("oxel.core.CLogClient"),
    Constant("oxel.core.CLogClient.Trace", 0),
    Constant("oxel.core.CLogClient.Info", 10),
    Constant("oxel.core.CLogClient.Warning", 20),
    Constant("oxel.core.CLogClient.Error", 30),
    Constant("oxel.core.CLogClient.Critical", 40),
    Constant("oxel.core.CLogClient.Fatal", 50),
};

// Gives each test a fresh Lua state with the framework registered, on top of the base fixture. The
// tests look at the same application from two sides: scripts go through oxel.core.g_Application,
// while the C++ checks use Application and Log, which this class doesn't declare itself.
class RegisterCoreTest : public test::CResourceFixture
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the Lua state exists only while the base
        // fixture stands.
        test::CResourceFixture::SetUp();
        Lua = std::make_unique<CLua>(L"", false);
        // Registration comes before any chunk runs, since even the prologue that Evaluate adds
        // reads oxel.core.g_Application.
        RegisterFrameworkApi(*Lua);
    }

    void TearDown() override
    {
        // Destroys the Lua state before the base is torn down: what its destructor lets go of may
        // still belong to the application. Swapping the two calls would release it after the base
        // fixture's TearDown.
        Lua.reset();
        test::CResourceFixture::TearDown();
    }

    // The text of "result" after the chunk, "<error>" when it failed.
    std::string Evaluate(const std::string& _chunk)
    {
        // The chunk follows the local app on the same line, so it has to start with something that
        // can follow a statement. Locals end with the chunk, but a global such as the root used
        // further down lasts until the test ends.
        return test::EvaluateResult(*Lua, "local app = oxel.core.g_Application " + _chunk);
    }

    // Owned by the fixture and empty outside the span from SetUp to TearDown.
    std::unique_ptr<CLua> Lua;
};

TEST_F(RegisterCoreTest, TheUnitHoldsEveryRowAndNothingElse)
{
    // CoreRows lists const and non-const forms of a getter as separate rows, so both have to be
    // kept in step with the registration. CheckApi gets the unit's name next to the table and
    // returns one text for each failure.
    const std::vector<std::string> failures = CheckApi(*Lua, "oxel.core", CoreRows);
    // An empty list is the pass; otherwise the failures are printed together, so one run shows
    // them all.
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

TEST_F(RegisterCoreTest, SampleArgumentsReachTheirOwnForm)
{
    // Maps the name of a parameter type to a Lua expression that makes a value of it. The
    // SettingsGroupPtrT sample wraps a newly made group, and the CTimerWrapper sample takes nil,
    // so neither needs anything from the settings or the time manager. A new parameter type in
    // CoreRows may need an entry here.
    const std::map<std::string, std::string> samples = {
        {"std.wstring", "std.wstring('ab')"},
        {"std.string", "std.string('ab')"},
        {"oxel.core.CSettingsGroup", "oxel.core.CSettingsGroup(std.wstring('g'))"},
        {"oxel.core.SettingsGroupPtrT", "oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup(std.wstring('g')))"},
        {"oxel.core.CTimerWrapper", "oxel.core.CTimerWrapper(nil)"},
        {"oxel.gui.CBaseWindowPtrT", "oxel.gui.CBaseWindowPtrT(oxel.gui.CWindow())"},
    };
    // A Lua string is narrow chars first: the wide form takes what compiled code hands over.
    const std::set<std::string> ties = {"oxel.core.CSubSystemLogClient.LogString(int, wchar_t*)"};
    // The ties go in as a separate argument, keyed by the full text of the form, name and
    // parameter list included; a change to either has to be made there too.
    const std::vector<std::string> failures = CheckPicks(*Lua, CoreRows, samples, ties);
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

TEST_F(RegisterCoreTest, TheStartUpFindsItsWindowInTheSettingsAndLoadsIt)
{
    // The wanted window is the second of two, so a lookup that ignored the id would answer "menu".
    // It sits inside "screens", which matters for the two lookups that follow.
    LoadSettings("<GUI><GUITemplates><window_template id='plain'/></GUITemplates>"
                 "<screens><window id='menu'/><window id='loading' window_template='plain'/></screens></GUI>");
    // The last argument decides whether the search goes below the direct children. With true the
    // nested window is found; with false it is missed, and the miss is a group without attributes
    // rather than nil. The found element has two attributes, id and window_template, so the 0 can
    // only come from the miss.
    EXPECT_EQ("loading 0", Evaluate("local s = app.GetSettings() "
                                   "local e = s.GetChildByAttribute('window', 'id', 'loading', true) "
                                   "result = e.GetValue('id').c_str() .. ' ' .. s.GetChildByAttribute('window', "
                                   "'id', 'loading', false).EnumAttributes()"));
    // Load takes two groups, the window's own element and the one holding the templates, because
    // the element names its template only by the id "plain". The script's w is a local that ends
    // with the chunk; later chunks reach the window through the application, which was given it in
    // a counted pointer.
    EXPECT_EQ("loading", Evaluate("local s = app.GetSettings() "
                                  "local w = oxel.gui.CWindow() "
                                  "w.Load(s.GetChildByAttribute('window', 'id', 'loading', true), "
                                  "s.GetChild('GUITemplates', true)) "
                                  "app.SetMainWindow(oxel.gui.CBaseWindowPtrT(w)) result = w.GetId().c_str()"));
    // GetMainWindow returns a pointer object even when there is no window, so a script has to call
    // get() and test that for nil. Here it is still nil although SetMainWindow has already run.
    EXPECT_EQ("<nil>", Evaluate("result = app.GetMainWindow().get()"));
    Application->GetGUI().Update();     // the window becomes the main one at the next frame
    // The single update makes the window both the main and the top one. Its type reads CBaseWindow
    // although the script created a CWindow: the name follows the pointer type the getter returns,
    // not the class of the object behind it.
    EXPECT_EQ("loading loading oxel.gui.CBaseWindow",
              Evaluate("local w = app.GetMainWindow().get() result = w.GetId().c_str() .. ' ' .. "
                       "app.GetTopWindow().get().GetId().c_str() .. ' ' .. __get_type(w)"));
}

TEST_F(RegisterCoreTest, TheApplicationsGettersAndConstants)
{
    // These are the numbers that the constant rows of CoreRows give for the same names; scripts
    // see them as plain numbers, so they join into text directly.
    EXPECT_EQ("3 20 50", Evaluate("result = oxel.core.CApplication.DebugHeavy .. ' ' .. "
                                  "oxel.core.CLogClient.Warning .. ' ' .. oxel.core.CLogClient.Fatal"));
    // The level is set through the local app and read both through it and through the global, so
    // both have to lead to the same object. DebugLight is 2, hence "2 2".
    EXPECT_EQ("2 2", Evaluate("app.SetDebugLevel(oxel.core.CApplication.DebugLight) "
                              "result = app.GetDebugLevel() .. ' ' .. oxel.core.g_Application.GetDebugLevel()"));
    // The C++ side reads the level the script set, which rules out a value kept only in Lua.
    EXPECT_EQ(2u, Application->GetDebugLevel());
    // GetSettings and GetTimeManager return references and GetRenderer a pointer, yet all three
    // report the bare class name to scripts.
    EXPECT_EQ("oxel.core.CSettings oxel.core.CTimeManager oxel.graphics.CRenderer",
              Evaluate("result = __get_type(app.GetSettings()) .. ' ' .. __get_type(app.GetTimeManager()) .. ' ' "
                       ".. __get_type(app.GetRenderer())"));
    // This fixture has a renderer but no resource manager, and the null pointer arrives in Lua as
    // nil. Scripts therefore have to test GetResourceManager before using it.
    EXPECT_EQ("true", Evaluate("result = tostring(app.GetRenderer() ~= nil and app.GetResourceManager() == nil)"));
}

TEST_F(RegisterCoreTest, ScriptRecordsGoToTheLuaChannelAndTheApplicationsToCore)
{
    // Four calls give four "true" texts, the last two joined without a space. This is an ASSERT
    // because the lookups below have nothing to find if a call failed. The third call passes a
    // std.wstring and so takes the wide form; the others pass Lua strings, which take a narrow
    // one.
    ASSERT_EQ("true true truetrue",
              Evaluate("result = tostring(oxel.core.GetLog().LogString(oxel.core.CLogClient.Warning, 'from core')) "
                       ".. ' ' .. tostring(app.GetLog().LogString(oxel.core.CLogClient.Info, 'from app')) .. ' ' .. "
                       "tostring(oxel.core.GetLog().LogString(30, std.wstring('wide'))) .. "
                       "tostring(oxel.lua.GetLog().LogString(10, 'from the lua table'))"));
    // One record is reused for the four lookups. Each lookup is an ASSERT, so that a missing
    // message stops the test instead of letting the next check read the record of the message
    // before it.
    test::CLogRecorder::Record record;
    ASSERT_TRUE(Log.WaitFor(L"from core", &record));
    // Scripts reach this log through oxel.core.GetLog, but its records carry the channel "lua".
    // The channel follows the log client, not the table in which the function was found.
    EXPECT_EQ(L"lua", record.Channel);
    // CLogClient.Warning went in as the number 20 and comes out unchanged.
    EXPECT_EQ(20u, record.Level);
    ASSERT_TRUE(Log.WaitFor(L"from app", &record));
    // The client from app.GetLog is the application's own, so a script that logs through it writes
    // to "core".
    EXPECT_EQ(L"core", record.Channel);
    ASSERT_TRUE(Log.WaitFor(L"wide", &record));
    // The script passed the bare number 30, the value that the CLogClient.Error row holds; the
    // constants are a convenience and not a type of their own.
    EXPECT_EQ(30u, record.Level);
    ASSERT_TRUE(Log.WaitFor(L"from the lua table", &record));
    EXPECT_EQ(L"lua", record.Channel);
}

TEST_F(RegisterCoreTest, GroupsAndTimersMadeByScripts)
{
    // The two kinds of getter differ on a miss: GetChildRef gives nil, while GetChild gives an
    // empty group with no attributes and an empty id. A script that uses GetChild can go on
    // calling methods without a check, but can't tell a miss by comparing with nil.
    EXPECT_EQ("nil 0 true", Evaluate("local g = oxel.core.CSettingsGroup('root') "
                                     "result = tostring(g.GetChildRef('none', true)) .. ' ' .. "
                                     "g.GetChild('none', true).EnumAttributes() .. ' ' .. "
                                     "tostring(g.GetChild('none', false).GetId().c_str() == '')"));
    // A group handed over in its shared pointer outlives the script's own reference to it.
    EXPECT_EQ("kid v 1", Evaluate("root = oxel.core.CSettingsGroup('root') "
                                  "do local kid = oxel.core.CSettingsGroup('kid') kid.AddValue('k', 'v') "
                                  "root.AddChild(oxel.core.SettingsGroupPtrT(kid), 'named') end "
                                  "collectgarbage() collectgarbage() "
                                  "local found = root.GetNamedChild('named', false) "
                                  "result = found.GetId().c_str() .. ' ' .. found.GetValue('k').c_str() .. ' ' .. "
                                  "root.EnumChildren('kid')"));
    // The first part is the text of a comparison with nil, so "false" means that the manager did
    // find the child timer nested under the parent. It is taken before RemoveTimer. Removing the
    // parent takes its child along, which the two nil parts show.
    EXPECT_EQ("false nil nil", Evaluate("local tm = app.GetTimeManager() "
                                        "local t = tm.AttachTimer('script_parent', nil) t.AttachTimer('script_child') "
                                        "local found = tostring(tm.GetTimer('script_child') == nil) "
                                        "tm.RemoveTimer(t) result = found .. ' ' .. "
                                        "tostring(tm.GetTimer('script_parent')) .. ' ' .. "
                                        "tostring(tm.GetTimer('script_child'))"));
    // Asked again from C++, since a nil in Lua alone wouldn't prove that the manager has dropped
    // the timer.
    EXPECT_EQ(nullptr, Application->GetTimeManager().GetTimer(L"script_child"));
    // Each Get returns the same timer: the K of 2 set through one call is read back through
    // another.
    EXPECT_EQ("w 2", Evaluate("local tm = app.GetTimeManager() "
                              "local holder = oxel.core.CTimerWrapper(tm.AttachTimer('w', nil)) "
                              "holder.Get().SetK(2) result = holder.Get().GetId().c_str() .. ' ' .. holder.Get().GetK()"));
}

// A group that two groups hold keeps the walk over its new parent's children when its old
// parent lets it go.
TEST_F(RegisterCoreTest, AWalkAfterATakeoverAndARemovalReachesEveryChild)
{
    // Here b joins new while old still holds it, so new lists x, b, y and old lists a, b, c, d.
    // Once old lets b go, the step after b has to lead to y, not to c and not to the end, and a
    // has to lead on to c. That gives "xby" and "acd". The walk stops when GetNextSiblingRef
    // returns nil.
    EXPECT_EQ("xby acd", Evaluate("local old, new = oxel.core.CSettingsGroup('old'), oxel.core.CSettingsGroup('new') "
                                  "local function add(parent, name) local g = oxel.core.CSettingsGroup(name) "
                                  "parent.AddChild(oxel.core.SettingsGroupPtrT(g), '') return g end "
                                  "local function walk(parent) local names, g = '', parent.GetFirstChildRef() "
                                  "while g do names = names .. g.GetId().c_str() g = g.GetNextSiblingRef() end "
                                  "return names end "
                                  "add(old, 'a') local b = add(old, 'b') add(old, 'c') add(old, 'd') add(new, 'x') "
                                  "new.AddChild(oxel.core.SettingsGroupPtrT(b), 'taken') add(new, 'y') "
                                  "old.RemoveChild(b) result = walk(new) .. ' ' .. walk(old)"));
}

// A script's copy of a group keeps each name a child added twice was given.
TEST_F(RegisterCoreTest, ACopyKeepsBothNamesOfAChildAddedTwice)
{
    // The shared pointer x is added under two names, so src has two entries for one group. After
    // the copy, each name has to find a group with the id "x", and EnumChildren counts both
    // entries, hence the 2.
    EXPECT_EQ("x x 2", Evaluate("local src, copy = oxel.core.CSettingsGroup('src'), oxel.core.CSettingsGroup('') "
                                "local x = oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup('x')) "
                                "src.AddChild(x, 'a') src.AddChild(x, 'b') src.CopyTo(copy) "
                                "result = copy.GetNamedChild('a', false).GetId().c_str() .. ' ' .. "
                                "copy.GetNamedChild('b', false).GetId().c_str() .. ' ' .. copy.EnumChildren('x')"));
}

// What a miss hands out is the script's own: a write through a record made writable with
// __const changes that copy, never the empty text or group that the next miss reads. The same
// holds for names, which are the name pool's.
TEST_F(RegisterCoreTest, AWriteThroughADeConstedMissLeavesTheNextMissEmpty)
{
    struct Case
    {
        // Printed by SCOPED_TRACE when a case fails, because all cases share the same check.
        const char* What;
        const char* Chunk;          // sets result to what the next lookup reads, then what was written
        // The two parts are split by "|": first what the later lookup reads, then what the written
        // object holds. The second part proves that the write did take place.
        const char* Expected;
    };
    // In the first case g misses, the text is made writable and becomes "planted", and the miss on
    // other still reads empty: "|planted". The pool case differs, as its text starts as "g": the
    // copy turns into "g-planted" while a new group of that name still answers "g". The lookup by
    // attribute overwrites its miss with CopyTo, so the copy takes the id "other".
    // EnumChildren('') counts children of every name, which is why the planted "kid" gives 1.
    const Case cases[] = {
        {"a missing value", "local v = __const(g.GetValue('missing'), false) v.append('planted') "
                            "result = other.GetValue('another-missing').c_str() .. '|' .. v.c_str()",
         "|planted"},
        {"an empty value", "g.AddValue('empty', '') local v = __const(g.GetValue('empty'), false) v.append('planted') "
                           "result = other.GetValue('missing').c_str() .. '|' .. v.c_str()",
         "|planted"},
        {"an attribute past the end", "local v = __const(g.GetAttribute(7), false) v.append('planted') "
                                      "result = other.GetAttribute(0).c_str() .. '|' .. v.c_str()",
         "|planted"},
        {"the name of an unnamed group", "local v = __const(oxel.core.CSettingsGroup('').GetId(), false) "
                                         "v.append('planted') result = oxel.core.CSettingsGroup('').GetId().c_str() "
                                         ".. '|' .. v.c_str()",
         "|planted"},
        {"a name the pool holds", "local v = __const(g.GetId(), false) v.append('-planted') "
                                  "result = oxel.core.CSettingsGroup('g').GetId().c_str() .. '|' .. v.c_str()",
         "g|g-planted"},
        {"the name of an unnamed timer", "local tm = app.GetTimeManager() "
                                         "local v = __const(tm.AttachTimer('', nil).GetId(), false) v.append('planted') "
                                         "result = tm.AttachTimer('', nil).GetId().c_str() .. '|' .. v.c_str()",
         "|planted"},
        {"a missing child", "local e = __const(g.GetChild('missing', false), false) e.AddValue('planted', 'x') "
                            "result = tostring(other.GetChild('gone', true).IsValue('planted')) .. '|' .. "
                            "e.GetValue('planted').c_str()",
         "false|x"},
        {"a missing named child", "local e = __const(g.GetNamedChild('missing', true), false) "
                                  "e.AddChild(oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup('kid')), '') "
                                  "result = other.GetNamedChild('gone', false).EnumChildren('') .. '|' .. "
                                  "e.EnumChildren('')",
         "0|1"},
        {"a missing child by attribute", "local e = __const(g.GetChildByAttribute('a', 'b', 'c', true), false) "
                                         "other.CopyTo(e) result = g.GetChildByAttribute('a', 'b', 'd', false)"
                                         ".GetId().c_str() .. '|' .. e.GetId().c_str()",
         "|other"},
        {"a missing first child", "local e = __const(g.GetFirstChild(), false) e.AddValue('planted', 'x') "
                                  "result = tostring(other.GetFirstChild().IsValue('planted')) .. '|' .. "
                                  "e.EnumAttributes()",
         "false|1"},
        {"a missing sibling", "local e = __const(g.GetNextSibling(), false) e.AddValue('planted', 'x') "
                              "result = tostring(other.GetNextSibling().IsValue('planted')) .. '|' .. "
                              "e.EnumAttributes()",
         "false|1"},
    };
    // The cases run one after another in the same Lua state, so something written into a shared
    // empty object by one case could also show up in the ones after it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.What);
        // Each case gets its own g and other, without children, attributes or a parent, so each
        // lookup in the cases except those of names and of the empty value is a miss. The
        // std::string around the literal is needed because + can't join it with Chunk while both
        // are plain pointers.
        EXPECT_EQ(c.Expected, Evaluate(std::string("local g = oxel.core.CSettingsGroup('g') "
                                                   "local other = oxel.core.CSettingsGroup('other') ") +
                                       c.Chunk));
    }
    // This is the empty group that C++ callers get, checked after all the cases have run, so a
    // write that got through in one of them would still be there.
    const CSettingsGroup& empty = CSettingsGroup::GetEmptyGroup();
    EXPECT_EQ(0u, empty.EnumAttributes());
    // Covers the case that adds "kid" to a missing named child.
    EXPECT_EQ(0u, empty.EnumChildren());
    // Covers the case that copies other, name included, over a miss.
    EXPECT_EQ(L"", empty.GetName());
    // Asks for the very key the cases planted; any other key would read empty even if a write had
    // got through.
    EXPECT_EQ(L"", empty.GetValue(L"planted"));
    EXPECT_EQ(L"", empty.GetAttribute(0));
    // A group found is the tree's own, as before.
    LoadSettings("<found/>");
    // The opposite of the misses above: the write goes to the group inside the settings, so a
    // second lookup, this time through GetChildRef, reads "v". Handing out copies for hits as well
    // would lose the write and give an empty text here.
    EXPECT_EQ("v", Evaluate("local s = app.GetSettings() __const(s.GetChild('found', true), false).AddValue('k', 'v') "
                            "result = s.GetChildRef('found', true).GetValue('k').c_str()"));
}

}  // namespace
}  // namespace oxel::lua
