// The staged field runner: command files played on the sample levels, read back from its
// transcript.
#include "framework/core/Settings.h"
#include "game/gameplay/FieldCap.h"
#include "game/misc/MD5.h"
#include "tests/support/FieldSimRun.h"
#include "tests/support/TestEnvironment.h"
#include "tools/field_text/FieldText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const SampleFullFile = "properties/common_settings/level_info/sample_full.xml";

// The possible moves of the sample's full start field, worked out by hand with the searcher's
// walk: rows top to bottom, then columns left to right; at each colour cap a pair probes the
// target before it and the target after it, a gap probes the cap between, and each target tries
// the side turned a quarter left of the line, then (pairs only) the cap beyond it, then the other
// side. Rows: the green pair (0, 0)-(1, 0) probes (2, 0): (3, 0) straight, (2, 1) from below;
// the green gap (1, 0)_(3, 0) finds (2, 1) again; the orange gap (3, 4)_(5, 4) finds (4, 5).
// Columns: the green gap (3, 0)_(3, 2) finds (2, 1) for (3, 1); the orange gap (4, 5)_(4, 7)
// stops at the chained (4, 6); the orange pair (5, 3)-(5, 4) finds nothing above, and (4, 5)
// for (5, 5) below. Steel (2, 6) and the empty (7, 4) end every line through them.
const char* const SampleFullMoves = R"(0 (3, 0) -> (2, 0)
0 (2, 1) -> (2, 0)
0 (2, 1) -> (2, 0)
4 (4, 5) -> (4, 4)
0 (2, 1) -> (3, 1)
4 (4, 5) -> (5, 5)
)";

using SimRun = oxel::test::FieldSimRun;

// The runner with its arguments; "$commands" stands for a file holding _commands.
SimRun RunFieldSimWith(std::vector<std::string> _arguments, const std::string& _commands)
{
    oxel::test::CTempDir folder;
    const fs::path commands = folder.Path() / "commands.txt";
    std::ofstream(commands) << _commands;
    for (std::string& argument : _arguments)
        if (argument == "$commands")
            argument = commands.string();
    return oxel::test::RunFieldSimProgram(_arguments);
}

SimRun RunFieldSim(const std::string& _commands)
{
    return RunFieldSimWith({"$commands"}, _commands);
}

size_t CountLines(const std::string& _transcript, const std::string& _start)
{
    size_t count = 0;
    for (size_t at = _transcript.find("\n" + _start); at != std::string::npos;
         at = _transcript.find("\n" + _start, at + 1))
        ++count;
    return count;
}

