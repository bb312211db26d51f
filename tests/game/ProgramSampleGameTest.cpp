// The sample game as a player plays it, on the staged data and scripts: "play" in the menu starts
// the campaign's next level not won yet, whose moves the field's searcher names from what the
// screen shows; the level ends lost at its silver time or won with its last gem, with its message,
// then the menu; what the player made is saved at once, also when the window closes during a level,
// and read back at the next start; a start brings records that fell behind the total up to it. The
// attic pays its prize points once its ring and coin are found. The demo's field leaves the saves
// alone, and its panel's total is its own. Every text stands out from what lies behind it,
// measured on the screen of both devices.
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/MovesSearcher.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/game/support/StagedGame.h"
#include "tests/support/AssertReports.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace brim::test;
// The fixture's "Field" is its field; the caps of a field as the screen shows them are a layout.
using Layout = brim::test::Field;

const char* const LevelStruct = "properties/common_settings/level_info/level_struct.xml";
const char* const StartFieldFile = "properties/common_settings/level_info/sample_full.xml";
// The first classic level as staged.
const char* const FirstLevel = R"(gold_time="2:30" silver_time="3:00" gold_money="30" silver_money="20" )"
                               R"(def_money="0" gems="4")";

std::string FirstLevelWith(const std::string& _gold, const std::string& _silver, int _gems)
{
    return "gold_time=\"" + _gold + "\" silver_time=\"" + _silver +
           "\" gold_money=\"30\" silver_money=\"20\" def_money=\"0\" gems=\"" + std::to_string(_gems) + "\"";
}

// The edit of a copy whose first level starts on the field, the cap at (_x, _y) carrying
// _attributes, with the level's description _level.
std::function<bool(const fs::path&)> StartingOn(const brim::test::Field& _field, int _x, int _y,
                                                const std::string& _attributes, const std::string& _level)
{
    return [=](const fs::path& _copy) {
        fs::remove(_copy / StartFieldFile);
        std::ofstream(_copy / StartFieldFile) << StartFieldXml(_field, _x, _y, _attributes);
        return EditFile(_copy / LevelStruct, FirstLevel, _level);
    };
}

// The game's clock under test: every frame is a step of 16 ms, whatever the machine's speed.
constexpr int FrameMs = 16;
// The frames of game time a wait gives what it waits for: a minute of the game's clock.
constexpr int WaitFrames = 60000 / FrameMs;

// A copy of the staged game with a data folder of its own, started as often as the test asks. Its
// clock steps by frames and its random numbers start from a fixed seed at every level, so that a
// run plays the same at any machine speed; every wait is bounded in the game's frames.
class CSampleGame
{
public:
    // A copy of the game staged in _staged; _edit changes the copy's data before any start, false
    // when it no longer applies.
    CSampleGame(const fs::path& _staged, const std::function<bool(const fs::path&)>& _edit)
    {
        fs::create_directory(Copy());
        {
            const oxel::test::CCurrentDir staged(_staged);
            CopyStagedGame(Copy());
        }
        m_Edited = _edit(Copy());
    }

    bool Edited() const { return m_Edited; }
    fs::path Copy() const { return m_Temp.Path() / "game"; }
    fs::path Saves() const { return m_Temp.Path() / "data" / "Korvel Lumen" / "Brim" / "saves"; }
    fs::path Output() const { return m_Temp.Path() / ("output" + std::to_string(m_Starts) + ".txt"); }
    fs::path Shot(const std::string& _name) const { return m_Temp.Path() / (_name + ".png"); }
    std::string Printed() const { return ReadText(Output()); }

    // Every start from now on draws with the software device instead of OpenGL.
    void UseSoftwareDevice() { m_Software = true; }
    // Every start from now on writes its sound to Mix(), a frame's worth per frame.
    void RecordSound() { m_Sound = true; }
    // Every start from now on shows the demo panels (OXEL_DEMO=1), which open on their field, over
    // the menu.
    void ShowDemo() { m_Demo = true; }
    fs::path Mix() const { return m_Temp.Path() / ("mix" + std::to_string(m_Starts) + ".raw"); }

    void Start()
    {
        m_Game.reset();
        ++m_Starts;
        m_Script = m_Temp.Path() / ("input" + std::to_string(m_Starts) + ".txt");
        std::ofstream(m_Script) << "";
        m_FrameTimes = m_Temp.Path() / ("frames" + std::to_string(m_Starts) + ".txt");
        m_FramesRead = 0;
        m_FramesOffset = 0;
        std::vector<std::string> environment{"OXEL_INPUT=" + m_Script.string(),
                                             "XDG_DATA_HOME=" + (m_Temp.Path() / "data").string(),
                                             "OXEL_FRAME_CLOCK=" + std::to_string(FrameMs), "OXEL_SEED=1",
                                             "OXEL_FRAME_TIMES=" + m_FrameTimes.string()};
        if (m_Software)
            environment.push_back("OXEL_NO_GL=1");
        if (m_Demo)
            environment.push_back("OXEL_DEMO=1");
        if (m_Sound)
        {
            environment.push_back("OXEL_AUDIO_MANUAL=1");
            environment.push_back("OXEL_AUDIO_FILE=" + Mix().string());
        }
        m_Game = std::make_unique<oxel::test::CChildProcess>(Copy() / "brim", std::vector<std::string>{}, Output(),
                                                             GameEnvironment(environment));
    }

    oxel::test::CChildProcess& Game() { return *m_Game; }

    void Append(const std::string& _lines) { std::ofstream(m_Script, std::ios::app) << _lines << std::flush; }

    // The frames the game has presented since its start, as its frame times file counts them.
    int Frames()
    {
        std::ifstream in(m_FrameTimes);
        in.seekg(static_cast<std::streamoff>(m_FramesOffset));
        std::string line;
        while (in.peek() != EOF && std::getline(in, line))
        {
            if (in.eof())
                break;                          // a line still being written
            m_FramesOffset += line.size() + 1;
            if (!line.empty() && line[0] != '#')
                ++m_FramesRead;
        }
        return m_FramesRead;
    }

    // A picture of the next frame, after _before has played (at least _apart frames after the
    // picture before it); empty once the game has ended or stopped presenting frames.
    Picture NextShot(const std::string& _before = "", int _apart = 0)
    {
        const fs::path shot = Shot("frame" + std::to_string(m_Shots++));
        Append(_before + (_apart > 0 ? "+" + std::to_string(_apart) : std::string("0")) + " shot " + shot.string() +
               "\n");
        oxel::test::WaitUntil([&] { return fs::exists(shot) || !m_Game->IsRunning(); }, StartTimeoutMs);
        return fs::exists(shot) ? ReadPicture(shot) : Picture();
    }

    // Pictures of the next frames until one satisfies the condition; that one is kept as _keep
    // when given. False when the game ends or _frames frames pass first.
    template <class Condition>
    bool ShotUntil(const std::string& _before, Condition&& _condition, const fs::path& _keep = fs::path(),
                   int _frames = WaitFrames)
    {
        // Each picture is a frame at least: the count of pictures bounds the wait as well.
        const int last = Frames() + _frames;
        for (int shots = 0; shots < _frames && Frames() < last && m_Game->IsRunning(); ++shots)
        {
            const Picture shot = NextShot(_before);
            if (shot.Width == 0)
                return false;
            if (!_condition(shot))
                continue;
            if (!_keep.empty())
                fs::copy_file(Shot("frame" + std::to_string(m_Shots - 1)), _keep,
                              fs::copy_options::overwrite_existing);
            return true;
        }
        return false;
    }

    // Hands the pictures of consecutive frames, from the one after _before has played on, to _see
    // until it takes one: every frame is written, however slowly the test reads them, as the
    // input asks for the next pictures before the game has drawn the last ones asked for. False
    // when none is taken in 2000 frames, or the game ends or stops presenting frames first.
    bool WatchFrames(const std::string& _before, const std::function<bool(const Picture&)>& _see)
    {
        constexpr int Ahead = 12;
        const int first = m_Shots;
        int asked = first;
        const auto ask = [&](const std::string& _lines) {
            std::string lines = _lines;
            for (const int until = asked + Ahead; asked < until; ++asked)
                lines += "0 shot " + Shot("frame" + std::to_string(asked)).string() + "\n";
            Append(lines);
        };
        ask(_before);
        for (; m_Shots < first + 2000; ++m_Shots)
        {
            const fs::path shot = Shot("frame" + std::to_string(m_Shots));
            oxel::test::WaitUntil([&] { return fs::exists(shot) || !m_Game->IsRunning(); }, StartTimeoutMs);
            if (!fs::exists(shot))
                return false;
            if (asked - m_Shots < Ahead)
                ask("");
            const bool seen = _see(ReadPicture(shot));
            fs::remove(shot);
            if (seen)
            {
                // The pictures asked for beyond it are taken as they come, so that none is read later.
                for (++m_Shots; m_Shots < asked; ++m_Shots)
                    oxel::test::WaitUntil([&] { return fs::exists(Shot("frame" + std::to_string(m_Shots))) ||
                                                       !m_Game->IsRunning(); },
                                          StartTimeoutMs);
                return true;
            }
        }
        return false;
    }

