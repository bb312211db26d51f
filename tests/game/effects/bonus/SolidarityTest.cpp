// The solidarity bonus: which caps its lightning takes and in what order, when each is blown up,
// how it ends and how its lightnings are cut; the lightning strips and their cutting.
#include "game/effects/bonus/Solidarity.h"

#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "game/effects/Explosion.h"
#include "game/effects/LightningDraw.h"
#include "game/gameplay/FieldCell.h"
#include "tests/game/effects/bonus/BonusFixture.h"
#include "tests/support/RecordingDX.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

using namespace brim;
using effects::CLightningDraw;
using effects::bonus::CSolidarity;

namespace {

// The times 120 and 200 and the shakes 1.5 and 0.25 are what the tests below count with; a test
// that needs other times replaces the group of that name and loads the settings again.
const char* const Solidarity = R"(<solidarity_effect new_cap_step_time="120" last_step_time="200"
    momental_end="false" momental_begin="false" min_scale="0.6" max_scale="1.0"/>
<shake_options fade="8" max_force="8" fps="30"><solidarity step="0.25" blow_up_start_cell="1.5"/></shake_options>)";

// Violet (6) stands at the start (3, 3) and at seven other cells; steel (7) at three.
const std::vector<std::string> VioletRows = {
    "6 1 2 3 4 5 0 6", "2 3 4 6 0 1 2 3", "4 5 7 1 2 3 4 5", "0 1 2 6 4 5 0 1",
    "2 3 4 5 6 1 2 3", "4 6 0 1 2 7 4 5", "0 1 2 3 4 5 0 6", "2 7 4 5 0 1 2 6",
};

class SolidarityTest : public test::CBonusFixture
{
protected:
    SolidarityTest()
    {
        // LoadSettings reads the groups put in just before it, so the order matters. The caps come
        // last, over the quiet field the base constructor made.
        SetConstants(Solidarity);
        SetComposites({"SolidarityStep", "SolidarityPath", "SolidarityBlow"});
        CSolidarity::LoadSettings();
        CLightningDraw::LoadSettings();
        SetCaps(VioletRows);
    }

    // The lightning's settings are held by the class and loaded by the constructor for each test,
    // so they are given up after each one.
    ~SolidarityTest() override { CLightningDraw::ReleaseSettings(); }

    using Cells = std::set<std::pair<int, int>>;

    static std::pair<int, int> Pos(const CFieldCell* _cell) { return {_cell->GetCellPos().X, _cell->GetCellPos().Y}; }

    Cells CellsOfType(int _type) const
    {
        // The start cell is left out, as it is not a target. std::set sorts pairs by x, then y,
        // the order in which the shuffle test expects the effect to gather the caps.
        Cells cells;
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                if ((x != 3 || y != 3) && m_Cells(x, y) && m_Cells(x, y)->GetType() == _type)
                    cells.insert({x, y});
        return cells;
    }

    // The centres of the explosions the field was handed.
    std::vector<std::pair<int, int>> Blown()
    {
        // Relies on Step not updating the field: the explosions handed over stay in its list in
        // the order they came. One without cells gives (-1, -1), so it still counts and matches no
        // target. For the start's blast of five cells front() is not the centre, which is at index
        // 2.
        std::vector<std::pair<int, int>> blown;
        for (const effects::CBaseFieldEffect* effect : Field().GetEffectLists().GetEffects())
            if (const auto* explosion = dynamic_cast<const effects::CExplosion*>(effect))
                blown.push_back(explosion->GetCells().empty() ? std::make_pair(-1, -1)
                                                              : Pos(explosion->GetCells().front()));
        return blown;
    }

    // Steps of 16 ms until the effect ends, at most 10 s.
    void RunOut(CSolidarity& _effect)
    {
        for (int i = 0; i < 625 && !_effect.IsFinished(); ++i)
            Step(_effect, 16.0f);
        EXPECT_TRUE(_effect.IsFinished());
    }

private:
    const CFieldCap* m_Cells(int _x, int _y) const { return const_cast<SolidarityTest*>(this)->Field().GetCell(_x, _y)->GetCap(); }
};

