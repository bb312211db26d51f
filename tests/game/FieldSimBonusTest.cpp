// The staged field runner on the bonus caps: a fired lightning cap's fire tail and a fired
// solidarity cap's lightning path, read back from the transcripts; and the blows of a match.
#include "framework/core/Settings.h"
#include "game/gameplay/FieldCap.h"
#include "tests/support/FieldSimRun.h"
#include "tests/support/TestEnvironment.h"
#include "tools/field_text/FieldText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A start-field file of the rows, in the runner's cap tokens.
std::string StartField(const std::vector<std::string>& _rows)
{
    brim::CFieldCap caps[8][8];
    EXPECT_TRUE(brim::field_text::ParseRows(_rows, caps));
    std::ostringstream file;
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LevelInfo>\n";
    for (int y = 0; y < 8; ++y)
    {
        file << "<row index=\"" << y << "\">";
        for (int x = 0; x < 8; ++x)
        {
            const brim::CFieldCap& cap = caps[x][y];
            file << "<cap index=\"" << x << "\" type=\"" << cap.GetType() << "\"";
            if (cap.HasBonus())
                file << " bonus=\"" << cap.GetBonus() - 1 << "\" bonus_force=\"" << cap.GetBonusForce() << "\"";
            file << "/>";
        }
        file << "</row>\n";
    }
    return file.str() + "</LevelInfo>\n";
}

// The runner on the field with the commands; its transcript, empty when it failed.
std::string RunOnField(const std::vector<std::string>& _rows, const std::string& _commands)
{
    oxel::test::CTempDir folder;
    std::ofstream(folder.Path() / "field.xml") << StartField(_rows);
    std::ofstream(folder.Path() / "commands.txt") << "seed 1\nfield field.xml\n" << _commands;
    const oxel::test::FieldSimRun run = oxel::test::RunFieldSimProgram({(folder.Path() / "commands.txt").string()});
    EXPECT_EQ(0, run.ExitCode) << run.Errors;
    return run.ExitCode == 0 ? run.Transcript : std::string();
}

// Each line of the transcript, with the frame it came in (0 before the first).
struct Line
{
    int Frame;
    std::string Text;
};

std::vector<Line> Lines(const std::string& _transcript)
{
    std::vector<Line> lines;
    std::istringstream in(_transcript);
    int frame = 0;
    for (std::string text; std::getline(in, text);)
    {
        if (text.rfind("frame ", 0) == 0)
            frame = std::stoi(text.substr(6));
        else
            lines.push_back({frame, text});
    }
    return lines;
}

// The first frame with the line, -1 when there is none.
int FirstFrame(const std::vector<Line>& _lines, const std::string& _text)
{
    for (const Line& line : _lines)
        if (line.Text == _text)
            return line.Frame;
    return -1;
}

// Rows around the left column's match of green (0): the cap at (0, 3) and the one swapped from
// (1, 5) to (0, 5) make it with (0, 4); no other three meet.
std::vector<std::string> MatchRows(const std::string& _at_0_3, const std::string& _at_1_5)
{
    return {"0 1 2 3 4 5 0 1", "2 3 4 5 0 1 2 3", "4 5 0 1 2 3 4 5", _at_0_3 + " 1 2 3 4 5 0 1",
            "0 3 4 5 0 1 2 3", "4 " + _at_1_5 + " 0 1 2 3 4 5", "1 1 2 3 4 5 0 1", "2 3 4 5 0 1 2 3"};
}

const char* const Swap = "press 1 5\nmove 0 5\nrelease\nframes 300\n";

TEST(FieldSim, AFiredLightningCapDestroysTheRowOnePerFlightTimeThenTheFieldRefills)
{
    oxel::core::CSettings constants;
    ASSERT_TRUE(constants.LoadXml(L"properties/constants.xml"));
    const float speed = constants.GetChild(L"Constants").GetChild(L"lightning_effect").GetFloatValue(L"fly_speed");
    ASSERT_GT(speed, 0.0f);
    const float cell_ms = 1000.0f * 83.0f / speed;

    const std::string transcript = RunOnField(MatchRows("0b1x2", "0"), Swap + std::string("rows\n"));
    const std::vector<Line> lines = Lines(transcript);
    const int start = FirstFrame(lines, "effect + FirePost");
    ASSERT_GT(start, 0) << transcript;
    EXPECT_EQ(start, FirstFrame(lines, "sound bonus_fire_use"));
    EXPECT_EQ(start, FirstFrame(lines, "effect + CCompositeParticleEffect FirePostBlow_2"));
    // The tail's cells are locked from the start; the left tail has none.
    EXPECT_EQ(start, FirstFrame(lines, "locks (1, 3)=1 (2, 3)=1 (3, 3)=1 (4, 3)=1 (5, 3)=1 (6, 3)=1 (7, 3)=1"));

    // The k-th cell goes in the first frame of 16 ms whose time since the start reaches k cell times.
    std::vector<int> destroyed;
    for (const Line& line : lines)
        if (line.Text == "sound cap_lock_destroy" && line.Frame > start)
            destroyed.push_back(line.Frame - start);
    ASSERT_EQ(7u, destroyed.size()) << transcript;
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(static_cast<int>(std::ceil(k * cell_ms / 16.0f)), destroyed[k - 1]) << "cell " << k;
    EXPECT_EQ(start + destroyed.back(), FirstFrame(lines, "effect - FirePost"));
    const int refill = FirstFrame(lines, "effect + CDropNewCaps");
    EXPECT_GE(refill, start + destroyed.back()) << "refilled only once the tail is done";
    const std::string rows = transcript.substr(transcript.rfind("> rows\n") + 7);
    EXPECT_EQ(std::string::npos, rows.find('.')) << rows;
}

