// The match-3 field of one level: 64 cells with their caps, the field effects that animate
// every change, the player's selection, the cascade and turn state, and the links to the
// level, the player's saved data and the level's tuning.
#pragma once

#include "framework/core/TimeManager.h"
#include "framework/misc/LifeToken.h"
#include "framework/misc/Vector.h"
#include "game/effects/CursorLight.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/FieldEffectLists.h"
#include "game/gameplay/FieldShake.h"
#include "game/gameplay/GameInfo.h"
#include "game/gameplay/MatchFinder.h"
#include "game/gameplay/MovesSearcher.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oxel::graphics {
class CRenderer;
}
namespace oxel::gui {
class CBaseWidget;
}
namespace oxel::lua {
class CLua;
}
namespace oxel::misc::anim {
class CClip;
}

namespace brim {

class CBaseProfileData;
class CMatchLevelInfo;
class CProfileAchievements;
class CStartLevelHelper;
struct GameplaySettings;

namespace strategy {
class CBaseFieldStrategy;
}
namespace effects {
class CBaseFieldEffect;
namespace visual {
class CBaseVisualFieldEffect;
class CSuperModeBar;
}
namespace cap {
class CBaseCapEffect;
}
}  // namespace effects

// Made by the field widget per level; everything runs on the main thread in the frame loop.
class CGameField
{
public:
    static constexpr int FieldSize = 8;
    static constexpr float FieldPixels = 664.0f;
    // Where the field shows its texts: the middle of the field, on both axes.
    static constexpr float FieldCenterPixels = FieldPixels / 2.0f;

    enum AchievementFlags
    {
        AchievementFlagSuperCombo = 1,
        AchievementFlagFastDestroy = 2,
        AchievementFlagSuperModePerLevel = 4,
        AchievementFlagSevenCaps = 8,
        AchievementFlagSuperModeTotal = 16,
        AchievementFlagCupsDestroyer = 32,
        AchievementFlagOneMillionScore = 64,
        AchievementFlagGemsDestroyer = 128,
        AchievementFlagGemsInCombo = 256,
        AchievementFlagCapsInCombo = 512,
        AchievementFlagBonusesInCombo = 1024,
        AchievementFlagChainInCombo = 2048,
        AchievementFlagFastGemsCollect = 4096
    };

    // What a snapshot is taken for; the profile data decides what each means to it.
    enum SnapshotKinds
    {
        SnapshotOnStart = 1,
        SnapshotOnTurnEnd = 2
    };

    using CellsT = std::vector<CFieldCell*>;

    // The level and profile data are not owned and must outlive the field; the settings are
    // shared. With _restore the caps and counters come from the profile data's saved game.
    CGameField(const CMatchLevelInfo* _level_info, CBaseProfileData* _profile_data,
               std::shared_ptr<GameplaySettings> _settings, bool _restore);
    ~CGameField();
    CGameField(const CGameField&) = delete;
    CGameField& operator=(const CGameField&) = delete;

    // The field's static settings: the achievement map. Run once after loading.
    static void LoadSettings();

    // Null outside 0..7.
    CFieldCell* GetCell(int _x, int _y);
    // Every cell, [x][y].
    CFieldCell (&GetCells())[FieldSize][FieldSize] { return m_Cells; }
    const CFieldCell* GetCell(int _x, int _y) const;
    // The parent timer of every effect: "game_timer".
    oxel::core::CTimer* GetTimer() const { return m_GameTimer.Get(); }
    GameInfo& GetGameInfo() { return m_SnapShot; }
    const GameInfo& GetGameInfo() const { return m_SnapShot; }
    GameplaySettings* GetGameplaySettings() const { return m_GameplaySettings.get(); }
    CBaseProfileData* GetProfileData() const { return m_ProfileData.get(); }
    const CMatchLevelInfo* GetLevelInfo() const { return m_LevelInfo; }
    oxel::lua::CLua* GetLua() const { return m_Lua; }