TEST_F(SolidarityTest, TheForceDecidesTheShareOfTheColourAndWhetherSteelJoins)
{
    // Positions and not cell pointers, because each case makes a new field.
    const Cells violet = CellsOfType(6);
    const Cells steel = CellsOfType(7);
    ASSERT_EQ(7u, violet.size());
    ASSERT_EQ(3u, steel.size());
    struct Case
    {
        int Force;
        size_t Violet, Steel;
    };
    // Force 1 takes two thirds of the colour: 7 x 2 / 3 = 4.67, cut to 4. Force 2 takes all 7, and
    // force 3 adds the three steel caps.
    for (const Case& c : {Case{1, 4, 0}, Case{2, 7, 0}, Case{3, 7, 3}})
    {
        SCOPED_TRACE(c.Force);
        MakeField();
        SetCaps(VioletRows);
        CSolidarity effect(Field().GetCell(3, 3), &Field(), c.Force, GameTimer);
        size_t same = 0;
        size_t steel_taken = 0;
        for (const CFieldCell* cell : effect.GetTargets())
        {
            same += violet.count(Pos(cell));
            steel_taken += steel.count(Pos(cell));
        }
        EXPECT_EQ(c.Violet, same);
        EXPECT_EQ(c.Steel, steel_taken);
        EXPECT_EQ(c.Violet + c.Steel, effect.GetTargets().size());
        RunOut(effect);
        std::vector<std::pair<int, int>> order;
        for (const CFieldCell* cell : effect.GetTargets())
            order.push_back(Pos(cell));
        EXPECT_EQ(order, Blown()) << "every target is blown up once, in the targets' order";
    }
}

TEST_F(SolidarityTest, TheTargetsAreShuffledWithTheRuntimeGeneratorThenShuffledTogether)
{
    // The caps in x-then-y order, the shuffle redone here with the same draws.
    const Cells violet_cells = CellsOfType(6);
    const Cells steel_cells = CellsOfType(7);
    const std::vector<std::pair<int, int>> violet(violet_cells.begin(), violet_cells.end());
    const std::vector<std::pair<int, int>> steel(steel_cells.begin(), steel_cells.end());
    // Element i swaps with one of 0 to i, which costs size - 1 draws. Force 1 draws 6 times for
    // the seven violet caps, keeps four and draws 3 times more; force 3 skips the first round and
    // draws 9 times for the ten. One draw more or less in the effect would shift those after it.
    const auto shuffle = [](std::vector<std::pair<int, int>>& _cells) {
        for (size_t i = 1; i < _cells.size(); ++i)
            std::swap(_cells[i], _cells[static_cast<size_t>(oxel::misc::RuntimeRand()) % (i + 1)]);
    };
    struct Case
    {
        int Force;
        bool ShuffleColour;                     // only when a share is left out
        size_t Taken;
        bool Steel;
    };
    for (const Case& c : {Case{1, true, 4, false}, Case{3, false, 7, true}})
    {
        SCOPED_TRACE(c.Force);
        oxel::misc::RuntimeSrand(42);
        std::vector<std::pair<int, int>> expected = violet;
        if (c.ShuffleColour)
            shuffle(expected);
        // For force 3 this is 7 of 7 and changes nothing; the steel caps then go behind the violet
        // ones, before the common shuffle.
        expected.resize(c.Taken);
        if (c.Steel)
            expected.insert(expected.end(), steel.begin(), steel.end());
        shuffle(expected);

        // The same seed again, right before the effect is made, so both sides take their numbers
        // from the start of one sequence.
        oxel::misc::RuntimeSrand(42);
        CSolidarity effect(Field().GetCell(3, 3), &Field(), c.Force, GameTimer);
        std::vector<std::pair<int, int>> order;
        for (const CFieldCell* cell : effect.GetTargets())
            order.push_back(Pos(cell));
        EXPECT_EQ(expected, order);
    }
}