    // Closes the window as the player does; the game ends well.
    void Close()
    {
        Append("0 quit\n");
        const int status = m_Game->WaitForExit("the game to end when its window closes", ExitTimeoutMs);
        EXPECT_EQ(0, status) << Printed();
    }

private:
    oxel::test::CTempDir m_Temp;
    std::unique_ptr<oxel::test::CChildProcess> m_Game;
    fs::path m_Script;
    fs::path m_FrameTimes;
    size_t m_FramesOffset = 0;
    int m_FramesRead = 0;
    bool m_Edited = false;
    bool m_Software = false;
    bool m_Sound = false;
    bool m_Demo = false;
    int m_Starts = 0;
    int m_Shots = 0;
};

// A cell whose middle shows neither a cap nor a gem.
constexpr int NotRead = -4;

// The cell "(x, y)" that starts one of FieldMismatches' lines.
std::pair<int, int> CellOf(const std::string& _mismatch)
{
    return {_mismatch[1] - '0', _mismatch[4] - '0'};
}

// What the middle of each cell shows: a cap's type, Gem for a gem (whose colour the stone hides)
// or NotRead for anything else, a cap on its way or an effect over it.
Layout ReadField(const Picture& _shot)
{
    Layout field;
    for (auto& row : field)
        row.fill(NotRead);
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, Gem})
    {
        Layout uniform;
        for (auto& row : uniform)
            row.fill(type);
        std::set<std::pair<int, int>> other;
        for (const std::string& cell : FieldMismatches(_shot, uniform))
            other.insert(CellOf(cell));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (!other.count({x, y}))
                    field[y][x] = type;
    }
    return field;
}

bool Whole(const Layout& _field)
{
    for (const auto& row : _field)
        for (int type : row)
            if (type == NotRead)
                return false;
    return true;
}

// Watches the field until it has come to rest: every cell read, and the same in three pictures a
// quarter of a second of the game's clock apart at least; the last picture into _shot when given.
// False when the game ends, the menu is back (the level has ended) or a minute of game time passes
// first.
bool WaitForRest(CSampleGame& _game, Layout& _field, Picture* _shot = nullptr)
{
    const int last_frame = _game.Frames() + WaitFrames;
    int same = 0;
    Layout last{};
    for (int shots = 0; shots < WaitFrames && _game.Frames() < last_frame && _game.Game().IsRunning(); ++shots)
    {
        const Picture shot = _game.NextShot("", 250 / FrameMs);
        if (ShowsMenu(shot))
            return false;
        const Layout now = ReadField(shot);
        same = Whole(now) && now == last ? same + 1 : 0;
        last = now;
        if (same == 2)
        {
            _field = now;
            if (_shot)
                *_shot = shot;
            return true;
        }
    }
    return false;
}

struct Move
{
    int FromX, FromY, ToX, ToY;

    bool operator==(const Move& _other) const
    {
        return FromX == _other.FromX && FromY == _other.FromY && ToX == _other.ToX && ToY == _other.ToY;
    }
};

// Input lines that drag the cap of one cell onto the other, then take the pointer off the field.
std::string Drag(const Move& _move)
{
    const auto x = [](int _cell) { return std::to_string(180 + _cell * 83 + 41); };
    const auto y = [](int _cell) { return std::to_string(52 + _cell * 83 + 41); };
    return "0 press left " + x(_move.FromX) + " " + y(_move.FromY) + "\n0 move " + x(_move.ToX) + " " +
           y(_move.ToY) + "\n0 release left " + x(_move.ToX) + " " + y(_move.ToY) + "\n0 move 20 20\n";
}

// The lines of Drag, the first of them _frames frames after the input line before it has played.
std::string DragAfter(const Move& _move, int _frames)
{
    return "+" + std::to_string(_frames) + Drag(_move).substr(1);
}

// The message of a level's end: the dialog's plain back (400 by 200 at (312, 284)) at its four
// corners, whatever lies under it, and its line of text in the colour of the outcome, green for a
// win, red for a loss.
bool ShowsMessage(const Picture& _shot, bool _won)
{
    const std::array<int, 3> back = ScreenshotPixel(_shot, 340, 300);
    for (const auto& [x, y] : {std::pair<float, float>{690, 300}, {340, 470}, {690, 470}})
        if (!Near(ScreenshotPixel(_shot, x, y), back, 10))
            return false;
    int text = 0;
    for (int y = 364; y < 404; y += 2)
        for (int x = 360; x < 664; x += 2)
        {
            const std::array<int, 3> pixel = ScreenshotPixel(_shot, float(x), float(y));
            const bool green = pixel[1] > pixel[0] + 60 && pixel[1] > pixel[2] + 60;
            const bool red = pixel[0] > pixel[1] + 80 && pixel[0] > pixel[2] + 80;
            text += (_won ? green : red) ? 1 : 0;
        }
    return text > 40;
}

