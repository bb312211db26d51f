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

// Where the service listens, below the runtime folder it and its clients share.
constexpr char ServiceSocket[] = "oxel_logging_service_mailslot";

TEST(ProgramShaderPass, TheGameLogsWhetherThePassIsOnForEachDevice)
{
    struct Case { const char* Device; const char* Logged; const char* NotLogged; };
    const Case cases[] = {
        {"", "Colour-to-offset pass on (", "Colour-to-offset pass off"},
        {"OXEL_NO_GL=1", "Colour-to-offset pass off: no pixel shaders on this device", "Colour-to-offset pass on"},
    };
    const fs::path service_program = fs::current_path() / "oxel_log_service";
    ASSERT_TRUE(fs::exists(service_program)) << service_program;
    ASSERT_TRUE(fs::exists(brim::test::Program())) << brim::test::Program();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(*c.Device ? c.Device : "OpenGL");
        oxel::test::CTempDir folder;
        // A runtime folder of the case's own: the service and the game meet there and nowhere else.
        const fs::path runtime = folder.Path() / "run";
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        const std::string runtime_variable = "XDG_RUNTIME_DIR=" + runtime.string();

        const fs::path printed = folder.Path() / "service.txt";
        oxel::test::CChildProcess service(service_program, {}, printed, {runtime_variable});
        // The game's client looks for the service once, when it first logs.
        ASSERT_TRUE(oxel::test::WaitUntil([&] { return fs::exists(runtime / ServiceSocket); },
                                          oxel::test::ChildTimeoutMs))
            << "the service never listened:\n" << service.Output();

        std::vector<std::string> environment{runtime_variable, "XDG_DATA_HOME=" + (folder.Path() / "data").string()};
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
