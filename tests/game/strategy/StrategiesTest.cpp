// The two tutorials and the benchmark on a field: what each lets the player select, the moves it
// leaves, the locks it holds and gives back, the hooks it calls, and the benchmark's repeatable
// numbers and timers.
#include "game/RegisterGame.h"

#include "framework/core/Settings.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/shell/App.h"
#include "game/strategy/BenchmarkStrategy.h"
#include "game/strategy/FirstMoveTutorialStrategy.h"
#include "game/strategy/TotemTutorialStrategy.h"
#include "tests/framework/lua/ApiTable.h"
#include "tests/game/support/MoveFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace brim;
using strategy::CBenchmarkStrategy;
using strategy::CFirstMoveTutorialStrategy;
using strategy::CTotemTutorialStrategy;

namespace {

// The strategies' hooks, recorded into the fixture's list of calls.
const char* const StrategyHooks = R"lua(
local function record(name)
    return function(...)
        local parts = {}
        for i = 1, select("#", ...) do
            parts[#parts + 1] = tostring((select(i, ...)))
        end
        calls[#calls + 1] = name .. "(" .. table.concat(parts, ", ") .. ")"
    end
end
gameplay_tutorial = {ShowGemMatchTutorial = record("gameplay_tutorial.ShowGemMatchTutorial"),
                     DestroyMatcGem = record("gameplay_tutorial.DestroyMatcGem")}
totem_tutorial = {TutorialOnRedTotem = record("totem_tutorial.TutorialOnRedTotem"),
                  OnFinishTutorial = record("totem_tutorial.OnFinishTutorial")}
game.OnBenchmarkUpdateGemBar = record("game.OnBenchmarkUpdateGemBar")
game.OnFinishBenchmark = record("game.OnFinishBenchmark")
)lua";

// Puts the strategies on a real game field and watches them through the field's state and the
// script hooks they call. The constructor installs the recording hooks and builds a field from
// fixed rows; a test then installs a strategy, moves time on in frames and compares locks,
// selectable cells, cursors and recorded calls. Reading the calls also empties their list, so each
// check sees just what happened since the previous one. An installed strategy belongs to the
// field, which drops it once it has finished.
class StrategiesTest : public test::CMoveFixture
{
protected:
    StrategiesTest()
    {
        EXPECT_TRUE(Lua->Run(std::string(StrategyHooks)));
        SetStartField(QuietRows());
        MakeField();
        // Throws away whatever the making of the field has recorded, so a test begins with an
        // empty list.
        Calls();
    }

    // How many times the hook's name stands in the calls.
    static int Count(const std::string& _calls, const std::string& _name)
    {
        // Finds plain text, so the name decides how strict the count is: "gameplay_tutorial."
        // counts every hook of that table, while a name with its closing bracket counts only calls
        // with exactly those arguments.
        int count = 0;
        for (size_t at = _calls.find(_name); at != std::string::npos; at = _calls.find(_name, at + 1))
            ++count;
        return count;
    }

    // Frames of 16 ms until the field is idle, at most _ms: a long cascade takes its time.
    void Settle(float _ms = 60000.0f)
    {
        // Stops at the first idle frame. The limit of 60000 ms is 3750 frames, after which the
        // expectation below fails instead of the test hanging.
        for (float passed = 0.0f; passed < _ms && Field().IsEffectsOnField(); passed += 16.0f)
            Frame(16.0f);
        EXPECT_FALSE(Field().IsEffectsOnField()) << "the field comes to rest";
    }

    // Benchmark settings as a group "benchmark" with the attributes given.
    const oxel::core::CSettingsGroup* BenchmarkSettings(const std::string& _attributes)
    {
        WriteFile("benchmark.xml", "<benchmark " + _attributes + "/>");
        // The group returned below lives inside this object, so it is valid only until the next
        // call replaces the file.
        m_BenchmarkFile = std::make_unique<oxel::core::CSettings>();
        EXPECT_TRUE(m_BenchmarkFile->LoadXml(L"benchmark.xml"));
        return m_BenchmarkFile->GetChildRef(L"benchmark");
    }

    // A benchmark installed on the field, with the settings.
    CBenchmarkStrategy* InstallBenchmark(const std::string& _attributes)
    {
        auto* benchmark = new CBenchmarkStrategy(Field());
        // Loaded before it is installed, so the field never runs a frame with the default delays.
        benchmark->Load(BenchmarkSettings(_attributes));
        Field().SetStrategy(benchmark);
        // The pointer is good only as long as the field keeps the strategy; after a finish, a drop
        // or a replacement it must not be used.
        return benchmark;
    }

    // The lightning bonus's tail as the game defines it: its composite effect and its particle,
    // read from the sample data staged beside the test program.
    void LoadFireTail()
    {
        WriteFile("fire_tail.xml",
                  R"(<Effects><composite id="FirePostTail"><particle particle_id="trail"/></composite></Effects>)");
        oxel::core::CSettings& settings = Application.GetSettings();
        EXPECT_TRUE(settings.LoadXml(L"fire_tail.xml"));
        // The particle file is named relative to the program's folder, not to the test's own, so
        // the directory is switched until the end of this scope.
        oxel::test::CCurrentDir staged{CurrentDir.Previous()};
        EXPECT_TRUE(settings.LoadXml(L"properties/particles/trail.xml"));
    }

private:
    // Keeps the settings alive for the group pointer that BenchmarkSettings hands out.
    std::unique_ptr<oxel::core::CSettings> m_BenchmarkFile;
};

// The benchmark.

TEST_F(StrategiesTest, TheBenchmarkTableIsTheRuntimeSequenceOfSeed42AndEveryCursorWraps)
{
    // The runtime's sequence goes on from the table: what the field draws besides is repeatable too.
    oxel::misc::RuntimeSrand(42);
    // Skips as many numbers as the table holds; the draw after the loop is the first one beyond
    // the table.
    for (int i = 0; i < CBenchmarkStrategy::TableSize; ++i)
        oxel::misc::RuntimeRand();
    const int after_table = oxel::misc::RuntimeRand();
    // Another seed, to show that the constructor sets its own: the table must come out as for 42
    // all the same.
    oxel::misc::RuntimeSrand(7);
    CBenchmarkStrategy first(Field());
    // Has to be the first draw after the construction, as any other would move the sequence on.
    EXPECT_EQ(after_table, oxel::misc::RuntimeRand());
    const int start[] = {175, 400, 17869, 30056, 16083, 12879};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(start[i], first.GetTableEntry(i)) << i;

    // Built while the generator stands somewhere past the table, and still filled with the same
    // numbers.
    CBenchmarkStrategy second(Field());
    for (int i = 0; i < CBenchmarkStrategy::TableSize; ++i)
        ASSERT_EQ(first.GetTableEntry(i), second.GetTableEntry(i)) << i;

    struct Case
    {
        CBenchmarkStrategy::Cursors Cursor;
        int Start;
    };
    // Each cursor walks the one shared table from its own start, so the kinds of draws do not
    // disturb one another.
    const Case cases[] = {{CBenchmarkStrategy::CursorBlows, 0}, {CBenchmarkStrategy::CursorBonuses, 5000},
                          {CBenchmarkStrategy::CursorField, 0}, {CBenchmarkStrategy::CursorTotems, 300}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Start);
        EXPECT_EQ(c.Start, second.GetCursor(c.Cursor));
        const int first_number = second.NextNumber(c.Cursor);
        EXPECT_EQ(first.GetTableEntry(c.Start), first_number);
        // Together with the first draw this makes one full round. The bonus cursor, for example,
        // runs from 5000 to the end of the table, goes on at 0 and is back at 5000 for the draw
        // after the loop.
        for (int i = 1; i < CBenchmarkStrategy::TableSize; ++i)
            second.NextNumber(c.Cursor);
        EXPECT_EQ(first_number, second.NextNumber(c.Cursor)) << "the 10001st draw";
    }
    // The field's numbers: 175 / 32767 and floor(400 / 32767.001 * 7).
    Field().SetStrategy(new CBenchmarkStrategy(Field()));
    // A newly installed benchmark has its field cursor at 0, so these four draws use the entries 0
    // to 3 in order. The divisor is slightly above 32767, so that even the largest number gives 6
    // and not 7.
    EXPECT_FLOAT_EQ(175.0f / 32767.0f, Field().RandomFloat());
    EXPECT_EQ(0, Field().RandomInt(7));
    EXPECT_EQ(3, Field().RandomInt(7));          // 17869
    EXPECT_EQ(6, Field().RandomInt(7));          // 30056
}

TEST_F(StrategiesTest, TheBenchmarkLoadsItsKeysAndIdAndKeepsItsDefaultsOtherwise)
{
    CBenchmarkStrategy benchmark(Field());
    EXPECT_EQ(60000.0f, benchmark.GetTotalDelay());
    EXPECT_EQ(2000.0f, benchmark.GetPreStartDelay());
    EXPECT_EQ(0.5f, benchmark.GetTripleTotemProbability());

    // A missing group is reported through an assertion and the call returns; the object is used
    // again right after it.
    oxel::test::CExpectAssertReports reports{"_benchmark_info", 1};
    benchmark.Load(nullptr);
    EXPECT_EQ(1u, reports.Count());

    benchmark.Load(BenchmarkSettings(R"(id="run" totem_time="100" blow_delay="20" triple_totem_probability="1")"));
    EXPECT_EQ(L"run", benchmark.GetId());
    EXPECT_EQ(100.0f, benchmark.GetTotemTime());
    EXPECT_EQ(20.0f, benchmark.GetBlowDelay());
    EXPECT_EQ(1.0f, benchmark.GetTripleTotemProbability());
    // The attributes do not name these three, so they keep the values they had before the load.
    EXPECT_EQ(150.0f, benchmark.GetBonusDelay());
    EXPECT_EQ(60000.0f, benchmark.GetTotalDelay());
    EXPECT_EQ(2000.0f, benchmark.GetPreStartDelay());
}

TEST_F(StrategiesTest, UnderTheBenchmarkNothingIsSelectableAndTheFieldDropsAtOnce)
{
    // The delay is longer than the 60000 ms Settle may take, so the benchmark makes no move of its
    // own while the field is examined.
    InstallBenchmark(R"(pre_start_delay="100000")");
    EXPECT_TRUE(Field().IsEffectsOnField()) << "the field drop";
    Settle();
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_FALSE(Field().CanSelectCell(x, y));
    // Goes through the click as well, since a refused selection must also leave the field without
    // a selected cell.
    Click(2, 1);
    EXPECT_EQ(nullptr, Field().GetSelectedCell());
}

TEST_F(StrategiesTest, GemsReachingTheTargetAreCountedAgainAndTheGemBarIsTold)
{
    // Set before the field is made again, so that the new field is built with the target of 3.
    Settings().SetGemTarget(3);
    MakeField();
    auto* benchmark = InstallBenchmark("");
    Calls();
    struct Case
    {
        int Destroyed;
        int Left;
        int Calls;
    };
    // Below the target the count stays and nobody is told. At 3 it returns to 0 with one call, and
    // at 5 it also becomes 0: the two gems beyond the target are not carried over.
    const Case cases[] = {{2, 2, 0}, {3, 0, 1}, {5, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Destroyed);
        Field().GetGameInfo().DestroyedGems = c.Destroyed;
        benchmark->OnGemDestroyed();
        EXPECT_EQ(c.Left, Field().GetDestroyedGems());
        EXPECT_EQ(c.Calls, Count(Calls(), "game.OnBenchmarkUpdateGemBar()"));
    }
}

TEST_F(StrategiesTest, PastTheTotalDelayTheBenchmarkFinishesOnceAndTheFieldDropsIt)
{
    // The total delay runs from the start and does not wait for the pre-start delay, which is far
    // longer here.
    InstallBenchmark(R"(total_delay="100" pre_start_delay="100000")");
    // Six frames of 16 ms stay below the 100; the single frame further down brings 112 and ends
    // the benchmark.
    Advance(96.0f);
    EXPECT_EQ(0, Count(Calls(), "game.OnFinishBenchmark"));
    EXPECT_TRUE(Field().HasStrategy());
    Frame(16.0f);
    EXPECT_FALSE(Field().HasStrategy());
    // More frames after the finish, to show that the hook is not called a second time.
    Advance(200.0f);
    EXPECT_EQ(1, Count(Calls(), "game.OnFinishBenchmark()"));
}

TEST_F(StrategiesTest, TheBenchmarkPlaysTheSameGameWhateverTheRuntimeGeneratorHeldBefore)
{
    // Every timer short, so totems, bonuses and blows all play within the run.
    const char* const attributes = R"(pre_start_delay="0" totem_time="200" bonus_delay="100" blow_delay="150")";
    const uint32_t seeds[] = {1, 7, 0x9E3779B9u};
    std::vector<std::string> first_rows;
    std::string first_hash;
    // Bonuses play: the lightning's tails fly.
    LoadFireTail();
    for (uint32_t seed : seeds)
    {
        SCOPED_TRACE(seed);
        MakeField();
        // Seeded after the field is made and before the benchmark is installed, so each run meets
        // the generator in a different state.
        oxel::misc::RuntimeSrand(seed);
        const std::string start = Field().GetHash();
        InstallBenchmark(attributes);
        Advance(3000.0f);
        ASSERT_TRUE(Field().HasStrategy());
        // Shows that something was played; otherwise the runs could agree simply because no field
        // had changed.
        EXPECT_NE(start, Field().GetHash());
        // The first seed supplies the rows and the hash which the other two have to match.
        if (first_hash.empty())
        {
            first_rows = Rows();
            first_hash = Field().GetHash();
            continue;
        }
        EXPECT_EQ(first_rows, Rows());
        EXPECT_EQ(first_hash, Field().GetHash());
    }
}

TEST_F(StrategiesTest, TotemsStartAfterThePreStartDelayWithTheColoursOfTheTotemCursor)
{
    // The bonus and blow delays lie far beyond the run, so every recorded match comes from a
    // totem.
    auto* benchmark =
        InstallBenchmark(R"(pre_start_delay="64" totem_time="100" bonus_delay="100000" blow_delay="100000")");
    // Until 64 ms nothing; from the frame that reaches it the totem timer grows 16 a frame and
    // has passed 100 after the 7th of them.
    Advance(64.0f + 6 * 16.0f);
    EXPECT_EQ(0, Count(Calls(), "game.OnPlayerDestroyMatch"));
    // The totem cursor starts at 300 and draws twice for each totem: first the number that decides
    // between two and three uses, then the colour.
    const int triple = benchmark->GetTableEntry(300);
    const int colour = int(std::floor(benchmark->GetTableEntry(301) / 32767.001 * 7));
    // Colour 3 is used twice whatever the first number says. The others get a third use when that
    // number is above the default probability of 0.5, which the attributes leave unchanged.
    const int uses = colour == 3 ? 2 : (triple / 32767.0f > 0.5f ? 3 : 2);
    Frame(16.0f);
    const std::string expected = "game.OnPlayerDestroyMatch(" + std::to_string(colour) + ")";
    // Reading the calls here empties the list, so the counts below leave out this first use.
    EXPECT_EQ(expected, Calls());
    // The colour is used its count of times, once the timer has passed the totem time again
    // (7 frames), then another one comes.
    Advance(112.0f * (uses - 1));
    EXPECT_EQ(uses - 1, Count(Calls(), expected));
    // Eight frames, enough for one more match but not for two. Its colour comes from the next pair
    // of draws and differs from the first one in this table.
    Advance(128.0f);
    const std::string next = Calls();
    EXPECT_EQ(1, Count(next, "game.OnPlayerDestroyMatch("));
    EXPECT_EQ(0, Count(next, expected));
}

TEST_F(StrategiesTest, ABonusOrABlowWaitsOnItsChosenCellWhileTheCellIsLocked)
{
    // A blow is recognised by its sound alone, so the sound has to be counted; a bonus is seen on
    // the cap itself.
    EnableSounds({L"bonus_tnt_use"});
    struct Case
    {
        const char* Name;
        const char* Attributes;
        CBenchmarkStrategy::Cursors Cursor;
        int Start;
    };
    // Each case makes one timer short and puts the others out of reach, so the cursor under test
    // is moved by one kind of action.
    const Case cases[] = {
        {"bonus", R"(pre_start_delay="0" totem_time="100000" bonus_delay="50" blow_delay="100000")",
         CBenchmarkStrategy::CursorBonuses, 5000},
        {"blow", R"(pre_start_delay="0" totem_time="100000" bonus_delay="100000" blow_delay="50")",
         CBenchmarkStrategy::CursorBlows, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        MakeField();
        auto* benchmark = InstallBenchmark(c.Attributes);
        // The row is drawn before the column. For the blow the entries are 175 and 400; times 8
        // over 32767.001 both stay below 1, so its cell is (0, 0).
        const int y = int(std::floor(benchmark->GetTableEntry(c.Start) / 32767.001 * 8));
        const int x = int(std::floor(benchmark->GetTableEntry(c.Start + 1) / 32767.001 * 8));
        // Gives 1 to 6. It is compared only in the bonus case, where it is the third draw.
        const int kind = 1 + int(std::floor(benchmark->GetTableEntry(c.Start + 2) / 32767.001 * 6));
        CFieldCell* cell = Field().GetCell(x, y);
        // The sound may already have been played in an earlier case, so only an increase counts as
        // a blow.
        const int blows = CountSoundPlays(L"bonus_tnt_use");
        // The field drop holds every cell for a while: the cell stays chosen until it is free.
        bool acted = false;
        // At most 300 frames, 4800 ms, so a benchmark that never acts fails at the assertion after
        // the loop.
        for (int frame = 0; frame < 300 && !acted; ++frame)
        {
            // Read before the frame, because the action itself may change whether the cell is
            // free.
            const bool free = cell->IsFree();
            Frame(16.0f);
            acted = c.Start == 0 ? CountSoundPlays(L"bonus_tnt_use") > blows
                                 : cell->GetCap() && cell->GetCap()->HasBonus();
            if (acted)
            {
                EXPECT_TRUE(free) << "acted on a locked cell at frame " << frame;
            }
            else
            {
                // Chosen (two draws made) and free, it would have acted.
                EXPECT_FALSE(free && benchmark->GetCursor(c.Cursor) == c.Start + 2) << frame;
            }
        }
        ASSERT_TRUE(acted);
        if (c.Start != 0)
        {
            EXPECT_EQ(kind, cell->GetCap()->GetBonus());
            // The fourth draw sets the force, from 1 to 4.
            EXPECT_EQ(1 + int(std::floor(benchmark->GetTableEntry(c.Start + 3) / 32767.001 * 4)),
                      cell->GetCap()->GetBonusForce());
        }
        // Takes the benchmark off before the next round makes a new field and installs another.
        Field().DropStrategy();
    }
}

// The red-totem tutorial.

TEST_F(StrategiesTest, TheRedTotemTutorialCountsTheMatchesOfItsColourDown)
{
    // Red (2) along the top row, yellow (1) below.
    SetCaps({"2 2 2 3", "1 1 1 0"});
    // The tutorial is not installed on the field here; its match callback is called directly with
    // these cells, and it finds the colour from their caps.
    std::vector<CFieldCell*> red = {Field().GetCell(0, 0), Field().GetCell(1, 0), Field().GetCell(2, 0)};
    std::vector<CFieldCell*> yellow = {Field().GetCell(0, 1), Field().GetCell(1, 1), Field().GetCell(2, 1)};
    struct Case
    {
        int Count;
        int MatchesToFinish;
    };
    // A count of 0 or less ends at the first match too, as 1 does.
    const Case cases[] = {{2, 2}, {1, 1}, {0, 1}, {-3, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Count);
        CTotemTutorialStrategy tutorial(CFieldCap::CapTypeRed, c.Count);
        tutorial.OnPlayerMatch(yellow);
        // A match without cells has no colour to compare and must not count either.
        tutorial.OnPlayerMatch({});
        EXPECT_EQ("", Calls()) << "another colour does not count";
        for (int match = 1; match < c.MatchesToFinish; ++match)
        {
            tutorial.OnPlayerMatch(red);
            // The mean of the caps' centres: (0 + 83 + 166) / 3 + 41, 41.
            EXPECT_EQ("totem_tutorial.TutorialOnRedTotem(124, 41)", Calls());
            EXPECT_FALSE(tutorial.IsFinished());
        }
        tutorial.OnPlayerMatch(red);
        EXPECT_EQ("totem_tutorial.OnFinishTutorial()", Calls());
        EXPECT_TRUE(tutorial.IsFinished());
        EXPECT_FALSE(tutorial.IsActive());
        // A further match of the right colour must neither report a place nor finish a second
        // time.
        tutorial.OnPlayerMatch(red);
        EXPECT_EQ("", Calls()) << "once finished, nothing more";
    }
}

TEST_F(StrategiesTest, TheRedTotemTutorialAllowsOnlyTheCellsOfMovesOfItsColour)
{
    // Red moves: (2, 1) up into (2, 0); yellow: (2, 3) up into (2, 2).
    SetCaps({"2 2 3 4", "4 5 2 0", "1 1 5 0", "5 0 1 2"});
    // The count of 2 does not matter here, as no match is made; the tutorial only has to stay
    // unfinished while the cells are checked.
    Field().SetStrategy(new CTotemTutorialStrategy(CFieldCap::CapTypeRed, 2));
    Frame(16.0f);
    // Both ends of the red move can be selected, so the player may start the swap from either. The
    // yellow move's source at (2, 3) and the corner, which is in neither move, are refused.
    EXPECT_TRUE(Field().CanSelectCell(2, 1));
    EXPECT_TRUE(Field().CanSelectCell(2, 0));
    EXPECT_FALSE(Field().CanSelectCell(2, 3));
    EXPECT_FALSE(Field().CanSelectCell(7, 7));
    // Without a move of its colour, everything is selectable.
    Field().SetStrategy(new CTotemTutorialStrategy(CFieldCap::CapTypeViolet, 2));
    // The new strategy replaces the red one. These caps offer no violet move, and refusing every
    // cell would leave the player stuck.
    Frame(16.0f);
    EXPECT_TRUE(Field().CanSelectCell(7, 7));
}

// The first-move tutorial.

class FirstMoveTutorialTest : public StrategiesTest
{
protected:
    // The caps and the window offset are set before the tutorial is made. The offset of 100 and 50
    // makes window points differ from field points, so the hook's arguments show that it was
    // added.
    FirstMoveTutorialTest()
    {
        // The gem on (2, 1) moves up into (2, 0) and lines up with the two yellows left of it.
        SetCaps({"1 1 2 3", "4 5 1g 0"});
        Field().SetOffsetOnGameWindow(oxel::misc::Vector<float>(100.0f, 50.0f));
        Tutorial = new CFirstMoveTutorialStrategy(Field(), CFieldCap::CapTypeYellow, 100.0f);
        Field().SetStrategy(Tutorial);
    }

    // Into state 3: the delay, then a match of the player.
    void FrameTheMove()
    {
        // Seven frames of 16 ms, the first multiple past the tutorial's delay of 100.
        Advance(112.0f);
        ASSERT_EQ(1, Tutorial->GetState());
        // An empty match is enough: in state 1 the tutorial moves on at a match whatever its cells
        // are.
        Tutorial->OnPlayerMatch({});
        ASSERT_EQ(2, Tutorial->GetState());
        Frame(16.0f);
        ASSERT_EQ(3, Tutorial->GetState());
    }

    // The cells of the framed move and its run: source, target and the two yellows.
    static bool InMove(int _x, int _y)
    {
        // Four cells of the 64, which leaves 60 to be locked.
        return (_x == 2 && (_y == 0 || _y == 1)) || (_y == 0 && _x < 2);
    }

    // Owned by the field: it dangles once the tutorial has finished or another strategy has taken
    // its place.
    CFirstMoveTutorialStrategy* Tutorial = nullptr;
};

TEST_F(FirstMoveTutorialTest, AfterTheDelayTheColourIsHintedAndAMatchStartsTheSearch)
{
    EXPECT_TRUE(Field().GetMovesSearcher().IsCollectCells());
    // Six frames, 96 ms, fall short of the delay of 100; the next one reaches 112 and shows the
    // hint. A hint of -1 means that no colour is hinted.
    Advance(96.0f);
    EXPECT_EQ(0, Tutorial->GetState());
    EXPECT_EQ(-1, Field().GetHintCapType());
    Frame(16.0f);
    EXPECT_EQ(1, Tutorial->GetState());
    EXPECT_EQ(CFieldCap::CapTypeYellow, Field().GetHintCapType());
    Tutorial->OnPlayerMatch({});
    EXPECT_EQ(2, Tutorial->GetState());
    EXPECT_EQ(-1, Field().GetHintCapType());
    // Nothing is framed while effects run.
    Field().AddLuaEffect();
    Frame(16.0f);
    EXPECT_EQ(2, Tutorial->GetState());
    // Balances the effect added above; while it is counted the field is busy and the tutorial
    // stays in state 2.
    Field().RemoveLuaEffect();
    Frame(16.0f);
    EXPECT_EQ(3, Tutorial->GetState());
}

TEST_F(FirstMoveTutorialTest, TheFramedMoveIsTheOnlyOneAndEveryCellOutsideItHoldsOneLock)
{
    FrameTheMove();
    // The gem's centre on the window; the box of the run from (0, 0) to (3, 2) cells, on the window.
    const std::string calls = Calls();
    // Cells are 83 wide with their centre at 41. The gem on (2, 1) is at 2 * 83 + 41 + 100 = 307
    // and 83 + 41 + 50 = 174. The box starts at the offset and is 3 * 83 = 249 by 2 * 83 = 166.
    EXPECT_EQ(1, Count(calls, "gameplay_tutorial.ShowGemMatchTutorial(307, 174, 100, 50, 249, 166)")) << calls;
    EXPECT_EQ(1, Count(calls, "gameplay_tutorial."));
    EXPECT_EQ(CFieldCap::CapTypeYellow, Field().GetHintCapType());
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
        {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            // Exactly one lock, so that giving back one for each cell is enough to free the field.
            EXPECT_EQ(InMove(x, y) ? 0 : 1, Field().GetCell(x, y)->GetLockCount());
            // The two yellows of the run are unlocked but still refused; only the source and the
            // target may be selected.
            EXPECT_EQ((x == 2 && y < 2), Field().CanSelectCell(x, y));
        }
    Frame(16.0f);
    // Read after one more frame, when the field's own list of moves has been reduced to the framed
    // one.
    ASSERT_EQ(1u, Field().GetPossibleMoves().size());
    const MoveInfo& move = Field().GetPossibleMoves().front();
    EXPECT_EQ(Field().GetCell(2, 1), move.SourceCell);
    EXPECT_EQ(Field().GetCell(2, 0), move.TargetCell);
    EXPECT_EQ(CFieldCap::CapTypeYellow, move.CapType);

    // The move frees the locks and ends the tutorial.
    Click(2, 1);
    Click(2, 0);
    Advance(448.0f);                            // the swap
    // Finished by the match, the tutorial is dropped in the same frame.
    Tutorial = nullptr;
    EXPECT_FALSE(Field().HasStrategy());
    EXPECT_EQ(0, Field().GetCell(7, 7)->GetLockCount()) << "far from the move, at once";
    EXPECT_EQ(1, Count(Calls(), "gameplay_tutorial.DestroyMatcGem()"));
    EXPECT_EQ(-1, Field().GetHintCapType());
    Settle();
    // Checked only at rest, since the cascade after the match locks cells for a while on its own
    // account.
    EXPECT_EQ(0, CountLockedCells());
}

TEST_F(FirstMoveTutorialTest, ATutorialTakenOffWhileItFramesItsMoveGivesItsLocksBack)
{
    const char* const ways[] = {"DropStrategy", "SetStrategy", "field gone"};
    for (const char* way : ways)
    {
        SCOPED_TRACE(way);
        // Every way starts from a new field with the same caps, as the previous round has ended or
        // replaced its tutorial.
        MakeField();
        SetCaps({"1 1 2 3", "4 5 1g 0"});
        Tutorial = new CFirstMoveTutorialStrategy(Field(), CFieldCap::CapTypeYellow, 100.0f);
        Field().SetStrategy(Tutorial);
        FrameTheMove();
        // All 64 cells but the four of the move, so the later count of 0 shows that locks were
        // really given back.
        ASSERT_EQ(60, CountLockedCells());
        if (std::string(way) == "DropStrategy")
            Field().DropStrategy();
        else if (std::string(way) == "SetStrategy")
            Field().SetStrategy(new CTotemTutorialStrategy(CFieldCap::CapTypeRed, 1));
        else
        {
            MakeField();                        // the cells go after the strategy: nothing dangles
            continue;
        }
        EXPECT_EQ(0, CountLockedCells());
        EXPECT_TRUE(Field().CanSelectCell(5, 5));
    }
}

// The script names.

TEST_F(StrategiesTest, ScriptsMakeTheStrategiesAndHandThemToTheField)
{
    using oxel::test::ApiRow;
    // The expected script names with their bases, arguments and results; CheckApi returns a line
    // for each difference, so an empty list means that they agree.
    const ApiRow rows[] = {
        oxel::test::Class("brim.strategy.CBaseFieldStrategy"),
        oxel::test::Class("brim.strategy.CFirstMoveTutorialStrategy", "brim.strategy.CBaseFieldStrategy"),
        oxel::test::Class("brim.strategy.CTotemTutorialStrategy", "brim.strategy.CBaseFieldStrategy"),
        oxel::test::Class("brim.strategy.CBenchmarkStrategy", "brim.strategy.CBaseFieldStrategy"),
        oxel::test::Method<const oxel::core::CSettingsGroup*>("brim.strategy.CBenchmarkStrategy.Load",
                                                               oxel::test::NonConst, "void"),
        oxel::test::Method<>("brim.strategy.CBenchmarkStrategy.GetId", oxel::test::Const, "const wstring&"),
        oxel::test::Function<CGameField&, CFieldCap::CapTypes, float>("brim.strategy.CreateFirstMoveTutorial",
                                                                       "CFirstMoveTutorialStrategy*"),
        oxel::test::Function<CFieldCap::CapTypes, int>("brim.strategy.CreateRedTotemTutorial",
                                                        "CTotemTutorialStrategy*"),
    };
    const std::vector<std::string> failures = oxel::test::CheckApi(*Lua, "brim.strategy", rows);
    EXPECT_TRUE(failures.empty()) << oxel::test::JoinLines(failures);

    // Publishes the field to the scripts as game.field, which the code below hands to the
    // strategies.
    ASSERT_TRUE(SetLuaGameField(*Lua, &Field()));
    WriteFile("benchmark.xml", R"(<benchmark id="scripted" total_delay="5"/>)");
    // The results are put into globals because a chunk's locals are gone when it ends, and the
    // next lines read them in separate chunks. The creator of the benchmark is found in brim
    // itself and not in brim.strategy, which the last assignment checks.
    ASSERT_TRUE(Lua->Run(R"lua(
        local file = oxel.core.CSettings()
        file.LoadXml("benchmark.xml")
        local benchmark = brim.CreateCBenchmarkStrategy(game.field)
        benchmark.Load(file.GetChild("benchmark", false))
        benchmark_id = tostring(benchmark.GetId())
        game.field.SetStrategy(benchmark)
        in_strategy_table = brim.strategy.CreateCBenchmarkStrategy ~= nil
    )lua"));
    EXPECT_EQ("scripted", oxel::test::EvaluateResult(*Lua, "result = benchmark_id"));
    EXPECT_EQ("false", oxel::test::EvaluateResult(*Lua, "result = tostring(in_strategy_table)"));
    EXPECT_TRUE(Field().HasStrategy());
    // Two frames of 16 ms are well past the total delay of 5, so the field has finished and
    // dropped the benchmark.
    Advance(32.0f);
    EXPECT_FALSE(Field().HasStrategy()) << "the scripts' benchmark finished after 5 ms";

    ASSERT_TRUE(Lua->Run(R"lua(
        game.field.SetStrategy(brim.strategy.CreateFirstMoveTutorial(game.field, brim.CFieldCap.CapTypeRed, 250))
    )lua"));
    EXPECT_NE(nullptr, dynamic_cast<CFirstMoveTutorialStrategy*>(Field().GetStrategy()));
    // The colour is given as a plain number, 2 for red, and the 3 is the count of matches.
    ASSERT_TRUE(Lua->Run("game.field.SetStrategy(brim.strategy.CreateRedTotemTutorial(2, 3))"));
    EXPECT_NE(nullptr, dynamic_cast<CTotemTutorialStrategy*>(Field().GetStrategy()));
    // Withdraws the field from the scripts before the fixture destroys it.
    SetLuaGameField(*Lua, nullptr);
}

}  // namespace

namespace {

// The staged data, read from the program's folder.

TEST(StrategySampleData, TheSampleBenchmarkHasTheDefaultsAndTheIdSample)
{
    oxel::core::CSettings file;
    ASSERT_TRUE(file.LoadXml(L"properties/constants.xml"));
    const oxel::core::CSettingsGroup* benchmark = file.GetChild(L"Constants").GetChildRef(L"benchmark");
    ASSERT_NE(nullptr, benchmark);
    EXPECT_EQ(L"sample", benchmark->GetStringValue(std::wstring(L"id")));
    // These numbers are held exactly by a float, so they can be compared without a tolerance.
    const std::pair<const wchar_t*, float> values[] = {{L"totem_time", 400.0f},     {L"blow_delay", 250.0f},
                                                       {L"bonus_delay", 150.0f},    {L"total_delay", 60000.0f},
                                                       {L"pre_start_delay", 2000.0f}, {L"triple_totem_probability", 0.5f}};
    for (const auto& [name, value] : values)
        EXPECT_EQ(value, benchmark->GetFloatValue(name)) << oxel::misc::ToNarrow(name);
}

TEST(StrategySampleData, TheGameScriptAnswersEveryHookOfTheStrategies)
{
    brim::CApp app;
    oxel::lua::CLua lua(L"", false);
    // Both sets of names are registered before the main script runs, as the script may use them
    // while it loads.
    oxel::lua::RegisterFrameworkApi(lua);
    brim::RegisterLuaApi(lua);
    ASSERT_TRUE(lua.Run(std::string("dofile('scripts/main.lua')")));
    for (const char* hook : {"gameplay_tutorial.ShowGemMatchTutorial", "gameplay_tutorial.DestroyMatcGem",
                             "totem_tutorial.TutorialOnRedTotem", "totem_tutorial.OnFinishTutorial",
                             "game.OnBenchmarkUpdateGemBar", "game.OnFinishBenchmark"})
        EXPECT_EQ("function", oxel::test::EvaluateResult(lua, std::string("result = type(") + hook + ")")) << hook;
    // The framed move is kept for the scripts until it is made.
    ASSERT_TRUE(lua.Run(std::string("gameplay_tutorial.ShowGemMatchTutorial(307, 174, 100, 50, 249, 166)")));
    // The fifth argument is the width of the framed box, the same 249 that the tutorial sends for
    // a run of three cells.
    EXPECT_EQ("249", oxel::test::EvaluateResult(lua, "result = gameplay_tutorial.frame.width"));
    ASSERT_TRUE(lua.Run(std::string("gameplay_tutorial.DestroyMatcGem()")));
    // Once the move has been made the script must forget the frame, or it would still be there for
    // the next tutorial.
    EXPECT_EQ("<nil>", oxel::test::EvaluateResult(lua, "result = gameplay_tutorial.frame"));
}

}  // namespace