TEST_F(SolidarityTest, EachCapIsBlownAStepAfterTheLightningReachedItAndForceFourBlowsTheStartAtOnce)
{
    EnableSounds({L"bonus_solidarity_use"});
    CSolidarity effect(Field().GetCell(3, 3), &Field(), 4, GameTimer);
    EXPECT_EQ(2, effect.GetPathCount()) << "the first jump at once";
    EXPECT_EQ(2, CountSoundPlays(L"bonus_solidarity_use")) << "the bonus and its first jump";
    EXPECT_EQ(1, CountComposites("SolidarityBlow"));
    EXPECT_EQ(1, CountComposites("SolidarityPath"));
    const auto blown = Blown();
    ASSERT_EQ(1u, blown.size());
    const effects::CExplosion* start = dynamic_cast<const effects::CExplosion*>(Field().GetEffectLists().GetEffects().front());
    ASSERT_NE(nullptr, start);
    EXPECT_EQ(0.0f, start->GetDuration());
    EXPECT_EQ(5u, start->GetCells().size()) << "force 2: the start and its four neighbours";
    EXPECT_EQ(std::make_pair(3, 3), Pos(start->GetCells()[2]));
    EXPECT_FLOAT_EQ(1.5f, Field().GetFieldShake().GetForce());

    // 110 ms is short of the 120 ms step and 126 is past it. The same Update blows up the first
    // target, adds 0.25 to the shake (1.5 + 0.25 = 1.75) and makes the jump to the second.
    Step(effect, 110.0f);
    EXPECT_EQ(1u, Blown().size());
    Step(effect, 16.0f);
    EXPECT_EQ(2u, Blown().size()) << "the first target, at the first step";
    EXPECT_EQ(Pos(effect.GetTargets().front()), Blown().back());
    EXPECT_EQ(1, CountComposites("SolidarityStep"));
    EXPECT_FLOAT_EQ(1.75f, Field().GetFieldShake().GetForce());
    EXPECT_EQ(3, effect.GetPathCount()) << "and the next jump";
}

TEST_F(SolidarityTest, ATargetLockedAtItsTurnIsNeverVisited)
{
    CSolidarity effect(Field().GetCell(3, 3), &Field(), 2, GameTimer);
    ASSERT_EQ(7u, effect.GetTargets().size());
    // Locked after the targets are chosen but before the third one's turn: so far the lightning
    // has made its first jump and no more.
    CFieldCell* skipped = effect.GetTargets()[2];
    skipped->AddLock();
    bool unlocked = false;
    for (int i = 0; i < 625 && !effect.IsFinished(); ++i)
    {
        Step(effect, 16.0f);
        // The newest point lies beyond index 2, so the skipped cell's turn is over. Unlocking it
        // now shows that the effect does not come back for it.
        if (!unlocked && effect.GetPathPoint(effect.GetPathCount() - 1).TargetIndex > 2)
        {
            skipped->DecLock();                 // free again once its turn has passed
            unlocked = true;
        }
    }
    EXPECT_TRUE(effect.IsFinished());
    EXPECT_TRUE(unlocked);
    EXPECT_EQ(7, effect.GetPathCount()) << "the start and six jumps";
    for (int i = 0; i < effect.GetPathCount(); ++i)
        EXPECT_NE(2, effect.GetPathPoint(i).TargetIndex);
    const auto blown = Blown();
    EXPECT_EQ(blown.end(), std::find(blown.begin(), blown.end(), Pos(skipped)));
}

TEST_F(SolidarityTest, WithoutTargetsItEndsAfterOneFadeInterval)
{
    MakeField();
    // Besides the start one violet cap remains, and 1 x 2 / 3 rounds down to 0.
    SetCaps({"", "", "", "0 1 2 6", "", "", "", "6"});
    CSolidarity effect(Field().GetCell(3, 3), &Field(), 1, GameTimer);
    ASSERT_TRUE(effect.GetTargets().empty()) << "two thirds of one cap is none";
    // 150 + 49 = 199 ms is just short of the 200 ms fade and 201 is past it. The path keeps the
    // start point alone.
    Step(effect, 150.0f);
    Step(effect, 49.0f);
    EXPECT_FALSE(effect.IsFinished());
    Step(effect, 2.0f);
    EXPECT_TRUE(effect.IsFinished());
    EXPECT_EQ(1, effect.GetPathCount());
    EXPECT_TRUE(Blown().empty());
}

