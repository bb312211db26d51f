// The level's opening: the caps drop in, the name shows, then gems, chains and bonuses are
// revealed one by one at the times the options give; the scripts hear when it is done, and a
// forced finish puts everything in place at once.
#include "framework/core/Settings.h"
#include "framework/misc/RuntimeRandom.h"
#include "framework/misc/animation/Clip.h"
#include "game/RegisterGame.h"
#include "game/effects/cap/CapEffects.h"
#include "game/effects/visual/SuperModeBar.h"
#include "game/effects/visual/TextClip.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/StartLevelHelper.h"
#include "tests/game/support/MoveFixture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/XmlTree.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace brim;

namespace {

// Each stage waits 300 ms before its first reveal and 300 ms between reveals, all of them
// within 1000 ms.
const char* const TimedOptions = R"(<start_level_options level_name_pos="332 300">
  <stage id="gem" pre_delay="300" delay="300" max_show_time="1000" add_sound="stage_gem"/>
  <stage id="chain" pre_delay="300" delay="300" max_show_time="1000" add_sound="stage_chain"/>
  <stage id="bonus" pre_delay="300" delay="300" max_show_time="1000" add_sound="stage_bonus"/>
</start_level_options>)";

const std::vector<std::wstring> StageSounds = {L"stage_gem", L"stage_chain", L"stage_bonus"};

// Updates enough for the whole-field drop (under a second) with room to spare.
constexpr int MaxDropUpdates = 200;
constexpr float UpdateMs = 16.0f;

