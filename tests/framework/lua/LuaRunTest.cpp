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

}  // namespace
}  // namespace oxel::lua
