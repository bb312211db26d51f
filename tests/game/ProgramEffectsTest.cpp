// The staged game shows the caps' own clips: a chained cap of the first level is drawn with its
// chain, unlike a plain cap of its colour, and the game reports nothing while it plays; a match
// bursts its caps into shards that fly off the field.
#include "tests/game/support/StagedGame.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace brim::test;

namespace {

namespace fs = std::filesystem;

constexpr int Size = 8;

// No two neighbours share a colour and no swap lines up three: (x + 2y) mod 6.
Field QuietField()
{
    Field field;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            field[y][x] = (x + 2 * y) % 6;
    return field;
}

// The level's start field as the level file holds it, one cap chained.
std::string StartFieldXml(const Field& _field, int _chain_x, int _chain_y)
{
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LevelInfo>\n";
    for (int y = 0; y < Size; ++y)
    {
        xml << "  <row index=\"" << y << "\">";
        for (int x = 0; x < Size; ++x)
        {
            xml << "<cap index=\"" << x << "\" type=\"" << _field[y][x] << "\"";
            if (x == _chain_x && y == _chain_y)
                xml << " chain=\"true\"";
            xml << "/>";
        }
        xml << "</row>\n";
    }
    xml << "</LevelInfo>\n";
    return xml.str();
}

// A copy of the staged game whose first level starts on the given field, played through its menu.
class CStagedLevel
{
public:
    explicit CStagedLevel(const std::string& _start_field)
    {
        fs::create_directory(Copy());
        CopyStagedGame(Copy());
        const fs::path level = Copy() / "properties/common_settings/level_info/sample_full.xml";
        fs::remove(level);                      // a link to the staged file: never write through it
        std::ofstream(level) << _start_field;
        std::ofstream(Script()) << "";
        m_Game = std::make_unique<oxel::test::CChildProcess>(
            Copy() / "brim", std::vector<std::string>{}, Output(),
            GameEnvironment({"OXEL_INPUT=" + Script().string(),
                             // A profile and saves of its own: no earlier game resumes over the level.
                             "XDG_DATA_HOME=" + (m_Temp.Path() / "data").string()}));
    }

    fs::path Copy() const { return m_Temp.Path() / "game"; }
    fs::path Script() const { return m_Temp.Path() / "input.txt"; }
    fs::path Output() const { return m_Temp.Path() / "output.txt"; }
    oxel::test::CChildProcess& Game() { return *m_Game; }

    void Append(const std::string& _lines) { std::ofstream(Script(), std::ios::app) << _lines << std::flush; }

    // The pictures of frames _spacing apart from the next frame on, asked for at once; empty ones
    // past the game's end or the time.
    std::vector<Picture> NextShots(int _count, const std::string& _spacing, const std::string& _before = "")
    {
        std::vector<fs::path> shots;
        std::string lines = _before;
        for (int i = 0; i < _count; ++i)
        {
            shots.push_back(m_Temp.Path() / ("shot" + std::to_string(m_Shots++) + ".png"));
            lines += (i == 0 ? std::string("0") : _spacing) + " shot " + shots.back().string() + "\n";
        }
        Append(lines);
        oxel::test::WaitUntil([&] { return fs::exists(shots.back()) || !m_Game->IsRunning(); }, StartTimeoutMs);
        std::vector<Picture> pictures;
        for (const fs::path& shot : shots)
            pictures.push_back(fs::exists(shot) ? ReadPicture(shot) : Picture());
        return pictures;
    }

    // A picture of the next frame; empty when the game ends or the time runs out first.
    Picture NextShot()
    {
        const fs::path shot = m_Temp.Path() / ("shot" + std::to_string(m_Shots++) + ".png");
        Append("0 shot " + shot.string() + "\n");
        oxel::test::WaitUntil([&] { return fs::exists(shot) || !m_Game->IsRunning(); }, StartTimeoutMs);
        return fs::exists(shot) ? ReadPicture(shot) : Picture();
    }

    // Shows the menu, then clicks "play".
    bool Play()
    {
        for (int attempt = 0; attempt < 400 && m_Game->IsRunning(); ++attempt)
            if (ShowsMenu(NextShot()))
            {
                Append("0 click 512 350\n");
                return true;
            }
        return false;
    }

