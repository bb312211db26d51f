// The Lua host: hosts by id, running text and files, reloads, and the reports of script errors
// on standard error, the "lua" channel and the (suppressed) message box.
#include "framework/lua/Lua.h"

#include "binding/Tether.h"
#include "framework/core/LogClient.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/FileWatcher.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oxel::lua {
namespace {

// Occurrences of a text in another.
size_t CountOf(const std::string& _haystack, const std::string& _needle)
{
    size_t count = 0;
    for (size_t at = _haystack.find(_needle); at != std::string::npos; at = _haystack.find(_needle, at + 1))
        ++count;
    return count;
}

double GlobalNumber(CLua& _lua, const char* _name)
{
    lua_getglobal(_lua.GetLuaState(), _name);
    const double value = lua_tonumber(_lua.GetLuaState(), -1);
    lua_pop(_lua.GetLuaState(), 1);
    return value;
}

class LuaTest : public testing::Test
{
protected:
    // A box would wait for a person on a desktop with a display.
    LuaTest() { setenv("OXEL_NO_MESSAGE_BOX", "1", 1); }
};

TEST_F(LuaTest, FindsHostsByIdAndKeepsTheFirstOfAnId)
{
    auto main = std::make_unique<CLua>(L"main", false);
    EXPECT_EQ(main.get(), GetLua(L"main"));
    EXPECT_EQ(L"main", main->GetId());
    EXPECT_EQ(nullptr, GetLua(L"never"));

    CLua nameless(L"", false);
    EXPECT_EQ(nullptr, GetLua(L""));

    {
        testing::internal::CaptureStderr();
        CLua second(L"main", false);
        EXPECT_EQ(main.get(), GetLua(L"main"));
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(
                                         "Lua host \"main\" already exists; the new one is not registered"));
    }
    // The second host gives up no entry of its own: the first keeps the id.
    EXPECT_EQ(main.get(), GetLua(L"main"));
    main.reset();
    EXPECT_EQ(nullptr, GetLua(L"main"));

    CLua again(L"main", false);
    EXPECT_EQ(&again, GetLua(L"main"));
}

TEST_F(LuaTest, OpensTheStandardLibrariesAndLuaFileSystem)
{
    test::CTempDir folder;
    test::CCurrentDir current(folder.Path());
    CLua lua(L"", false);
    EXPECT_TRUE(lua.Run("here = lfs.currentdir() n = math.floor(2.5) s = string.upper('a') t = type(io.open)"));
    lua_State* state = lua.GetLuaState();
    lua_getglobal(state, "here");
    EXPECT_EQ(std::filesystem::canonical(folder.Path()).string(), lua_tostring(state, -1));
    lua_pop(state, 1);
    EXPECT_EQ(2, GlobalNumber(lua, "n"));
    // The binding's globals are there too.
    lua_getglobal(state, "__get_type");
    EXPECT_TRUE(lua_isfunction(state, -1));
    lua_pop(state, 1);
    EXPECT_EQ(0, lua_gettop(state));
}

TEST_F(LuaTest, RunsTextAndLeavesTheStackAsFound)
{
    CLua lua(L"", false);
    lua_State* state = lua.GetLuaState();
    lua_pushinteger(state, 11);
    EXPECT_TRUE(lua.Run("answer = 42"));
    EXPECT_EQ(42, GlobalNumber(lua, "answer"));
    EXPECT_TRUE(lua.Run("return 1, 2, 3"));
    EXPECT_TRUE(lua.Run(std::wstring(L"wide = '\u00e9'")));
    lua_getglobal(state, "wide");
    EXPECT_STREQ("\xc3\xa9", lua_tostring(state, -1));
    lua_pop(state, 1);
    EXPECT_FALSE(lua.Run("error('x')"));
    ASSERT_EQ(1, lua_gettop(state));
    EXPECT_EQ(11, lua_tointeger(state, 1));
}