// What the transcript prints for the n-th command of that line (from 0), up to the next command.
std::string Section(const std::string& _transcript, const std::string& _command, int _nth = 0)
{
    const std::string marker = "> " + _command + "\n";
    size_t at = 0;
    for (int i = 0; i <= _nth; ++i)
    {
        at = _transcript.find(marker, i == 0 ? 0 : at + 1);
        if (at == std::string::npos)
            return "(no \"" + _command + "\")";
    }
    at += marker.size();
    const size_t end = _transcript.find("\n> ", at - 1);
    return _transcript.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// The rows of the start field as the file gives them, in the runner's text form.
std::string FileRows(const fs::path& _file)
{
    oxel::core::CSettings file;
    if (!file.LoadXml(_file.wstring()))
        return "(cannot read " + _file.string() + ")";
    std::string tokens[8][8];
    for (auto& row : tokens)
        for (std::string& token : row)
            token = "?";
    const oxel::core::CSettingsGroup& info = file.GetChild(L"LevelInfo");
    for (const auto* row = info.GetChildRef(L"row"); row; row = row->GetNextSiblingRef())
        for (const auto* cap = row->GetChildRef(L"cap"); cap; cap = cap->GetNextSiblingRef())
        {
            brim::CFieldCap read;
            read.Load(*cap);
            tokens[row->GetIntValue(L"index") & 7][cap->GetIntValue(L"index") & 7] =
                brim::field_text::FormatCap(read.GetType() == brim::CFieldCap::CapTypeEmpty ? nullptr : &read);
        }
    std::string rows;
    for (const auto& row : tokens)
    {
        for (int x = 0; x < 8; ++x)
            rows += (x > 0 ? " " : "") + row[x];
        rows += "\n";
    }
    return rows;
}

TEST(FieldSim, TheSampleFullFieldShowsTheFileAndTheMovesWorkedOutByHand)
{
    // The catalogue's first level and the same file named by its path.
    const fs::path file = fs::current_path() / SampleFullFile;
    const SimRun run = RunFieldSim("level 0 0\nrows\nmoves\nmatches\n\n# by path\nfield " + file.string() +
                                "   # the same field\nrows\nmoves\n");
    ASSERT_EQ(0, run.ExitCode) << run.Transcript << run.Errors;

    const std::string rows = FileRows(file);
    EXPECT_EQ(8, std::count(rows.begin(), rows.end(), '\n'));
    EXPECT_EQ(std::string::npos, rows.find('?')) << "every cell of the file is given\n" << rows;
    for (int run_index = 0; run_index < 2; ++run_index)
    {
        SCOPED_TRACE(run_index == 0 ? "level 0 0" : "field by path");
        EXPECT_EQ(rows, Section(run.Transcript, "rows", run_index)) << run.Transcript;
        EXPECT_EQ(SampleFullMoves, Section(run.Transcript, "moves", run_index)) << run.Transcript;
    }
    EXPECT_EQ("no matches\n", Section(run.Transcript, "matches"));
    EXPECT_NE(std::string::npos, run.Transcript.find("> level 0 0\nhook game.OnAddScore()\n")) << run.Transcript;
}

// The layout's bytes as the hash takes them, from the runner's rows: 4 a cell at 32x + 4y,
// [type, bonus - 1, force - 1, chain 1 | gem 2 | fixed 4], an empty cell 0 0 0 0.
std::string LayoutDigest(const std::string& _rows)
{
    uint8_t bytes[256] = {};
    std::istringstream lines(_rows);
    std::string line;
    for (int y = 0; y < 8 && std::getline(lines, line); ++y)
    {
        std::istringstream tokens(line);
        std::string token;
        for (int x = 0; x < 8 && tokens >> token; ++x)
        {
            brim::CFieldCap cap;
            if (token == "." || !brim::field_text::ParseCap(token, cap))
                continue;
            uint8_t* cell = bytes + 32 * x + 4 * y;
            cell[0] = static_cast<uint8_t>(cap.GetType());
            cell[1] = static_cast<uint8_t>(cap.GetBonus() - 1);
            cell[2] = static_cast<uint8_t>(cap.GetBonusForce() - 1);
            cell[3] = static_cast<uint8_t>((cap.IsChain() ? 1 : 0) | (cap.IsGem() ? 2 : 0) | (cap.IsFixed() ? 4 : 0));
        }
    }
    return brim::misc::CMD5().GetHashString(bytes, sizeof(bytes));
}

// The puzzle catalogue's first level starts on the full sample field; its hint file, made by
// tools/hint_file from that field, answers one of the field's moves (worked out above).
TEST(FieldSim, TheHashDigestsTheRowsLayoutAndTheSampleHintFileAnswersIt)
{
    const fs::path hints = fs::current_path() / "properties/common_settings/level_info/sample_full.hint";
    const SimRun run = RunFieldSim("seed 3\nlevel puzzle 0 0\nrows\nhash\nhint " + hints.string() +
                                   "\nhint missing.hint\nlevel 0 2\nrows\nhash\nhint " + hints.string() + "\n");
    ASSERT_EQ(0, run.ExitCode) << run.Transcript << run.Errors;
    for (int index = 0; index < 2; ++index)
    {
        SCOPED_TRACE(index == 0 ? "the sample field" : "a drawn field");
        const std::string rows = Section(run.Transcript, "rows", index);
        ASSERT_EQ(8, std::count(rows.begin(), rows.end(), '\n')) << run.Transcript;
        EXPECT_EQ("hash " + LayoutDigest(rows) + "\n", Section(run.Transcript, "hash", index));
    }
    const std::vector<std::string> moves = {"hint (2, 0) -> (3, 0)\n", "hint (2, 0) -> (2, 1)\n",
                                            "hint (2, 1) -> (3, 1)\n", "hint (4, 4) -> (4, 5)\n",
                                            "hint (4, 5) -> (5, 5)\n"};
    const std::string answer = Section(run.Transcript, "hint " + hints.string(), 0);
    EXPECT_NE(moves.end(), std::find(moves.begin(), moves.end(), answer)) << answer;
    EXPECT_EQ("hint refused\n", Section(run.Transcript, "hint missing.hint"));
    EXPECT_EQ("hint none\n", Section(run.Transcript, "hint " + hints.string(), 1));
}

TEST(FieldSim, ASeedRepeatsItsRun)
{
    // The catalogue's third level has no start field: every cap is drawn.
    const std::string commands = "seed 5\nlevel 0 2\nrows\nmoves\nframes 20\nrows\n";
    const SimRun first = RunFieldSim(commands);
    const SimRun second = RunFieldSim(commands);
    const SimRun other = RunFieldSim("seed 6\nlevel 0 2\nrows\n");
    ASSERT_EQ(0, first.ExitCode) << first.Transcript << first.Errors;
    EXPECT_EQ(first.Transcript, second.Transcript);
    const std::string rows = Section(first.Transcript, "rows");
    EXPECT_EQ(8, std::count(rows.begin(), rows.end(), '\n')) << first.Transcript;
    EXPECT_EQ(std::string::npos, rows.find_first_of("?.")) << "every cell gets a cap\n" << rows;
    EXPECT_NE(rows, Section(other.Transcript, "rows"));
}

TEST(FieldSim, ABadOrFailingLineIsNamedByItsNumberAndEndsTheRun)
{
    struct Case
    {
        const char* Commands;
        const char* Report;                     // on standard error
        const char* NotRun;                     // a command after it, never in the transcript
    };
    const Case cases[] = {
        {"level 0 0\n\npress 8 0\nrows\n", "line 3: press takes a cell", "> level"},    // checked before running
        {"seed x\n", "line 1: seed takes a number", "> seed"},
        {"# nothing yet\nrows\nseed 1\n", "line 2: no field yet", "> seed"},
        {"level 0 99\nrows\n", "line 1: no such level", "> rows"},
        {"level 0 6\nrows\n", "line 1: not a match-3 level", "> rows"},    // the hidden-object level
        {"field missing.xml\nrows\n", "line 1: no start-field file", "> rows"},
        {"jump 1\n", "line 1: unknown command", "> jump"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Commands);
        const SimRun run = RunFieldSim(c.Commands);
        EXPECT_EQ(1, run.ExitCode) << run.Transcript << run.Errors;
        EXPECT_NE(std::string::npos, run.Errors.find(c.Report)) << run.Errors;
        EXPECT_EQ(std::string::npos, run.Transcript.find(c.NotRun)) << run.Transcript;
    }
}

// A script run beside the command file on "game.field": its prints are transcript lines, what it
// asks of the field shows in the frames after it, and a failing script ends the run at its line.
TEST(FieldSim, ALuaFileRunsOnTheFieldAndPrintsIntoTheTranscript)
{
    oxel::test::CTempDir folder;
    fs::create_directory(folder.Path() / "scripts");
    std::ofstream(folder.Path() / "scripts" / "mix.lua")
        << "local size = game.field.GetFieldSize()\n"
           "print('size', size.X, size.Y)\n"
           "print(game.field.HasStrategy())\n"
           "game.field.MixCaps()\n"
           "print('busy', game.field.IsEffectsOnField())\n";
    std::ofstream(folder.Path() / "scripts" / "broken.lua") << "print('before')\nerror('on purpose')\n";
    const fs::path commands = folder.Path() / "commands.txt";
    std::ofstream(commands) << "seed 3\nfield sample_full\nlua scripts/mix.lua\nframes 80\nlua scripts/broken.lua\nrows\n";
    const SimRun run = RunFieldSimWith({commands.string()}, "");
    EXPECT_EQ(1, run.ExitCode) << run.Transcript << run.Errors;
    const std::string mixed = Section(run.Transcript, "lua scripts/mix.lua");
    EXPECT_EQ(0u, mixed.find("size\t664\t664\nfalse\nbusy\ttrue\neffect + CMixCaps\n")) << run.Transcript;
    const std::string frames = Section(run.Transcript, "frames 80");
    EXPECT_NE(std::string::npos, frames.find("effect - CMixCaps")) << run.Transcript;
    EXPECT_EQ("before\n", Section(run.Transcript, "lua scripts/broken.lua")) << run.Transcript;
    EXPECT_NE(std::string::npos, run.Errors.find("line 5: lua: ")) << run.Errors;
    EXPECT_NE(std::string::npos, run.Errors.find("on purpose")) << run.Errors;
    EXPECT_EQ(std::string::npos, run.Transcript.find("> rows")) << run.Transcript;
}

// The gem bar through its script class on the field's snapshot: a level asking for 250 gems puts
// three in a slot, so the fourth announced one lands a slot up; a full bar takes no more.
TEST(FieldSim, TheGemBarCountsItsSlotsThroughItsScriptClass)
{
    oxel::test::CTempDir folder;
    fs::create_directory(folder.Path() / "scripts");
    std::ofstream(folder.Path() / "scripts" / "bar.lua")
        << "local bar = brim.CGemBarDrawer(game.field.GetGameInfo())\n"
           "bar.Init(0, 250, game.field, oxel.misc.FloatVector(48, 600))\n"
           "for i = 1, 3 do bar.AddGem(false, 2) end\n"
           "local next = bar.GetNextGemPos()\n"
           "print(string.format('next %.2f %.2f', next.X, next.Y))\n"
           "bar.AddGem(true, 2)\n"
           "print('visible', bar.GetVisibleGemsCount(), game.field.GetGameInfo().GetMovesCount())\n"
           "local full = brim.CGemBarDrawer(game.field.GetGameInfo())\n"
           "full.Init(0, 25, game.field, oxel.misc.FloatVector(48, 600))\n"
           "for i = 1, 26 do full.AddGem(true, 1) end\n"
           "full.Update()\n"
           "print('full', full.GetVisibleGemsCount())\n";
    const fs::path commands = folder.Path() / "commands.txt";
    std::ofstream(commands) << "seed 3\nfield sample_full\nlua scripts/bar.lua\n";
    const SimRun run = RunFieldSimWith({commands.string()}, "");
    EXPECT_EQ(0, run.ExitCode) << run.Transcript << run.Errors;
    EXPECT_EQ("next -24.00 569.94\nvisible\t1\t0\nfull\t25\n", Section(run.Transcript, "lua scripts/bar.lua"))
        << run.Transcript;
}

// A text clip shows in the transcript with its clip and text, and goes once its clip has played
// (the sample's "combo_x7" lasts 1400 ms).
TEST(FieldSim, ATextClipIsNamedWithItsTextAndGoesWhenItsClipHasPlayed)
{
    oxel::test::CTempDir folder;
    fs::create_directory(folder.Path() / "scripts");
    std::ofstream(folder.Path() / "scripts" / "clip.lua")
        << "game.field.AddTextClip('combo_x7', 'Seven!', oxel.misc.FloatVector(332, 332), 1.0, nil)\n";
    const fs::path commands = folder.Path() / "commands.txt";
    std::ofstream(commands) << "seed 3\nfield sample_full\nlua scripts/clip.lua\nframes 80\nframes 20\n";
    const SimRun run = RunFieldSimWith({commands.string()}, "");
    EXPECT_EQ(0, run.ExitCode) << run.Transcript << run.Errors;
    EXPECT_EQ("effect + text clip combo_x7 Seven!\n", Section(run.Transcript, "lua scripts/clip.lua")) << run.Transcript;
    EXPECT_EQ(std::string::npos, Section(run.Transcript, "frames 80").find("effect - text clip")) << run.Transcript;
    EXPECT_NE(std::string::npos, Section(run.Transcript, "frames 20").find("effect - text clip combo_x7 Seven!"))
        << run.Transcript;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
constexpr int AutoplayMoves = 1000;             // the sanitizers slow the runner tenfold
#else
constexpr int AutoplayMoves = 5000;
#endif

// Self-play on the level with steel, chains and gems: the runner checks the field at rest after
// every tenth move and the timers left at the end, and fails the run when a check fails.
TEST(FieldSim, SelfPlayKeepsTheFieldSoundAndLeavesNoTimerBehind)
{
    const SimRun run = RunFieldSimWith({"--autoplay", std::to_string(AutoplayMoves), "--seed", "7"}, "");
    ASSERT_EQ(0, run.ExitCode) << run.Errors;
    EXPECT_NE(std::string::npos, run.Transcript.find("autoplay: " + std::to_string(AutoplayMoves) + " moves"));
    EXPECT_EQ(static_cast<size_t>(AutoplayMoves), CountLines(run.Transcript, "move "));
    EXPECT_GT(CountLines(run.Transcript, "score "), 100u);
    EXPECT_GT(CountLines(run.Transcript, "combo 2"), 10u);
    EXPECT_GT(CountLines(run.Transcript, "effect + CDropNewCaps"), 100u) << "the refills";
    // The two ways of moving, and swaps picked at random besides the possible moves.
    EXPECT_NE(std::string::npos, run.Transcript.find(" drag ("));
    EXPECT_NE(std::string::npos, run.Transcript.find(" click ("));
    EXPECT_NE(std::string::npos, run.Transcript.find(" at random"));
    // A swap restarts its own timer at each phase and stays one effect: one a move at most.
    const size_t swaps = CountLines(run.Transcript, "effect + CCapsMove");
    EXPECT_LE(swaps, static_cast<size_t>(AutoplayMoves));
    EXPECT_GT(swaps, static_cast<size_t>(AutoplayMoves) / 2);
    EXPECT_EQ(swaps, CountLines(run.Transcript, "effect - CCapsMove"));
}

// A match that only broken chains leave at rest is allowed; the run once took it for a match the
// field missed, since the field it compared with was never recorded.
TEST(FieldSim, SelfPlayAllowsAMatchThatBrokenChainsLeaveAtRest)
{
    const SimRun run = RunFieldSimWith({"--autoplay", "1100", "--seed", "100"}, "");
    ASSERT_EQ(0, run.ExitCode) << run.Errors;
    EXPECT_NE(std::string::npos, run.Transcript.find("autoplay: 1100 moves"));
}

TEST(FieldSim, SelfPlayRepeatsItsRunForASeed)
{
    const std::vector<std::string> arguments = {"--autoplay", "200", "--seed", "11"};
    const SimRun first = RunFieldSimWith(arguments, "");
    const SimRun second = RunFieldSimWith(arguments, "");
    ASSERT_EQ(0, first.ExitCode) << first.Errors;
    EXPECT_TRUE(first.Transcript == second.Transcript) << "two runs of one seed differ";
    const SimRun other = RunFieldSimWith({"--autoplay", "200", "--seed", "12"}, "");
    EXPECT_FALSE(first.Transcript == other.Transcript);
}