TEST_F(SolidarityTest, TheNewestLightningGrowsAndTheOldestShrinksUnlessTheyAreMomental)
{
    struct Case
    {
        const char* Flags;
        bool Whole;
    };
    for (const Case& c : {Case{R"(momental_end="true" momental_begin="true")", true},
                          Case{R"(momental_end="false" momental_begin="false")", false}})
    {
        SCOPED_TRACE(c.Flags);
        SetConstants(std::string(R"(<solidarity_effect new_cap_step_time="120" last_step_time="200" )") + c.Flags +
                     "/>");
        // The flags belong to the class, so they have to be read again before the effect is made.
        CSolidarity::LoadSettings();
        MakeField();
        SetCaps(VioletRows);
        CSolidarity effect(Field().GetCell(3, 3), &Field(), 2, GameTimer);
        int grown = 0;
        int shrunk = 0;
        for (int i = 0; i < 625 && !effect.IsFinished(); ++i)
        {
            Step(effect, 16.0f);
            for (int p = effect.GetFirstLivePoint(); p < effect.GetPathCount(); ++p)
            {
                if (!effect.GetPathPoint(p).Lightning)
                    continue;
                // A negative start means that nothing has faded, and an end not above 0 that no
                // growth holds the lightning back; CutPiece takes such values as no cut.
                float cut_start = 0.0f;
                float cut_end = 0.0f;
                effect.GetCuts(p, cut_start, cut_end);
                if (c.Whole)
                {
                    EXPECT_LT(cut_start, 0.0f);
                    EXPECT_LE(cut_end, 0.0f);
                }
                grown += cut_end > 0.0f ? 1 : 0;
                shrunk += cut_start >= 0.0f ? 1 : 0;
            }
        }
        EXPECT_TRUE(effect.IsFinished());
        // Works both ways: momental lightnings must never be cut, while the others must be seen
        // both growing and shrinking at least once. Steps of 16 ms give several looks within a
        // step time of 120.
        EXPECT_EQ(c.Whole, grown == 0);
        EXPECT_EQ(c.Whole, shrunk == 0);
    }
}

TEST_F(SolidarityTest, StepAndFadeTimesNotAboveZeroAreReportedAndReplaced)
{
    struct Case
    {
        const char* Group;
        uint32_t Reports;
        float Step, Fade;
    };
    const Case cases[] = {
        {"", 2, 100.0f, 200.0f},
        {R"(<solidarity_effect new_cap_step_time="0" last_step_time="300"/>)", 1, 100.0f, 300.0f},
        {R"(<solidarity_effect new_cap_step_time="150" last_step_time="-1"/>)", 1, 150.0f, 300.0f},
    };
    // A missing or bad step becomes 100 and a bad fade twice the step: 2 x 100 = 200 in the first
    // case, 2 x 150 = 300 in the last. In the middle case the given 300 stays.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Group);
        // Without this the case with no group would still read the one from the constructor.
        RemoveConstants(L"solidarity_effect");
        if (*c.Group)
            SetConstants(c.Group);
        // Either condition may fail, so each takes any number and the sum is checked; both
        // counters start anew with the case.
        oxel::test::CExpectAssertReports reports_1{"m_StepDelay > 0", oxel::test::CExpectAssertReports::AnyCount};
        oxel::test::CExpectAssertReports reports_2{"m_DestroyCupDelay > 0", oxel::test::CExpectAssertReports::AnyCount};
        const auto reports = [&] { return reports_1.Count() + reports_2.Count(); };
        CSolidarity::LoadSettings();
        EXPECT_EQ(c.Reports, reports());
        EXPECT_EQ(c.Step, CSolidarity::GetStepDelay());
        EXPECT_EQ(c.Fade, CSolidarity::GetFadeDelay());
    }

    // Both times are above 0, so LoadSettings takes them as they are; the two are compared when
    // the effect is built, and the step stays 200.
    SetConstants(R"(<solidarity_effect new_cap_step_time="200" last_step_time="150"/>)");
    CSolidarity::LoadSettings();
    oxel::test::CExpectAssertReports reports{"m_StepDelay < m_DestroyCupDelay", 1};
    CSolidarity effect(Field().GetCell(3, 3), &Field(), 2, GameTimer);
    EXPECT_EQ(1u, reports.Count()) << "a fade not above the step is only reported";
    EXPECT_EQ(200.0f, CSolidarity::GetStepDelay());
}

// ---- The lightning strips ----

class LightningDrawTest : public test::CBonusFixture
{
protected:
    // The strip size is shared by the class; width 0 leaves later tests without strips until they
    // set their own.
    ~LightningDrawTest() override { CLightningDraw::SetStripSize(0.0f, 0.0f, 1.0f, 1.0f); }

