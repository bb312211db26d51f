// The staged game starts without noise in the developers' log: every file the start-up reads is
// there, and no image is described twice; only the loading screen's images, which the start-up
// loads before the loader walks every group, are each logged once as already loaded.
#include "tests/game/support/StagedGame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

using namespace brim::test;


TEST(ProgramStartLog, TheStartUpToTheMenuLogsNoMissingFileAndOnlyTheLoadingScreensImagesAsLoadedTwice)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    oxel::test::CTempDir folder;
    CStagedLogService service(folder.Path());
    ASSERT_TRUE(service.Start());
    const fs::path printed = service.Printed();

    const fs::path shot = folder.Path() / "shot.png";
    const fs::path output = folder.Path() / "game.txt";
    oxel::test::CChildProcess game(Program(), {}, output,
                                   GameEnvironment({service.RuntimeVariable(), "OXEL_SCREENSHOT=" + shot.string(),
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
    EXPECT_EQ(std::string::npos, records.find("LoadXml failed")) << records;
    // The ids of the group "loading" in the staged descriptions.
    const std::string described = ReadText(Program().parent_path() / "properties" / "resources.xml");
    const size_t group = described.find("<group id=\"loading\">");
    ASSERT_NE(std::string::npos, group);
    const std::string loading = described.substr(group, described.find("</group>", group) - group);
    const std::regex image(R"re(<image id="([^"]+)")re");
    size_t images = 0;
    for (std::sregex_iterator at(loading.begin(), loading.end(), image), end; at != end; ++at, ++images)
    {
        const std::string record = "Texture \"" + (*at)[1].str() + "\" already loaded.";
        const size_t first = records.find(record);
        EXPECT_NE(std::string::npos, first) << record << " in:\n" << records;
        EXPECT_EQ(std::string::npos, records.find(record, first + 1)) << record << " twice in:\n" << records;
    }
    EXPECT_GT(images, 0u);
    size_t logged = 0;
    for (size_t at = records.find("already loaded"); at != std::string::npos; at = records.find("already loaded", at + 1))
        ++logged;
    EXPECT_EQ(images, logged) << records;
}

}  // namespace