// The relative luminance of a colour of the screen (sRGB), 0 for black to 1 for white.
double Luminance(const std::array<int, 3>& _pixel)
{
    const auto linear = [](int _channel) {
        const double c = _channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(_pixel[0]) + 0.7152 * linear(_pixel[1]) + 0.0722 * linear(_pixel[2]);
}

// A rectangle of the 1024 by 768 screen, from (X0, Y0) up to (X1, Y1).
struct Area
{
    int X0, Y0, X1, Y1;
};

// The luminances of an area's pixels, in order.
std::vector<double> Luminances(const Picture& _shot, const Area& _area)
{
    std::vector<double> values;
    for (int y = _area.Y0; y < _area.Y1; ++y)
        for (int x = _area.X0; x < _area.X1; ++x)
            values.push_back(Luminance(ScreenshotPixel(_shot, float(x), float(y))));
    std::sort(values.begin(), values.end());
    return values;
}

// The contrast ratio of a text with what lies behind it, in an area that holds some of the text
// on its plain back: the back is the area's median luminance, the text the luminance farthest from
// it on either side, taken at the 0.5th or 99.5th percentile so that the cores of the glyphs count
// and no stray pixel does. 1 for an area without text.
double TextContrast(const Picture& _shot, const Area& _area)
{
    const std::vector<double> values = Luminances(_shot, _area);
    if (values.empty())
        return 0.0;
    const double back = values[values.size() / 2];
    const double dark = values[values.size() / 200];
    const double light = values[values.size() - 1 - values.size() / 200];
    const double text = light - back > back - dark ? light : dark;
    return (std::max(text, back) + 0.05) / (std::min(text, back) + 0.05);
}

// A text the sample shows, where it shows it, and the contrast it needs: 4.5 for text, 3 for the
// title font's size.
struct TextRow
{
    const char* Text;
    Area Where;
    double Minimum;
};

// A picture of the screen once a dialog that has just begun to show has grown in (250 ms).
Picture Settled(CSampleGame& _game)
{
    return _game.NextShot("", 300 / FrameMs);
}

void ExpectLegible(const Picture& _shot, const std::vector<TextRow>& _rows, const std::string& _device)
{
    for (const TextRow& row : _rows)
        EXPECT_GE(TextContrast(_shot, row.Where), row.Minimum) << "\"" << row.Text << "\" on the " << _device;
}

// The mean of the screen's red, green and blue over a coarse grid: near 0 for a black frame.
double MeanBrightness(const Picture& _shot)
{
    double sum = 0.0;
    int count = 0;
    for (int y = 16; y < 768; y += 32)
        for (int x = 16; x < 1024; x += 32)
        {
            const std::array<int, 3> pixel = ScreenshotPixel(_shot, float(x), float(y));
            sum += pixel[0] + pixel[1] + pixel[2];
            count += 3;
        }
    return sum / count;
}

// The value of an attribute of the first element that the pattern finds from _from on; "" when
// there is none.
std::string Attribute(const std::string& _text, const std::string& _element, const std::string& _name,
                      size_t _from = 0)
{
    const size_t element = _text.find(_element, _from);
    if (element == std::string::npos)
        return "";
    const size_t end = _text.find('>', element);
    const size_t name = _text.find(" " + _name + "=\"", element);
    if (name == std::string::npos || name > end)
        return "";
    const size_t value = name + _name.size() + 3;
    return _text.substr(value, _text.find('"', value) - value);
}

// What the saves hold of the player "Player": the GUID, the campaign score, the first level's
// record of play, and the classic records of that GUID.
struct Saved
{
    std::string Guid;
    std::string Score;
    std::string Money;
    std::string SecondsPlayed;
    std::string TotalTime;
    std::string Moves;
    std::string Finished;
    std::string BestTime;
    std::vector<std::string> RecordScores;
};

Saved ReadSaves(const fs::path& _saves)
{
    Saved saved;
    const std::string list = ReadText(_saves / "saves_new.xml");
    saved.Guid = Attribute(list, "<profile name=\"Player\"", "guid");
    if (saved.Guid.empty())
        return saved;
    const std::string classic = ReadText(_saves / (saved.Guid + "_classic.sav"));
    saved.Score = Attribute(classic, "<profile_data ", "score");
    saved.Money = Attribute(classic, "<profile_data ", "money");
    saved.SecondsPlayed = Attribute(list, "<profile name=\"Player\"", "seconds_played");
    saved.TotalTime = Attribute(classic, "<game_info ", "total_time");
    const size_t first = classic.find("<dif_level index=\"0\"");
    if (first != std::string::npos)
    {
        saved.Moves = Attribute(classic, "<level ", "moves_count", first);
        saved.Finished = Attribute(classic, "<level ", "finished", first);
        saved.BestTime = Attribute(classic, "<level ", "best_time", first);
    }
    const std::string records = ReadText(_saves / "records.xml");
    const std::string table = records.substr(0, records.find("</Classic>"));
    for (size_t at = table.find("<record "); at != std::string::npos; at = table.find("<record ", at + 1))
        if (Attribute(table, "<record ", "profile_guid", at) == saved.Guid)
            saved.RecordScores.push_back(Attribute(table, "<record ", "score", at));
    return saved;
}

// The tests of the sample game: the field in the test names the moves of what the screen shows.
class ProgramSampleGame : public CFieldFixture
{
protected:
    ProgramSampleGame()
    {
        SetStartField({});
        MakeField();
    }

    // The folder of the staged game.
    const fs::path& Staged() const { return CurrentDir.Previous(); }

    // The possible moves of the field in the order the field's searcher finds them. A gem counts
    // as steel: its colour is not seen.
    std::vector<Move> NamedMoves(const Layout& _field)
    {
        std::vector<std::string> rows;
        for (const auto& row : _field)
        {
            std::string text;
            for (int type : row)
                text += (text.empty() ? "" : " ") + (type == Gem ? std::string("7")
                                                     : type == Empty ? std::string(".")
                                                                     : std::to_string(type));
            rows.push_back(text);
        }
        SetCaps(rows);
        brim::CMovesSearcher::MovesT found;
        Field().GetMovesSearcher().Search(found);
        std::vector<Move> moves;
        for (const brim::MoveInfo& move : found)
            moves.push_back({move.SourceCell->GetCellPos().X, move.SourceCell->GetCellPos().Y,
                             move.TargetCell->GetCellPos().X, move.TargetCell->GetCellPos().Y});
        return moves;
    }
};

// Starts the game and waits for its menu.
::testing::AssertionResult StartToTheMenu(CSampleGame& _game)
{
    _game.Start();
    if (_game.ShotUntil("", ShowsMenu))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the menu never showed; the game printed:\n" << _game.Printed();
}

void ExpectNoReports(const std::string& _printed)
{
    for (const char* report : {"Lua Error", "can't find function", "Assertion failed", "runtime error:",
                               "AddressSanitizer"})
        EXPECT_EQ(std::string::npos, _printed.find(report)) << _printed;
}

// Waits for the menu at rest: shown, and the "play" button the same in three pictures in a row,
// so that it no longer comes out of black and takes clicks.
::testing::AssertionResult WaitForTheMenuAtRest(CSampleGame& _game)
{
    std::array<int, 3> last{-1, -1, -1};
    int same = 0;
    const bool rest = _game.ShotUntil("", [&](const Picture& _shot) {
        const std::array<int, 3> button = ScreenshotPixel(_shot, 440, 350);
        same = ShowsMenu(_shot) && Near(button, last, 1) ? same + 1 : 0;
        last = button;
        return same == 2;
    });
    if (rest)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the menu never came to rest; the game printed:\n" << _game.Printed();
}

// Three moves on a fixed field, each at a known frame after "play", then the silver time: the
// level's clock steps by frames, so the moves fall before it on any machine. Two moves line up the
// top row on either side of a steel cap (their refills drop into the top row only), the third the
// bottom row once the others are done.
TEST_F(ProgramSampleGame, ThreeMovesThenTheSilverTimeLoseTheLevelWhatThePlayerMadeIsSavedAndReadBack)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    Layout field = QuietField();
    field[0] = {0, 0, 1, 7, 2, 2, 3, 7};
    field[1][2] = 0;
    field[7][0] = field[7][1] = field[7][3] = 1;
    const std::vector<Move> three = {{2, 0, 2, 1}, {6, 0, 6, 1}, {2, 7, 3, 7}};
    const std::vector<Move> named = NamedMoves(field);
    for (const Move& move : three)
    {
        const Move back{move.ToX, move.ToY, move.FromX, move.FromY};
        ASSERT_TRUE(std::find(named.begin(), named.end(), move) != named.end() ||
                    std::find(named.begin(), named.end(), back) != named.end())
            << "the searcher does not name the move of (" << move.FromX << ", " << move.FromY << ")";
    }
    CSampleGame game(Staged(), StartingOn(field, -1, -1, "", FirstLevelWith("0:10", "0:20", 500)));
    ASSERT_TRUE(game.Edited()) << "the staged first level has changed";
    ASSERT_TRUE(StartToTheMenu(game));
    ASSERT_TRUE(WaitForTheMenuAtRest(game));
    // The caps have dropped in by the first move, 300 frames after "play"; each move has played out
    // by the next, 150 frames later.
    std::string input = "0 click 512 350\n";
    int after = 300;
    for (const Move& move : three)
    {
        input += DragAfter(move, after);
        after = 150;
    }
    game.Append(input);
    ASSERT_TRUE(game.ShotUntil("", [](const Picture& _shot) { return ShowsMessage(_shot, false); }))
        << "no message of the lost level; the game printed:\n" << game.Printed();
    // The message goes by itself; the menu comes back.
    ASSERT_TRUE(game.ShotUntil("", ShowsMenu)) << "the menu never came back; the game printed:\n" << game.Printed();
    game.Close();
    ExpectNoReports(game.Printed());

    const Saved saved = ReadSaves(game.Saves());
    ASSERT_EQ(32u, saved.Guid.size()) << ReadText(game.Saves() / "saves_new.xml");
    ASSERT_FALSE(saved.Score.empty());
    EXPECT_GT(std::stoi(saved.Score), 0);
    EXPECT_EQ("3", saved.Moves);
    EXPECT_EQ("false", saved.Finished);
    EXPECT_EQ(std::vector<std::string>{saved.Score}, saved.RecordScores) << ReadText(game.Saves() / "records.xml");
    // The message held the level's points: all the player has, as the player started with none.
    EXPECT_NE(std::string::npos, game.Printed().find("Time is up! Points: " + saved.Score + "\n")) << game.Printed();

    // The next start reads it all back: the same player, and what it keeps again at its end.
    ASSERT_TRUE(StartToTheMenu(game));
    game.Close();
    const Saved again = ReadSaves(game.Saves());
    EXPECT_EQ(saved.Guid, again.Guid);
    EXPECT_EQ(saved.Score, again.Score);
    EXPECT_EQ("3", again.Moves);
    EXPECT_EQ(saved.RecordScores, again.RecordScores);
    ExpectNoReports(game.Printed());
}

