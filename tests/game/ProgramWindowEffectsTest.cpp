// The game's window effects in the staged program, driven by a main script of the test's own: a
// screen change through black and a widget hidden and removed, each seen by the script as the
// frames go, and the game ended from the script.
#include "tests/game/support/StagedGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

using namespace brim::test;
namespace fs = std::filesystem;

// Two screens that share the hooks of "probe"; each holds the image "x".
const char* const ProbeWindows = R"(
  <window id="probe_a" width="1024" height="768" moveable="false" lua="main" lua_overload_table="probe">
    <image_widget id="x" image="bg" abs_pos="true" x="0" y="0" width="1024" height="768"/>
  </window>
  <window id="probe_b" width="1024" height="768" moveable="false" lua="main" lua_overload_table="probe">
    <image_widget id="x" image="bg" abs_pos="true" x="0" y="0" width="512" height="384"/>
  </window>
</GUI>)";

// Prints what it sees: the change asked for twice, the first frame of the new screen, and the
// frame on which the hidden image is gone; then ends the game.
const char* const ProbeScript = R"lua(
game = {}

local function Now()
    return oxel.core.g_Application.GetTimeManager().GetTime()
end

local function LoadWindow(id)
    local settings = oxel.core.g_Application.GetSettings()
    local window = oxel.gui.CWindow()
    window.Load(settings.GetChildByAttribute("window", "id", id, true), settings.GetChild("GUITemplates", false))
    return window
end

function Init() end
function OnActivate(active) end
function OnClose() end

function Run()
    oxel.core.g_Application.SetMainWindow(oxel.gui.CBaseWindowPtrT(LoadWindow("probe_a")))
end

probe = WindowHandlers()

function probe.DoDraw(window, renderer)
end

local change_start, hide_start, ended

function probe.DoUpdate(window)
    local id = tostring(window.GetId())
    if id == "probe_a" and change_start == nil then
        change_start = Now()
        local next = LoadWindow("probe_b")
        local first = brim.AddChangeMainWindowEffect(200, 200, 0, oxel.gui.CBaseWindowPtrT(next), false)
        local second = brim.AddChangeMainWindowEffect(200, 200, 0, oxel.gui.CBaseWindowPtrT(LoadWindow("probe_b")), false)
        print(string.format("probe: change %s %s, effects %s", tostring(first), tostring(second),
                            tostring(brim.WindowHasEffects(window))))
    elseif id == "probe_b" and hide_start == nil then
        print(string.format("probe: switched after %d ms", Now() - change_start))
        hide_start = Now()
        brim.AddHideEffectToWidget(window.GetWidget("x", false).get(), 100, 100, 0, nil)
    elseif id == "probe_b" and not ended and window.GetWidget("x", false).get() == nil then
        ended = true
        print(string.format("probe: removed after %d ms", Now() - hide_start))
        io.stdout:flush()
        oxel.core.g_Application.Shutdown()
    end
end
)lua";

int Number(const std::string& _text, const std::string& _pattern)
{
    std::smatch match;
    return std::regex_search(_text, match, std::regex(_pattern)) ? std::stoi(match[1]) : -1;
}

TEST(ProgramWindowEffects, TheScriptChangesTheScreenThroughBlackAndHidesAWidgetThenEndsTheGame)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    oxel::test::CTempDir temp;
    const fs::path copy = temp.Path() / "game";
    fs::create_directory(copy);
    CopyStagedGame(copy);
    ASSERT_TRUE(EditFile(copy / "properties" / "gui.xml", "</GUI>", ProbeWindows));
    std::ofstream(copy / "scripts" / "main.lua", std::ios::binary | std::ios::trunc)
        << WindowHandlersScript << ProbeScript;

    const fs::path output = temp.Path() / "output.txt";
    oxel::test::CChildProcess game(copy / "brim", {}, output, GameEnvironment({}));
    ASSERT_TRUE(game.IsRunning());
    EXPECT_EQ(0, game.WaitForExit("the game to end from its script", ExitTimeoutMs)) << ReadText(output);

    const std::string printed = ReadText(output);
    EXPECT_NE(std::string::npos, printed.find("probe: change true false, effects true")) << printed;
    // The process clock cannot reach the end of a fade sooner than its length.
    const int switched = Number(printed, "probe: switched after (\\d+) ms");
    EXPECT_GE(switched, 200) << printed;
    const int removed = Number(printed, "probe: removed after (\\d+) ms");
    EXPECT_GE(removed, 200) << printed;
    EXPECT_EQ(std::string::npos, printed.find("Lua Error")) << printed;
}

}  // namespace
