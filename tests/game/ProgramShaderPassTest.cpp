// The staged game tells the developers' logging service whether its colour-to-offset pass is on:
// on with the OpenGL device, off with the reason on the software one.
#include "tests/game/support/StagedGame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using brim::test::ReadText;

TEST(ProgramShaderPass, TheGameLogsWhetherThePassIsOnForEachDevice)
{
    struct Case { const char* Device; const char* Logged; const char* NotLogged; };
    const Case cases[] = {
        {"", "Colour-to-offset pass on (", "Colour-to-offset pass off"},
        {"OXEL_NO_GL=1", "Colour-to-offset pass off: no pixel shaders on this device", "Colour-to-offset pass on"},
    };
    ASSERT_TRUE(fs::exists(brim::test::Program())) << brim::test::Program();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(*c.Device ? c.Device : "OpenGL");
        oxel::test::CTempDir folder;
        // A service of the case's own: the game meets it and nowhere else.
        brim::test::CStagedLogService service(folder.Path());
        ASSERT_TRUE(service.Start());
        const fs::path printed = service.Printed();

        std::vector<std::string> environment{service.RuntimeVariable(), "XDG_DATA_HOME=" + (folder.Path() / "data").string()};
        if (*c.Device)
            environment.push_back(c.Device);
        const fs::path output = folder.Path() / "game.txt";
        oxel::test::CChildProcess game(brim::test::Program(), {}, output, brim::test::GameEnvironment(environment));
        const std::string records = oxel::test::WaitForText(printed, c.Logged, int(oxel::test::ChildTimeoutMs));
        EXPECT_NE(std::string::npos, records.find(c.Logged)) << records << "\nthe game printed:\n" << ReadText(output);
        EXPECT_EQ(std::string::npos, records.find(c.NotLogged)) << records;
        game.Stop();
        service.Stop();
    }
}

}  // namespace