TEST_F(ProgramSampleGame, AMoveThatCollectsTheLevelsOneGemWinsItAndAClickTakesTheMessageAway)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    // Row 4 reads white white orange white, the first white a gem: a swap lines up three whites.
    Layout field = QuietField();
    field[4][0] = field[4][1] = field[4][3] = 5;
    CSampleGame game(Staged(), StartingOn(field, 0, 4, " gem=\"true\"", FirstLevelWith("2:30", "3:00", 1)));
    ASSERT_TRUE(game.Edited()) << "the staged first level has changed";
    // The searcher knows the gem's colour; the screen shows its stone.
    const std::vector<Move> named = NamedMoves(field);
    ASSERT_FALSE(named.empty()) << "the searcher names no move";
    Layout seen = field;
    seen[4][0] = Gem;

    ASSERT_TRUE(StartToTheMenu(game));
    game.Append("0 click 512 350\n");
    ASSERT_TRUE(game.ShotUntil("", [&](const Picture& _shot) { return FieldMismatches(_shot, seen).empty(); }))
        << "the start field never showed; the game printed:\n" << game.Printed();
    game.Append(Drag(named.front()));
    ASSERT_TRUE(game.ShotUntil("", [](const Picture& _shot) { return ShowsMessage(_shot, true); }))
        << "no message of the won level; the game printed:\n" << game.Printed();
    // A click anywhere takes the message away at once: the menu comes back.
    ASSERT_TRUE(game.ShotUntil("0 click 100 100\n", ShowsMenu))
        << "the menu never came back; the game printed:\n" << game.Printed();

    // Saved before the window closes: the gold prize's money and the time played, in the
    // profile and in the campaign.
    const Saved saved = ReadSaves(game.Saves());
    EXPECT_EQ("true", saved.Finished);
    ASSERT_FALSE(saved.BestTime.empty());
    EXPECT_GT(std::stof(saved.BestTime), 0.0f);
    EXPECT_EQ("1", saved.Moves);
    EXPECT_EQ("30", saved.Money);
    const std::string points = saved.Score;
    for (const std::string& time : {saved.SecondsPlayed, saved.TotalTime})
    {
        ASSERT_FALSE(time.empty());
        EXPECT_GT(std::stof(time), 0.0f);
    }
    game.Close();
    ExpectNoReports(game.Printed());
    // The message held the level's points, all the new player has, and the prize paid.
    EXPECT_NE(std::string::npos, game.Printed().find("Level complete! Points: " + points + "   Prize: 30 coins\n"))
        << game.Printed();
}

// The attic's message over the scene (500 by 200 at (262, 284)): its light back at its four
// corners and its title in green.
bool ShowsAtticMessage(const Picture& _shot)
{
    const std::array<int, 3> back = ScreenshotPixel(_shot, 290, 300);
    for (const auto& [x, y] : {std::pair<float, float>{740, 300}, {290, 470}, {740, 470}})
        if (!Near(ScreenshotPixel(_shot, x, y), back, 10))
            return false;
    int green = 0;
    for (int y = 326; y < 362; y += 2)
        for (int x = 290; x < 734; x += 2)
        {
            const std::array<int, 3> pixel = ScreenshotPixel(_shot, float(x), float(y));
            green += pixel[1] > pixel[0] + 60 && pixel[1] > pixel[2] + 60 ? 1 : 0;
        }
    return Luminance(back) > 0.4 && green > 40;
}

bool ShowsRing(const Picture& _shot)
{
    const std::array<int, 3> ring = ScreenshotPixel(_shot, 268, 620);
    return ring[0] > 150 && ring[0] - ring[2] > 80;
}

// The attic at rest with the pointer on none of its objects, once the ring has shown: the frames
// after it cover the rest of the way in from black (300 ms), however fast the test reads.
Picture AtticAtRest(CSampleGame& _game)
{
    return _game.NextShot("0 move 700 400\n", 40);
}

// The ring, then the coin a second later, each clicked once.
const char* const FindRingAndCoin = "0 click 330 620\n+60 click 880 700\n";

// The ring lies at (300, 620), the coin at (880, 700); the menu's "attic" at (412, 520). Once both
// are found the chest opens and a message says what was found and the points paid; it stays until
// the player clicks, and the coin's hint has gone with the coin though the pointer still rests
// there.
TEST_F(ProgramSampleGame, TheAtticEndsWithKeyAndCoinFoundAndItsPrizePointsJoinTheSavedScore)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    CSampleGame game(Staged(), [](const fs::path&) { return true; });
    ASSERT_TRUE(StartToTheMenu(game));
    ASSERT_TRUE(game.ShotUntil("0 click 512 550\n", ShowsRing))
        << "the attic never showed; the game printed:\n" << game.Printed();
    // Right of the coin, where its hint stood while the pointer rested on it, as it looks without.
    const Area hint = {914, 665, 990, 681};
    const Picture bare = AtticAtRest(game);
    ASSERT_GT(bare.Width, 0u);
    // The coin fades out over 400 ms and goes; the chest opens 600 ms later, and the message comes
    // over a shadow. Between the two, 45 frames after the click, the scene shows no hint.
    game.Append(FindRingAndCoin);
    const Picture gone = game.NextShot("", 45);
    ASSERT_GT(gone.Width, 0u);
    int hinted = 0;
    for (int y = hint.Y0; y < hint.Y1; ++y)
        for (int x = hint.X0; x < hint.X1; ++x)
            hinted += Near(ScreenshotPixel(gone, float(x), float(y)), ScreenshotPixel(bare, float(x), float(y)), 12) ? 0
                                                                                                                : 1;
    EXPECT_EQ(0, hinted) << "the found coin's hint is still shown";
    EXPECT_FALSE(ShowsAtticMessage(gone)) << "the message came before the chest opened";
    ASSERT_TRUE(game.ShotUntil("", ShowsAtticMessage))
        << "no message of the attic's end; the game printed:\n" << game.Printed();
    EXPECT_EQ("100", ReadSaves(game.Saves()).Score) << "not saved when the chest opened";
    // Six seconds of the game's clock: the message stays, and the menu does not come.
    EXPECT_FALSE(game.ShotUntil("", [](const Picture& _shot) { return !ShowsAtticMessage(_shot); }, fs::path(),
                                6000 / FrameMs))
        << "the attic's message went without a click";
    ASSERT_TRUE(game.ShotUntil("0 click 512 150\n", ShowsMenu))
        << "a click did not take the player to the menu; the game printed:\n" << game.Printed();
    game.Close();
    EXPECT_EQ("100", ReadSaves(game.Saves()).Score);
    ExpectNoReports(game.Printed());
    EXPECT_NE(std::string::npos,
              game.Printed().find("The chest is open! You found a brass ring and an old coin. Prize: 100 points\n"))
        << game.Printed();
}

// The attic played through twice: its prize points join the score and the campaign's records
// once, the first time; the second time it pays nothing. The player leaves by a click the first
// time, by the stairs the second.
TEST_F(ProgramSampleGame, TheAtticPaysItsPrizePointsOnceAndTheyReachTheRecords)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    CSampleGame game(Staged(), [](const fs::path&) { return true; });
    ASSERT_TRUE(StartToTheMenu(game));
    for (const char* leave : {"0 click 512 150\n", "0 click 110 700\n"})
    {
        SCOPED_TRACE(leave);
        ASSERT_TRUE(game.ShotUntil("0 click 512 550\n", ShowsRing))
            << "the attic never showed; the game printed:\n" << game.Printed();
        game.Append(FindRingAndCoin);
        ASSERT_TRUE(game.ShotUntil("", ShowsAtticMessage))
            << "no message of the attic's end; the game printed:\n" << game.Printed();
        ASSERT_TRUE(game.ShotUntil(leave, ShowsMenu)) << "the attic never ended; the game printed:\n" << game.Printed();
        const Saved saved = ReadSaves(game.Saves());
        EXPECT_EQ("100", saved.Score);
        EXPECT_EQ(std::vector<std::string>{"100"}, saved.RecordScores) << ReadText(game.Saves() / "records.xml");
    }
    game.Close();
    EXPECT_EQ("100", ReadSaves(game.Saves()).Score);
    ExpectNoReports(game.Printed());
    EXPECT_NE(std::string::npos, game.Printed().find("The prize was paid before.")) << game.Printed();
}

// Two seconds of the game's clock: more than a found object's fade and the chest's wait before
// its message.
constexpr int AtticAnswerFrames = 2000 / FrameMs;

// No object's script holds the scene's clicks while its animation plays: the sparrow (417, 133),
// then the ring 30 frames later and the coin 10 frames after it are all found, the chest opens
// and its line is on standard output while the game still runs. A found object is out of play at
// once: the ring clicked again as it fades counts once, and the chest stays shut. The stairs
// (110, 700) clicked 30 frames after the sparrow lead out.
TEST_F(ProgramSampleGame, EveryClickInTheAtticCountsWhileTheObjectsClickedBeforeItStillMove)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    CSampleGame game(Staged(), [](const fs::path&) { return true; });
    ASSERT_TRUE(StartToTheMenu(game));
    ASSERT_TRUE(game.ShotUntil("0 click 512 550\n", ShowsRing))
        << "the attic never showed; the game printed:\n" << game.Printed();
    game.Append("0 click 417 133\n+30 click 334 620\n+10 click 880 700\n");
    ASSERT_TRUE(game.ShotUntil("", ShowsAtticMessage)) << "the chest did not open; the game printed:\n"
                                                       << game.Printed();
    EXPECT_TRUE(game.Game().IsRunning());
    EXPECT_NE(std::string::npos,
              game.Printed().find("The chest is open! You found a brass ring and an old coin. Prize: 100 points\n"))
        << "the chest's line is not out while the game runs: " << game.Printed();
    ASSERT_TRUE(game.ShotUntil("0 click 512 150\n", ShowsMenu))
        << "a click did not take the player to the menu; the game printed:\n" << game.Printed();

    ASSERT_TRUE(game.ShotUntil("0 click 512 550\n", ShowsRing))
        << "the attic never showed again; the game printed:\n" << game.Printed();
    game.Append("0 click 334 620\n+5 click 334 620\n");
    const Picture after = game.NextShot("", AtticAnswerFrames);
    ASSERT_GT(after.Width, 0u) << "the game printed:\n" << game.Printed();
    EXPECT_FALSE(ShowsAtticMessage(after)) << "the ring counted twice";
    game.Append("0 click 417 133\n+30 click 110 700\n");
    EXPECT_TRUE(game.ShotUntil("", ShowsMenu)) << "the stairs did not lead out; the game printed:\n"
                                               << game.Printed();
    game.Close();
    ExpectNoReports(game.Printed());
}