    // Construction, generation and refill.
    // A new cap drawn from the level's tuning, or null for a template of type -2 (the cell
    // stays empty). Draws happen in the order steel, colour, chain, gem.
    CFieldCap* CreateCap(const CFieldCap* _template, bool _allow_gem);
    void GenerateField(bool _from_level, bool _keep_fixed, bool _make_cap_effects);
    void RestoreFromSnapshot();
    void CreateCapEffects(CFieldCap* _cap);
    // The effect of the cap's bonus alone: a gem or chain the cap already shows keeps its own.
    void CreateBonusEffect(CFieldCap* _cap);
    void CreateAllCapEffects();
    // Fills every empty cell, column by column, top to bottom; only while new caps drop.
    void FillEmptyCells();
    void SetDropNewCaps(bool _drop) { m_DropNewCaps = _drop; }
    bool IsDropNewCaps() const { return m_DropNewCaps; }
    // A random allowed colour.
    int GetRandomColor();
    // 0..1, both included; the strategy's while one is installed.
    float RandomFloat();
    // 0..n-1; the strategy's while one is installed.
    int RandomInt(int _n);
    int GetGemsOnField() const { return m_GemsOnField; }
    int GetSteelCount() const { return m_SteelCount; }
    int GetChainCount() const { return m_ChainCount; }

    // Matches and moves.
    // The number of match groups; with _destroy they are destroyed as cascade matches.
    int CheckMatches(bool _destroy);
    void ProcessMatches(const CMatchFinder::MatchesT& _matches, bool _by_player);
    CMatchFinder& GetMatchFinder() { return m_MatchFinder; }
    void SetCollectMoveCells(bool _collect) { m_MovesSearcher.SetCollectCells(_collect); }
    const CMovesSearcher::MovesT& GetPossibleMoves() const { return m_PossibleMoves; }
    const CMovesSearcher& GetMovesSearcher() const { return m_MovesSearcher; }
    // -1: every type.
    void SetHintCapType(int _type) { m_HintCapType = _type; }
    int GetHintCapType() const { return m_HintCapType; }
    // While above 0 (milliseconds), every possible move shows its hint.
    float GetHintBonusTime() const { return m_SnapShot.HintBonusTime; }
    void SetHintBonusTime(float _time) { m_SnapShot.HintBonusTime = _time; }
    void InitMatchesCheck() { m_MatchCheckRequest = true; }
    bool IsMatchCheckRequested() const { return m_MatchCheckRequest; }
    // How many requested match checks have run; the request is made and taken within one update.
    uint64_t GetMatchChecksRun() const { return m_MatchChecksRun; }
    // Effects on the field, or effects the scripts count.
    bool IsEffectsOnField() const;

    // Mixing the caps when no move is left.
    // Where the cap now at a place stood when the mix began.
    struct MixOrigin
    {
        int X;
        int Y;
    };
    using MixOrigins = MixOrigin[FieldSize][FieldSize];    // [x][y]
    using RandomIndexFunction = int (*)(int);
    static constexpr int MixAttempts = 200;
    // Refused tries after which one exchange is given up.
    static constexpr int MaxSwapTries = 1000;
    // Refused tries of a whole mix after which it gives up: a field where hardly any exchange is
    // allowed (steel and chains everywhere) ends its mix in bounded time.
    static constexpr int MaxMixTries = 100000;
    // Shuffles the caps into an arrangement without a ready match and with at least 5 moves
    // (after 200 attempts, or MaxMixTries refused tries, the last one stands, reported), takes
    // every gem off the field and lets each cap glide from its old place into its new cell.
    void MixCaps();
    // One accepted random exchange of the colours of two caps of _cells, the origins following:
    // both caps must end off the row and the column of their origins, at a squared distance of
    // at least _min_distance; steel follows the level's chain and bonus rules. _x, _y: the first
    // cell, or -1 to draw it. False, the exchange skipped, after MaxSwapTries refused tries or
    // when _tries_left, taken from by each refused try, runs out.
    bool TryRandomSwap(MixOrigins& _origins, CFieldCell (&_cells)[FieldSize][FieldSize], int _min_distance, int _x,
                       int _y, int& _tries_left);
    // The draws of the exchanges, misc::Random(int) unless a test records them.
    void SetMixRandom(RandomIndexFunction _random) { m_MixRandom = _random; }

    // Effects. Both take ownership at once.
    void AddEffect(effects::CBaseFieldEffect* _effect);
    void AddVisualEffect(effects::visual::CBaseVisualFieldEffect* _effect);
    const CFieldEffectLists& GetEffectLists() const { return m_EffectLists; }
    void AddLuaEffect() { ++m_LuaEffectsCount; }
    void RemoveLuaEffect() { --m_LuaEffectsCount; }
    int GetLuaEffectsCount() const { return m_LuaEffectsCount; }
    // The scripts' names: no lower bound, the field is busy while the count is not 0.
    void AddLuaEffectsCount() { AddLuaEffect(); }
    void DecLuaEffectsCount() { RemoveLuaEffect(); }

