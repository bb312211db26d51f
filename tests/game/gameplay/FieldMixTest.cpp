// Mixing the caps: the draws of an exchange, the steel, chain and bonus rules, the shuffle's
// guarantees over many seeds, the gems taken off, and the bound on refused tries.
#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "game/effects/MixCaps.h"
#include "game/effects/visual/CompositeParticleEffect.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/misc/GameMath.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/LogRecorder.h"
#include "tools/field_text/FieldText.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <utility>
#include <string>
#include <vector>

using namespace brim;

namespace {

// The draws of the exchanges: scripted ones first, then the game's own; each one recorded.
std::deque<int> g_Script;
// Holds every value handed out, scripted or not, so its size is also the number of draws made. It
// is a global, like the script, because the field takes a plain function that can carry no state;
// the fixture's constructor clears both for each test.
std::vector<int> g_Drawn;

// Scripted values are returned as they are, without a check against _n, so a script must keep to
// the range of the draw it answers. Once the script is empty the draws follow the runtime's seed.
int RecordingRandom(int _n)
{
    int value = 0;
    if (!g_Script.empty())
    {
        value = g_Script.front();
        g_Script.pop_front();
    }
    else
    {
        value = misc::Random(_n);
    }
    g_Drawn.push_back(value);
    return value;
}

// Builds a quiet field for each test and offers ways to look at it from outside: where each cap
// stands, which effects run, and what matches and moves there are. Calls() returns the recorded
// script calls and empties the record, so the constructor's last line drops those made while the
// field was set up.
class FieldMixTest : public test::CFieldFixture
{
protected:
    FieldMixTest()
    {
        g_Script.clear();
        g_Drawn.clear();
        effects::CMixCaps::LoadSettings();
        SetStartField(QuietRows());
        MakeField();
        Calls();
    }

    // Sets the state before any exchange: each entry names its own cell. An exchange swaps two
    // entries along with the caps, so afterwards an entry tells where the cap now standing in that
    // cell came from.
    void ResetOrigins()
    {
        for (int x = 0; x < CGameField::FieldSize; ++x)
            for (int y = 0; y < CGameField::FieldSize; ++y)
                m_Origins[x][y] = CGameField::MixOrigin{x, y};
    }

    // Every cell's cap and where it stands.
    std::map<const CFieldCap*, std::pair<int, int>> Places()
    {
        // The key is the cap's address, so a cap can be followed through a shuffle even when
        // others look the same. Empty cells have no entry.
        std::map<const CFieldCap*, std::pair<int, int>> places;
        for (int x = 0; x < CGameField::FieldSize; ++x)
            for (int y = 0; y < CGameField::FieldSize; ++y)
                if (const CFieldCap* cap = Field().GetCell(x, y)->GetCap())
                    places[cap] = {x, y};
        return places;
    }

    int MixGemOuts()
    {
        int count = 0;
        for (const auto* effect : Field().GetEffectLists().GetVisualEffects())
        {
            const auto* composite = dynamic_cast<const effects::visual::CCompositeParticleEffect*>(effect);
            count += composite && composite->GetName() == "MixGemOut" ? 1 : 0;
        }
        return count;
    }

    // Parses the token into a local cap and gives the cell a copy on the heap. A failed
    // ASSERT_TRUE only leaves this helper; the calling test goes on with the old cap in place.
    void Put(int _x, int _y, const std::string& _token)
    {
        CFieldCap cap;
        ASSERT_TRUE(field_text::ParseCap(_token, cap));
        Field().GetCell(_x, _y)->SetCap(new CFieldCap(cap));
    }

    CFieldCell (&Cells())[CGameField::FieldSize][CGameField::FieldSize] { return Field().GetCells(); }

