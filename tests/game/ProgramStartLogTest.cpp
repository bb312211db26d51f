// The staged game starts without noise in the developers' log: every file the start-up reads is
// there, and no image is described twice.
#include "tests/game/support/StagedGame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

using namespace brim::test;

// Where the service listens, below the runtime folder it and its clients share.
constexpr char ServiceSocket[] = "oxel_logging_service_mailslot";

TEST(ProgramStartLog, TheStartUpToTheMenuLogsNoMissingFileAndNoImageLoadedTwice)
{
    const fs::path service_program = fs::current_path() / "oxel_log_service";
    ASSERT_TRUE(fs::exists(service_program)) << service_program;
    ASSERT_TRUE(fs::exists(Program())) << Program();
    oxel::test::CTempDir folder;
    const fs::path runtime = folder.Path() / "run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const std::string runtime_variable = "XDG_RUNTIME_DIR=" + runtime.string();
    const fs::path printed = folder.Path() / "service.txt";
    oxel::test::CChildProcess service(service_program, {}, printed, {runtime_variable});
    ASSERT_TRUE(oxel::test::WaitUntil([&] { return fs::exists(runtime / ServiceSocket); }, oxel::test::ChildTimeoutMs))
        << "the service never listened:\n" << service.Output();

    const fs::path shot = folder.Path() / "shot.png";
    const fs::path output = folder.Path() / "game.txt";
    oxel::test::CChildProcess game(Program(), {}, output,
                                   GameEnvironment({runtime_variable, "OXEL_SCREENSHOT=" + shot.string(),
                                                    "XDG_DATA_HOME=" + (folder.Path() / "data").string()}));
    // The menu shows once loading has ended and the levels and the quest are read.
    EXPECT_TRUE(oxel::test::WaitUntil([&] { return ShowsMenu(ReadPicture(shot)) || !game.IsRunning(); },
                                      oxel::test::ChildTimeoutMs) &&
                game.IsRunning())
        << "the menu never showed; the game printed:\n" << ReadText(output);
    game.Stop();
    service.Stop();
    const std::string records = ReadText(printed);
    EXPECT_NE(std::string::npos, records.find("... end load")) << records;
    for (const char* noise : {"LoadXml failed", "already loaded"})
        EXPECT_EQ(std::string::npos, records.find(noise)) << records;
}

}  // namespace