class StartLevelHelperTest : public test::CMoveFixture
{
protected:
    StartLevelHelperTest()
    {
        SetOptions(TimedOptions);
        EnableSounds({L"stage_gem", L"stage_chain", L"stage_bonus", L"cap_drop", L"cap_click"});
        EXPECT_TRUE(Lua->Run(std::string(R"lua(
start_level_effect = {OnFormFieldCaps = function() calls[#calls + 1] = "start_level_effect.OnFormFieldCaps()" end}
)lua")));
        LoadCapEffects();
    }

    // Replaces the constants' "start_level_options" with the element (none for an empty text)
    // and loads the options again.
    void SetOptions(const std::string& _element)
    {
        oxel::core::CSettingsGroup* constants = Application.GetSettings().GetChildRef(L"Constants");
        ASSERT_NE(nullptr, constants);
        while (oxel::core::CSettingsGroup* old = constants->GetChildRef(L"start_level_options"))
            constants->RemoveChild(old);
        if (!_element.empty())
        {
            const oxel::core::CSettingsGroup& read = m_Trees.Load(_element);
            auto copy = boost::shared_ptr<oxel::core::CSettingsGroup>(new oxel::core::CSettingsGroup(L""));
            read.CopyTo(*copy);
            constants->AddChild(copy);
        }
        CStartLevelHelper::LoadSettings();
    }

    // A one-object clip for the gem glow, the chain and the time bonus; the level's name shows
    // in a text that lasts 1500 ms.
    void LoadCapEffects()
    {
        WriteFile("clips/c1.xml", R"(<Clip id="c1" x="-10" y="-10" w="20" h="20"><image id="o" vis="true" p="0 0" py="-5 -5 5 -5 5 5 -5 5"/></Clip>)");
        WriteFile("clips/start_level.xml", R"(<Clip id="start_level" x="-100" y="-20" w="200" h="40">
  <text id="text" vis="true" tx_fl="5266" bnd="0 0 200 40" tx="" p="0 0" py="-80 -15 80 -15 80 15 -80 15" at="0">
    <kp t="0" p="0 0" py="-80 -15 80 -15 80 15 -80 15"/><kp t="1500" p="0 0" py="-80 -15 80 -15 80 15 -80 15"/>
  </text></Clip>)");
        oxel::core::CSettingsGroup* constants = Application.GetSettings().GetChildRef(L"Constants");
        oxel::core::CSettingsGroup* caps = constants ? constants->GetChildRef(L"effects_on_caps") : nullptr;
        ASSERT_NE(nullptr, caps);
        const oxel::core::CSettingsGroup& extra =
            m_Trees.Load(R"(<e><gem_glow clip_id="c1"/><chain clip_id="c1"/><bonus_time clip_id="c1"/></e>)");
        for (const auto& entry : std::vector<boost::shared_ptr<oxel::core::CSettingsGroup>>(extra.GetChildren()))
            caps->AddChild(entry);
        oxel::misc::anim::g_ClipLibrary.Load();
        effects::cap::CGemGlow::LoadSettings();
        effects::cap::CChain::LoadSettings();
        effects::cap::CBonusTime::LoadSettings();
    }

    // The quiet rows with suffixes added to cells: "g" a gem, "c" a chain, "b5" a time bonus;
    // "." empties the cell.
    static std::vector<std::string> Marked(const std::map<std::pair<int, int>, std::string>& _marks)
    {
        std::vector<std::string> rows = QuietRows();
        for (int y = 0; y < CGameField::FieldSize; ++y)
        {
            std::istringstream tokens(rows[y]);
            std::string token;
            std::string row;
            for (int x = 0; tokens >> token; ++x)
            {
                const auto mark = _marks.find({x, y});
                if (mark != _marks.end())
                    token = mark->second == "." ? mark->second : token + mark->second;
                row += (x ? " " : "") + token;
            }
            rows[y] = row;
        }
        return rows;
    }

    const CStartLevelHelper* Helper() { return Field().GetStartLevelHelper(); }
    int State() { return Helper() ? Helper()->GetState() : CStartLevelHelper::StateFinished + 1; }

    // Updates until the drop has ended and the name shows; false when it never does.
    bool RunDrop()
    {
        for (int i = 0; i < MaxDropUpdates; ++i)
        {
            Frame(UpdateMs);
            if (State() != CStartLevelHelper::StateDropping)
                return State() == CStartLevelHelper::StateGems;
        }
        return false;
    }

    int Sounds() const
    {
        int count = 0;
        for (const std::wstring& sound : StageSounds)
            count += CountSoundPlays(sound);
        return count;
    }

    // The caps' cap effects by name, "x,y:name name" for each cap that has any.
    std::string CapEffects()
    {
        std::string text;
        for (int x = 0; x < CGameField::FieldSize; ++x)
            for (int y = 0; y < CGameField::FieldSize; ++y)
            {
                const CFieldCap* cap = Field().GetCell(x, y)->GetCap();
                if (!cap || cap->GetEffectsCount() == 0)
                    continue;
                text += " " + std::to_string(x) + "," + std::to_string(y) + ":";
                for (int i = 0; i < cap->GetEffectsCount(); ++i)
                    text += (i ? "+" : "") + cap->GetEffectAt(i)->GetName();
            }
        return text;
    }

    static int CountLines(const std::string& _calls, const std::string& _line)
    {
        std::istringstream lines(_calls);
        int count = 0;
        for (std::string line; std::getline(lines, line);)
            count += line == _line ? 1 : 0;
        return count;
    }

    int CountOffsetCaps()
    {
        int count = 0;
        for (int x = 0; x < CGameField::FieldSize; ++x)
            for (int y = 0; y < CGameField::FieldSize; ++y)
            {
                const CFieldCell& cell = *Field().GetCell(x, y);
                const oxel::misc::Vector<float>& offset = cell.GetCapOffset();
                count += offset.X != 0.0f || offset.Y != 0.0f ? 1 : 0;
            }
        return count;
    }

private:
    oxel::test::CXmlTree m_Trees;
};

TEST_F(StartLevelHelperTest, EachStageRevealsItsCapsAtTheUpdatesItsTimingGives)
{
    // Counted in 16 ms updates from the one that showed the name. A stage's first reveal comes
    // at the first update past its 300 ms pre-delay (304 ms, the 19th); the next ones each when
    // one more share of the stage's time has passed since that reveal: 300 ms for three caps,
    // 1000 / 4 = 250 ms for four, 1000 / 10 = 100 ms for ten. A stage that has revealed all
    // its caps hands over at the next update, an empty one at once, and the last one calls the
    // scripts and ends.
    struct Case
    {
        const char* Name;
        std::map<std::pair<int, int>, std::string> Marks;
        std::map<std::wstring, std::vector<int>> Reveals;   // by sound, the updates
        int FinishedAt;
    };
    const Case cases[] = {
        {"nothing to reveal", {}, {}, 3},
        {"three gems", {{{0, 0}, "g"}, {{3, 2}, "g"}, {{7, 7}, "g"}}, {{L"stage_gem", {19, 38, 57}}}, 60},
        {"four gems",
         {{{0, 0}, "g"}, {{3, 2}, "g"}, {{7, 7}, "g"}, {{5, 1}, "g"}},
         {{L"stage_gem", {19, 35, 51, 66}}},
         69},
        {"ten gems",
         {{{0, 0}, "g"}, {{1, 0}, "g"}, {{2, 0}, "g"}, {{3, 0}, "g"}, {{4, 0}, "g"}, {{5, 0}, "g"}, {{6, 0}, "g"},
          {{7, 0}, "g"}, {{0, 1}, "g"}, {{1, 1}, "g"}},
         {{L"stage_gem", {19, 26, 32, 38, 45, 51, 57, 63, 70, 76}}},
         79},
        // The gem stage hands over at 20, the chain stage reveals 19 updates later and hands over
        // at 40, the bonus stage reveals at 59 and ends at 60.
        {"a gem, a chain, a bonus",
         {{{1, 1}, "g"}, {{4, 4}, "c"}, {{6, 2}, "b5"}},
         {{L"stage_gem", {19}}, {L"stage_chain", {39}}, {L"stage_bonus", {59}}},
         60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        SetStartField(Marked(c.Marks));
        MakeField();
        Field().InitStartLevel(L"Level 1");
        ASSERT_TRUE(RunDrop());
        Calls();
        std::map<std::wstring, int> before;
        for (const std::wstring& sound : StageSounds)
            before[sound] = CountSoundPlays(sound);
        std::map<std::wstring, std::vector<int>> reveals;
        int finished_at = -1;
        for (int update = 1; update <= 100 && finished_at < 0; ++update)
        {
            Frame(UpdateMs);
            for (const std::wstring& sound : StageSounds)
            {
                const int now = CountSoundPlays(sound);
                for (; before[sound] < now; ++before[sound])
                    reveals[sound].push_back(update);
            }
            if (!Helper())
                finished_at = update;
        }
        EXPECT_EQ(c.Reveals, reveals);
        EXPECT_EQ(c.FinishedAt, finished_at);
        EXPECT_EQ(1, CountLines(Calls(), "start_level_effect.OnFormFieldCaps()"));
    }
}

TEST_F(StartLevelHelperTest, AChainedCapShowsWithoutItsChainUntilItsTurn)
{
    SetStartField(Marked({{{2, 2}, "g"}, {{5, 3}, "c"}, {{6, 6}, "gc"}}));
    MakeField();
    Field().InitStartLevel(L"Level 1");
    const CFieldCap& chained = *Field().GetCell(5, 3)->GetCap();
    const CFieldCap& chained_gem = *Field().GetCell(6, 6)->GetCap();
    EXPECT_FALSE(chained.IsChain());
    EXPECT_FALSE(chained_gem.IsChain());
    EXPECT_EQ(2u, Helper()->GetChainCells().size());
    EXPECT_EQ(2u, Helper()->GetGemCells().size());
    // Every cap waits out of sight, without its effects.
    EXPECT_EQ(CGameField::FieldSize * CGameField::FieldSize, CountOffsetCaps());
    EXPECT_EQ("", CapEffects());

    ASSERT_TRUE(RunDrop());
    EXPECT_EQ(0, CountOffsetCaps());
    // Through the gem stage the chains stay off, the gems glow once revealed.
    for (int i = 0; i < MaxDropUpdates && State() == CStartLevelHelper::StateGems; ++i)
        Frame(UpdateMs);
    ASSERT_EQ(CStartLevelHelper::StateChains, State());
    EXPECT_FALSE(chained.IsChain());
    EXPECT_FALSE(chained_gem.IsChain());
    EXPECT_EQ(" 2,2:gem_effect 6,6:gem_effect", CapEffects());

    // Each chain comes back at its own reveal, one update apart at least.
    int chains = 0;
    for (int i = 0; i < MaxDropUpdates && State() == CStartLevelHelper::StateChains; ++i)
    {
        Frame(UpdateMs);
        const int now = (chained.IsChain() ? 1 : 0) + (chained_gem.IsChain() ? 1 : 0);
        EXPECT_LE(now, chains + 1);
        chains = now;
    }
    EXPECT_EQ(2, chains);
    EXPECT_EQ(" 2,2:gem_effect 5,3:chain_effect 6,6:gem_effect+chain_effect", CapEffects());
}

TEST_F(StartLevelHelperTest, FinishingDuringTheDropPutsEveryCapInPlaceWithItsChainAndEffects)
{
    SetStartField(Marked({{{0, 0}, "g"}, {{4, 4}, "c"}, {{6, 2}, "b5"}, {{7, 7}, "gc"}}));
    MakeField();
    const std::string effects_before = CapEffects();
    ASSERT_EQ(" 0,0:gem_effect 4,4:chain_effect 6,2:bonus_effect 7,7:gem_effect+chain_effect", effects_before);
    Field().InitStartLevel(L"Level 1");
    Frame(UpdateMs);
    Frame(UpdateMs);
    ASSERT_EQ(CStartLevelHelper::StateDropping, State());
    ASSERT_GT(CountOffsetCaps(), 0);

    Field().ForceFinishOfStartLevel();
    EXPECT_EQ(nullptr, Helper());
    EXPECT_EQ(0, CountOffsetCaps());
    EXPECT_EQ(effects_before, CapEffects());
    EXPECT_TRUE(Field().GetCell(4, 4)->GetCap()->IsChain());
    EXPECT_TRUE(Field().GetCell(7, 7)->GetCap()->IsChain());
    // The drop ends in its own time; the caps stay where they are.
    for (int i = 0; i < MaxDropUpdates && CountLockedCells() > 0; ++i)
    {
        Frame(UpdateMs);
        EXPECT_EQ(0, CountOffsetCaps());
    }
    EXPECT_EQ(0, CountLockedCells());
    EXPECT_EQ(effects_before, CapEffects());
    EXPECT_EQ(0, Sounds());
}

TEST_F(StartLevelHelperTest, TheBarFadesInAndTheNameShowsInTheStartLevelClipOnceTheDropHasEnded)
{
    SetStartField(QuietRows());
    MakeField();
    const effects::visual::CSuperModeBar* bar = Field().GetSuperModeBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_FALSE(bar->IsAppearing());
    Field().InitStartLevel(L"Niveau d\u00e9j\u00e0 1");
    // The bar under the field fades in with the opening.
    EXPECT_TRUE(bar->IsAppearing());
    const auto name_clips = [&] {
        std::vector<const effects::visual::CTextClip*> clips;
        for (const auto* effect : Field().GetEffectLists().GetVisualEffects())
            if (const auto* clip = dynamic_cast<const effects::visual::CTextClip*>(effect))
                if (clip->GetClipId() == "start_level")
                    clips.push_back(clip);
        return clips;
    };
    int updates = 0;
    for (; updates < MaxDropUpdates && State() <= CStartLevelHelper::StateDropping; ++updates)
    {
        EXPECT_TRUE(name_clips().empty());
        Frame(UpdateMs);
    }
    // The whole-field drop lasts a little under a second.
    EXPECT_GT(updates, 55);
    const auto clips = name_clips();
    ASSERT_EQ(1u, clips.size());
    EXPECT_EQ(L"Niveau d\u00e9j\u00e0 1", clips[0]->GetText().Text);
    EXPECT_EQ(332.0f, clips[0]->GetText().Position.X);
    EXPECT_EQ(300.0f, clips[0]->GetText().Position.Y);
    EXPECT_EQ(1.0f, clips[0]->GetText().Scale);
}

TEST_F(StartLevelHelperTest, TheListsAreShuffledBonusesFirstThenGemsThenChains)
{
    // Listed column by column: bonuses (1, 0) (2, 0) (3, 0), gems (1, 1) (2, 1) (3, 1), chains
    // (1, 2) (2, 2) (3, 2). Seed 42 draws 175, 400, 17869, 30056, 16083, 12879: the second
    // element of each list stays (odd draws, % 2 = 1), the third trades with 400 % 3 = 1,
    // 30056 % 3 = 2 (itself) and 12879 % 3 = 0.
    SetStartField(Marked({{{1, 0}, "b5"}, {{2, 0}, "b5"}, {{3, 0}, "b5"}, {{1, 1}, "g"}, {{2, 1}, "g"},
                          {{3, 1}, "g"}, {{1, 2}, "c"}, {{2, 2}, "c"}, {{3, 2}, "c"}}));
    MakeField();
    oxel::misc::RuntimeSrand(42);
    Field().InitStartLevel(L"Level 1");
    const auto cells = [](const std::vector<CFieldCell*>& _cells) {
        std::string text;
        for (const CFieldCell* cell : _cells)
            text += "(" + std::to_string(cell->GetCellPos().X) + ", " + std::to_string(cell->GetCellPos().Y) + ")";
        return text;
    };
    EXPECT_EQ("(1, 0)(3, 0)(2, 0)", cells(Helper()->GetBonusCells()));
    EXPECT_EQ("(1, 1)(2, 1)(3, 1)", cells(Helper()->GetGemCells()));
    EXPECT_EQ("(3, 2)(2, 2)(1, 2)", cells(Helper()->GetChainCells()));
}

// An effect that keeps the field busy for one update.
class COneUpdateEffect : public effects::CBaseFieldEffect
{
public:
    explicit COneUpdateEffect(oxel::core::CTimer* _parent) : CBaseFieldEffect(_parent) {}
    void Update() override { SetFinished(true); }
};

TEST_F(StartLevelHelperTest, OnlyOneSequenceRunsAndNoSnapshotIsTakenMeanwhile)
{
    oxel::test::CExpectAssertReports refused1{"!m_StartHelper"};
    oxel::test::CExpectAssertReports refused2{"m_ParentField.GetEffectsCount() == 0"};
    SetStartField(Marked({{{2, 2}, "gc"}}));
    MakeField();
    ProfileData.SnapshotKinds.clear();
    Field().AddEffect(new COneUpdateEffect(Field().GetTimer()));
    Field().InitStartLevel(L"first");
    testing::internal::CaptureStderr();
    Field().InitStartLevel(L"second");
    // A field still busy at the first update: reported, and the drop starts all the same.
    Frame(UpdateMs);
    const std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, reports.find("Assertion failed: !m_StartHelper")) << reports;
    EXPECT_NE(std::string::npos, reports.find("Assertion failed: m_ParentField.GetEffectsCount() == 0")) << reports;
    ASSERT_NE(nullptr, Helper());
    EXPECT_EQ(L"first", Helper()->GetLevelText());
    EXPECT_EQ(CStartLevelHelper::StateDropping, State());
    EXPECT_EQ(1, Field().GetEffectLists().GetEffectsCount());

    // The chain is held back: a snapshot now would save the cap without it.
    EXPECT_FALSE(Field().CreateSnapshot(CGameField::SnapshotOnTurnEnd));
    Field().ForceFinishOfStartLevel();
    EXPECT_TRUE(Field().CreateSnapshot(CGameField::SnapshotOnTurnEnd));
    EXPECT_EQ(std::vector<int>{CGameField::SnapshotOnTurnEnd}, ProfileData.SnapshotKinds);
    EXPECT_TRUE(Field().GetGameInfo().Caps[2][2].IsChain());
}

TEST_F(StartLevelHelperTest, EmptyCellsArePassedOverFromStartToFinish)
{
    const std::map<std::pair<int, int>, std::string> marks = {
        {{7, 4}, "."}, {{0, 7}, "."}, {{1, 1}, "g"}, {{2, 2}, "c"}, {{3, 3}, "b5"}, {{5, 5}, "gc"}};
    SetStartField(Marked(marks));
    MakeField();
    ASSERT_EQ(nullptr, Field().GetCell(7, 4)->GetCap());
    Field().InitStartLevel(L"Level 1");
    EXPECT_EQ(2u, Helper()->GetGemCells().size());
    EXPECT_EQ(2u, Helper()->GetChainCells().size());
    EXPECT_EQ(1u, Helper()->GetBonusCells().size());
    EXPECT_EQ(CGameField::FieldSize * CGameField::FieldSize - 2, CountOffsetCaps());
    int updates = 0;
    while (updates < 4 * MaxDropUpdates && Helper())
    {
        Frame(UpdateMs);
        ++updates;
    }
    EXPECT_EQ(nullptr, Helper());
    EXPECT_EQ(5, Sounds());
    EXPECT_TRUE(Field().GetCell(2, 2)->GetCap()->IsChain());
    EXPECT_TRUE(Field().GetCell(5, 5)->GetCap()->IsChain());

    // A listed cell that has lost its cap by the time the sequence is forced to its end.
    SetStartField(Marked(marks));
    MakeField();
    Field().InitStartLevel(L"Level 1");
    Field().GetCell(1, 1)->SetCap(nullptr);
    Field().GetCell(5, 5)->SetCap(nullptr);
    Field().ForceFinishOfStartLevel();
    EXPECT_EQ(nullptr, Helper());
    EXPECT_EQ(0, CountOffsetCaps());
    EXPECT_EQ(" 2,2:chain_effect 3,3:bonus_effect", CapEffects());
}

TEST_F(StartLevelHelperTest, ClearingTheSelectedCapsEffectsEndsTheSelection)
{
    SetStartField(Marked({{{1, 1}, "g"}, {{4, 4}, "c"}}));
    MakeField();
    Click(0, 0);
    ASSERT_NE(nullptr, Field().FindSelector());

    // The opening takes every cap effect, the selector with them.
    Field().InitStartLevel(L"Level 1");
    EXPECT_EQ(nullptr, Field().GetSelectedCell());
    EXPECT_EQ(nullptr, Field().FindSelector());
    EXPECT_EQ("", CapEffects());
    ASSERT_TRUE(RunDrop());

    // Until its chain comes back the cap can be selected; its reveal ends the selection.
    Click(4, 4);
    ASSERT_EQ(Field().GetCell(4, 4), Field().GetSelectedCell());
    ASSERT_NE(nullptr, Field().FindSelector());
    const CFieldCap& chained = *Field().GetCell(4, 4)->GetCap();
    for (int i = 0; i < MaxDropUpdates && !chained.IsChain(); ++i)
        Frame(UpdateMs);
    ASSERT_TRUE(chained.IsChain());
    EXPECT_EQ(nullptr, Field().GetSelectedCell());
    EXPECT_EQ(nullptr, Field().FindSelector());
    // A press on its neighbour selects that one; no move of the chained cap starts.
    Click(5, 4);
    EXPECT_EQ(Field().GetCell(5, 4), Field().GetSelectedCell());
    EXPECT_EQ(0, Field().GetEffectLists().GetEffectsCount());
    Field().ForceFinishOfStartLevel();
    Frame(UpdateMs);
    Field().ClearSelection();
    EXPECT_EQ(nullptr, Field().FindSelector());
}

// The forced finish chains the caps again: one selected meanwhile loses its selection and its
// selector, and a press on its neighbour selects that one instead of moving the chained cap.
TEST_F(StartLevelHelperTest, TheForcedFinishEndsTheSelectionOfACapItChains)
{
    SetStartField(Marked({{{1, 1}, "g"}, {{3, 3}, "c"}}));
    MakeField();
    Field().InitStartLevel(L"Level 1");
    ASSERT_TRUE(RunDrop());
    Click(3, 3);
    ASSERT_EQ(Field().GetCell(3, 3), Field().GetSelectedCell());

    Field().ForceFinishOfStartLevel();
    ASSERT_TRUE(Field().GetCell(3, 3)->GetCap()->IsChain());
    EXPECT_EQ(nullptr, Field().GetSelectedCell());
    EXPECT_EQ(nullptr, Field().FindSelector());
    Click(3, 4);
    EXPECT_EQ(Field().GetCell(3, 4), Field().GetSelectedCell());
    EXPECT_EQ(0, Field().GetEffectLists().GetEffectsCount()) << "no swap of the chained cap";
    Frame(UpdateMs);
    EXPECT_TRUE(Field().GetCell(3, 3)->GetCap()->IsChain());

    // However a chain comes on a selected cap, checking the selection ends it.
    Field().GetCell(3, 4)->GetCap()->SetChain(true);
    Field().ValidateSelection();
    EXPECT_EQ(nullptr, Field().GetSelectedCell());
    EXPECT_EQ(nullptr, Field().FindSelector());
}

// A negative wait in the options counts as 0, reported: the opening still reveals every cap and
// ends with its hook.
TEST_F(StartLevelHelperTest, NegativeDelaysCountAsZeroAndTheOpeningStillEnds)
{
    struct Case
    {
        const char* Name;
        const char* Stage;                      // the attributes of every stage
        const wchar_t* Report;
    };
    const Case cases[] = {
        {"a negative pre_delay", R"(pre_delay="-300" delay="300" max_show_time="1000")",
         L"CStartLevelHelper: stage gem has pre_delay of -300, below 0; 0 kept"},
        {"a negative delay", R"(pre_delay="300" delay="-1" max_show_time="1000")",
         L"CStartLevelHelper: stage bonus has delay of -1, below 0; 0 kept"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        oxel::test::CLogRecorder log;
        std::string options = "<start_level_options>";
        for (const char* id : {"gem", "chain", "bonus"})
            options += std::string("<stage id=\"") + id + "\" " + c.Stage + "/>";
        SetOptions(options + "</start_level_options>");
        EXPECT_TRUE(log.WaitFor(c.Report));
        EXPECT_LE(0.0f, CStartLevelHelper::GetOptions().Stages[CStartLevelHelper::StageChain].PreDelay);
        EXPECT_LE(0.0f, CStartLevelHelper::GetOptions().Stages[CStartLevelHelper::StageChain].Delay);

        SetStartField(Marked({{{1, 1}, "g"}, {{2, 5}, "g"}, {{3, 3}, "c"}, {{6, 2}, "b5"}}));
        MakeField();
        Calls();
        Field().InitStartLevel(L"Level 1");
        ASSERT_TRUE(RunDrop());
        // A finished sequence goes at once.
        for (int i = 0; i < MaxDropUpdates && Helper(); ++i)
            Frame(UpdateMs);
        EXPECT_EQ(nullptr, Helper());
        EXPECT_TRUE(Field().GetCell(3, 3)->GetCap()->IsChain());
        EXPECT_EQ(1, CountLines(Calls(), "start_level_effect.OnFormFieldCaps()"));
    }
}

TEST_F(StartLevelHelperTest, ScriptsStartTheSequenceWithAWideTextAndMayEndItFromItsHook)
{
    SetStartField(QuietRows());
    MakeField();
    ASSERT_TRUE(SetLuaGameField(*Lua, &Field()));
    ASSERT_TRUE(Lua->Run(std::string(u8"game.field.InitStartLevel(\"Niveau \u00e9t\u00e9 1\")")));
    ASSERT_NE(nullptr, Helper());
    EXPECT_EQ(L"Niveau \u00e9t\u00e9 1", Helper()->GetLevelText());

    // The hook finishing the sequence that calls it: it goes once the update has returned.
    ASSERT_TRUE(Lua->Run(std::string(R"lua(
start_level_effect.OnFormFieldCaps = function()
    calls[#calls + 1] = "hook"
    game.field.ForceFinishOfStartLevel()
    game.field.InitStartLevel("again")
end
)lua")));
    {
        // The second start, while the first is still there, is refused.
        const oxel::test::CExpectAssertReports refused{"!m_StartHelper", 1};
        ASSERT_TRUE(RunDrop());
        Calls();
        for (int i = 0; i < 3; ++i)
            Frame(UpdateMs);
    }
    EXPECT_EQ(nullptr, Helper());
    EXPECT_EQ(1, CountLines(Calls(), "hook"));
    ASSERT_TRUE(SetLuaGameField(*Lua, nullptr));
}

TEST_F(StartLevelHelperTest, TheOptionsReportWhatIsMissingAndReadItAsZero)
{
    oxel::test::CExpectAssertReports refused1{"Start level options not found"};
    oxel::test::CExpectAssertReports refused2{"Unknown stage id"};
    struct Case
    {
        const char* Name;
        std::string Element;
        std::string Report;                     // "" for none
        float NameX, GemPreDelay, ChainDelay, BonusMaxShowTime;
        std::wstring BonusSound;
    };
    const Case cases[] = {
        {"all there", TimedOptions, "", 332, 300, 300, 1000, L"stage_bonus"},
        {"no group", "", "Assertion failed: Start level options not found", 0, 0, 0, 0, L""},
        {"no chain stage, keys missing",
         R"(<start_level_options><stage id="gem" pre_delay="250"/><stage id="bonus" add_sound="b"/></start_level_options>)",
         "Assertion failed: Unknown stage id", 0, 250, 0, 0, L"b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        testing::internal::CaptureStderr();
        SetOptions(c.Element);
        const std::string reports = testing::internal::GetCapturedStderr();
        if (c.Report.empty())
            EXPECT_EQ(std::string::npos, reports.find("Assertion failed")) << reports;
        else
            EXPECT_NE(std::string::npos, reports.find(c.Report)) << reports;
        const CStartLevelHelper::Options& options = CStartLevelHelper::GetOptions();
        EXPECT_EQ(c.NameX, options.LevelNamePos.X);
        EXPECT_EQ(c.GemPreDelay, options.Stages[CStartLevelHelper::StageGem].PreDelay);
        EXPECT_EQ(c.ChainDelay, options.Stages[CStartLevelHelper::StageChain].Delay);
        EXPECT_EQ(c.BonusMaxShowTime, options.Stages[CStartLevelHelper::StageBonus].MaxShowTime);
        EXPECT_EQ(c.BonusSound, options.Stages[CStartLevelHelper::StageBonus].Sound);
    }
}

}  // namespace
