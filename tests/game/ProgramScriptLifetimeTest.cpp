// The staged game run with a main script of the test's own that keeps widgets of the window it
// leaves: the old window, one of its buttons and a label the script made stay readable after
// the main window changed, and go when the script lets them go, with nothing reported.
#include "tests/game/support/StagedGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Notes what it sees.
const char* const KeepingScript = R"lua(
local app = oxel.core.g_Application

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
    const brim::test::ScriptRun run = brim::test::RunWithMainScript(KeepingScript);
    EXPECT_EQ(0, run.ExitCode) << run.Printed;
    for (const char* line : {"kept first fill kept kept_label\n", "let go\n"})
        EXPECT_NE(std::string::npos, run.Noted.find(line)) << "missing \"" << line << "\" in:\n" << run.Noted;
    for (const char* report : {"runtime error:", "AddressSanitizer", "LeakSanitizer", "Lua Error"})
        EXPECT_EQ(std::string::npos, run.Printed.find(report)) << run.Printed;
}

}  // namespace