TEST_F(LuaTest, ReportsASyntaxErrorOnceWithLuasText)
{
    test::CLogRecorder log;
    CLua lua(L"", false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lua.Run("x = = 1"));
    const std::string output = testing::internal::GetCapturedStderr();
    const std::string message = "[string \"x = = 1\"]:1: unexpected symbol near '='";
    // The line of its own, then the box, which prints because it is suppressed.
    EXPECT_EQ(message + "\n[Lua Error!] " + message + "\n", output);
    test::CLogRecorder::Record record;
    ASSERT_TRUE(log.WaitFor(std::wstring(message.begin(), message.end()), &record));
    EXPECT_EQ(L"lua", record.Channel);
    EXPECT_EQ(uint32_t(core::CLogClient::Error), record.Level);
    EXPECT_EQ(1u, log.Records().size());
    EXPECT_EQ(0, lua_gettop(lua.GetLuaState()));
}

TEST_F(LuaTest, ShowsMessagesVerbatimCutAndNeverAsFormats)
{
    CLua lua(L"", false);
    struct Case { const char* Code; std::string Shown; };
    const Case cases[] = {
        {"error('100%s of %d things', 0)", "100%s of %d things"},
        {"error(12.5, 0)", "12.5"},
        {"error(string.rep('a', 70000), 0)", std::string(65535, 'a')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Code);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(lua.Run(c.Code));
        const std::string output = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.Shown + "\n[Lua Error!] " + c.Shown + "\n", output);
    }
}

