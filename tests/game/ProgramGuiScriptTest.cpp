// The staged game run with a main script of the test's own that builds and drives a window through
// "oxel.gui": the window becomes the main one, a label made by the script joins it, a button
// press reaches the script's handler table, a colour effect fades the label, and the script
// ends the game.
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

// Writes what it sees to the file named by GUI_SCRIPT_LOG, one line each, and shuts the game down
// once the label has faded (or at once where the build has no colours for scripts).
const char* const DrivingScript = R"lua(
local app = oxel.core.g_Application
local log = io.open(os.getenv("GUI_SCRIPT_LOG"), "w")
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

local function Find(window, id, class)
    local found = window.GetWidget(id, true).get()
    return found and __cast(found, class)
end

-- The sum of the widths of the progress bar's pictures: it grows with the value.
local function ProgressWidth(window)
    local width = 0
    local children = Find(window, "progress", oxel.gui.CProgressBarWidget).GetWidgets()
    while not children.IsEnd() do
        width = width + children.Get().get().GetSize().X
        children.Next()
    end
    return width
end

function Init() end
function OnActivate(active) end
function OnClose() Note("OnClose") end

function Run()
    app.SetMainWindow(oxel.gui.CBaseWindowPtrT(LoadWindow("first")))
end

first_window = WindowHandlers()

function first_window.OnChildAction(window, action_text, child)
    local action = tostring(action_text)
    local id = child and tostring(child.GetId()) or ""
    local slider = Find(window, "volume", oxel.gui.CSliderWidget)
    if action == "pressed" then
        Note("pressed " .. id)
        if id == "fill" then
            slider.SetValue(1, true)
        end
    elseif action == "value_changed" and id == "volume" then
        Find(window, "progress", oxel.gui.CProgressBarWidget).SetValue(slider.GetValue())
        Note("slider " .. slider.GetValue())
    end
    window.SuperOnChildAction(action_text, child)
end

function first_window.DoDraw(window, renderer) end

local step = 0
local width_before = 0
function first_window.DoUpdate(window)
    step = step + 1
    if step == 1 then
        Note("main " .. tostring(app.GetMainWindow().get().GetId()))
        local font = app.GetResourceManager().GetFont("main")
        local label = oxel.gui.CLabelWidget(font, "made by the script", "script_label", 0, 0)
        window.AddWidget(oxel.gui.CWidgetPtrT(label))
        collectgarbage()
        local found = window.GetWidget("script_label").get()
        Note("found " .. tostring(found.GetId()) .. " " .. tostring(__cast(found, oxel.gui.CLabelWidget).GetText()))
        width_before = ProgressWidth(window)
        Find(window, "fill", oxel.gui.CButtonWidget).OnButtonPressed()
        if oxel.graphics.Color then
            local fade = oxel.gui.CColorChangeEffect(oxel.graphics.Color(0, 255, 255, 255), 300, 0, nil)
            found.AddEffect(oxel.gui.CEffectPtrT(fade))
        else
            Note("no colours for scripts")
        end
    elseif step > 1 then
        local label = window.GetWidget("script_label").get()
        if not oxel.graphics.Color or label.GetColor().Alpha == 0 then
            if oxel.graphics.Color then
                Note("faded")
            end
            Note("progress grew " .. tostring(ProgressWidth(window) > width_before))
            step = -1000000
            app.Shutdown()
        end
    end
end
)lua";

TEST(Program, AScriptBuildsAWindowPressesItsButtonFadesALabelAndEndsTheGame)
{
    ASSERT_TRUE(fs::exists(brim::test::Program())) << brim::test::Program();
    oxel::test::CTempDir temp;
    const fs::path copy = temp.Path() / "game";
    fs::create_directory(copy);
    brim::test::CopyStagedGame(copy);
    std::ofstream(copy / "scripts" / "main.lua", std::ios::binary) << brim::test::WindowHandlersScript << DrivingScript;
    const fs::path log = temp.Path() / "script.txt";
    const fs::path output = temp.Path() / "output.txt";

    oxel::test::CChildProcess game(copy / "brim", {}, output, GameEnvironment({"GUI_SCRIPT_LOG=" + log.string()}));
    ASSERT_TRUE(game.IsRunning());
    EXPECT_EQ(0, game.WaitForExit("the script to end the game", brim::test::ExitTimeoutMs)) << ReadText(output);
    const std::string seen = ReadText(log);
    for (const char* line : {"main first\n", "found script_label made by the script\n", "pressed fill\n",
                             "slider 1\n", "progress grew true\n"})
        EXPECT_NE(std::string::npos, seen.find(line)) << "missing \"" << line << "\" in:\n" << seen;
    // The label fades where scripts have colours; without them the build says so.
    EXPECT_TRUE(seen.find("faded\n") != std::string::npos || seen.find("no colours for scripts\n") != std::string::npos)
        << seen;
    for (const char* report : {"runtime error:", "AddressSanitizer", "LeakSanitizer", "Lua Error"})
        EXPECT_EQ(std::string::npos, ReadText(output).find(report)) << ReadText(output);
}

}  // namespace