    // The ready matches and the possible moves of the arrangement, looked at with the mix's
    // locks lifted for a moment.
    std::pair<int, size_t> MatchesAndMoves()
    {
        // Takes one lock from each cell without asking whether it has one, so this may be called
        // only while the mix holds the field. The loop at the end puts the same number back;
        // without it the locks would no longer balance when the mix releases its own.
        for (int x = 0; x < CGameField::FieldSize; ++x)
            for (int y = 0; y < CGameField::FieldSize; ++y)
                Field().GetCell(x, y)->DecLock();
        const int matches = Field().CheckMatches(false);
        CMovesSearcher::MovesT moves;
        Field().GetMovesSearcher().Search(moves);
        for (int x = 0; x < CGameField::FieldSize; ++x)
            for (int y = 0; y < CGameField::FieldSize; ++y)
                Field().GetCell(x, y)->AddLock();
        return {matches, moves.size()};
    }

    // The mix runs as an effect in the field's list, so its presence there tells whether it is
    // still under way.
    bool Mixing()
    {
        for (const auto* effect : Field().GetEffectLists().GetEffects())
            if (dynamic_cast<const effects::CMixCaps*>(effect))
                return true;
        return false;
    }

    CGameField::MixOrigins m_Origins;
};

TEST_F(FieldMixTest, AnExchangeDrawsPFirstXThenYAndQYThenXAndARefusedTryRedrawsAll)
{
    Field().SetMixRandom(&RecordingRandom);
    ResetOrigins();
    // P (0, 0); Q (x 1, y 0) lies in P's row: refused. Then P (0, 0), Q (x 1, y 5).
    g_Script = {0, 0, 0, 1, 0, 0, 5, 1};
    const int from = Field().GetCell(0, 0)->GetCap()->GetType();
    const int to = Field().GetCell(1, 5)->GetCap()->GetType();
    int tries = CGameField::MaxMixTries;
    // The two -1 leave the first cell to be drawn as well. tries is passed by reference and keeps
    // its value over calls, so one allowance can serve a whole mix.
    ASSERT_TRUE(Field().TryRandomSwap(m_Origins, Cells(), 4, -1, -1, tries));
    EXPECT_EQ(CGameField::MaxMixTries - 1, tries) << "one refused try taken from the mix's";
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 0, 0, 5, 1}), g_Drawn);
    EXPECT_EQ(to, Field().GetCell(0, 0)->GetCap()->GetType());
    EXPECT_EQ(from, Field().GetCell(1, 5)->GetCap()->GetType());
    // The entries have changed places: the cap now at (0, 0) came from (1, 5), and the other way
    // round.
    EXPECT_EQ(1, m_Origins[0][0].X);
    EXPECT_EQ(5, m_Origins[0][0].Y);
    EXPECT_EQ(0, m_Origins[1][5].X);
    EXPECT_EQ(0, m_Origins[1][5].Y);

    // A given first cell draws only Q, row first.
    g_Drawn.clear();
    ResetOrigins();
    // Row 6, then column 3, which makes Q (3, 6). It differs from (2, 2) in both row and column,
    // so the first try is accepted and no further draw is made.
    g_Script = {6, 3};
    ASSERT_TRUE(Field().TryRandomSwap(m_Origins, Cells(), 4, 2, 2, tries));
    EXPECT_EQ((std::vector<int>{6, 3}), g_Drawn);
    EXPECT_EQ(3, m_Origins[2][2].X);
    EXPECT_EQ(6, m_Origins[2][2].Y);
}