TEST_F(LuaTest, ShowsAMessageWithZeroBytesWholeOnEveryEnd)
{
    test::CLogRecorder log;
    CLua lua(L"", false);
    ASSERT_TRUE(lua.Run("function Fail() error('in\\0side', 0) end"));
    const std::string whole("before\0after", 12);
    struct Case { const char* Label; std::function<void()> Fail; std::string Text; };
    const Case cases[] = {
        {"running text", [&] { EXPECT_FALSE(lua.Run("error('before\\0after', 0)")); }, whole},
        {"calling a function", [&] { lua.CallLuaFunction("Fail"); }, std::string("in\0side", 7)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        testing::internal::CaptureStderr();
        c.Fail();
        const std::string output = testing::internal::GetCapturedStderr();
        // The message whole on the report's first line; a call adds Lua's traceback below it.
        const std::string box = "\n[Lua Error!] ";
        const size_t box_at = output.find(box);
        ASSERT_NE(std::string::npos, box_at) << output;
        const std::string report = output.substr(0, box_at);
        EXPECT_EQ(c.Text, report.substr(0, c.Text.size()));
        EXPECT_TRUE(report.size() == c.Text.size() || report.compare(c.Text.size(), 18, "\nstack traceback:\n") == 0)
            << report;
        // Every byte on standard error; the box and the log, which take C strings, show "\0".
        std::string shown = report;
        shown.replace(shown.find('\0'), 1, "\\0");
        EXPECT_EQ(report + box + shown + "\n", output);
        EXPECT_TRUE(log.WaitFor(std::wstring(shown.begin(), shown.end())));
    }
}

TEST_F(LuaTest, ShowsNothingForAnErrorObjectThatIsNoText)
{
    CLua lua(L"", false);
    lua_pushboolean(lua.GetLuaState(), 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lua.Run("error({code = 5})"));
    lua.ReportLastError();          // on a value of the caller's own: popped, not shown
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(0, lua_gettop(lua.GetLuaState()));
}

TEST_F(LuaTest, LoadsScriptFilesThroughWindowsStylePaths)
{
    test::CTempDir folder;
    test::CCurrentDir current(folder.Path());
    folder.Write("scripts/main.lua", "loaded = (loaded or 0) + 1 return 'dropped'");
    CLua lua(L"", false);
    lua.LoadScript(L"scripts\\main.lua");
    EXPECT_EQ(1, GlobalNumber(lua, "loaded"));
    EXPECT_EQ(0, lua_gettop(lua.GetLuaState()));

    testing::internal::CaptureStderr();
    lua.LoadScript(L"scripts\\missing.lua");
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(1u, CountOf(output, "[Lua Error!] cannot open scripts/missing.lua"));
    EXPECT_EQ(0, lua_gettop(lua.GetLuaState()));
}

// Moves the files' times on until the watcher has a script run again (its global changes),
// checking for changes as the program's frames do. A watch thread takes its file's time when it
// starts; should it start late and take a moved time, a further move is seen. Each move goes
// well away. False when nothing was reloaded in 15 s.
bool TouchUntilReloaded(CLua& _lua, const std::vector<std::filesystem::path>& _files, const char* _global)
{
    const double was = GlobalNumber(_lua, _global);
    std::vector<std::filesystem::file_time_type> times;
    for (const std::filesystem::path& file : _files)
        times.push_back(std::filesystem::last_write_time(file));
    for (int change = 1; change <= 6; ++change)
    {
        for (size_t i = 0; i < _files.size(); ++i)
            std::filesystem::last_write_time(_files[i], times[i] + std::chrono::seconds(5 * change));
        if (test::WaitUntil([&] {
                _lua.CheckFileChanges();
                return GlobalNumber(_lua, _global) != was;
            }, 2500))
            return true;
    }
    return false;
}

// Watches a new script and has it reloaded twice, touching the other files with it: by then its
// watch has checked twice, two periods after it started, and every watch started before it has
// checked at least once more.
void ReloadABarrierTwice(CLua& _lua, const test::CTempDir& _folder, std::vector<std::filesystem::path> _files)
{
    _files.push_back(_folder.Write("scripts/barrier.lua", "barrier = (barrier or 0) + 1"));
    _lua.LoadScript(L"scripts\\barrier.lua");
    for (int reload = 2; reload <= 3; ++reload)
    {
        ASSERT_TRUE(TouchUntilReloaded(_lua, _files, "barrier")) << "the watcher never reloaded a changed script";
        ASSERT_EQ(reload, GlobalNumber(_lua, "barrier"));
    }
}

TEST_F(LuaTest, ReloadsAChangedScriptOnce)
{
    test::CTempDir folder;
    test::CCurrentDir current(folder.Path());
    const std::filesystem::path file = folder.Write("scripts/a.lua", "runs = (runs or 0) + 1");
    misc::CFileWatcher::SetWatchingDisabled(false);
    CLua lua(L"", true);
    lua.LoadScript(L"scripts\\a.lua");
    lua.LoadScript(L"scripts\\a.lua");      // one watch record for both loads
    lua.LoadScript(L"scripts\\gone.lua");   // watched, but never reported as changed
    EXPECT_EQ(2, GlobalNumber(lua, "runs"));

    folder.Write("scripts/a.lua", "runs = (runs or 0) + 10");
    ASSERT_TRUE(TouchUntilReloaded(lua, {file}, "runs"));
    EXPECT_EQ(12, GlobalNumber(lua, "runs"));
    // Further checks, while the watcher looks at the file again, reload nothing.
    ReloadABarrierTwice(lua, folder, {});
    EXPECT_EQ(12, GlobalNumber(lua, "runs"));
}

TEST_F(LuaTest, NeverReloadsWhileWatchingIsSwitchedOff)
{
    test::CTempDir folder;
    test::CCurrentDir current(folder.Path());
    const std::filesystem::path file = folder.Write("a.lua", "runs = (runs or 0) + 1");
    misc::CFileWatcher::SetWatchingDisabled(true);
    CLua lua(L"", true);
    lua.LoadScript(L"a.lua");
    // A script loaded once watching is on again is reloaded while the first one changes with it.
    misc::CFileWatcher::SetWatchingDisabled(false);
    ReloadABarrierTwice(lua, folder, {file});
    EXPECT_EQ(1, GlobalNumber(lua, "runs"));
}

TEST_F(LuaTest, ClosesTheStateWhileTheClassesStillExist)
{
    // A finaliser that runs at closing still finds its class (the host goes after the state).
    static int s_Finalised = 0;
    struct CThing
    {
        ~CThing() { ++s_Finalised; }
    };
    {
        CLua lua(L"", false);
        lua.Insert(tether::Declare("")->AddClass((new tether::impl::CustomClass<CThing>("CThing"))->Constructor<>()));
        EXPECT_TRUE(lua.Run("kept = CThing()"));
    }
    EXPECT_EQ(1, s_Finalised);
}

TEST_F(LuaTest, MembersCallFunctionsOfTheirOwnHost)
{
    CLua lua(L"", false);
    EXPECT_TRUE(lua.Run("function Init() inits = (inits or 0) + 1 end "
                        "function Ask() return 1 end "
                        "strategy = {} function strategy.Count(n) count = n end "
                        "function Mood(m) mood = m end"));
    lua.CallLuaFunction("Init");
    EXPECT_TRUE(lua.CallLuaFunction<bool>("Ask"));
    lua.CallLuaFunction("strategy.Count", 4);
    lua.CallLuaFunction("Mood", std::string("happy"));
    EXPECT_EQ(1, GlobalNumber(lua, "inits"));
    EXPECT_EQ(4, GlobalNumber(lua, "count"));
    lua_getglobal(lua.GetLuaState(), "mood");
    EXPECT_STREQ("happy", lua_tostring(lua.GetLuaState(), -1));
    lua_pop(lua.GetLuaState(), 1);

    testing::internal::CaptureStderr();
    lua.CallLuaFunction("game.OnAddScore");
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(1u, CountOf(output, "[Lua Error!] CallLuaFunction: error - can't find function game.OnAddScore."));
    EXPECT_EQ(0, lua_gettop(lua.GetLuaState()));
}

// The field's hooks: each argument arrives as what it is to Lua, objects as the program's own.
TEST_F(LuaTest, MembersGiveTheHooksTheirArgumentsByTypeAndObjectsByPointer)
{
    struct CThing
    {
        int Value = 0;
    };
    CLua lua(L"", false);
    RegisterFrameworkApi(lua);
    lua.Insert(tether::Declare("")->AddClass((new tether::impl::CustomClass<CThing>("CThing"))->Property(
        "Value", &CThing::Value)));
    ASSERT_TRUE(lua.Run(R"lua(
        local function describe(v)
            if type(v) ~= "userdata" then return type(v) .. " " .. tostring(v) end
            local name = __get_type(v)
            if name == "oxel.misc.FloatVector" then return name .. "(" .. v.X .. ", " .. v.Y .. ")" end
            return name .. "(" .. v.Value .. ")"
        end
        function Record(...)
            local parts = {}
            for i = 1, select("#", ...) do parts[#parts + 1] = describe((select(i, ...))) end
            seen = table.concat(parts, "; ")
        end
        function Bump(thing, n) thing.Value = thing.Value + n end
        function Move(n, position) position.X = 0 end
        function Answer(id, progress, completed) return id == "reactor" and progress > 2 and not completed end
    )lua"));
    const auto seen = [&lua] {
        lua_getglobal(lua.GetLuaState(), "seen");
        const char* text = lua_tostring(lua.GetLuaState(), -1);
        const std::string value = text ? text : "<none>";
        lua_pop(lua.GetLuaState(), 1);
        EXPECT_TRUE(lua.Run("seen = nil"));
        return value;
    };
    CThing thing;
    thing.Value = 7;
    const misc::Vector<float> position(1.5f, -2.0f);
    struct Case
    {
        const char* Form;
        std::function<void()> Call;
        const char* Expected;
    };
    const Case cases[] = {
        {"object, int", [&] { lua.CallLuaFunction("Record", &thing, 3); }, "CThing(7); number 3"},
        {"null object, int", [&] { lua.CallLuaFunction("Record", static_cast<CThing*>(nullptr), 2); },
         "nil nil; number 2"},
        {"int, position", [&] { lua.CallLuaFunction("Record", 4, position); },
         "number 4; oxel.misc.FloatVector(1.5, -2)"},
        {"float, position", [&] { lua.CallLuaFunction("Record", 2.5f, position); },
         "number 2.5; oxel.misc.FloatVector(1.5, -2)"},
        {"text, int, bool", [&] { lua.CallLuaFunction("Record", std::string("reactor"), 21, false); },
         "string reactor; number 21; boolean false"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Form);
        c.Call();
        EXPECT_EQ(c.Expected, seen());
    }
    // The object is the program's, the position a copy of Lua's own.
    lua.CallLuaFunction("Bump", &thing, 5);
    EXPECT_EQ(12, thing.Value);
    lua.CallLuaFunction("Move", 1, position);
    EXPECT_EQ(1.5f, position.X);
    // The answering form takes arguments too.
    EXPECT_TRUE(lua.CallLuaFunction<bool>("Answer", std::string("reactor"), 3, false));
    EXPECT_FALSE(lua.CallLuaFunction<bool>("Answer", std::string("reactor"), 3, true));
    EXPECT_EQ(0, lua_gettop(lua.GetLuaState()));
}

}  // namespace
}  // namespace oxel::lua