    // Move hints. A fresh search; the first move found shows its hint for _time ms. False
    // when there is no move.
    bool ShowHintForMove(float _time);
    // The hint between the cells (x1, y1) and (x2, y2) for _time ms; false, showing nothing,
    // for indices outside the field.
    bool ShowHintByIndexes(int _x1, int _y1, int _x2, int _y2, float _time);

    // Strategies. The field holds the strategy until it reports finished, is dropped or
    // replaced, or the field goes; one installed before is let go of, unless it is the same.
    // Null installs none. A strategy another field holds, or one made for another field, is
    // refused with a report.
    void SetStrategy(strategy::CBaseFieldStrategy* _strategy);
    // Lets go of the installed strategy, if any.
    void DropStrategy();
    bool HasStrategy() const { return m_Strategy != nullptr; }
    strategy::CBaseFieldStrategy* GetStrategy() const { return m_Strategy.get(); }

    // The snapshot's values that scripts read and set.
    int GetCurrentActiveTotem() const { return m_SnapShot.CurrentActiveTotem; }
    void SetCurrentActiveTotem(int _totem) { m_SnapShot.CurrentActiveTotem = _totem; }
    int GetCurrentTotemStage() const { return m_SnapShot.CurrentTotemStage; }
    void SetCurrentTotemStage(int _stage) { m_SnapShot.CurrentTotemStage = _stage; }
    int GetDestroyedGems() const { return m_SnapShot.DestroyedGems; }
    float GetHintResumeTime() const { return m_SnapShot.HintResumeTime; }
    void SetHintResumeTime(float _time) { m_SnapShot.HintResumeTime = _time; }
    bool IsChainShield() const { return m_SnapShot.ChainShield; }
    void SetChainShield(bool _shield) { m_SnapShot.ChainShield = _shield; }
    bool IsSteelShield() const { return m_SnapShot.SteelShield; }
    void SetSteelShield(bool _shield) { m_SnapShot.SteelShield = _shield; }
    // The gems collected start from nothing: "game.OnAllGemsCollected" can come again.
    void DropCollectedGems();
    // Gem target - destroyed gems - gems on the field.
    int GetMaxNewGemsCount() const;
    // Gem target - destroyed gems; negative once the target is passed.
    int GetGemsCountToWin() const;
    // (664, 664).
    const oxel::misc::Vector<float>& GetFieldSize() const { return m_FieldSize; }
    // Starts the level's opening over the field's caps (the drop, the name, the reveals); only
    // one at a time. The text is the level's name.
    void InitStartLevel(const std::wstring& _level_text);
    // Ends the opening at once, every cap in place with its chain and cap effects.
    void ForceFinishOfStartLevel();
    // Null when no opening runs.
    const CStartLevelHelper* GetStartLevelHelper() const { return m_StartHelper.get(); }

    // The player's input, in field pixels (the field's top-left is (0, 0)); buttons as the
    // widgets number them.
    void OnMouseDown(const oxel::misc::Vector<int>& _pos, int _button);
    void OnMouseMove(const oxel::misc::Vector<int>& _pos);
    void OnMouseUp();
    void SelectCell(CFieldCell* _cell);
    void ValidateSelection();
    void ClearSelection();
    bool CanSelectCell(int _x, int _y) const;
    // Called by the cap move once both caps have arrived (already exchanged): the matched cap
    // type, or -1 for a move that made no match.
    int CheckMove(CFieldCell* _source, CFieldCell* _target);
    void OnPlayerDestroyMatch(int _cap_type);
    void UpdateHover(float _dt);
    CFieldCell* GetSelectedCell() const { return m_SelectedCell; }
    CFieldCell* GetHoveredCell() const { return m_HoveredCell; }
    bool IsButtonDown() const { return m_ButtonDown; }
    int GetBadMoves() const { return m_BadMoves; }
    // The selected cap's selector that has not been told to end, found by its name; null
    // without a selection.
    effects::cap::CBaseCapEffect* FindSelector() const;