TEST_F(FieldMixTest, SteelTradesByTheLevelsChainAndBonusRules)
{
    struct Case
    {
        const char* Name;
        const char* P;                      // the caps at P (0, 0) and Q (3, 3)
        const char* Q;
        bool ChainOnSteel;
        bool BonusOnSteel;
        bool Accepted;
    };
    // In the tokens 7 is a steel cap, c adds a chain and b1 a bonus. A steel cap refuses a partner
    // with a chain or a bonus unless the matching setting allows it, whichever of the two cells
    // holds the steel; two plain steel caps may trade.
    const Case cases[] = {
        {"two colours", "1c", "2b1", false, false, true},
        {"steel and a chained partner", "7", "2c", false, false, false},
        {"a chained partner of a steel at Q", "2c", "7", false, false, false},
        {"chains allowed on steel", "7", "2c", true, false, true},
        {"a steel at P and a partner with a bonus", "7", "2b1", false, false, false},
        {"bonuses allowed on steel", "7", "2b1", false, true, true},
        {"a steel at P and a plain partner", "7", "2", false, false, true},
        {"a partner with a bonus and a steel at Q", "2b1", "7", false, false, false},
        {"a plain partner and a steel at Q", "2", "7", false, false, true},
        {"two steel caps", "7", "7", false, false, true},
    };
    Field().SetMixRandom(&RecordingRandom);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        MakeField();
        Put(0, 0, c.P);
        Put(3, 3, c.Q);
        // The settings are changed on a finished field, so the exchange has to read them when it
        // tries a pair and not when the field is made.
        Settings().ChainOnSteel = c.ChainOnSteel;
        Settings().BonusOnSteel = c.BonusOnSteel;
        ResetOrigins();
        // Q (3, 3), then, when refused, Q (x 5, y 6): a quiet partner in any case.
        g_Script = {3, 3, 6, 5};
        // Set after MakeField, so that the field of this case draws from the script.
        Field().SetMixRandom(&RecordingRandom);
        int tries = CGameField::MaxMixTries;
        ASSERT_TRUE(Field().TryRandomSwap(m_Origins, Cells(), 4, 0, 0, tries));
        // The origin tells which partner was taken: column 3 is the first one, column 5 the
        // second, reached only after a refusal.
        EXPECT_EQ(c.Accepted ? 3 : 5, m_Origins[0][0].X);
        g_Script.clear();
    }
}

