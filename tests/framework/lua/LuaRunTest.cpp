// The script runner plays its tour of the script API, which uses every unit.
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace oxel::lua {
namespace {

namespace fs = std::filesystem;

TEST(LuaRun, TheTourOfTheScriptApiRunsThroughEveryUnit)
{
    test::CTempDir folder;
    const fs::path output = folder.Path() / "output.txt";
    int exit_code = -1;
    {
        test::CChildProcess child(fs::current_path() / "oxel_lua_run", {OXEL_LUA_RUN_SAMPLE}, output,
                                  {"OXEL_NO_MESSAGE_BOX=1"});
        exit_code = child.WaitForExit("the script runner");
    }
    std::ifstream file(output);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(0, exit_code) << text.str();
    for (const char* line : {"core\tfirst\tnil\t20\n", "graphics\t1\n", "std\tabcde\ttrue\t2.5\n",
                             "globals\ta-7\twide\n", "misc\t25\t5\t7\ttrue\t80\n", "lua\tmain\n",
                             "gui\tw\toxel.gui.CBaseWindow\n", "sound\toxel.sound.CAudioManager\n",
                             "the tour ran to its end\n"})
        EXPECT_NE(std::string::npos, text.str().find(line)) << line << text.str();
}

// A hook that lets go of every count of its widget and then fills memory, so that allocations
// are refused while the calls on the widget end and its deletion runs: the runner reports the
// script's failure and exits with 1, with no abort on the way.
TEST(LuaRun, AScriptThatRunsOutOfMemoryUnderACallEndsWithTheRunnersReport)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit below";
#else
    test::CTempDir folder;
    const fs::path script = folder.Path() / "fill.lua";
    // Filled down to small sizes, so that even the smallest allocation is refused.
    std::ofstream(script) << R"lua(
hoard = {}
function Fill()
    for size = 20, 4, -1 do
        pcall(function() while true do hoard[#hoard + 1] = string.rep('x', 2 ^ size) .. #hoard end end)
    end
end
Hook = {}
function Hook.DoUpdate(widget)
    local finalise = debug.getmetatable(widget).__gc
    finalise(widget)
    finalise(made)
    Fill()
end
made = oxel.gui.CLuaWidget('filling', 0, 0)
made.SetOverloadTable('Hook')
made.SetLua('main')
made.Update()
Fill()
error('memory was filled and the script went on')
)lua";
    const fs::path output = folder.Path() / "output.txt";
    int exit_code = -1;
    {
        test::CChildProcess child("/bin/sh",
                                  {"-c", "ulimit -v 800000 && exec \"$0\" \"$1\"",
                                   (fs::current_path() / "oxel_lua_run").string(), script.string()},
                                  output, {"OXEL_NO_MESSAGE_BOX=1"});
        exit_code = child.WaitForExit("the script runner filling memory");
    }
    std::ifstream file(output);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(1, exit_code) << text.str();
    EXPECT_NE(std::string::npos, text.str().find("not enough memory")) << text.str();
    EXPECT_EQ(std::string::npos, text.str().find("terminate")) << text.str();
#endif
}

}  // namespace
}  // namespace oxel::lua
