// The staged game's start in its order: the branding alone, then the loading window's content
// and progress while the loading thread adds the game's images, then the scripts' "Run". The
// loading window of the copy hands its updates to a script table that notes, at each update,
// whether the window's content shows and whether the loader has added an image of its own.
#include "tests/game/support/StagedGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// "field" is the first image of a group that only the loading thread adds; "bg" is the loading
// screen's own, which the start-up loads.
const char* const WatchingScript = R"lua(
local app = oxel.core.g_Application
local resources = app.GetResourceManager()

local function Added(id)
    return resources.GetTexture(id) ~= nil and "added" or "absent"
end

-- The window's events go to its own handling, as the first window's do.
loading_window = setmetatable({}, { __index = first_window })
function loading_window.DoUpdate(window)
    -- The window stays transparent while the branding shows.
    local shown = window.GetColor().Alpha == 255 and "content" or "branding"
    local bar = window.GetWidget("loading_progress") and "bar" or "no bar"
    Note(shown .. " " .. bar .. " " .. Added("bg") .. " " .. Added("field"))
end

function Run()
    Note("Run " .. Added("field"))
    app.Shutdown()
end
)lua";

bool WatchTheLoadingWindow(const fs::path& _copy)
{
    return brim::test::EditFile(_copy / "properties" / "gui.xml",
                                "<window id=\"loading\" width=\"1024\" height=\"768\" moveable=\"false\">",
                                "<window id=\"loading\" width=\"1024\" height=\"768\" moveable=\"false\" lua=\"main\" "
                                "lua_overload_table=\"loading_window\">");
}

TEST(Program, LoadingStartsWhenTheBrandingEndsAndItsWindowShowsItsProgressBeforeRun)
{
    ASSERT_TRUE(fs::exists(brim::test::Program())) << brim::test::Program();
    const brim::test::ScriptRun run = brim::test::RunWithMainScript(WatchingScript, &WatchTheLoadingWindow);
    EXPECT_EQ(0, run.ExitCode) << run.Printed;
    // While the branding shows nothing is loaded beyond the start-up's group; from the update
    // after its end the window shows its content and bar, at least once before "Run", which
    // comes when the loader has added everything.
    std::vector<std::string> lines;
    std::istringstream noted(run.Noted);
    for (std::string line; std::getline(noted, line);)
        lines.push_back(line);
    size_t at = 0;
    size_t branding = 0;
    for (; at < lines.size() && lines[at] == "branding bar added absent"; ++at)
        ++branding;
    size_t content = 0;
    for (; at < lines.size() && (lines[at] == "content bar added absent" || lines[at] == "content bar added added"); ++at)
        ++content;
    EXPECT_GT(branding, 0u) << run.Noted;
    EXPECT_GT(content, 0u) << run.Noted;
    ASSERT_LT(at, lines.size()) << run.Noted << "\nprinted:\n" << run.Printed;
    EXPECT_EQ("Run added", lines[at]) << run.Noted;
    for (++at; at < lines.size(); ++at)
        EXPECT_EQ("content bar added added", lines[at]) << "after Run:\n" << run.Noted;
    for (const char* report : {"runtime error:", "AddressSanitizer", "can't find function"})
        EXPECT_EQ(std::string::npos, run.Printed.find(report)) << run.Printed;
}

}  // namespace