TEST_F(FieldMixTest, OverManySeedsTheShuffleMovesCapsFarLeavesNoMatchAndEnoughMovesAndTakesTheGems)
{
    struct Layout
    {
        const char* Name;
        std::vector<std::string> Rows;      // over the quiet field
        bool ChainOnSteel;
        // The search sees the copies, whose chains stay in place and whose empty cells hold
        // colours: only without those is the count of moves the real field's.
        bool MovesAsSearched;
    };
    // An empty row string leaves that row of the quiet field as it is, and a short row changes
    // only its first cells. A dot is an empty cell and g marks a gem.
    const Layout layouts[] = {
        {"three gems", {"1g 2 4", "", "4 5 4g", "", "", "4 5 0 1 2 2g"}, false, true},
        {"steel", {"7 3 7", "", "", "2 3 4 5 7", "", "", "7"}, false, true},
        {"steel and chains", {"7 3 2c", "2 3c 4 7", "", "0 1 2 3 7 0c", "", "", "1 5c 3 4 5 0 7"}, false, false},
        {"steel with chains allowed on it", {"7 1c", "2c 7"}, true, false},
        {"empty cells and a bonus", {". . . 3b2", "", ". ."}, false, false},
    };
    for (const Layout& layout : layouts)
    {
        for (uint32_t seed = 1; seed <= 12; ++seed)
        {
            SCOPED_TRACE(std::string(layout.Name) + ", seed " + std::to_string(seed));
            // The field is made anew for each seed, because the number of gem effects is compared
            // exactly and effects of an earlier round would be counted too.
            SetStartField(QuietRows());
            MakeField();
            Settings().ChainOnSteel = layout.ChainOnSteel;
            SetCaps(layout.Rows);
            // Counted from the caps on the field, so the expected numbers follow the layouts when
            // these are edited.
            int gems = 0, steel = 0, chains = 0;
            for (const auto& [cap, place] : Places())
            {
                gems += cap->IsGem() ? 1 : 0;
                steel += cap->IsSteel() ? 1 : 0;
                chains += cap->IsChain() ? 1 : 0;
            }
            const int steel_count = Field().GetSteelCount();
            const int chain_count = Field().GetChainCount();
            const auto before = Places();
            // Seeded directly before the mix, so draws made while the field was built have no
            // influence and a failing seed can be repeated alone.
            oxel::misc::RuntimeSrand(seed);
            Field().MixCaps();

            // One effect for each gem taken off. The cap that carried the gem stays on the field,
            // which the size check below confirms.
            EXPECT_EQ(gems, MixGemOuts());
            EXPECT_EQ(0, Field().GetGemsOnField());
            EXPECT_EQ(steel_count, Field().GetSteelCount());
            EXPECT_EQ(chain_count, Field().GetChainCount());
            const auto after = Places();
            EXPECT_EQ(before.size(), after.size()) << "every real cap stays on the field";
            int steel_after = 0, chains_after = 0;
            for (const auto& [cap, place] : after)
            {
                EXPECT_FALSE(cap->IsGem());
                steel_after += cap->IsSteel() ? 1 : 0;
                chains_after += cap->IsChain() ? 1 : 0;
                const auto old = before.find(cap);
                // Together with the equal sizes this shows that the same cap objects are on the
                // field as before: none was replaced by a copy.
                ASSERT_NE(old, before.end());
                const int dx = place.first - old->second.first;
                const int dy = place.second - old->second.second;
                // A cap may end where it began; the rules on distance hold only for those that
                // moved.
                if (dx == 0 && dy == 0)
                    continue;
                EXPECT_NE(0, dx * dy) << "a moved cap leaves its row and its column";
                // With both differences non-zero, the only step this rules out is the one to a
                // diagonal neighbour, 1 + 1 = 2; the next shortest gives 1 + 4 = 5.
                EXPECT_GE(dx * dx + dy * dy, 4);
                // It is drawn where it stood.
                const CFieldCell& cell = *Field().GetCell(place.first, place.second);
                // The offset leads back to the old cell. A cap moved from column 1 to column 4 has
                // dx = 3 and offset -249, and 4 * 83 - 249 = 83 is the left edge of column 1.
                EXPECT_EQ(-dx * 83.0f, cell.GetCapOffset().X);
                EXPECT_EQ(-dy * 83.0f, cell.GetCapOffset().Y);
            }
            EXPECT_EQ(steel, steel_after);
            EXPECT_EQ(chains, chains_after);
            EXPECT_EQ(64, CountLockedCells()) << "the mix holds every cell";
            // Must follow the check of the locks, since the helper relies on one lock in every
            // cell.
            const auto [matches, moves] = MatchesAndMoves();
            EXPECT_EQ(0, matches);
            if (layout.MovesAsSearched)
            {
                EXPECT_GE(moves, 5u);
            }
        }
    }
}

// Draws the same numbers as the game's own function, but as a function set from outside, so the
// field has to call it for each draw.
int GameRandom(int _n)
{
    return misc::Random(_n);
}

TEST_F(FieldMixTest, TheShortWayOfTheGamesDrawsShufflesAsTheGamesRandomFunctionDoes)
{
    std::vector<std::vector<std::string>> results;
    // The first round leaves the field's own way of drawing in place, the second sets GameRandom.
    // Both start from the same caps and the same seed, so a differing value or number of draws
    // would lead to another arrangement.
    for (bool own : {false, true})
    {
        MakeField();
        SetCaps({"1g 2 7", "", "3c 4b1"});
        if (own)
            Field().SetMixRandom(&GameRandom);
        oxel::misc::RuntimeSrand(11);
        Field().MixCaps();
        results.push_back(Rows());
    }
    EXPECT_EQ(results[0], results[1]);
    // For a range of 8 the scaled division equals a shift by 12 bits. At the first border 4095
    // gives 0.9998, so 0, and 4096 gives 1.00003, so 1; the added 0.001 keeps 32767 just below 8,
    // so 7.
    for (int r = 0; r <= oxel::misc::RuntimeRandMax; ++r)
        ASSERT_EQ(static_cast<int>(std::floor(r / 32767.001 * 8)), r >> 12) << r;
}