    // Match destruction: the destroy-match effect hands its cells back when it ends (as a
    // match), an explosion when its delay is over (not as a match).
    void OnMatchDestroyed(const CellsT& _cells, bool _as_match, bool _by_player);
    // Destroys the cell's cap, or breaks its chain, firing its bonus; the extra score it brings.
    // Outside a match the cap scores on its own.
    int DestroyCap(CFieldCell* _cell, bool _in_match, int* _multipliers, int* _bonuses);
    // Adds the field-drop effect while the field is idle; false otherwise.
    bool DropField();
    void DropNewCapsIfNeeded();

    // Drawing, inside the field's transform: under-cap effects, resting caps with their
    // highlights and effects, moving caps over them, the effects, the shader pass and the hints.
    void Draw(oxel::graphics::CRenderer* _renderer);
    const effects::CCursorLight& GetCursorLight() const { return m_CursorLight; }
    void SetOffsetOnGameWindow(const oxel::misc::Vector<float>& _offset) { m_OffsetOnGameWindow = _offset; }
    const oxel::misc::Vector<float>& GetOffsetOnGameWindow() const { return m_OffsetOnGameWindow; }

    // Scoring.
    // Tells the scripts the score changed: "game.OnAddScore".
    void NotifyAddScore();
    // Gives the cell's cap a bonus and its cap effect; a force above 0 becomes the cap's force.
    // Unless quiet, a burst marks the new bonus.
    void AddBonusToCell(CFieldCell* _cell, int _type, bool _quiet, int _force);
    // Scores a value with _multipliers score multipliers (doubled in the frenzy first), shows it
    // flying from (x, y) and gives it to the profile.
    void AddScore(int _multipliers, int _value, float _x, float _y);
    void AddScoreToProfile(int _value);
    // Shakes the field and blows the cell up with an explosion of the force (0..5) after
    // 250 ms, or after _delay; indices outside the field do nothing.
    void BlowUpCell(CFieldCell* _cell, int _force, float _shake_force);
    void BlowUpCell(int _x, int _y, int _force, float _shake_force);
    void BlowUpCell(CFieldCell* _cell, int _force, float _shake_force, float _delay);
    // A dynamite bonus of force 1..4 going off on the cell.
    void BlowDynamite(CFieldCell* _cell, int _force);
    void RunScoreFrenzy();
    void StopScoreFrenzy();
    void AddGemToCell(CFieldCell* _cell, bool _gem);
    // Types outside 0..7 are refused.
    void ChangeCapType(CFieldCell* _cell, int _type);
    // At a point of the game window.
    void AddCompositeEffect(float _x, float _y, const std::string& _name);
    void AddTextClip(const std::string& _clip_id, const std::wstring& _text, float _x, float _y);
    // With a scale and a parent timer (null: the time manager's root).
    void AddTextClip(const std::string& _clip_id, const std::wstring& _text, const oxel::misc::Vector<float>& _pos,
                     float _scale, oxel::core::CTimer* _timer);
    void PlayClipOnField(const std::string& _clip_id);
    // Reports progress to the profile's achievements, with a popup when one completes or passes
    // a step; true when it completed.
    bool AddAchievementProgress(CProfileAchievements* _profile_sch, const std::string& _id, int _count);
    // The widget that the shake moves, and its resting place.
    void SetShakedWidget(oxel::gui::CBaseWidget* _widget);
    CFieldShake& GetFieldShake() { return m_FieldShake; }
    const oxel::misc::Vector<float>& GetDrawOffset() const { return m_DrawOffset; }
    float GetDisplayedFill() const { return m_DisplayedFill; }
    float GetFrenzyTimeLeft() const { return m_FrenzyTimeLeft; }
    // Made with the field and owned by its visual effects.
    effects::visual::CSuperModeBar* GetSuperModeBar() const { return m_SuperModeBar; }

    // The cap layout's MD5 as 32 lower-case hex digits: the key of puzzle hints.
    std::string GetHash() const;
    // The 256 bytes GetHash digests: 4 a cell at 32x + 4y (type, bonus - 1, force - 1, flags
    // chain 1 | gem 2 | fixed 4); an empty cell is 4 zero bytes.
    void GetHashBytes(uint8_t (&_bytes)[256]) const;

