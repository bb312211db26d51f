// The README a newcomer reads first: its sections in their order, and every environment switch
// of the program it names is one the platform layer reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& _file)
{
    std::ifstream in(_file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Readme, HoldsItsSectionsInOrderAndNamesOnlySwitchesTheProgramReads)
{
    const fs::path source(BRIM_SOURCE_DIR);
    const std::string readme = ReadText(source / "README.md");
    ASSERT_FALSE(readme.empty());
    size_t at = 0;
    for (const char* section : {"## Two commands", "## Playing", "## Running headless and driving the game",
                                "## Tools beside the game", "## Layout", "## What it does not do"})
    {
        const size_t found = readme.find(std::string("\n") + section + "\n", at);
        EXPECT_NE(std::string::npos, found) << section << " is missing or out of order";
        at = found == std::string::npos ? at : found;
    }
    for (const char* named : {"./play.sh", "./test.sh", "OXEL_INPUT", "OXEL_SCREENSHOT", "OXEL_FRAMES",
                              "OXEL_FRAME_TIMES", "OXEL_NO_GL", "OXEL_DEMO", "field_sim", "quest_check",
                              "bench/run-all.sh", "F12", "Flash"})
        EXPECT_NE(std::string::npos, readme.find(named)) << named;

    // What the platform layer reads from the environment: the names it spells out.
    std::string platform;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source / "platform"))
        if (entry.is_regular_file())
            platform += ReadText(entry.path());
    std::set<std::string> read;
    const std::regex spelled(R"re("(OXEL_[A-Z_0-9]+)")re");
    for (std::sregex_iterator call(platform.begin(), platform.end(), spelled), end; call != end; ++call)
        read.insert((*call)[1]);
    const std::regex switch_name(R"re(\b(OXEL_[A-Z_0-9]+)\b)re");
    std::set<std::string> named;
    for (std::sregex_iterator name(readme.begin(), readme.end(), switch_name), end; name != end; ++name)
        named.insert((*name)[1]);
    EXPECT_GE(named.size(), 6u);
    for (const std::string& name : named)
        EXPECT_TRUE(read.count(name)) << name << " is named in the README and read nowhere";
    for (const std::string& name : read)
        EXPECT_TRUE(named.count(name)) << name << " is read and not in the README";
}

}  // namespace