    static float Sum(const std::vector<CLightningDraw::LightningPiece>& _strip)
    {
        // Parts are shares of the lightning's length, so a full strip comes to 1.
        float sum = 0.0f;
        for (const auto& piece : _strip)
            sum += piece.Part;
        return sum;
    }
};

TEST_F(LightningDrawTest, StripsCoverTheLengthWithPiecesOfScalesInRangeButTheLast)
{
    struct Case
    {
        float Width, Min, Max, Length;
        size_t Pieces;                          // 0: any number
    };
    const Case cases[] = {
        {100.0f, 0.6f, 1.0f, 830.0f, 0},
        {100.0f, 0.6f, 1.0f, 40.0f, 1},
        {100.0f, 1.0f, 1.0f, 150.0f, 1},        // no draw leaves room for another piece
        {24.0f, 0.3f, 2.5f, 587.3f, 0},
    };
    oxel::misc::RuntimeSrand(7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Width << " " << c.Min << "-" << c.Max << " over " << c.Length);
        // The last piece takes what length is left, whatever scale that needs: 40 over a width of
        // 100 is 0.4, under the minimum of 0.6, and 150 is 1.5, over the maximum of 1. That is why
        // its scale goes unchecked below.
        CLightningDraw::SetStripSize(c.Width, 24.0f, c.Min, c.Max);
        CLightningDraw lightning(oxel::misc::Vector<float>(10.0f, 20.0f), oxel::misc::Vector<float>(10.0f + c.Length, 20.0f),
                                 GameTimer);
        for (int s = 0; s < CLightningDraw::StripsCount; ++s)
        {
            const auto& strip = lightning.GetStrip(s);
            ASSERT_FALSE(strip.empty());
            if (c.Pieces)
            {
                EXPECT_EQ(c.Pieces, strip.size());
            }
            EXPECT_NEAR(1.0f, Sum(strip), 1e-4f);
            float start = 0.0f;
            for (size_t i = 0; i < strip.size(); ++i)
            {
                EXPECT_NEAR(start, strip[i].Start, 1e-5f);
                start += strip[i].Part;
                EXPECT_GT(strip[i].Part, 0.0f);
                if (i + 1 < strip.size())
                {
                    EXPECT_GE(strip[i].Scale, c.Min);
                    EXPECT_LE(strip[i].Scale, c.Max);
                }
            }
        }
    }
}

TEST_F(LightningDrawTest, AStripWithoutWidthHasNoPiecesAndAnEndlessOneStopsAtFiveHundred)
{
    // Pieces of width 0 could never fill a length, so none is laid at all.
    CLightningDraw::SetStripSize(0.0f, 24.0f, 0.6f, 1.0f);
    CLightningDraw none(oxel::misc::Vector<float>(0.0f, 0.0f), oxel::misc::Vector<float>(300.0f, 0.0f), GameTimer);
    EXPECT_TRUE(none.GetStrip(0).empty());
    EXPECT_TRUE(none.GetStrip(1).empty());

    CLightningDraw::SetStripSize(1.0f, 1.0f, 1.0f, 1.0f);
    // 5000 units at one unit a piece would need thousands, so both strips reach MaxPieces; each
    // reports it through an assert whose text is "false".
    oxel::test::CExpectAssertReports reports{"false", 2};
    CLightningDraw endless(oxel::misc::Vector<float>(0.0f, 0.0f), oxel::misc::Vector<float>(5000.0f, 0.0f), GameTimer);
    EXPECT_EQ(CLightningDraw::MaxPieces, endless.GetStrip(0).size());
    EXPECT_EQ(CLightningDraw::MaxPieces, endless.GetStrip(1).size());
    EXPECT_EQ(2u, reports.Count()) << "once a strip";
}

