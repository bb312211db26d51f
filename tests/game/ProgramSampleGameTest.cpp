// The sample game as a player plays it, on the staged data and scripts: "play" in the menu starts
// the campaign's first level, whose moves the field's searcher names from what the screen shows;
// the level ends lost at its silver time or won with its last gem, with its message, then the
// menu; what the player made is saved at once and read back at the next start. The attic pays its
// prize points once its key and coin are found.
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/MovesSearcher.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/game/support/StagedGame.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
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

// A copy of the staged game with a data folder of its own, started as often as the test asks.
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

    void Start()
    {
        m_Game.reset();
        ++m_Starts;
        m_Script = m_Temp.Path() / ("input" + std::to_string(m_Starts) + ".txt");
        std::ofstream(m_Script) << "";
        m_Game = std::make_unique<oxel::test::CChildProcess>(
            Copy() / "brim", std::vector<std::string>{}, Output(),
            GameEnvironment({"OXEL_INPUT=" + m_Script.string(), "XDG_DATA_HOME=" + (m_Temp.Path() / "data").string()}));
    }

    oxel::test::CChildProcess& Game() { return *m_Game; }

    void Append(const std::string& _lines) { std::ofstream(m_Script, std::ios::app) << _lines << std::flush; }

    // A picture of the next frame, after _before has played; empty once the game has ended or the
    // time is up.
    Picture NextShot(const std::string& _before = "")
    {
        const fs::path shot = Shot("frame" + std::to_string(m_Shots++));
        Append(_before + "0 shot " + shot.string() + "\n");
        oxel::test::WaitUntil([&] { return fs::exists(shot) || !m_Game->IsRunning(); }, StartTimeoutMs);
        return fs::exists(shot) ? ReadPicture(shot) : Picture();
    }

    // Pictures of the next frames until one satisfies the condition; that one is kept as _keep
    // when given. False when the game ends or the time runs out first.
    template <class Condition>
    bool ShotUntil(const std::string& _before, Condition&& _condition, const fs::path& _keep = fs::path())
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
        while (std::chrono::steady_clock::now() < deadline && m_Game->IsRunning())
        {
            const Picture shot = NextShot(_before);
            if (shot.Width == 0 || !_condition(shot))
                continue;
            if (!_keep.empty())
                fs::copy_file(Shot("frame" + std::to_string(m_Shots - 1)), _keep,
                              fs::copy_options::overwrite_existing);
            return true;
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
    bool m_Edited = false;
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
// quarter of a second apart at least; the last picture into _shot when given. False when the game
// ends, the menu is back (the level has ended) or the time runs out first.
bool WaitForRest(CSampleGame& _game, Layout& _field, Picture* _shot = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
    int same = 0;
    Layout last{};
    while (std::chrono::steady_clock::now() < deadline && _game.Game().IsRunning())
    {
        const Picture shot = _game.NextShot();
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
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
}

// The white pixels of the total beside the field (its label at (864, 60), 152 by 32): a match
// changes them, the game's shuffle of a field without a move does not.
std::vector<bool> TotalShown(const Picture& _shot)
{
    std::vector<bool> white;
    for (int y = 60; y < 92; ++y)
        for (int x = 864; x < 1016; ++x)
        {
            const std::array<int, 3> pixel = ScreenshotPixel(_shot, static_cast<float>(x), static_cast<float>(y));
            white.push_back(pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200);
        }
    return white;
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

    // The moves to try on a field read at rest, leaving out those already tried on it: first the
    // ones the searcher names, then the ones a gem would make in some colour. The screen shows
    // neither a gem's colour nor whether a chain holds a cap, so a move may not take; the next
    // one is tried then.
    std::vector<Move> MovesToTry(const Layout& _field, const std::vector<Move>& _tried)
    {
        std::vector<Move> moves;
        const auto add = [&](const std::vector<Move>& _named) {
            for (const Move& move : _named)
                if (std::find(moves.begin(), moves.end(), move) == moves.end() &&
                    std::find(_tried.begin(), _tried.end(), move) == _tried.end())
                    moves.push_back(move);
        };
        add(NamedMoves(_field));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (_field[y][x] == Gem)
                    for (int colour = brim::CFieldCap::CapTypeGreen; colour <= brim::CFieldCap::CapTypeViolet;
                         ++colour)
                    {
                        Layout coloured = _field;
                        coloured[y][x] = colour;
                        add(NamedMoves(coloured));
                    }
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

TEST_F(ProgramSampleGame, ThreeMovesThenTheSilverTimeLoseTheLevelWhatThePlayerMadeIsSavedAndReadBack)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    // The level's clock is the wall clock: its silver time leaves the three moves room on a
    // loaded machine, where each wait for rest can take seconds.
    CSampleGame game(Staged(), [](const fs::path& _copy) {
        return EditFile(_copy / LevelStruct, FirstLevel, FirstLevelWith("0:20", "0:45", 500));
    });
    ASSERT_TRUE(game.Edited()) << "the staged first level has changed";
    ASSERT_TRUE(StartToTheMenu(game));
    game.Append("0 click 512 350\n");
    ASSERT_TRUE(game.ShotUntil("", [](const Picture& _shot) { return !ShowsMenu(_shot) && Whole(ReadField(_shot)); }))
        << "the field never showed; the game printed:\n" << game.Printed();

    // Three moves found on the field at rest, each dragged. A move that does not take (a chained
    // cap, a gem's colour guessed wrong) leaves the field as it was and is not tried again on it.
    // A move that took has scored; a field that changed without a score was shuffled by the game,
    // which it does to a field without a move.
    Layout before;
    Picture rest;
    ASSERT_TRUE(WaitForRest(game, before, &rest)) << "the field never came to rest; the game printed:\n"
                                                  << game.Printed();
    int moves = 0;
    std::vector<Move> tried;
    for (int tries = 0; moves < 3 && tries < 24; ++tries)
    {
        const std::vector<Move> candidates = MovesToTry(before, tried);
        Layout after;
        Picture shot;
        if (candidates.empty())
        {
            // On a slow machine the shots can catch a field without a move before its shuffle
            // starts. The shuffled field is the next one.
            ASSERT_TRUE(WaitForRest(game, after, &shot))
                << "the field never came to rest after a shuffle; the game printed:\n" << game.Printed();
        }
        else
        {
            game.Append(Drag(candidates.front()));
            ASSERT_TRUE(WaitForRest(game, after, &shot)) << "the field never came to rest after move " << moves + 1
                                                         << "; the game printed:\n" << game.Printed();
            if (TotalShown(shot) != TotalShown(rest))
                ++moves;
            else if (after == before)
                tried.push_back(candidates.front());
        }
        if (after != before)
            tried.clear();
        before = after;
        rest = shot;
    }
    ASSERT_EQ(3, moves) << "the game printed:\n" << game.Printed();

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
    for (const std::string& time : {saved.SecondsPlayed, saved.TotalTime})
    {
        ASSERT_FALSE(time.empty());
        EXPECT_GT(std::stof(time), 0.0f);
    }
    game.Close();
    ExpectNoReports(game.Printed());
}

// The key lies at (300, 620), the coin at (880, 700); the menu's "attic" at (412, 520).
TEST_F(ProgramSampleGame, TheAtticEndsWithKeyAndCoinFoundAndItsPrizePointsJoinTheSavedScore)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    CSampleGame game(Staged(), [](const fs::path&) { return true; });
    ASSERT_TRUE(StartToTheMenu(game));
    const auto shows_key = [](const Picture& _shot) {
        const std::array<int, 3> ring = ScreenshotPixel(_shot, 268, 620);
        return ring[0] > 150 && ring[0] - ring[2] > 80;
    };
    ASSERT_TRUE(game.ShotUntil("0 click 512 550\n", shows_key))
        << "the attic never showed; the game printed:\n" << game.Printed();
    // While the key's own script runs no other click counts: the coin is clicked until the
    // menu is back.
    game.Append("0 click 330 620\n");
    ASSERT_TRUE(game.ShotUntil("0 click 880 700\n", ShowsMenu))
        << "the attic never ended; the game printed:\n" << game.Printed();
    EXPECT_EQ("100", ReadSaves(game.Saves()).Score) << "not saved when the attic ended";
    game.Close();
    EXPECT_EQ("100", ReadSaves(game.Saves()).Score);
    ExpectNoReports(game.Printed());
}

// The attic played through twice: its prize points join the score and the campaign's records
// once, the first time; the second time it pays nothing.
TEST_F(ProgramSampleGame, TheAtticPaysItsPrizePointsOnceAndTheyReachTheRecords)
{
    ASSERT_TRUE(fs::exists(Staged() / "brim")) << Staged();
    CSampleGame game(Staged(), [](const fs::path&) { return true; });
    ASSERT_TRUE(StartToTheMenu(game));
    const auto shows_key = [](const Picture& _shot) {
        const std::array<int, 3> ring = ScreenshotPixel(_shot, 268, 620);
        return ring[0] > 150 && ring[0] - ring[2] > 80;
    };
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(game.ShotUntil("0 click 512 550\n", shows_key))
            << "the attic never showed; the game printed:\n" << game.Printed();
        game.Append("0 click 330 620\n");
        ASSERT_TRUE(game.ShotUntil("0 click 880 700\n", ShowsMenu))
            << "the attic never ended; the game printed:\n" << game.Printed();
        const Saved saved = ReadSaves(game.Saves());
        EXPECT_EQ("100", saved.Score);
        EXPECT_EQ(std::vector<std::string>{"100"}, saved.RecordScores) << ReadText(game.Saves() / "records.xml");
    }
    game.Close();
    EXPECT_EQ("100", ReadSaves(game.Saves()).Score);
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

}  // namespace