TEST(FieldSim, AFiredSolidarityCapBlowsTheOtherCapsOfItsColourOrTwoThirdsOfThem)
{
    // Green stands at nine cells besides the match; the solidarity cap comes last in its group, so
    // the match's other caps are gone when it fires.
    const std::set<std::string> green = {"locks (0, 0)=1", "locks (6, 0)=1", "locks (4, 1)=1",
                                         "locks (2, 2)=1", "locks (6, 3)=1", "locks (4, 4)=1",
                                         "locks (2, 5)=1", "locks (6, 6)=1", "locks (4, 7)=1"};
    struct Case
    {
        const char* Cap;
        size_t Blown;
    };
    for (const Case& c : {Case{"0b4x2", 9}, Case{"0b4x1", 5}})
    {
        SCOPED_TRACE(c.Cap);
        const std::string transcript = RunOnField(MatchRows("0", c.Cap), Swap + std::string("rows\n"));
        const std::vector<Line> lines = Lines(transcript);
        const int start = FirstFrame(lines, "effect + CSolidarity");
        ASSERT_GT(start, 0) << transcript;
        // Each explosion takes one green cell, which its locks line names.
        std::vector<std::string> blown;
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].Text == "effect + CExplosion")
                for (size_t k = i + 1; k < lines.size() && lines[k].Frame == lines[i].Frame; ++k)
                    if (lines[k].Text.rfind("locks ", 0) == 0)
                    {
                        blown.push_back(lines[k].Text);
                        break;
                    }
        EXPECT_EQ(c.Blown, blown.size()) << transcript;
        const std::set<std::string> distinct(blown.begin(), blown.end());
        EXPECT_EQ(blown.size(), distinct.size());
        for (const std::string& cell : blown)
            EXPECT_EQ(1u, green.count(cell)) << cell;
        const int end = FirstFrame(lines, "effect - CSolidarity");
        EXPECT_GT(end, start);
        EXPECT_GE(FirstFrame(lines, "effect + CDropNewCaps"), end);
    }
}

// Each cap a match destroys bursts into shards cut from its image, which live as long as the
// particle "cap_blow" gives (16 ms frames): the runner holds the game's images.
TEST(FieldSim, AMatchsBlowsLiveTheirShardsTime)
{
    oxel::core::CSettings particles;
    ASSERT_TRUE(particles.LoadXml(L"properties/particles/cap_blow.xml"));
    const oxel::core::CSettingsGroup* blow =
        particles.GetChild(L"Particles").GetChildByAttributeRef(L"particle", L"id", L"cap_blow", true);
    ASSERT_NE(nullptr, blow);
    const float life_min = blow->GetFloatValue(L"life_time_min");
    const float life_max = blow->GetFloatValue(L"life_time_max");
    ASSERT_GT(life_min, 100.0f);

    const std::string transcript = RunOnField(MatchRows("0", "0"), Swap);
    std::vector<int> started;
    std::vector<int> ended;
    for (const Line& line : Lines(transcript))
    {
        if (line.Text == "effect + CImageBlow")
            started.push_back(line.Frame);
        else if (line.Text == "effect - CImageBlow")
            ended.push_back(line.Frame);
    }
    ASSERT_GE(started.size(), 3u) << "the match's three caps\n" << transcript;
    ASSERT_EQ(started.size(), ended.size()) << transcript;
    // Starts and ends paired in frame order: when every blow's life lies within the bounds, so
    // does each pair's.
    for (size_t i = 0; i < started.size(); ++i)
    {
        SCOPED_TRACE("blow " + std::to_string(i));
        const float lived = 16.0f * static_cast<float>(ended[i] - started[i]);
        EXPECT_GE(lived, life_min);
        EXPECT_LE(lived, life_max + 2 * 16.0f);
    }
}

}  // namespace