    // Snapshot and prize index.
    // Copies the caps into the snapshot and hands it to the profile data; refused while a
    // strategy steers the game.
    bool CreateSnapshot(int _kind);
    void UpdatePrizeIndex();
    // -1 once the game time has reached all three prize times.
    int GetPrizeIndex() const;
    int GetMoneyPrize() const;
    float GetGameTime() const { return m_SnapShot.Time; }
    void SetGameTime(float _time);

    // One frame.
    void Update();

    // The turn and the level's end.
    // -1 (the default): the level is lost once the game time has passed every prize time.
    void SetLoseTime(int _prize_index) { m_LoseTime = _prize_index; }
    void FinishGame();
    void StartFinishLevelEffect();
    void StopGameTime() { m_TimeStopped = true; }
    bool IsTimeStopped() const { return m_TimeStopped; }
    void InitNoEffectsEvent() { m_NoEffectsEvent = true; }
    void SetShowComboText(bool _show) { m_ShowComboText = _show; }

    // In-level achievements.
    bool IsAchievementOpen(AchievementFlags _flag) const { return (m_OpenAchievements & _flag) != 0; }
    int GetOpenAchievements() const { return m_OpenAchievements; }
    void ClearAchFlag(int _flag) { m_OpenAchievements &= ~_flag; }
    void ClearAllAchievements() { m_OpenAchievements = 0; }
    CProfileAchievements* GetAchievements() const { return m_Achievements; }

    // Turn state.
    void SetCombo(int _combo) { m_Combo = _combo; }
    int GetCombo() const { return m_Combo; }
    bool IsFrenzy() const { return m_Frenzy; }
    bool IsFinishing() const { return m_Finishing; }

private:
    // Parts of the frame, in the order the update runs them.
    void StartFrame();
    // The level's opening, deleted once finished.
    void UpdateStartLevel(float _dt);
    void UpdateIdleTime(float _dt);
    void UpdateShake(float _dt);
    void UpdateClocks(float _dt);
    void UpdateSuperModeBar();
    void CheckGemsAndRefill();
    void CheckNoEffectsEvent();
    void EndTurnIfIdle();
    void CountTurnAchievements();
    void CheckLose();
    void CountFrameAchievements();
    // Adds the frame's count to a history and sums the last five seconds of play.
    static int SumRecent(std::list<std::pair<float, int>>& _history, float _now, int _count);

    // Offers the scripts a bonus for a match of more than three caps.
    void OfferMatchBonus(int _count);
    // A destroyed cap's bonus, when its item level or its force lets it fire; the extra score.
    int FireBonus(CFieldCell* _cell, const CFieldCap& _cap, int* _multipliers, int* _bonuses, int& _own_multipliers);

    void CountCap(const CFieldCap& _cap);
    void ZeroCounters();

    // Calls the installed strategy, holding it: one dropped or replaced meanwhile (by a script
    // the call reached) goes only once the call has returned.
    template <typename Call>
    decltype(auto) CallStrategy(Call _call) const
    {
        const boost::intrusive_ptr<strategy::CBaseFieldStrategy> held = m_Strategy;
        return _call(*held);
    }
    // Lets go of the installed strategy, which is no field's from then on.
    void RetireStrategy();

    // The steel, chain and bonus rules of an exchange of the mix, A at the first cell.
    bool AcceptsMixSwap(const CFieldCap& _a, const CFieldCap& _b) const;
    // The ready matches of the field, into a result whose memory is kept between calls.
    int CountMixMatches(CMatchFinder::MatchesT& _matches);

    // Input: the cell under a field position when the player may take it, else null.
    CFieldCell* GetSelectableCell(const oxel::misc::Vector<int>& _pos);
    bool IsSelectable(const CFieldCell& _cell) const;
    // Starts the swap of the selected cell with _target and drops the selection.
    void StartMove(CFieldCell* _target);