// The level is lost at its silver time of one second while a solidarity bonus, fired by the start
// field's match, is still blowing up the caps of its colour: what it blows up after the loss
// scores nothing, so the score saved at the level's end is the score its record holds and the
// score saved again when the window closes.
TEST_F(ProgramSampleGame, BlowsAfterTheLossScoreNothingAndTheScoreSavedIsTheScoreRecorded)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    // Three greens in the bottom row, the middle one a solidarity bonus.
    Layout field = QuietField();
    field[7][0] = field[7][1] = field[7][2] = 0;
    CSampleGame game(Staged(), StartingOn(field, 1, 7, " bonus=\"3\" bonus_force=\"1\"",
                                          FirstLevelWith("0:01", "0:01", 100)));
    ASSERT_TRUE(game.Edited()) << "the staged first level has changed";
    ASSERT_TRUE(StartToTheMenu(game));
    game.Append("0 click 512 350\n");
    ASSERT_TRUE(game.ShotUntil("", [](const Picture& _shot) { return ShowsMessage(_shot, false); }))
        << "no message of the lost level; the game printed:\n" << game.Printed();
    const Saved at_end = ReadSaves(game.Saves());
    ASSERT_FALSE(at_end.Score.empty());
    EXPECT_GT(std::stoi(at_end.Score), 0);
    EXPECT_EQ(std::vector<std::string>{at_end.Score}, at_end.RecordScores);
    ASSERT_TRUE(game.ShotUntil("", ShowsMenu)) << "the menu never came back; the game printed:\n" << game.Printed();
    game.Close();
    const Saved at_close = ReadSaves(game.Saves());
    EXPECT_EQ(at_end.Score, at_close.Score);
    EXPECT_EQ(std::vector<std::string>{at_close.Score}, at_close.RecordScores)
        << ReadText(game.Saves() / "records.xml");
    ExpectNoReports(game.Printed());
}

// Steel on every cell: no shuffle can make a move. The level is lost once the first shuffle has
// left the field without one, with the message of no moves, and reaches the disk.
TEST_F(ProgramSampleGame, AFieldOfSteelIsLostAfterItsFirstShuffleLeavesNoMove)
{
    // The one shuffle of a field of steel cannot give the moves a shuffle is meant to give: it says so.
    oxel::test::CExpectAssertReports no_moves{"moves_count >= 5", 1};
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    Layout steel;
    for (auto& row : steel)
        row.fill(7);
    CSampleGame game(Staged(), StartingOn(steel, -1, -1, "", FirstLevelWith("0:00", "0:00", 4)));
    ASSERT_TRUE(game.Edited()) << "the staged first level has changed";
    ASSERT_TRUE(StartToTheMenu(game));
    game.Append("0 click 512 350\n");
    ASSERT_TRUE(game.ShotUntil("", [](const Picture& _shot) { return ShowsMessage(_shot, false); }))
        << "the level never ended; the game printed:\n" << game.Printed();
    const Saved saved = ReadSaves(game.Saves());
    EXPECT_EQ("false", saved.Finished);
    EXPECT_EQ("0", saved.Score);
    game.Close();
    const std::string printed = game.Printed();
    EXPECT_EQ(std::string::npos, printed.find("Lua Error")) << printed;
}

// As a player plays it: "play", drags on the start field at rest, and the window closed once the
// level has ended and the menu is back.
TEST_F(ProgramSampleGame, AShortLevelPlayedThroughItsInputSavesThePlayerItsMovesAndTheRecord)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    CSampleGame game(Staged(), [](const fs::path& _copy) {
        return EditFile(_copy / LevelStruct, FirstLevel, FirstLevelWith("0:03", "0:06", 4));
    });
    ASSERT_TRUE(game.Edited()) << "the staged first level has changed";
    const Layout start = ExpectedField(game.Copy());
    const std::vector<Move> named = NamedMoves(start);
    ASSERT_FALSE(named.empty()) << "the searcher names no move";

    ASSERT_TRUE(StartToTheMenu(game));
    game.Append("0 click 512 350\n");
    ASSERT_TRUE(game.ShotUntil("", [&](const Picture& _shot) { return FieldMismatches(_shot, start).empty(); }))
        << "the start field never showed; the game printed:\n" << game.Printed();
    std::string drags;
    for (const Move& move : named)
        drags += Drag(move);
    game.Append(drags);
    ASSERT_TRUE(game.ShotUntil("", ShowsMenu)) << "the menu never came back; the game printed:\n" << game.Printed();
    game.Close();
    ExpectNoReports(game.Printed());

    const Saved saved = ReadSaves(game.Saves());
    ASSERT_EQ(32u, saved.Guid.size()) << ReadText(game.Saves() / "saves_new.xml");
    ASSERT_FALSE(saved.Moves.empty()) << "no move of the first level saved";
    EXPECT_GE(std::stoi(saved.Moves), 1);
    EXPECT_EQ(std::vector<std::string>{saved.Score}, saved.RecordScores) << ReadText(game.Saves() / "records.xml");
}

// A run on one of the two devices: OpenGL, or the software device that OXEL_NO_GL=1 chooses.
class ProgramSampleGameOnDevice : public ProgramSampleGame, public ::testing::WithParamInterface<bool>
{
protected:
    std::string Device() const { return GetParam() ? "software device" : "OpenGL device"; }

    void Choose(CSampleGame& _game) const
    {
        if (GetParam())
            _game.UseSoftwareDevice();
    }
};

// A records file whose classic table holds one player's record, _name's with _score under the
// profile's GUID, and nine empty places as the game fills them.
void WriteRecords(const fs::path& _saves, const std::string& _name, int _score, const std::string& _guid)
{
    fs::create_directories(_saves);
    std::ofstream out(_saves / "records.xml");
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Records><Classic last_record_num=\"1\">"
        << "<record name=\"" << _name << "\" score=\"" << _score << "\" time=\"60\" level=\"\" profile_guid=\""
        << _guid << "\"/>";
    for (int place = 1; place < 10; ++place)
        out << "<record name=\"- - -\" score=\"0\" time=\"0\" level=\"\" profile_guid=\"\"/>";
    out << "</Classic></Records>\n";
}

// The dialog over the menu (400 by 250 at (312, 259)) at its full size: its light back at its four
// corners.
bool ShowsQuitDialog(const Picture& _shot)
{
    const std::array<int, 3> back = ScreenshotPixel(_shot, 330, 280);
    for (const auto& [x, y] : {std::pair<float, float>{694, 280}, {330, 490}, {694, 490}})
        if (!Near(ScreenshotPixel(_shot, x, y), back, 10))
            return false;
    return Luminance(back) > 0.4;
}

// Where the sample shows its texts. The menu's title stands at (362, 168), 300 by 80; its buttons are
// 200 by 60 at (412, 320), (412, 420) and (412, 520); the records' heading at (732, 204), 276 by 32,
// and their columns of ten lines of 22 pixels start at y 248: ranks at x 732 to 768, names 780 to
// 916, scores 916 to 1000. The quit dialog's title is at y 299, its buttons at (352, 409) and
// (532, 409), 140 by 60. The level's name stands at the middle of the field, its state at
// (864, 60), 152 by 4 lines of 40; a level's message at (340, 364) over the dialog's middle, its
// points and prize at (340, 412) under it.
const std::vector<TextRow> MenuTexts = {
    {"Play", {452, 336, 572, 364}, 4.5},
    {"Quit", {452, 436, 572, 464}, 4.5},
    {"Attic", {452, 536, 572, 564}, 4.5},
    {"the records' ranks", {732, 248, 768, 468}, 4.5},
    {"the first record's name", {780, 248, 916, 270}, 4.5},
    {"the first record's score", {916, 248, 1000, 270}, 4.5},
    {"Brim", {412, 180, 612, 236}, 3.0},
    {"Records", {820, 206, 920, 234}, 4.5},
};
const Area EmptyPlaces = {780, 271, 1000, 468};
const std::vector<TextRow> QuitDialogTexts = {
    {"Quit?", {340, 295, 690, 335}, 3.0},
    {"Yes", {392, 430, 452, 448}, 4.5},
    {"No", {572, 430, 632, 448}, 4.5},
};
const Area LevelName = {462, 338, 562, 366};
const Area LevelState = {864, 62, 1010, 210};
const Area Message = {340, 364, 690, 404};
const Area Result = {340, 414, 690, 442};