    void Quit()
    {
        Append("0 quit\n");
        const int status = m_Game->WaitForExit("the game to end at the script's quit", ExitTimeoutMs);
        EXPECT_EQ(0, status) << ReadText(Output());
    }

private:
    oxel::test::CTempDir m_Temp;
    std::unique_ptr<oxel::test::CChildProcess> m_Game;
    int m_Shots = 0;
};

TEST(ProgramEffects, AChainedCapShowsItsChainUnlikeAPlainCapOfItsColour)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    // One move left at the bottom right, far from the caps looked at: a field without any would be
    // shuffled before it shows.
    Field quiet = QuietField();
    quiet[7][6] = 1;
    // (3, 4) and (1, 2) are both white; only the first is chained.
    CStagedLevel level(StartFieldXml(quiet, 3, 4));
    ASSERT_TRUE(level.Play()) << "the menu never showed; the game printed:\n" << ReadText(level.Output());
    // The chain's frame lies over the cap's upper edge; the middle still shows the cap's colour.
    const auto brightness = [](const Picture& _shot, int _x, int _y) {
        const std::array<int, 3> got = ScreenshotPixel(_shot, 180 + _x * 83 + 41.5f, 52 + _y * 83 + 41.5f - 33.0f);
        return got[0] + got[1] + got[2];
    };
    bool shown = false;
    std::string last;
    for (int attempt = 0; attempt < 400 && !shown && level.Game().IsRunning(); ++attempt)
    {
        const Picture shot = level.NextShot();
        if (shot.Width == 0 || !FieldMismatches(shot, quiet).empty())
            continue;
        const int chained = brightness(shot, 3, 4);
        const int plain = brightness(shot, 1, 2);
        last = std::to_string(chained) + " against " + std::to_string(plain);
        shown = chained + 30 < plain;
    }
    EXPECT_TRUE(shown) << "the chained cap never showed its chain (" << last << "); the game printed:\n"
                       << ReadText(level.Output());
    level.Quit();
    const std::string printed = ReadText(level.Output());
    for (const char* report : {"Assertion failed", "runtime error:", "AddressSanitizer"})
        EXPECT_EQ(std::string::npos, printed.find(report)) << printed;
}

TEST(ProgramEffects, AMatchBurstsItsCapsIntoShardsThatFlyOffTheField)
{
    ASSERT_TRUE(fs::exists(Program())) << Program();
    // Row 4 reads white white orange white: swapping its third and fourth caps lines up the
    // first three, at the field's left edge; nothing else matches before or after.
    Field field = QuietField();
    field[4][0] = field[4][1] = field[4][3] = 5;
    CStagedLevel level(StartFieldXml(field, -1, -1));
    ASSERT_TRUE(level.Play()) << "the menu never showed; the game printed:\n" << ReadText(level.Output());
    Picture before;
    for (int attempt = 0; attempt < 400 && before.Width == 0 && level.Game().IsRunning(); ++attempt)
    {
        Picture shot = level.NextShot();
        if (shot.Width != 0 && FieldMismatches(shot, field).empty())
            before = std::move(shot);
    }
    ASSERT_NE(0, before.Width) << "the field never showed; the game printed:\n" << ReadText(level.Output());

    // The left cap's shards fly left, off the field, into the background beside rows 3 to 5,
    // which nothing else there changes: no cap falls there and no clip plays there. The
    // pictures cover the shards' shortest life (650 ms) from the swap on.
    const auto changed = [&](const Picture& _shot) {
        int count = 0;
        for (int y = 52 + 83 * 3; y < 52 + 83 * 6; y += 2)
            for (int x = 110; x < 178; x += 2)
            {
                const std::array<int, 3> was = ScreenshotPixel(before, float(x), float(y));
                const std::array<int, 3> now = ScreenshotPixel(_shot, float(x), float(y));
                if (std::abs(was[0] - now[0]) + std::abs(was[1] - now[1]) + std::abs(was[2] - now[2]) > 90)
                    ++count;
            }
        return count;
    };
    const std::vector<Picture> after = level.NextShots(40, "20ms", "0 click 387 425\n0 click 470 425\n");
    int most = 0;
    std::string counts;
    for (const Picture& shot : after)
        if (shot.Width != 0)
        {
            const int count = changed(shot);
            most = std::max(most, count);
            counts += std::to_string(count) + " ";
        }
    EXPECT_GE(most, 12) << "no shards flew off the field beside the match (changed points per picture: " << counts
                        << "); the game printed:\n" << ReadText(level.Output());
    level.Quit();
}

}  // namespace
