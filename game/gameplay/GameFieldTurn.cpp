// The field's frame apart from its effects: clocks, shake, dust and frenzy, the turn's end, the
// level's end and the achievements counted while playing.
#include "game/gameplay/GameField.h"

#include "framework/core/TimeManager.h"
#include "framework/gui/BaseWidget.h"
#include "framework/lua/Lua.h"
#include "framework/misc/Assert.h"
#include "framework/misc/Format.h"
#include "framework/misc/StringTable.h"
#include "framework/misc/animation/Clip.h"
#include "game/effects/FinishLevel.h"
#include "game/effects/visual/SuperModeBar.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/misc/GameMath.h"
#include "game/profiles/BaseProfileData.h"
#include "game/strategy/BaseFieldStrategy.h"

#include <algorithm>
#include <string>

namespace brim {

namespace {

// Runs one frame of the field. Update clears the frame's counts, moves the clocks and the dust
// fill, updates the cells, then refills, checks matches and searches for moves, and last closes
// the turn and tests for a loss and for achievements. Later steps read what earlier ones left, so
// their order matters. The frame's counts live from StartFrame to CountFrameAchievements, the
// turn's until EndTurnIfIdle finds the field without effects. m_Finishing holds back refills, turn
// ends and a second loss, while m_TimeStopped halts the clocks.
constexpr float MsPerSecond = 1000.0f;
constexpr float AchievementWindowMs = 5000.0f;
constexpr size_t MaxComboTextLength = 1023;

// Thresholds of the achievements counted in a turn and in the last five seconds.
constexpr int SuperComboAfter = 10;
constexpr int ReactorCaps = 40;
constexpr int GemsInTurn = 10;
constexpr int BonusesInTurn = 7;
constexpr int ChainsInTurn = 5;
// The two "Above" limits must be passed, not met: 26 caps or 11 gems inside the window. The
// in-turn limits before them count as soon as they are reached.
constexpr int FastDestroyAbove = 25;
constexpr int FastGemsAbove = 10;

// The texts and the moods share one index, chosen in EndTurnIfIdle: 0 for a combo of 4 or 5, 1 for
// 6 to 9, 2 from 10 up.
const wchar_t* const ComboTextIds[3] = {L"$377", L"$378", L"$379"};
const char* const ComboMoods[3] = {"combo_good", "combo_great", "combo_incr"};

// Whether a format converts exactly one argument, and that an integer: a string from the data
// files must not read what it was not given.
bool TakesOneInteger(const std::wstring& _format)
{
    if (oxel::misc::CountFormatArguments(_format.c_str()) != 1)
        return false;
    // Looks for the first conversion that is not an escaped percent sign. In "100%% x%d" the pair
    // at 3 and 4 is skipped, the search goes on at 5 and stops at the conversion at 7.
    for (size_t at = _format.find(L'%'); at != std::wstring::npos; at = _format.find(L'%', at + 1))
    {
        if (at + 1 < _format.size() && _format[at + 1] == L'%')
        {
            ++at;
            continue;
        }
        // Skips flags, width and precision, so "%05d" passes. A length prefix or a star is not in
        // the set and makes the format fail, as "%ld" and "%*d" do.
        size_t end = at + 1;
        while (end < _format.size() && std::wstring(L"-+ #0123456789.").find(_format[end]) != std::wstring::npos)
            ++end;
        // The first conversion decides, since the count above has already ruled out a second
        // argument. A lone percent sign at the end leaves end at the size and fails.
        return end < _format.size() && std::wstring(L"diuxXo").find(_format[end]) != std::wstring::npos;
    }
    return false;
}

std::wstring FormatComboText(int _index, int _combo)
{
    const std::wstring format = oxel::misc::CStringTable::Instance().FormatByStringsID(ComboTextIds[_index]);
    // A text with the wrong conversions is shown as it stands, without the combo's number, instead
    // of being used as a format.
    if (!OXEL_ASSERT(TakesOneInteger(format)))
        return format.substr(0, MaxComboTextLength);
    return oxel::misc::FormatWide(format.c_str(), _combo).substr(0, MaxComboTextLength);
}

}  // namespace

const char* const CGameField::ComboClips[3] = {"combo_x11", "combo_x7", "combo_x5"};

void CGameField::Update()
{
    StartFrame();
    if (m_SnapShot.HintBonusTime > 0.0f || m_HintCapType != -1)
        m_HintClip->Update();
    // Without a timer the delta is 0: the frame still runs, but nothing timed advances. Deltas are
    // in milliseconds.
    const oxel::core::CTimer* timer = GetTimer();
    const float dt = timer ? timer->GetFrameDelta() : 0.0f;
    UpdateStartLevel(dt);
    UpdateIdleTime(dt);
    UpdateShake(dt);
    UpdateClocks(dt);
    UpdateSuperModeBar();
    m_EffectLists.Update();
    for (auto& column : m_Cells)
        for (CFieldCell& cell : column)
            cell.Update(dt);
    CheckGemsAndRefill();
    CheckNoEffectsEvent();
    if (m_MatchCheckRequest)
    {
        // The cascade: every refill ends with a request, every destroyed match leads to a refill.
        m_MatchCheckRequest = false;
        ++m_MatchChecksRun;
        CheckMatches(true);
    }
    // Searched after the cells, the refill and the match check have changed the field, because the
    // strategy and EndTurnIfIdle below both read the list.
    m_MovesSearcher.Search(m_PossibleMoves);
    if (m_Strategy)
    {
        // A finished strategy is dropped here and is not told of the new moves.
        if (m_Strategy->IsFinished())
            DropStrategy();
        else
            CallStrategy([this](strategy::CBaseFieldStrategy& _strategy) { _strategy.OnPossibleMoves(m_PossibleMoves); });
    }
    EndTurnIfIdle();
    // Covers the frames in which the turn goes on. When EndTurnIfIdle has just closed the turn,
    // the combo is back at 0 and this call does nothing.
    CountTurnAchievements();
    UpdateHover(dt);
    CheckLose();
    CountFrameAchievements();
}

void CGameField::StartFrame()
{
    m_CapsDestroyedThisFrame = 0;
    m_GemsCollectedThisFrame = 0;
    m_ScoreBefore = m_ProfileData ? m_ProfileData->GetScore() : 0;
}

void CGameField::UpdateIdleTime(float _dt)
{
    // Starting again from 0 after the mood change makes it repeat after each further
    // NoMovesSadTime of idling.
    m_IdleTime += _dt;
    if (m_IdleTime > m_GameplaySettings->NoMovesSadTime)
    {
        if (m_Lua)
            m_Lua->CallLuaFunction("avatar_widget.ChangeMood", std::string("no_moves_delay"));
        m_IdleTime = 0.0f;
    }
}

void CGameField::UpdateShake(float _dt)
{
    // The shake counts in seconds. The frame in which it ends still goes on below, so that its
    // last offset reaches the widget and the field.
    const bool ended = m_FieldShake.Update(_dt / MsPerSecond);
    if (!ended && !m_FieldShake.IsRunning())
        return;
    m_DrawOffset = m_FieldShake.GetOffset();
    if (m_ShakedWidget)
        m_ShakedWidget->SetOffset(m_ShakedWidgetRest.X + m_DrawOffset.X, m_ShakedWidgetRest.Y + m_DrawOffset.Y);
    // Halved after the widget has taken the full offset: a shake of 8 pixels moves the widget by 8
    // and leaves 4 in m_DrawOffset.
    m_DrawOffset = m_DrawOffset * 0.5f;
}

void CGameField::UpdateClocks(float _dt)
{
    // Stopped time also holds the strategy's update, the hint timers, the frenzy and the dust.
    if (m_TimeStopped)
        return;
    if (m_Strategy)
        CallStrategy([_dt](strategy::CBaseFieldStrategy& _strategy) { _strategy.Update(_dt); });
    if (m_ProfileData)
        m_ProfileData->SetTotalTime(m_ProfileData->GetTotalTime() + _dt);
    m_SnapShot.Time += _dt;
    UpdatePrizeIndex();
    m_SnapShot.HintBonusTime = std::max(m_SnapShot.HintBonusTime - _dt, 0.0f);
    m_SnapShot.HintResumeTime = std::max(m_SnapShot.HintResumeTime - _dt, 0.0f);
    if (m_Frenzy)
    {
        m_FrenzyTimeLeft -= _dt;
        if (m_FrenzyTimeLeft < 0.0f)
            StopScoreFrenzy();
    }
    // Tested again, not joined to the block above by an else: a frenzy that StopScoreFrenzy has
    // just ended lets the dust move in this same frame. While one runs, the dust neither drains
    // nor fills the bar.
    if (m_Frenzy)
        return;
    // A reference, so that the drain below changes the snapshot's own dust. With dust at 0.8, a
    // shown fill of 0.5, a rate of 0.5 and 100 ms, the fill becomes 0.55.
    float& dust = m_SnapShot.DustCount;
    // The fill rises slowly to the dust; a fall shows at once.
    if (dust <= m_DisplayedFill)
        m_DisplayedFill = dust;
    else
        m_DisplayedFill = std::min(m_DisplayedFill + _dt * m_FillRiseRate / MsPerSecond, dust);
    // The shown fill starts the frenzy, not the dust. Dust that drains below 1 before the slower
    // fill catches up starts none.
    if (m_DisplayedFill >= 1.0f)
        RunScoreFrenzy();
    else if (dust > 0.0f)
        dust = std::max(dust - m_GameplaySettings->DustOutSpeed * _dt / MsPerSecond, 0.0f);
}

void CGameField::UpdateSuperModeBar()
{
    if (m_TimeStopped || !m_SuperModeBar)
        return;
    // In a frenzy the bar shows the share of time left, 2000 of 8000 giving 0.25. A frenzy time of
    // 0 would divide by zero, so it shows an empty bar.
    const float frenzy_time = m_GameplaySettings->ScoreFrenzyTime;
    if (m_Frenzy)
        m_SuperModeBar->UpdateFill(frenzy_time > 0.0f ? m_FrenzyTimeLeft / frenzy_time : 0.0f);
    else
        m_SuperModeBar->UpdateFill(m_DisplayedFill);
}

void CGameField::CheckGemsAndRefill()
{
    if (IsEffectsOnField())
        return;
    // The flag is set before the script is called, so the goal is reported once even if the count
    // keeps growing.
    if (m_SnapShot.DestroyedGems >= m_GameplaySettings->GemTarget && !m_AllGemsCollected)
    {
        m_AllGemsCollected = true;
        if (m_Lua)
            m_Lua->CallLuaFunction("game.OnAllGemsCollected");
    }
    if (!m_Finishing)
        DropNewCapsIfNeeded();
}

void CGameField::CheckNoEffectsEvent()
{
    if (!m_NoEffectsEvent || IsEffectsOnField() || !m_AllGemsCollected)
        return;
    // Cleared before the call, so that a request raised by the script while it runs is kept for a
    // later frame.
    m_NoEffectsEvent = false;
    if (m_Lua)
        m_Lua->CallLuaFunction("game.OnNoEffects");
}

void CGameField::EndTurnIfIdle()
{
    const bool idle = !IsEffectsOnField();
    // A field without moves is reported once, then goes on to the turn's end below. The report is
    // armed again when effects return or the level is finishing, and those frames leave without
    // ending the turn.
    if (idle && !m_Finishing && m_PossibleMoves.empty() && !m_NoMovesReported)
    {
        if (m_Lua)
            m_Lua->CallLuaFunction("game.OnNoMoves");
        m_NoMovesReported = true;
    }
    else if (!idle || m_Finishing)
    {
        m_NoMovesReported = false;
        return;
    }
    // The turn's last frame counts before its counters go: chains broken by a match that
    // leaves no hole end the turn in the same frame.
    CountTurnAchievements();
    m_TurnGems = 0;
    m_TurnCaps = 0;
    m_TurnBonuses = 0;
    m_TurnChains = 0;
    // Taken before the combo is cleared below. This part runs in every idle frame, and a combo of
    // 0 changes no record and shows no text.
    m_SnapShot.BestCombo = std::max(m_SnapShot.BestCombo, m_Combo);
    if (m_ShowComboText)
    {
        const int index = m_Combo >= 10 ? 2 : m_Combo >= 6 ? 1 : m_Combo >= 4 ? 0 : -1;
        if (index >= 0)
        {
            if (m_Lua)
                m_Lua->CallLuaFunction("avatar_widget.ChangeMood", std::string(ComboMoods[index]));
            AddTextClip(ComboClips[index], FormatComboText(index, m_Combo), FieldCenterPixels, FieldCenterPixels);
        }
    }
    // Needs a combo of 11, while the highest text above already appears at 10.
    if (m_Combo > SuperComboAfter && IsAchievementOpen(AchievementFlagSuperCombo))
        AddAchievementProgress(m_Achievements, "supercombo", 1);
    m_Combo = 0;
    // The script is asked last, and without one its effects cannot hold the snapshot back. The
    // flag is set before CreateSnapshot, so a failed attempt is not repeated in every idle frame.
    if (!m_SnapShotTaken && !m_Frenzy && !(m_Lua && m_Lua->CallLuaFunction<bool>("game.IsLuaEffects")))
    {
        m_SnapShotTaken = true;
        if (CreateSnapshot(SnapshotOnTurnEnd) && m_Lua)
            m_Lua->CallLuaFunction("game.OnCreateSnapshot");
    }
}

void CGameField::CountTurnAchievements()
{
    if (m_Combo <= 0)
        return;
    struct InTurn
    {
        AchievementFlags Flag;
        const char* Id;
        int Count;
        int Needed;
    };
    const InTurn counts[] = {
        {AchievementFlagCapsInCombo, "reactor", m_TurnCaps, ReactorCaps},
        {AchievementFlagGemsInCombo, "combo_10_gems", m_TurnGems, GemsInTurn},
        {AchievementFlagBonusesInCombo, "combo_bonuses", m_TurnBonuses, BonusesInTurn},
        {AchievementFlagChainInCombo, "combo_ice", m_TurnChains, ChainsInTurn},
    };
    for (const InTurn& count : counts)
    {
        if (!IsAchievementOpen(count.Flag) || count.Count < count.Needed)
            continue;
        AddAchievementProgress(m_Achievements, count.Id, 1);
        // Closing the flag keeps the second call in a frame, and later frames of the same turn,
        // from adding the progress again.
        ClearAchFlag(count.Flag);
    }
}

void CGameField::CheckLose()
{
    // The level is lost when the prize index reaches m_LoseTime with gems still to collect.
    // Setting m_Finishing at once keeps the next frame from losing again.
    if (m_LoseTime != m_PrizeIndex || m_AllGemsCollected || m_Finishing)
        return;
    m_Finishing = true;
    StartFinishLevelEffect();
    m_TimeStopped = true;
    if (m_Lua)
        m_Lua->CallLuaFunction("game.OnLoseGame");
}

// Adds this frame's count at the front and sums the records younger than five seconds. At 9000
// with records at 8500 (10), 6000 (12) and 4000 (9), the last is exactly 5000 old and goes,
// leaving 22.
int CGameField::SumRecent(std::list<std::pair<float, int>>& _history, float _now, int _count)
{
    if (_count > 0)
        _history.emplace_front(_now, _count);
    int sum = 0;
    for (auto record = _history.begin(); record != _history.end(); ++record)
    {
        // Newest come first, so everything behind the first old record is old too and the whole
        // tail can go. The loop must stop there, as its iterator has been erased.
        if (_now - record->first >= AchievementWindowMs)
        {
            _history.erase(record, _history.end());
            break;
        }
        sum += record->second;
    }
    return sum;
}

void CGameField::CountFrameAchievements()
{
    // Both clocks advance in UpdateClocks, so the window does not age while time is stopped.
    const float now = m_ProfileData ? m_ProfileData->GetTotalTime() : m_SnapShot.Time;
    // The order of the tests matters: SumRecent also records, so it must run just for frames that
    // destroyed caps while the achievement is open.
    if (IsAchievementOpen(AchievementFlagFastDestroy) && m_CapsDestroyedThisFrame > 0 &&
        SumRecent(m_DestroyHistory, now, m_CapsDestroyedThisFrame) > FastDestroyAbove)
    {
        AddAchievementProgress(m_Achievements, "fast_destroy", 1);
        ClearAchFlag(AchievementFlagFastDestroy);
    }
    if (IsAchievementOpen(AchievementFlagFastGemsCollect) && m_GemsCollectedThisFrame > 0 &&
        SumRecent(m_GemHistory, now, m_GemsCollectedThisFrame) > FastGemsAbove)
    {
        AddAchievementProgress(m_Achievements, "fast_gems_collect", 1);
        ClearAchFlag(AchievementFlagFastGemsCollect);
    }
    if (IsAchievementOpen(AchievementFlagCupsDestroyer) && m_CapsDestroyedThisFrame > 0)
        AddAchievementProgress(m_Achievements, "cups_destroyer", m_CapsDestroyedThisFrame);
    if (IsAchievementOpen(AchievementFlagGemsDestroyer) && m_GemsCollectedThisFrame > 0)
        AddAchievementProgress(m_Achievements, "gems_2500", m_GemsCollectedThisFrame);
    const int score = m_ProfileData ? m_ProfileData->GetScore() : 0;
    // A script may set the score from one end of the int range to the other within a frame.
    if (IsAchievementOpen(AchievementFlagOneMillionScore) && score > m_ScoreBefore)
        AddAchievementProgress(m_Achievements, "one_million_scores", misc::ClampToInt(int64_t(score) - m_ScoreBefore));
}

void CGameField::FinishGame()
{
    // Unlike CheckLose, this leaves the clocks running and calls no script.
    m_Finishing = true;
    StartFinishLevelEffect();
}

void CGameField::StartFinishLevelEffect()
{
    AddEffect(new effects::CFinishLevel(this, GetTimer()));
}

}  // namespace brim