// The texts of the menu, its quit dialog, a level with its name, its state and the message of
// its loss, and the attic's hint, each measured against what lies behind it where the player sees
// it; the attic comes in through black, and its hint stands beside the pointer, not over the spot
// it points at.
TEST_P(ProgramSampleGameOnDevice, EveryTextStandsOutFromWhatLiesBehindItAndTheAtticFadesIn)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    CSampleGame game(Staged(), [](const fs::path& _copy) {
        return EditFile(_copy / LevelStruct, FirstLevel, FirstLevelWith("0:02", "0:05", 100));
    });
    ASSERT_TRUE(game.Edited()) << "the staged first level has changed";
    Choose(game);
    WriteRecords(game.Saves(), "Ada", 8300, "0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(StartToTheMenu(game));
    ASSERT_TRUE(WaitForTheMenuAtRest(game));
    Picture menu;
    ASSERT_TRUE(game.ShotUntil("", [&](const Picture& _shot) { return ShowsMenu(menu = _shot); }));
    ExpectLegible(menu, MenuTexts, Device());
    EXPECT_LT(TextContrast(menu, EmptyPlaces), 1.2) << "the empty places of the records show something";

    Picture dialog;
    game.Append("0 click 512 450\n");
    ASSERT_TRUE(game.ShotUntil("", [&](const Picture& _shot) { return ShowsQuitDialog(dialog = _shot); }))
        << "no quit dialog; the game printed:\n" << game.Printed();
    // Grown in: its buttons take clicks from then on.
    dialog = Settled(game);
    ExpectLegible(dialog, QuitDialogTexts, Device());
    // "No", once: a second click there would fall on the menu's "quit".
    game.Append("0 click 602 439\n");
    ASSERT_TRUE(game.ShotUntil("", [](const Picture& _shot) { return !ShowsQuitDialog(_shot); }));
    ASSERT_TRUE(WaitForTheMenuAtRest(game));

    // The level's name on its plate at full strength, while its state stands as it does all along.
    Picture named;
    ASSERT_TRUE(game.WatchFrames("0 click 512 350\n", [&](const Picture& _shot) {
        named = _shot;
        const std::vector<double> name = Luminances(_shot, LevelName);
        const std::vector<double> state = Luminances(_shot, LevelState);
        return name[name.size() / 2] < 0.03 && state.back() > 0.5;
    })) << "the level's name never showed on a dark plate; the game printed:\n" << game.Printed();
    ExpectLegible(named, {{"the level's name", LevelName, 3.0}, {"the level's state", LevelState, 4.5}}, Device());

    Picture lost;
    ASSERT_TRUE(game.WatchFrames("", [&](const Picture& _shot) { return ShowsMessage(lost = _shot, false); }))
        << "no message of the lost level; the game printed:\n" << game.Printed();
    lost = Settled(game);
    ExpectLegible(lost, {{"Time is up!", Message, 3.0}, {"the level's points", Result, 4.5}}, Device());
    ASSERT_TRUE(game.ShotUntil("0 click 100 100\n", ShowsMenu)) << "the menu never came back";
    ASSERT_TRUE(WaitForTheMenuAtRest(game));

    // Every frame from the click on "attic" until the attic shows: the menu goes to black first.
    double darkest = 255.0;
    ASSERT_TRUE(game.WatchFrames("0 click 512 550\n", [&](const Picture& _shot) {
        darkest = std::min(darkest, MeanBrightness(_shot));
        const std::array<int, 3> ring = ScreenshotPixel(_shot, 268, 620);
        return ring[0] > 150 && ring[0] - ring[2] > 80;
    })) << "the attic never showed; the game printed:\n" << game.Printed();
    EXPECT_LT(darkest, 8.0) << "the attic came in without going through black";

    // The ring's hint: the pointer rests on the ring at (330, 620); the hint stands at its upper
    // right, and what lies at the pointer and under its picture looks as it does without a hint.
    const Area pointer = {322, 612, 356, 650};
    const Area hint = {356, 585, 440, 601};
    const Picture bare = AtticAtRest(game);
    ASSERT_GT(bare.Width, 0u);
    Picture hinted;
    ASSERT_TRUE(game.ShotUntil("0 move 330 620\n", [&](const Picture& _shot) {
        const std::vector<double> back = Luminances(hinted = _shot, hint);
        return back[back.size() / 2] < 0.03;
    })) << "the ring's hint never showed on a dark backing; the game printed:\n" << game.Printed();
    ExpectLegible(hinted, {{"A brass ring", hint, 4.5}}, Device());
    int covered = 0;
    for (int y = pointer.Y0; y < pointer.Y1; ++y)
        for (int x = pointer.X0; x < pointer.X1; ++x)
            covered += Near(ScreenshotPixel(hinted, float(x), float(y)), ScreenshotPixel(bare, float(x), float(y)), 12)
                           ? 0
                           : 1;
    EXPECT_EQ(0, covered) << "the hint covers the spot the pointer points at";

    // The attic's end: its message over the scene, 500 by 200 at (262, 284).
    Picture found;
    game.Append(FindRingAndCoin);
    ASSERT_TRUE(game.ShotUntil("", [&](const Picture& _shot) { return ShowsAtticMessage(found = _shot); }))
        << "no message of the attic's end; the game printed:\n" << game.Printed();
    found = Settled(game);
    ExpectLegible(found,
                  {{"The chest is open!", {290, 326, 734, 362}, 3.0},
                   {"what was found", {290, 382, 734, 410}, 4.5},
                   {"the prize points", {290, 418, 734, 446}, 4.5}},
                  Device());

    game.Close();
    ExpectNoReports(game.Printed());
}

// A field of steel as the screen shows it.
Layout Steel()
{
    Layout steel;
    for (auto& row : steel)
        row.fill(7);
    return steel;
}

// The first level won with one drag, with its message; then "play" opens the second level, not the
// first again, whose field of steel ends it at once with the message of no moves.
TEST_P(ProgramSampleGameOnDevice, AWonLevelIsFollowedByTheNextOneAndEachEndsWithALegibleMessage)
{
    // The second level's field of steel: its one shuffle cannot give the moves a shuffle is meant to give.
    oxel::test::CExpectAssertReports no_moves{"moves_count >= 5", 1};
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    Layout field = QuietField();
    field[4][0] = field[4][1] = field[4][3] = 5;
    const auto first = StartingOn(field, 0, 4, " gem=\"true\"", FirstLevelWith("2:30", "3:00", 1));
    CSampleGame game(Staged(), [&](const fs::path& _copy) {
        const fs::path second = _copy / "properties/common_settings/level_info/sample_sparse.xml";
        fs::remove(second);
        std::ofstream(second) << StartFieldXml(Steel());
        return first(_copy);
    });
    ASSERT_TRUE(game.Edited()) << "the staged first level has changed";
    Choose(game);
    const std::vector<Move> named = NamedMoves(field);
    ASSERT_FALSE(named.empty()) << "the searcher names no move";
    Layout seen = field;
    seen[4][0] = Gem;

    ASSERT_TRUE(StartToTheMenu(game));
    ASSERT_TRUE(WaitForTheMenuAtRest(game));
    game.Append("0 click 512 350\n");
    ASSERT_TRUE(game.ShotUntil("", [&](const Picture& _shot) { return FieldMismatches(_shot, seen).empty(); })) << "the first level never showed; the game printed:\n" << game.Printed();
    Picture won;
    ASSERT_TRUE(game.WatchFrames(Drag(named.front()), [&](const Picture& _shot) { return ShowsMessage(won = _shot, true); }))
        << "no message of the won level; the game printed:\n" << game.Printed();
    won = Settled(game);
    ExpectLegible(won, {{"Level complete!", Message, 3.0}, {"the level's points and prize", Result, 4.5}}, Device());
    ASSERT_TRUE(game.ShotUntil("0 click 100 100\n", ShowsMenu)) << "the menu never came back";
    ASSERT_TRUE(WaitForTheMenuAtRest(game));

    // Most of the field shows steel (the level's name and its shuffle hide some of it at times);
    // the first level has none.
    // It shows until its shuffle starts, which may be a few frames on a loaded machine: every frame
    // is looked at.
    const Layout steel = Steel();
    ASSERT_TRUE(game.WatchFrames("0 click 512 350\n", [&](const Picture& _shot) {
        return FieldMismatches(_shot, steel).size() <= 16;
    })) << "\"play\" after the first level's win did not open the second; the game printed:\n" << game.Printed();
    Picture lost;
    ASSERT_TRUE(game.WatchFrames("", [&](const Picture& _shot) { return ShowsMessage(lost = _shot, false); }))
        << "no message of the second level's end; the game printed:\n" << game.Printed();
    lost = Settled(game);
    ExpectLegible(lost, {{"No moves left!", Message, 3.0}, {"the level's points", Result, 4.5}}, Device());
    game.Close();
    // The shuffle of a field of steel fails its check on the count of moves it made, as it always
    // has; nothing else may be reported.
    const std::string printed = game.Printed();
    for (const char* report : {"Lua Error", "can't find function", "runtime error:", "AddressSanitizer"})
        EXPECT_EQ(std::string::npos, printed.find(report)) << printed;
}