    GameInfo m_SnapShot;                        // the level's running state
    CMovesSearcher m_MovesSearcher;
    CMatchFinder m_MatchFinder;
    CFieldEffectLists m_EffectLists;
    CFieldCell m_Cells[FieldSize][FieldSize];   // [x][y]
    oxel::lua::CLua* m_Lua = nullptr;           // the host "main"; null when there is none
    CFieldCell* m_SelectedCell = nullptr;
    bool m_ButtonDown = false;
    bool m_Frenzy = false;
    float m_FrenzyTimeLeft = 0.0f;              // milliseconds
    bool m_MatchCheckRequest = false;
    uint64_t m_MatchChecksRun = 0;
    std::shared_ptr<GameplaySettings> m_GameplaySettings;   // shared with whoever made them
    int m_GemsOnField = 0;
    int m_SteelCount = 0;
    int m_ChainCount = 0;
    int m_Combo = 0;
    bool m_Finishing = false;
    bool m_AllGemsCollected = false;
    oxel::misc::CWatchedLink<CBaseProfileData> m_ProfileData;  // not owned: null once its profile went
    const CMatchLevelInfo* m_LevelInfo;         // not owned
    int m_LuaEffectsCount = 0;
    oxel::core::CTimerHandle m_GameTimer;       // "game_timer"; empty once it is gone
    bool m_TimeStopped = false;
    int m_PrizeIndex = -1;
    CMovesSearcher::MovesT m_PossibleMoves;     // refreshed every frame
    oxel::misc::Vector<float> m_OffsetOnGameWindow;
    CFieldCell* m_HoveredCell = nullptr;
    int m_LoseTime = -1;
    bool m_NoEffectsEvent = false;
    float m_FlyScoreMinScale = 0.4f;
    float m_FlyScoreMaxScale = 1.0f;
    float m_FlyScoreMaxPoints = 10000.0f;
    float m_FlyScoreMidScale = 0.5f;
    float m_FlyScoreOverMidScale = 0.7f;
    float m_FlyScoreMidPoints = 1000.0f;
    bool m_DropNewCaps = true;
    bool m_SnapShotTaken = true;
    int m_EmptyCellsCount = 0;
    bool m_NoMovesReported = false;
    std::unique_ptr<oxel::misc::anim::CClip> m_HintClip;
    oxel::misc::Matrix<float> m_HintRotation;   // a quarter turn, for the hints of a column
    effects::CCursorLight m_CursorLight;        // follows the pointer
    oxel::misc::Vector<float> m_FieldSize;
    float m_DisplayedFill = -1.0f;
    float m_FillRiseRate = 0.5f;                // per second
    effects::visual::CSuperModeBar* m_SuperModeBar = nullptr;  // owned by the visual effects
    int m_HintCapType = -1;
    int m_BadMoves = 0;
    float m_IdleTime = 0.0f;                    // milliseconds
    CProfileAchievements* m_Achievements = nullptr;     // the current profile's; not owned
    std::list<std::pair<float, int>> m_DestroyHistory;  // (play time, count), newest first
    std::list<std::pair<float, int>> m_GemHistory;
    int m_CapsDestroyedThisFrame = 0;
    int m_GemsCollectedThisFrame = 0;
    int m_OpenAchievements = 0;                 // AchievementFlags
    bool m_ShowComboText = true;
    std::unique_ptr<CStartLevelHelper> m_StartHelper;  // the level's opening while it runs
    bool m_StartHelperUpdating = false;         // it may not be deleted from its own update
    int m_TurnGems = 0;
    int m_TurnCaps = 0;
    int m_TurnBonuses = 0;
    int m_TurnChains = 0;
    CFieldShake m_FieldShake;
    boost::intrusive_ptr<oxel::gui::CBaseWidget> m_ShakedWidget;
    oxel::misc::Vector<float> m_ShakedWidgetRest;
    oxel::misc::Vector<float> m_DrawOffset;     // half the shake's offset
    int m_ScoreBefore = 0;                      // the profile's score when the frame started
    RandomIndexFunction m_MixRandom;            // draws of the mix's exchanges
    boost::intrusive_ptr<strategy::CBaseFieldStrategy> m_Strategy;
    oxel::misc::CLifeToken m_Life;              // script records of the field watch it, strategies too

public:
    // The strategies made for the field watch it.
    std::weak_ptr<const void> WatchLife() const { return m_Life.Watch(); }

private:
    // The field widget owns the field and replaces it at the next level: a script's record of it
    // reads nil once it went.
    friend std::weak_ptr<const void> TetherLiveness(const CGameField* _field) { return _field->m_Life.Watch(); }

    // The combo texts by index: their clips and their formats, each with one integer.
    static const char* const ComboClips[3];
};

// Display switches of the field's side effects, all on at start; debug keys toggle them.
extern bool g_ShowBlowImages;
extern bool g_ShowCapDust;
extern bool g_ShowFlyScores;

}  // namespace brim