TEST_F(LightningDrawTest, TheRotationTurnsTheXAxisOntoTheLightning)
{
    CLightningDraw::SetStripSize(100.0f, 24.0f, 1.0f, 1.0f);
    CLightningDraw down(oxel::misc::Vector<float>(5.0f, 5.0f), oxel::misc::Vector<float>(5.0f, 305.0f), GameTimer);
    // The vector stands left of the matrix. A length of 100 along x has to come out along y, as
    // the lightning points down.
    const oxel::misc::Vector<float> end = oxel::misc::Vector<float>(100.0f, 0.0f) * down.GetRotation();
    EXPECT_NEAR(0.0f, end.X, 1e-4f);
    EXPECT_NEAR(100.0f, end.Y, 1e-4f);
    // The second axis tells a turn from a mirror image, which would give +10.
    const oxel::misc::Vector<float> side = oxel::misc::Vector<float>(0.0f, 10.0f) * down.GetRotation();
    EXPECT_NEAR(-10.0f, side.X, 1e-4f);
    EXPECT_NEAR(0.0f, side.Y, 1e-4f);
}

TEST(LightningCut, APieceIsSkippedDrawnWholeOrCutAtEitherEnd)
{
    // A cuts at the start and B at the end, as shares of the whole length. With Start and Part
    // both 0.2, A = 0.3 takes (0.3 - 0.2) / 0.2 x 100 = 50 pixels off, and A = 0.25 with B = 0.35
    // leaves (0.35 - 0.25) / 0.2 x 100 = 50. A cut at the end alone begins the source 0.01 early
    // and makes it 0.01 wider.
    const CLightningDraw::LightningPiece piece{0.0f, 1.0f, 0.2f, 0.2f};    // from 0.2 to 0.4
    struct Case
    {
        float A, B;
        bool Drawn, Whole;
        float SourceX, Width;
    };
    const Case cases[] = {
        {-1.0f, -0.9999f, true, true, 0.0f, 100.0f},     // no cuts
        {0.1f, 0.5001f, true, true, 0.0f, 100.0f},      // both cuts outside it
        {0.4f, -0.9999f, false, false, 0.0f, 0.0f},     // faded past its end
        {0.5f, -0.9999f, false, false, 0.0f, 0.0f},
        {-1.0f, 0.2f, false, false, 0.0f, 0.0f},        // not grown to its start yet
        {-1.0f, 0.1f, false, false, 0.0f, 0.0f},
        {0.3f, -0.9999f, true, false, 50.0f, 50.0f},    // its first half faded
        {-1.0f, 0.3f, true, false, -0.01f, 50.01f},     // its first half grown
        {0.25f, 0.35f, true, false, 25.0f, 50.0f},      // both
        {0.2f, -0.9999f, true, true, 0.0f, 100.0f},     // a cut at its very start takes nothing
    };
    // The rows with 0.4 for A and 0.2 for B pin the limits: a fade that just reaches the piece's
    // end, or a growth that just reaches its start, already hides it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cuts " << c.A << ", " << c.B);
        const CLightningDraw::PieceCut cut = CLightningDraw::CutPiece(piece, c.A, c.B, 100.0f);
        EXPECT_EQ(c.Drawn, cut.Drawn);
        if (!c.Drawn)
            continue;
        EXPECT_EQ(c.Whole, cut.Whole);
        EXPECT_NEAR(c.SourceX, cut.SourceX, 1e-3f);
        EXPECT_NEAR(c.Width, cut.Width, 1e-3f);
    }
}

}  // namespace

// ---- The lightning drawn ----

namespace {

// A renderer over the recording device and a strip texture of one 100 by 24 frame.
class LightningDrawing : public oxel::test::CRendererFixture
{
protected:
    void SetUp() override
    {
        CRendererFixture::SetUp();
        OpenWindow(1024, 768);
        ASSERT_TRUE(Renderer->CreateSurface(&m_Surface, false));
        // A strip put together by hand: one frame over the surface, with the map naming it.
        // ComputeTotalTime comes after the frame is in, so that the frame counts.
        m_Strip.m_Frames.push_back({oxel::graphics::CTexture(&m_Surface), 50.0f});
        m_Strip.m_FrameMap = {0};
        m_Strip.m_FrameWidth = 100;
        m_Strip.m_FrameHeight = 24;
        m_Strip.ComputeTotalTime();
        CLightningDraw::SetStripTexture(&m_Strip);
        CLightningDraw::SetStripSize(100.0f, 24.0f, 1.0f, 1.0f);
    }

    void TearDown() override
    {
        // CLightningDraw was handed the address of m_Strip, a member of this fixture, so it is
        // taken back before the fixture goes. The frames refer to m_Surface and are dropped before
        // the base TearDown.
        CLightningDraw::SetStripTexture(nullptr);
        CLightningDraw::SetStripSize(0.0f, 0.0f, 1.0f, 1.0f);
        m_Strip.m_Frames.clear();
        CRendererFixture::TearDown();
    }