INSTANTIATE_TEST_SUITE_P(Devices, ProgramSampleGameOnDevice, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& _info) {
                             return std::string(_info.param ? "Software" : "OpenGL");
                         });

// The window closed while a level is played: the points the level made (its start field's match)
// reach the records as they reach the total, and the next start shows them in the records.
TEST_F(ProgramSampleGame, ClosingTheWindowInALevelKeepsItsPointsInTheRecordsAsInTheTotal)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    Layout field = QuietField();
    field[7][0] = field[7][1] = field[7][2] = 0;
    CSampleGame game(Staged(), StartingOn(field, -1, -1, "", FirstLevelWith("2:30", "3:00", 100)));
    ASSERT_TRUE(game.Edited()) << "the staged first level has changed";
    ASSERT_TRUE(StartToTheMenu(game));
    game.Append("0 click 512 350\n");
    ASSERT_TRUE(game.ShotUntil("", [](const Picture& _shot) { return !ShowsMenu(_shot) && Whole(ReadField(_shot)); }))
        << "the field never showed; the game printed:\n" << game.Printed();
    Layout rest;
    ASSERT_TRUE(WaitForRest(game, rest)) << "the field never came to rest; the game printed:\n" << game.Printed();
    game.Close();
    const Saved closed = ReadSaves(game.Saves());
    ASSERT_FALSE(closed.Score.empty()) << ReadText(game.Saves() / "saves_new.xml");
    EXPECT_GT(std::stoi(closed.Score), 0);
    EXPECT_EQ(std::vector<std::string>{closed.Score}, closed.RecordScores) << ReadText(game.Saves() / "records.xml");

    // The next start reads the same: the player's record at the top of the menu's table.
    ASSERT_TRUE(StartToTheMenu(game));
    ASSERT_TRUE(WaitForTheMenuAtRest(game));
    Picture menu;
    ASSERT_TRUE(game.ShotUntil("", [&](const Picture& _shot) { return ShowsMenu(menu = _shot); }));
    EXPECT_GE(TextContrast(menu, MenuTexts[5].Where), 4.5) << "the menu shows no score in the first record";
    game.Close();
    const Saved again = ReadSaves(game.Saves());
    EXPECT_EQ(closed.Score, again.Score);
    EXPECT_EQ(closed.RecordScores, again.RecordScores);
    ExpectNoReports(game.Printed());
}

// The chest pays when the second object is found, however soon after it the player takes the
// stairs (110, 690): the ring, the coin 10 frames later, then the stairs that many frames after the
// coin, before the coin has faded, while the attic fades out with the chest still shut, or just
// before the chest's message would come. The points are saved and recorded, the menu's first
// record shows them, and no message of the attic comes over the menu.
TEST_F(ProgramSampleGame, TheChestPaysAtTheSecondFindHoweverSoonThePlayerTakesTheStairs)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    for (const int stairs : {2, 35, 50})
    {
        SCOPED_TRACE("the stairs " + std::to_string(stairs) + " frames after the coin");
        CSampleGame game(Staged(), [](const fs::path&) { return true; });
        ASSERT_TRUE(StartToTheMenu(game));
        ASSERT_TRUE(game.ShotUntil("0 click 512 550\n", ShowsRing))
            << "the attic never showed; the game printed:\n" << game.Printed();
        game.Append("0 click 334 620\n+10 click 880 700\n+" + std::to_string(stairs) + " click 110 690\n");
        ASSERT_TRUE(game.ShotUntil("", ShowsMenu)) << "the stairs did not lead out; the game printed:\n"
                                                   << game.Printed();
        ASSERT_TRUE(WaitForTheMenuAtRest(game));
        Picture menu;
        ASSERT_TRUE(game.ShotUntil("", [&](const Picture& _shot) { return ShowsMenu(menu = _shot); }));
        EXPECT_GE(TextContrast(menu, MenuTexts[5].Where), 4.5) << "the menu shows no score in the first record";
        EXPECT_FALSE(ShowsAtticMessage(menu)) << "the attic's message came over the menu";
        const Saved saved = ReadSaves(game.Saves());
        EXPECT_EQ("100", saved.Score) << ReadText(game.Saves() / "saves_new.xml");
        EXPECT_EQ(std::vector<std::string>{"100"}, saved.RecordScores) << ReadText(game.Saves() / "records.xml");
        game.Close();
        ExpectNoReports(game.Printed());
        EXPECT_NE(std::string::npos,
                  game.Printed().find("The chest is open! You found a brass ring and an old coin. Prize: 100 points\n"))
            << game.Printed();
    }
}

// A double click on the ring during one slow frame: both clicks reach it before it fades, and it
// counts once. The coin then opens the chest, which pays once and names both.
TEST_F(ProgramSampleGame, AnObjectClickedTwiceInOneFrameCountsOnce)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    CSampleGame game(Staged(), [](const fs::path&) { return true; });
    ASSERT_TRUE(StartToTheMenu(game));
    ASSERT_TRUE(game.ShotUntil("0 click 512 550\n", ShowsRing))
        << "the attic never showed; the game printed:\n" << game.Printed();
    game.Append("0 click 334 620\n0 click 334 620\n");
    const Picture after = game.NextShot("", AtticAnswerFrames);
    ASSERT_GT(after.Width, 0u) << "the game printed:\n" << game.Printed();
    EXPECT_FALSE(ShowsAtticMessage(after)) << "the ring counted twice";
    game.Append("0 click 880 700\n");
    ASSERT_TRUE(game.ShotUntil("", ShowsAtticMessage)) << "the chest did not open; the game printed:\n"
                                                       << game.Printed();
    EXPECT_EQ("100", ReadSaves(game.Saves()).Score);
    game.Close();
    ExpectNoReports(game.Printed());
    const std::string printed = game.Printed();
    const size_t opened = printed.find("The chest is open!");
    EXPECT_EQ(printed.find("The chest is open! You found a brass ring and an old coin. Prize: 100 points\n"), opened)
        << printed;
    EXPECT_EQ(std::string::npos, printed.find("The chest is open!", opened + 1)) << printed;
}

// The profile's total ahead of its record, as a save stopped between the profiles and the records
// leaves it: the next start enters the total into the records and saves them before the menu
// shows. A record above the total stays as it is, and a player without points leaves the places
// empty.
TEST_F(ProgramSampleGame, AStartEntersTheTotalIntoTheRecordsWhereTheyFellBehind)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    struct Case
    {
        const char* Name;
        int Record;                             // the player's record; -1 for none
        const char* Kept;                       // the player's record after the start
    };
    const Case cases[] = {
        {"no record of the player", -1, "7300"},
        {"a record below the total", 100, "7300"},
        {"a record above the total", 9000, "9000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        CSampleGame game(Staged(), [](const fs::path&) { return true; });
        ASSERT_TRUE(StartToTheMenu(game));
        game.Close();
        const Saved fresh = ReadSaves(game.Saves());
        ASSERT_EQ(32u, fresh.Guid.size()) << ReadText(game.Saves() / "saves_new.xml");
        EXPECT_TRUE(fresh.RecordScores.empty()) << ReadText(game.Saves() / "records.xml");
        ASSERT_TRUE(EditFile(game.Saves() / (fresh.Guid + "_classic.sav"), "score=\"0\"", "score=\"7300\""));
        if (c.Record >= 0)
            WriteRecords(game.Saves(), "Player", c.Record, fresh.Guid);

        ASSERT_TRUE(StartToTheMenu(game));
        // On disk before anything else is saved: what a kill from here on leaves.
        const Saved started = ReadSaves(game.Saves());
        EXPECT_EQ("7300", started.Score);
        EXPECT_EQ(std::vector<std::string>{c.Kept}, started.RecordScores) << ReadText(game.Saves() / "records.xml");
        game.Close();
        EXPECT_EQ(std::vector<std::string>{c.Kept}, ReadSaves(game.Saves()).RecordScores);
        ExpectNoReports(game.Printed());
    }
}