TEST_F(FieldMixTest, TheCapsGlideHomeAndTheFieldIsFreeAfterTheMixTime)
{
    oxel::misc::RuntimeSrand(3);
    Field().MixCaps();
    Advance(840.0f);
    // Counts cells whose cap is still away from home. One is enough, as some caps may have kept
    // their place.
    int moved = 0;
    for (int x = 0; x < CGameField::FieldSize; ++x)
        for (int y = 0; y < CGameField::FieldSize; ++y)
            moved += Field().GetCell(x, y)->GetCapOffset() != oxel::misc::Vector<float>() ? 1 : 0;
    EXPECT_GT(moved, 0) << "still under way at 840 ms";
    EXPECT_EQ(64, CountLockedCells());
    // This brings the time to 860 ms, by which the glide must be over: offsets of exactly zero, no
    // lock left and no cell marked as moving.
    Advance(20.0f);
    for (int x = 0; x < CGameField::FieldSize; ++x)
        for (int y = 0; y < CGameField::FieldSize; ++y)
        {
            const CFieldCell& cell = *Field().GetCell(x, y);
            EXPECT_EQ(0.0f, cell.GetCapOffset().X);
            EXPECT_EQ(0.0f, cell.GetCapOffset().Y);
            EXPECT_TRUE(cell.IsFree());
            EXPECT_EQ(0, cell.IsMoving());
        }
}

TEST_F(FieldMixTest, ASelectedGemCapLosesItsSelectorSafely)
{
    LoadSelector(Folder);
    SetCaps({"1g"});
    Field().SelectCell(Field().GetCell(0, 0));
    // Makes sure there is a selector to lose; without it the checks after the mix would pass for
    // nothing.
    ASSERT_NE(nullptr, Field().FindSelector());
    oxel::misc::RuntimeSrand(5);
    Field().MixCaps();
    EXPECT_EQ(nullptr, Field().GetSelectedCell());
    EXPECT_EQ(nullptr, Field().FindSelector());
    // Lets the mix end and release the cells, then selects and clears once more to show that the
    // selection still works after its cap was mixed.
    Advance(900.0f);
    Field().SelectCell(Field().GetCell(4, 4));
    Field().ClearSelection();
    EXPECT_EQ(nullptr, Field().FindSelector());
}

TEST_F(FieldMixTest, ASteelCapWhosePartnersAreAllChainedGivesUpItsExchangeAndTheMixStillEnds)
{
    // These objects name the reports the test provokes and how often each may come. They stand
    // before the mix and live to the end of the test, so they cover everything it reports.
    oxel::test::CExpectAssertReports refused1{"!gave_up && \"swap_found\"", 1};
    oxel::test::CExpectAssertReports refused2{"res == 0", 1};
    oxel::test::CExpectAssertReports refused3{"moves_count >= 5", 1};
    std::vector<std::string> rows;
    for (int y = 0; y < CGameField::FieldSize; ++y)
    {
        std::string row;
        // Steel at (0, 0) and a chained colour everywhere else, (x + 2 * y) % 6: the cell (3, 2)
        // holds 7 % 6 = 1, so "1c". Neighbours differ, so there is no match at the start.
        for (int x = 0; x < CGameField::FieldSize; ++x)
            row += (x ? " " : "") + (x == 0 && y == 0 ? std::string("7") : std::to_string((x + 2 * y) % 6) + "c");
        rows.push_back(row);
    }
    SetCaps(rows);
    Settings().ChainOnSteel = false;
    oxel::misc::RuntimeSrand(9);
    testing::internal::CaptureStderr();
    Field().MixCaps();
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, reported.find("swap_found")) << reported;
    size_t reports = 0;
    // The search goes on one character behind each hit, so it counts every report of the lost
    // exchange and not only the first.
    for (size_t at = reported.find("swap_found"); at != std::string::npos; at = reported.find("swap_found", at + 1))
        ++reports;
    EXPECT_EQ(1u, reports) << "reported once";
    EXPECT_TRUE(Field().GetCell(0, 0)->GetCap()->IsSteel()) << "the steel cap found no partner";
    EXPECT_TRUE(Mixing());
    Advance(900.0f);
    EXPECT_FALSE(Mixing());
}

