// The staged game run with a main script of the test's own that removes the font a label of the
// next screen draws with and keeps an iterator over the children of the screen it leaves: the
// label goes on drawing, the iterator reads nil with a report, and nothing else is reported.
#include "tests/game/support/StagedGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Notes what it sees.
const char* const RemovingScript = R"lua(
local app = oxel.core.g_Application

local step = 0
local children, label
function first_window.DoUpdate(window)
    step = step + 1
    if step == 1 then
        -- The next screen shows a label in the font that goes now; this screen's children are
        -- walked by an iterator that outlives the screen.
        local resources = app.GetResourceManager()
        local next = LoadWindow("first")
        label = oxel.gui.CLabelWidget(resources.GetFont("main"), "kept", "kept_label", 0, 0)
        next.AddWidget(label)
        resources.RemoveFont("main")
        children = window.GetWidgets()
        app.SetMainWindow(oxel.gui.CBaseWindowPtrT(next))
        window.RemoveAllWidgets()
        collectgarbage()
        collectgarbage()
    elseif step == 4 then
        Note("font " .. tostring(app.GetResourceManager().GetFont("main")))
        Note("label " .. tostring(label.GetText()))
        local ended = children.IsEnd()
        local child = children.Get()
        Note("children " .. tostring(ended) .. " " .. tostring(child))
        children, label = nil, nil
        collectgarbage()
        collectgarbage()
        Note("let go")
        app.Shutdown()
    end
end
)lua";

TEST(Program, AScriptRemovesTheFontInUseAndKeepsAnIteratorAcrossAScreenChange)
{
    ASSERT_TRUE(fs::exists(brim::test::Program())) << brim::test::Program();
    const brim::test::ScriptRun run = brim::test::RunWithMainScript(RemovingScript);
    EXPECT_EQ(0, run.ExitCode) << run.Printed;
    const std::string& seen = run.Noted;
    for (const char* line : {"font nil\n", "label kept\n", "children true nil\n", "let go\n"})
        EXPECT_NE(std::string::npos, seen.find(line)) << "missing \"" << line << "\" in:\n" << seen;
    const std::string& printed = run.Printed;
    for (const char* report : {"runtime error:", "AddressSanitizer", "LeakSanitizer"})
        EXPECT_EQ(std::string::npos, printed.find(report)) << printed;
    // Each report is shown in its box: the stale iterator's at its first use, then the read at
    // the end it is at from then on, and no other.
    const std::string shown = "[Lua Error!] ";
    const std::string stale =
        shown + "IteratorT: error - the iterator's element left its list or the list was destroyed.";
    const std::string at_end = shown + "IteratorT: error - 'Get' at the end of the list.";
    size_t reports = 0;
    size_t stale_reports = 0;
    size_t end_reports = 0;
    for (size_t at = printed.find(shown); at != std::string::npos; at = printed.find(shown, at + 1))
    {
        ++reports;
        stale_reports += printed.compare(at, stale.size(), stale) == 0 ? 1 : 0;
        end_reports += printed.compare(at, at_end.size(), at_end) == 0 ? 1 : 0;
    }
    EXPECT_EQ(1u, stale_reports) << printed;
    EXPECT_EQ(1u, end_reports) << printed;
    EXPECT_EQ(2u, reports) << printed;
}

}  // namespace
