// The staged game shows the caps' own clips: a chained cap of the first level is drawn with its
// chain, unlike a plain cap of its colour, and the game reports nothing while it plays.
#include "tests/game/support/StagedGame.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <array>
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
            GameEnvironment({"OXEL_INPUT=" + Script().string()}));
    }

    fs::path Copy() const { return m_Temp.Path() / "game"; }
    fs::path Script() const { return m_Temp.Path() / "input.txt"; }
    fs::path Output() const { return m_Temp.Path() / "output.txt"; }
    oxel::test::CChildProcess& Game() { return *m_Game; }

    void Append(const std::string& _lines) { std::ofstream(Script(), std::ios::app) << _lines << std::flush; }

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

}  // namespace