// Steel and chains on every cell: every exchange is refused. The whole mix gives up after a fixed
// number of refused tries (counted by its draws), with one report, and leaves the field as it
// was; the field, at rest without a move, tells the scripts so again.
TEST_F(FieldMixTest, AMixWhereEveryExchangeIsRefusedGivesUpAfterAFixedNumberOfTriesReportedOnce)
{
    std::vector<std::string> rows;
    for (int y = 0; y < CGameField::FieldSize; ++y)
    {
        std::string row;
        // Every cap is steel and chained, so each pair breaks the rule whichever cells are drawn.
        for (int x = 0; x < CGameField::FieldSize; ++x)
            row += (x ? " " : "") + std::string("7c");
        rows.push_back(row);
    }
    SetCaps(rows);
    Settings().ChainOnSteel = false;
    const std::vector<std::string> before = Rows();
    Field().SetMixRandom(&RecordingRandom);
    oxel::misc::RuntimeSrand(4);
    oxel::test::CLogRecorder log;
    testing::internal::CaptureStderr();
    Field().MixCaps();
    const std::string reported = testing::internal::GetCapturedStderr();
    // Four draws at most a try.
    EXPECT_LE(g_Drawn.size(), 4u * CGameField::MaxMixTries);
    // Giving up the whole mix is told through the log and not by an assertion. The number is
    // written out in the expected text, while the limit on the draws uses the constant.
    EXPECT_EQ(std::string::npos, reported.find("Assertion failed")) << reported;
    EXPECT_TRUE(log.WaitFor(L"CGameField::MixCaps: gave up after 100000 refused exchanges; the caps stay as they are"));
    // The log is brought up to date before its records are read, so that a second report could not
    // be missed.
    ASSERT_TRUE(log.Sync());
    int reports = 0;
    for (const auto& record : log.Records())
        reports += record.Text.find(L"CGameField::MixCaps") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(1, reports);
    EXPECT_EQ(before, Rows());
    // Drops the calls made so far; a call of OnNoMoves found below must come from the time after
    // the mix.
    Calls();
    Advance(900.0f);
    EXPECT_FALSE(Mixing());
    EXPECT_NE(std::string::npos, Calls().find("game.OnNoMoves()"));
}

TEST_F(FieldMixTest, AFieldThatKeepsAMatchEndsAfterTwoHundredAttemptsWithBothReports)
{
    oxel::test::CExpectAssertReports refused1{"res == 0", 1};
    oxel::test::CExpectAssertReports refused2{"moves_count >= 5", 1};
    // One colour with a few steel caps: a match always stays.
    SetCaps({"1 1 1 1 1 1 1 1", "1 7 1 1 1 1 1 1", "1 1 1 1 1 1 1 1", "1 1 1 1 7 1 1 1", "1 1 1 1 1 1 1 1",
             "1 1 1 1 1 1 1 1", "1 1 7 1 1 1 1 1", "1 1 1 1 1 1 1 1"});
    testing::internal::CaptureStderr();
    Field().MixCaps();
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, reported.find("res == 0")) << reported;
    EXPECT_NE(std::string::npos, reported.find("moves_count >= 5")) << reported;
    // Unlike the mix that gives up its exchanges, this one keeps the arrangement it reached,
    // matches included.
    EXPECT_NE(0, MatchesAndMoves().first) << "the last arrangement stands";
    Advance(900.0f);
    EXPECT_FALSE(Mixing());
}

}  // namespace
