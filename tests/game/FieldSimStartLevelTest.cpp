// The level's opening in the staged field runner: a script starts it on the sample's full field
// and the transcript shows each gem, chain and bonus revealed at the frame its timing gives.
#include "tests/support/FieldSimRun.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The runner on the commands, with the files they name beside them; its transcript, or with the
// exit code and the reports when it fails.
bool RunFieldSim(const std::string& _commands, const std::map<std::string, std::string>& _files,
                 std::string& _transcript)
{
    oxel::test::CTempDir folder;
    for (const auto& [name, text] : _files)
        std::ofstream(folder.Path() / name) << text;
    const fs::path commands = folder.Path() / "commands.txt";
    std::ofstream(commands) << _commands;
    const oxel::test::FieldSimRun run = oxel::test::RunFieldSimProgram({commands.string()});
    _transcript = run.Transcript;
    if (run.ExitCode != 0)
        _transcript += "\nexit code " + std::to_string(run.ExitCode) + "\n" + run.Errors;
    return run.ExitCode == 0;
}

// The frames at which each line appears, by the frame headers before them.
std::map<std::string, std::vector<int>> FramesOf(const std::string& _transcript)
{
    std::map<std::string, std::vector<int>> frames;
    std::istringstream lines(_transcript);
    int frame = 0;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.compare(0, 6, "frame ") == 0)
            frame = std::stoi(line.substr(6));
        else
            frames[line].push_back(frame);
    }
    return frames;
}

TEST(FieldSim, TheLevelsOpeningRevealsEachGemChainAndBonusAtTheFrameItsTimingGives)
{
    std::string transcript;
    ASSERT_TRUE(RunFieldSim("level 0 0\nlua open.lua\nframes 200\nrows\n",
                            {{"open.lua", "game.field.InitStartLevel(\"Easy 1-1\")\n"}}, transcript))
        << transcript;
    std::map<std::string, std::vector<int>> frames = FramesOf(transcript);

    // The name shows once the drop and the refill of the field's empty cell have ended.
    const std::vector<int>& name = frames["effect + text clip start_level Easy 1-1"];
    ASSERT_EQ(1u, name.size()) << transcript;
    const int shown = name[0];
    EXPECT_GT(shown, 55) << "the whole field drops in for a little under a second";
    // The sample's options: each stage waits 300 ms, then reveals a cap every 200 ms (two of
    // each kind take 400 ms, well within 1500). In 16 ms frames from the name: the first gem at
    // the first frame past 300 ms (304 ms, 19), the second past 304 + 200 ms (512 ms, 32); the
    // chain stage takes over at 33 and reveals at 33 + 19 and 33 + 32, the bonus stage takes
    // over at 66; the scripts hear at 99, when the bonus stage hands over.
    const std::map<std::string, std::vector<int>> expected = {
        {"sound stage_gem", {shown + 19, shown + 32}},
        {"effect + CCompositeParticleEffect CreateGem", {shown + 19, shown + 32}},
        {"sound stage_chain", {shown + 52, shown + 65}},
        {"effect + CCompositeParticleEffect CreateChain", {shown + 52, shown + 65}},
        {"sound stage_bonus", {shown + 85, shown + 98}},
        {"effect + CCompositeParticleEffect CreateBonus", {shown + 85, shown + 98}},
        {"hook start_level_effect.OnFormFieldCaps()", {shown + 99}},
    };
    for (const auto& [line, at] : expected)
        EXPECT_EQ(at, frames[line]) << line << "\n" << transcript;

    // The chains are back on their caps, the gems and bonuses where the file puts them.
    const size_t rows_at = transcript.find("> rows\n");
    ASSERT_NE(std::string::npos, rows_at) << transcript;
    std::istringstream rows(transcript.substr(rows_at + 7));
    std::string tokens[8][8];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            rows >> tokens[x][y];
    EXPECT_EQ("2c", tokens[3][3]);
    EXPECT_EQ("2c", tokens[4][6]);
    EXPECT_EQ("3g", tokens[1][1]);
    EXPECT_EQ("3g", tokens[6][2]);
    EXPECT_EQ("5b2x2", tokens[5][0]);
    EXPECT_EQ("5b6", tokens[2][5]);
}

}  // namespace
