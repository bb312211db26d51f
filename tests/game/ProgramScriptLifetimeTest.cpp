// The staged game run with a main script of the test's own that keeps widgets of the window it
// leaves: the old window, one of its buttons and a label the script made stay readable after
// the main window changed, and go when the script lets them go, with nothing reported.
#include "tests/game/support/StagedGame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using brim::test::GameEnvironment;
using brim::test::ReadText;

// Writes what it sees to the file named by LIFETIME_LOG, one line each.
const char* const KeepingScript = R"lua(
local app = oxel.core.g_Application
local log = io.open(os.getenv("LIFETIME_LOG"), "w")
local function Note(text)
    log:write(text, "\n")
    log:flush()
end

local function LoadWindow(id)
    local settings = app.GetSettings()
    local window = oxel.gui.CWindow()
    window.Load(settings.GetChildByAttribute("window", "id", id, true), settings.GetChild("GUITemplates", false))
    return window
end

function Init() end
function OnActivate(active) end
function OnClose() end

function Run()
    app.SetMainWindow(oxel.gui.CBaseWindowPtrT(LoadWindow("first")))
end

first_window = {}
for _, event in ipairs({"OnChar", "OnKeyDown", "OnKeyUp", "OnMouseMove", "OnMouseDown", "OnMouseUp",
                        "OnDoubleClick", "OnMouseWheel"}) do
    first_window[event] = function(window, ...)
        return window["Super" .. event](...)
    end
end
function first_window.OnChildAction(window, action, child) window.SuperOnChildAction(action, child) end
function first_window.DoDraw(window, renderer) end

local kept_window, kept_button, kept_label
local changed = false
function first_window.DoUpdate(window)
    if not changed then
        changed = true
        kept_window = window
        kept_button = window.GetWidget("fill", true).get()
        kept_label = oxel.gui.CLabelWidget(app.GetResourceManager().GetFont("main"), "kept", "kept_label", 0, 0)
        window.AddWidget(kept_label)
        -- The new main window replaces this one; only the script holds it from now on.
        app.SetMainWindow(oxel.gui.CBaseWindowPtrT(LoadWindow("first")))
        collectgarbage()
        collectgarbage()
    elseif kept_window then
        collectgarbage()
        collectgarbage()
        Note("kept " .. tostring(kept_window.GetId()) .. " " .. tostring(kept_button.GetId()) .. " " ..
             tostring(kept_label.GetText()) .. " " .. tostring(kept_window.GetWidget("kept_label").get().GetId()))
        kept_window, kept_button, kept_label = nil, nil, nil
        collectgarbage()
        collectgarbage()
        Note("let go")
        app.Shutdown()
    end
end
)lua";

TEST(Program, WidgetsAScriptKeepsOfTheWindowItLeftStayReadable)
{
    ASSERT_TRUE(fs::exists(brim::test::Program())) << brim::test::Program();
    oxel::test::CTempDir temp;
    const fs::path copy = temp.Path() / "game";
    fs::create_directory(copy);
    brim::test::CopyStagedGame(copy);
    std::ofstream(copy / "scripts" / "main.lua", std::ios::binary) << KeepingScript;
    const fs::path log = temp.Path() / "script.txt";
    const fs::path output = temp.Path() / "output.txt";

    oxel::test::CChildProcess game(copy / "brim", {}, output, GameEnvironment({"LIFETIME_LOG=" + log.string()}));
    ASSERT_TRUE(game.IsRunning());
    EXPECT_EQ(0, game.WaitForExit("the script to end the game", brim::test::ExitTimeoutMs)) << ReadText(output);
    const std::string seen = ReadText(log);
    for (const char* line : {"kept first fill kept kept_label\n", "let go\n"})
        EXPECT_NE(std::string::npos, seen.find(line)) << "missing \"" << line << "\" in:\n" << seen;
    for (const char* report : {"runtime error:", "AddressSanitizer", "LeakSanitizer", "Lua Error"})
        EXPECT_EQ(std::string::npos, ReadText(output).find(report)) << ReadText(output);
}

}  // namespace