    using DrawnQuad = oxel::test::DrawnQuad;

    // The quads the lightning draws with the cuts; each must be additive.
    std::vector<DrawnQuad> Drawn(const CLightningDraw& _lightning, float _cut_start, float _cut_end)
    {
        EXPECT_TRUE(Renderer->BeginScene());
        Device->ClearRecords();
        _lightning.Draw(Renderer.get(), _cut_start, _cut_end);
        EXPECT_EQ(oxel::graphics::BlendNormal, Renderer->GetBlendMode()) << "the state comes back";
        Renderer->EndScene();
        return oxel::test::DrawnQuads(Device->Draws);
    }

private:
    oxel::graphics::CSurface m_Surface{100, 24, oxel::graphics::PF_A8R8G8B8, 0};
    oxel::graphics::CAnimatedTexture m_Strip;
};

TEST_F(LightningDrawing, EachPieceIsAQuadAlongTheLineAndTheCutsTakeTheirParts)
{
    // From (100, 200) to (400, 200) with scales of 1 only: a piece of one frame, then no room for
    // another before the end, so the remainder stretches a frame to 200 pixels.
    CLightningDraw lightning(oxel::misc::Vector<float>(100.0f, 200.0f), oxel::misc::Vector<float>(400.0f, 200.0f),
                             nullptr);
    ASSERT_EQ(2u, lightning.GetStrip(0).size());
    ASSERT_EQ(2u, lightning.GetStrip(1).size());
    const auto whole = Drawn(lightning, -1.0f, -0.9999f);
    ASSERT_EQ(4u, whole.size());
    // Two strips of two pieces, one strip after the other: even indices are first pieces from 100
    // to 200, odd ones second pieces from 200 to 400. The frame is 24 high and lies around y =
    // 200, hence 188 to 212.
    for (size_t i = 0; i < whole.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(i % 2 ? 200.0f : 100.0f, whole[i].Left, 0.01f);
        EXPECT_NEAR(i % 2 ? 400.0f : 200.0f, whole[i].Right, 0.01f);
        EXPECT_NEAR(188.0f, whole[i].Top, 0.01f);
        EXPECT_NEAR(212.0f, whole[i].Bottom, 0.01f);
        EXPECT_NEAR(0.0f, whole[i].ULeft, 0.01f);
        EXPECT_NEAR(1.0f, whole[i].URight, 0.01f);
    }

    // Faded to half the length: the first piece goes, the second shows its last three quarters.
    const auto faded = Drawn(lightning, 0.5f, -0.9999f);
    // Half of 300 puts the cut at x = 250. The second piece runs from 1/3 to 1 of the length, so
    // (1/2 - 1/3) / (2/3) = 1/4 of it is gone; the first ended at 1/3 and leaves no quad in either
    // strip.
    ASSERT_EQ(2u, faded.size());
    for (const auto& quad : faded)
    {
        EXPECT_NEAR(250.0f, quad.Left, 0.01f);
        EXPECT_NEAR(400.0f, quad.Right, 0.01f);
        EXPECT_NEAR(0.25f, quad.ULeft, 0.015f) << "the source's whole pixels";
        EXPECT_NEAR(1.0f, quad.URight, 0.01f);
    }

    // Grown to half the length: the first piece whole, the second its first quarter.
    const auto grown = Drawn(lightning, -1.0f, 0.5f + 0.0001f);
    // The extra 0.0001 of the length is 0.03 units, so the second piece's edges get a tolerance of
    // 0.1 where 0.01 served before. That piece reaches 250, which is 50 of its 200.
    ASSERT_EQ(4u, grown.size());
    EXPECT_NEAR(100.0f, grown[0].Left, 0.01f);
    EXPECT_NEAR(200.0f, grown[0].Right, 0.01f);
    EXPECT_NEAR(200.0f, grown[1].Left, 0.1f);
    EXPECT_NEAR(250.0f, grown[1].Right, 0.1f);
    EXPECT_NEAR(0.25f, grown[1].URight, 0.015f) << "the source's whole pixels";
}

}  // namespace