// Every file of the saves folder with its contents, by its path in the folder.
std::map<std::string, std::string> SavedFiles(const fs::path& _saves)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(_saves))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), _saves).string()] = ReadText(entry.path());
    return files;
}

// The last "Total: N" the demo's copy of the scripts printed as the panel showed it; -1 for none.
int LastTotal(const std::string& _printed)
{
    const std::string mark = "shown score Total: ";
    const size_t at = _printed.rfind(mark);
    return at == std::string::npos ? -1 : std::atoi(_printed.c_str() + at + mark.size());
}

// The demo panels' field, which opens on a match and scores it, plays on data of its own: its
// panel's total is that data's, which a scoring swap raises by the points that fly, and a run of
// the demo leaves every saved file of a player who has played as it was.
TEST_F(ProgramSampleGame, TheDemosTotalMovesWithItsFieldWhichLeavesEverySavedFileAsItWas)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    // Row 7 opens on a match (the player's level scores it at once). The top row's right half reads
    // 1 1 0 1, away from the columns the first match refills: the field's one move, a swap that
    // lines up three plain caps, which shows "100" (one cap over two, no gem, no bonus).
    Layout field = QuietField();
    field[7][0] = field[7][1] = field[7][2] = 0;
    field[0][4] = field[0][5] = field[0][7] = 1;
    const Move swap{6, 0, 7, 0};
    constexpr int SwapPoints = 100;
    {
        Layout moves = QuietField();
        moves[0] = field[0];
        const std::vector<Move> named = NamedMoves(moves);
        ASSERT_EQ(1u, named.size()) << "the field has other moves than the swap";
        const Move back{swap.ToX, swap.ToY, swap.FromX, swap.FromY};
        ASSERT_TRUE(named.front() == swap || named.front() == back);
    }
    const auto start_on_field = StartingOn(field, -1, -1, "", FirstLevelWith("2:30", "3:00", 100));
    // The copy's scripts print each total the game window's panel shows.
    CSampleGame game(Staged(), [&](const fs::path& _copy) {
        return start_on_field(_copy) &&
               EditFile(_copy / "scripts" / "main.lua", "        label.SetText(text)\n",
                        "        label.SetText(text)\n        print(\"shown \" .. id .. \" \" .. text)\n");
    });
    ASSERT_TRUE(game.Edited()) << "the staged first level or the panel's labels have changed";
    const auto field_at_rest = [&] {
        Layout rest;
        return game.ShotUntil("", [](const Picture& _shot) { return !ShowsMenu(_shot) && Whole(ReadField(_shot)); }) &&
               WaitForRest(game, rest);
    };
    // The player plays a level and closes the window during it, then starts again to the menu: every
    // file the game saves, and its backup, is on disk.
    ASSERT_TRUE(StartToTheMenu(game));
    game.Append("0 click 512 350\n");
    ASSERT_TRUE(field_at_rest()) << "the level's field never came to rest; the game printed:\n" << game.Printed();
    game.Close();
    ASSERT_TRUE(StartToTheMenu(game));
    game.Close();
    const std::map<std::string, std::string> before = SavedFiles(game.Saves());
    const Saved played = ReadSaves(game.Saves());
    ASSERT_FALSE(played.Score.empty()) << ReadText(game.Saves() / "saves_new.xml");
    const int player_score = std::stoi(played.Score);
    ASSERT_GT(player_score, 0);

    game.ShowDemo();
    game.Start();
    ASSERT_TRUE(field_at_rest()) << "the demo's field never came to rest; the game printed:\n" << game.Printed();
    // The demo's data starts as a copy of the player's, and its opening match has scored into it.
    const int opened = LastTotal(game.Printed());
    EXPECT_GT(opened, player_score) << game.Printed();
    // The swap: the total moves, then the field comes to rest again.
    game.Append(Drag(swap));
    ASSERT_TRUE(game.ShotUntil("", [&](const Picture&) { return LastTotal(game.Printed()) != opened; }))
        << "the total never moved after the swap; the game printed:\n" << game.Printed();
    ASSERT_TRUE(field_at_rest()) << "the demo's field never came to rest after the swap; the game printed:\n"
                                 << game.Printed();
    EXPECT_EQ(opened + SwapPoints, LastTotal(game.Printed())) << game.Printed();
    game.Close();
    ExpectNoReports(game.Printed());
    const std::map<std::string, std::string> after = SavedFiles(game.Saves());
    for (const auto& [name, contents] : after)
    {
        const auto was = before.find(name);
        if (was == before.end())
            ADD_FAILURE() << name << " is new:\n" << contents;
        else
            EXPECT_EQ(was->second, contents) << name;
    }
    for (const auto& [name, contents] : before)
        EXPECT_TRUE(after.count(name)) << name << " is gone";
}

// The menu plays the background's ambience: with the menu's music taken out, the game's sound
// while the menu shows is the ambience, and it goes on.
TEST_F(ProgramSampleGame, TheMenuPlaysTheBackgroundsAmbience)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    CSampleGame game(Staged(), [](const fs::path& _copy) {
        return EditFile(_copy / "scripts" / "main.lua", "    PlayMusic(\"menu\")\n", "\n");
    });
    ASSERT_TRUE(game.Edited()) << "the menu's music is no longer started where it was";
    game.RecordSound();
    ASSERT_TRUE(StartToTheMenu(game));
    CMixFile mix(game.Mix());
    constexpr double Window = 500.0;
    const double heard = mix.Find(0.0, mix.Ms() + 8000.0, Window, [](double _level) { return _level > 0.002; },
                                  game.Game());
    ASSERT_GE(heard, 0.0) << "the menu played no sound in 8 s of its clock";
    ASSERT_TRUE(mix.WaitFor(heard + 4 * Window, game.Game())) << game.Printed();
    for (double at = heard; at < heard + 4 * Window; at += Window)
        EXPECT_GT(mix.Level(at, Window), 0.002) << "the ambience stopped " << at - heard << " ms after it began";
    game.Close();
    ExpectNoReports(game.Printed());
}

// A rectangle of gui.xml: the x, y, width and height of the first element the pattern finds from
// _from on.
Area LaidOut(const std::string& _gui, const std::string& _element, size_t _from = 0)
{
    const auto number = [&](const char* _name) {
        const std::string value = Attribute(_gui, _element, _name, _from);
        return value.empty() ? -1 : std::stoi(value);
    };
    const int x = number("x");
    const int y = number("y");
    return {x, y, x + number("width"), y + number("height")};
}

bool Overlap(const Area& _a, const Area& _b)
{
    return _a.X0 < _b.X1 && _b.X0 < _a.X1 && _a.Y0 < _b.Y1 && _b.Y0 < _a.Y1;
}

// The quit dialog stands over the menu clear of the records panel and of the title, whose
// backings hold their texts.
TEST_F(ProgramSampleGame, TheQuitDialogCoversNeitherTheRecordsNorTheTitle)
{
    const std::string gui = ReadText(Staged() / "properties" / "gui.xml");
    const size_t menu = gui.find("<window id=\"main_menu\"");
    ASSERT_NE(std::string::npos, menu);
    const Area dialog = LaidOut(gui, "<window id=\"quit_dialog\"");
    ASSERT_GT(dialog.X1, dialog.X0);
    const Area records = LaidOut(gui, "id=\"records_backing\"", menu);
    const Area title = LaidOut(gui, "id=\"title_backing\"", menu);
    for (const auto& [name, backing] : {std::pair<const char*, Area>{"records", records}, {"title", title}})
    {
        SCOPED_TRACE(name);
        ASSERT_GT(backing.X1, backing.X0);
        EXPECT_FALSE(Overlap(dialog, backing));
        EXPECT_LE(backing.X1, 1024);
    }
    for (const char* label : {"records_heading", "records_rank", "records_name", "records_score"})
    {
        const Area text = LaidOut(gui, std::string("id=\"") + label + "\"", menu);
        EXPECT_TRUE(text.X0 >= records.X0 && text.X1 <= records.X1 && text.Y0 >= records.Y0 && text.Y1 <= records.Y1)
            << label << " stands outside the records' backing";
    }
}

}  // namespace
