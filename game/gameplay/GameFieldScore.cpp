// The field's scoring: scores, bonuses placed by scripts, explosions, the score frenzy and the
// achievements the field counts.
#include "game/gameplay/GameField.h"

#include "framework/gui/BaseWidget.h"
#include "framework/lua/Lua.h"
#include "framework/misc/Assert.h"
#include "framework/misc/Format.h"
#include "game/effects/EffectSounds.h"
#include "game/effects/Explosion.h"
#include "game/effects/bonus/FirePost.h"
#include "game/effects/bonus/Solidarity.h"
#include "game/effects/cap/BaseCapEffect.h"
#include "game/effects/visual/CapDust.h"
#include "game/effects/visual/ImageBlow.h"
#include "game/effects/visual/CompositeParticleEffect.h"
#include "game/effects/visual/FlyScore.h"
#include "game/effects/visual/SuperModeBar.h"
#include "game/effects/visual/TextClip.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/GameHelpers.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/misc/GameMath.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/BaseProfileData.h"
#include "game/profiles/ProfileAchievements.h"
#include "game/strategy/BaseFieldStrategy.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace brim {

// Turns destroyed caps into points, effects, sounds and calls to the scripts. OnMatchDestroyed
// unlocks a group and sends each cell through DestroyCap, which breaks a chain or removes the cap
// and lets FireBonus set off its bonus. Extra points and multipliers come back up, so a match is
// scored by a single AddScore, while caps destroyed outside a match are scored one by one. During
// a frenzy, m_Frenzy doubles the points and stops the dust from growing. Other methods place
// bonuses and gems, start explosions and advance achievements.
bool g_ShowBlowImages = true;
bool g_ShowCapDust = true;
bool g_ShowFlyScores = true;

namespace {

constexpr float BlowUpDelayMs = 250.0f;
constexpr int MinDynamiteForce = 1;
constexpr int MaxDynamiteForce = 4;
constexpr int SevenCaps = 7;
constexpr int ComboSoundsCount = 6;
const wchar_t* const ComboSounds[ComboSoundsCount] = {L"cap_combo02", L"cap_combo03", L"cap_combo04",
                                                      L"cap_combo05", L"cap_combo06", L"cap_combo07"};

}  // namespace

void CGameField::NotifyAddScore()
{
    if (m_Lua)
        m_Lua->CallLuaFunction("game.OnAddScore");
}

void CGameField::OnMatchDestroyed(const CellsT& _cells, bool _as_match, bool _by_player)
{
    const int count = static_cast<int>(_cells.size());
    // Exactly seven caps are needed, and clearing the flag afterwards keeps later matches from
    // counting while it stays cleared.
    if (_as_match && _by_player && count == SevenCaps && IsAchievementOpen(AchievementFlagSevenCaps))
    {
        AddAchievementProgress(m_Achievements, "seven_caps", 1);
        ClearAchFlag(AchievementFlagSevenCaps);
    }
    // An empty group must leave here, since the position is divided by the count below.
    if (count == 0)
        return;
    // The whole group is unlocked before the first cap is destroyed, so a bonus fired by
    // DestroyCap does not meet cells still held by this group's lock.
    for (CFieldCell* cell : _cells)
        cell->DecLock();
    int extra = 0;
    int multipliers = 0;
    int bonuses = 0;
    oxel::misc::Vector<float> position;
    for (CFieldCell* cell : _cells)
    {
        // A chained cap adds no extra points, but its cell still counts towards the group's size
        // and its middle.
        extra += DestroyCap(cell, _as_match, &multipliers, &bonuses);
        position += cell->GetCapPos(true);
    }
    position /= static_cast<float>(count);

    if (_as_match)
    {
        if (_by_player && m_Lua)
            m_Lua->CallLuaFunction("avatar_widget.ChangeMood", std::string(bonuses == 0 ? "row_destroy" : "bonus_destroy"));
        CountOneMore(m_Combo);
        // The second match of a combo plays the first sound; from the seventh on the last one
        // repeats, since the index stops at 5.
        if (m_Combo > 1)
            effects::PlayEffectSound(ComboSounds[std::min(std::max(m_Combo - 2, 0), ComboSoundsCount - 1)]);
        // The combo has already been raised for this match. With 10 points per extra cap, 4 caps,
        // 5 extra points and a combo of 3, the score is (2 * 10 + 5) * 3 = 75. The 64-bit count
        // widens the whole product before it is clamped to int.
        const int score =
            misc::ClampToInt((int64_t(count - 2) * m_GameplaySettings->MatchExtraCapScore + extra) * m_Combo);
        // Five caps with one bonus add 0.3 + 0.05 = 0.35.
        if (!m_Frenzy)
            m_SnapShot.DustCount += static_cast<float>(count - 2) * 0.1f + static_cast<float>(bonuses) * 0.05f;
        AddScore(multipliers, score, position.X, position.Y);
        OfferMatchBonus(count);
        if (m_Frenzy)
            m_FieldShake.AddForce(m_GameplaySettings->FrenzyMatchShake);
    }
    // The scripts are told once per group, also when the caps were scored singly inside
    // DestroyCap.
    NotifyAddScore();
}

// A match of 4 draws from the weak list, one of 5 or more from the strong list, or from the weak
// one if the strong is empty. Three caps or an empty list offer nothing. The script is given the
// cell and the type; no bonus is set on the cap here.
void CGameField::OfferMatchBonus(int _count)
{
    if (_count <= 3)
        return;
    using Lists = GameplaySettings::BonusesLists;
    int list = Lists::BonusesListWeak;
    if (_count > 4 && m_GameplaySettings->EnumBonusesList(Lists::BonusesListStrong) > 0)
        list = Lists::BonusesListStrong;
    const int size = m_GameplaySettings->EnumBonusesList(list);
    if (size == 0)
        return;
    const bonus::BonusTypes offered =
        m_GameplaySettings->GetBonusesListElement(list, static_cast<unsigned>(RandomInt(size)));
    CFieldCell* cell = game_helpers::GetRandomCellForBonus(this);
    if (cell && m_Lua)
        m_Lua->CallLuaFunction("effects_widget.AddBonusToCellByMatch", cell, static_cast<int>(offered));
}

// Returns the extra points of the gem and the bonus for the caller to add to a match's score.
// Outside a match they have already been scored here, so the caller must not score them again. A
// null or empty cell gives 0.
int CGameField::DestroyCap(CFieldCell* _cell, bool _in_match, int* _multipliers, int* _bonuses)
{
    if (!OXEL_ASSERT(_cell))
        return 0;
    CFieldCap* cap = _cell->GetCap();
    if (!cap)
        return 0;
    const oxel::misc::Vector<float> center = _cell->GetCapPos(true);
    // A chained cap loses only its chain: it stays in the cell, its gem or bonus is not used, and
    // another hit is needed to destroy it.
    if (cap->IsChain())
    {
        ++m_TurnChains;
        if (!_in_match)
            effects::PlayEffectSound(L"cap_unlock02");
        cap->SetChain(false);
        // A chain without its effect still breaks.
        effects::cap::CBaseCapEffect* chain_effect = cap->GetEffect("chain_effect");
        if (OXEL_ASSERT(chain_effect))
            chain_effect->SetFinished(true);
        if (g_ShowBlowImages)
            AddVisualEffect(new effects::visual::CImageBlow(center.X, center.Y, L"screens_game_chain_1", "cap_blow",
                                                            GetTimer()));
        auto* blow = new effects::visual::CCompositeParticleEffect(center.X, center.Y, "ChainBlow", GetTimer());
        blow->SortLayers();
        AddVisualEffect(blow);
        --m_ChainCount;
        return 0;
    }

    ++m_CapsDestroyedThisFrame;
    ++m_TurnCaps;
    // The steel, chain and gem counts follow what lies on the field, so each is lowered at the
    // point where its cap or chain goes.
    if (cap->IsSteel())
        --m_SteelCount;
    int extra = 0;
    if (cap->IsGem())
    {
        ++m_TurnGems;
        ++m_GemsCollectedThisFrame;
        effects::PlayEffectSound(L"gem_out");
        extra += m_GameplaySettings->GemCapExtraScore;
        if (m_Lua)
            m_Lua->CallLuaFunction("effects_widget.AddFlyGem", cap->GetType(), center + m_OffsetOnGameWindow);
        CountOneMore(m_SnapShot.DestroyedGems);
        --m_GemsOnField;
        if (m_Strategy)
            CallStrategy([](strategy::CBaseFieldStrategy& _strategy) { _strategy.OnGemDestroyed(); });
    }
    // Counts only this cap's multiplier, for the score of a single cap; in a match the shared
    // count from the caller multiplies the whole group instead.
    int own_multipliers = 0;
    if (cap->HasBonus())
        extra += FireBonus(_cell, *cap, _multipliers, _bonuses, own_multipliers);
    if (!_in_match)
    {
        effects::PlayEffectSound(cap->IsSteel() ? L"cap_steel_destroy" : L"cap_lock_destroy");
        if (!m_Frenzy)
            m_SnapShot.DustCount += 0.025f;
        AddScore(own_multipliers, m_GameplaySettings->CapScore + extra, center.X, center.Y);
    }
    if (g_ShowBlowImages)
        AddVisualEffect(new effects::visual::CImageBlow(center.X, center.Y, cap->GetImageName(), "cap_blow", GetTimer()));
    if (g_ShowCapDust)
        AddVisualEffect(new effects::visual::CCapDust(center.X, center.Y, GetTimer()));
    // The cell is emptied only now, because the bonus, the sound and the image above still read
    // the cap.
    _cell->SetCap(nullptr);
    CountOneMore(m_SnapShot.DestroyedCapsCount);
    return extra;
}

// Sets off the cap's bonus and returns its extra points, or 0 if nothing fires. The cap is still
// in its cell during the call.
int CGameField::FireBonus(CFieldCell* _cell, const CFieldCap& _cap, int* _multipliers, int* _bonuses,
                          int& _own_multipliers)
{
    ++m_TurnBonuses;
    const bonus::BonusTypes type = _cap.GetBonus();
    if (type <= bonus::TypeNoBonus || type >= bonus::BonusTypesCount)
    {
        // A type that names no bonus fires nothing.
        OXEL_ASSERT(false);
        return 0;
    }
    const int level = m_GameplaySettings->ItemLevels[GameplaySettings::GetBonusItemIndex(type)];
    // The cap's own force goes before the item's level: 3 on the cap with level 1 gives 3, none on
    // the cap with level 2 gives 2. A cap with its own force therefore fires even at level 0, and
    // only when both are missing does nothing happen.
    const int force = _cap.GetBonusForce() > 0 ? _cap.GetBonusForce() : level;
    if (level <= 0 && force <= 0)
        return 0;
    CountOneMore(m_SnapShot.BonusUsed);
    if (_bonuses)
        ++*_bonuses;
    // Shifted from field to window coordinates for the scripts; the effects below work from the
    // cell itself.
    const oxel::misc::Vector<float> position = _cell->GetCapPos(true) + m_OffsetOnGameWindow;
    switch (type)
    {
    case bonus::TypeLightning:
        AddEffect(new effects::bonus::FirePost(_cell, this, force, GetTimer()));
        break;
    case bonus::TypeSolidarity:
        AddEffect(new effects::bonus::CSolidarity(_cell, this, force, GetTimer()));
        break;
    case bonus::TypeDynamite:
        BlowDynamite(_cell, force);
        break;
    case bonus::TypeScoreMul:
        effects::PlayEffectSound(L"bonus_multiplier_use");
        if (_multipliers)
            ++*_multipliers;
        // Counted even when the caller passes no shared counter.
        ++_own_multipliers;
        break;
    case bonus::TypeTime:
        if (m_Lua)
            m_Lua->CallLuaFunction("effects_widget.AddTimeBonus", m_GameplaySettings->BonusTimeCount, position);
        break;
    case bonus::TypeHint:
        if (m_Lua)
            m_Lua->CallLuaFunction("effects_widget.AddMovesHint", static_cast<int>(m_GameplaySettings->HintBonusTime),
                                   position);
        break;
    default:
        break;
    }
    return m_GameplaySettings->BonusCapExtraScore;
}

void CGameField::AddScore(int _multipliers, int _value, float _x, float _y)
{
    // A level that has ended keeps the score it ended with, which the scripts have recorded:
    // what still bursts on the field scores nothing and shows no points.
    if (m_Finishing)
        return;
    OXEL_ASSERT(_value);
    // The frenzy doubles the value before the multipliers, so the text starts with the doubled
    // number.
    int value = m_Frenzy ? misc::ClampToInt(2 * int64_t(_value)) : _value;
    std::wstring text = std::to_wstring(value);
    // A multiplier cap can be forced onto the field while the player's multiplier item is at
    // level 0, which leaves no factor; a multiplier never lowers the score.
    const int32_t koef = std::max(m_GameplaySettings->ScoreMulKoef, 1);
    // If the factor had to be raised to 1, the text is built from it, so that the shown sum agrees
    // with the points given.
    const std::wstring koef_text =
        koef == m_GameplaySettings->ScoreMulKoef ? m_GameplaySettings->ScoreMulText : L"x" + std::to_wstring(koef);
    for (int i = 0; i < _multipliers; ++i)
    {
        text += koef_text;
        // Clamping at each step keeps the next 64-bit product in range. A value of 50 with two
        // multipliers of 3 becomes 150, then 450, and the text ends in =450.
        value = misc::ClampToInt(int64_t(value) * koef);
    }
    if (_multipliers >= 1)
        text += L"=" + std::to_wstring(value);
    const float points = static_cast<float>(value);
    float scale;
    // The size of the text grows in two straight pieces that meet at the middle points. With the
    // middle at 100 and the maximum at 300, 50 points lie halfway from the smallest to the middle
    // scale, and 200 halfway from the over-middle to the largest. Points beyond the maximum grow
    // no further, and a span of zero or less takes the end of its piece instead of dividing by it.
    if (points >= m_FlyScoreMidPoints)
    {
        const float span = m_FlyScoreMaxPoints - m_FlyScoreMidPoints;
        const float part = span > 0.0f ? std::min((points - m_FlyScoreMidPoints) / span, 1.0f) : 1.0f;
        scale = m_FlyScoreOverMidScale + (m_FlyScoreMaxScale - m_FlyScoreOverMidScale) * part;
    }
    else
    {
        const float part = m_FlyScoreMidPoints > 0.0f ? std::min(points / m_FlyScoreMidPoints, 1.0f) : 1.0f;
        scale = m_FlyScoreMinScale + (m_FlyScoreMidScale - m_FlyScoreMinScale) * part;
    }
    if (g_ShowFlyScores)
        AddVisualEffect(new effects::visual::CFlyScore(text, _x, _y, scale, GetTimer()));
    AddScoreToProfile(value);
}

void CGameField::AddScoreToProfile(int _value)
{
    // Without a profile the points are shown but kept nowhere.
    if (m_ProfileData)
        m_ProfileData->AddScore(_value);
}

void CGameField::AddBonusToCell(CFieldCell* _cell, int _type, bool _quiet, int _force)
{
    if (!OXEL_ASSERT(_cell))
        return;
    CFieldCap* cap = _cell->GetCap();
    if (!OXEL_ASSERT(cap))
        return;
    // Images and effects are chosen by the bonus type.
    if (!OXEL_ASSERT(_type > bonus::TypeNoBonus && _type < bonus::BonusTypesCount))
        return;
    // Zero or less leaves the force the cap already has; FireBonus falls back on the item's level
    // when that is not positive.
    if (_force > 0)
        cap->SetBonusForce(_force);
    cap->SetBonus(static_cast<bonus::BonusTypes>(_type));
    if (!_quiet)
    {
        const oxel::misc::Vector<float> center = _cell->GetCapPos(true);
        AddVisualEffect(new effects::visual::CCompositeParticleEffect(center.X, center.Y, "BonusAdd", GetTimer()));
    }
    // Must follow SetBonus, since the effect is chosen by the type the cap now has.
    CreateBonusEffect(cap);
}

void CGameField::BlowUpCell(CFieldCell* _cell, int _force, float _shake_force)
{
    // The overloads without a delay all end here and wait 250 ms; a caller that wants the blast at
    // once passes its own delay.
    BlowUpCell(_cell, _force, _shake_force, BlowUpDelayMs);
}

void CGameField::BlowUpCell(int _x, int _y, int _force, float _shake_force)
{
    if (CFieldCell* cell = GetCell(_x, _y))
        BlowUpCell(cell, _force, _shake_force);
}

void CGameField::BlowUpCell(CFieldCell* _cell, int _force, float _shake_force, float _delay)
{
    if (!_cell)
        return;
    // The force picks a pattern; one outside the patterns takes the nearest.
    if (!OXEL_ASSERT(_force >= effects::CExplosion::MinForce && _force <= effects::CExplosion::MaxForce))
        _force = std::clamp(_force, effects::CExplosion::MinForce, effects::CExplosion::MaxForce);
    // The shake is added at once, whatever the delay of the explosion.
    m_FieldShake.AddForce(_shake_force);
    AddEffect(new effects::CExplosion(_cell, this, _force, GetTimer(), _delay));
}

void CGameField::BlowDynamite(CFieldCell* _cell, int _force)
{
    if (!OXEL_ASSERT(_cell))
        return;
    // Templates and shake forces exist for forces 1..4 only.
    if (!OXEL_ASSERT(_force >= MinDynamiteForce && _force <= MaxDynamiteForce))
        _force = std::clamp(_force, MinDynamiteForce, MaxDynamiteForce);
    effects::PlayEffectSound(L"bonus_tnt_use");
    const oxel::misc::Vector<float> center = _cell->GetCapPos(true);
    // The clamped force is part of the effect's name, so force 3 looks for DynamiteBlow_3.
    auto* blow = new effects::visual::CCompositeParticleEffect(
        center.X, center.Y, "DynamiteBlow_" + std::to_string(_force), GetTimer());
    blow->SortLayers();
    AddVisualEffect(blow);
    m_FieldShake.AddForce(m_GameplaySettings->GetDynamiteShake(_force));
    // Dynamite explodes one force higher than its own, so 1 to 4 become 2 to 5. The shake is
    // passed as zero because it was added just above.
    BlowUpCell(_cell, _force + 1, 0.0f);
}

void CGameField::RunScoreFrenzy()
{
    CountOneMore(m_SnapShot.ScoreFrenzyCount);
    effects::PlayEffectSound(L"score_frenzy");
    m_FieldShake.AddForce(m_GameplaySettings->FrenzyStartShake);
    m_Frenzy = true;
    // The collected dust is used up; as none is added during a frenzy, filling starts again from
    // zero after StopScoreFrenzy.
    m_SnapShot.DustCount = 0.0f;
    m_DisplayedFill = 0.0f;
    m_FrenzyTimeLeft = m_GameplaySettings->ScoreFrenzyTime;
    AddTextClip("score_frenzy01", std::wstring(), FieldCenterPixels, FieldCenterPixels);
    if (m_SuperModeBar)
    {
        m_SuperModeBar->StartFrenzy();
        m_SuperModeBar->SetFrenzy(true);
    }
    if (m_Lua)
        m_Lua->CallLuaFunction("avatar_widget.ChangeMood", std::string("on_score_frenzy"));
    if (IsAchievementOpen(AchievementFlagSuperModeTotal))
        AddAchievementProgress(m_Achievements, "super_regime_60_activations", 1);
}

void CGameField::StopScoreFrenzy()
{
    if (m_SnapShot.ScoreFrenzyCount > 5 && IsAchievementOpen(AchievementFlagSuperModePerLevel))
    {
        AddAchievementProgress(m_Achievements, "super_regime_5_activations", 1);
        ClearAchFlag(AchievementFlagSuperModePerLevel);
    }
    // From here on points are no longer doubled and matches add dust again.
    m_Frenzy = false;
    if (m_SuperModeBar)
        m_SuperModeBar->SetFrenzy(false);
}

void CGameField::AddGemToCell(CFieldCell* _cell, bool _gem)
{
    if (!OXEL_ASSERT(_cell) || !OXEL_ASSERT(_cell->GetCap()))
        return;
    _cell->GetCap()->SetGem(_gem);
    CreateCapEffects(_cell->GetCap());
    ++m_GemsOnField;
}

void CGameField::ChangeCapType(CFieldCell* _cell, int _type)
{
    if (!OXEL_ASSERT(_cell) || !OXEL_ASSERT(_cell->GetCap()))
        return;
    // Images and clips are chosen by the type.
    if (!OXEL_ASSERT(_type >= CFieldCap::CapTypeGreen && _type <= CFieldCap::CapTypeSteel))
        return;
    _cell->GetCap()->SetType(_type);
}

void CGameField::AddCompositeEffect(float _x, float _y, const std::string& _name)
{
    // The position comes in window coordinates and is brought back to the field's, the reverse of
    // the shift in FireBonus.
    AddVisualEffect(new effects::visual::CCompositeParticleEffect(_x - m_OffsetOnGameWindow.X,
                                                                  _y - m_OffsetOnGameWindow.Y, _name, GetTimer()));
}

void CGameField::AddTextClip(const std::string& _clip_id, const std::wstring& _text, float _x, float _y)
{
    AddVisualEffect(new effects::visual::CTextClip(_clip_id, _text, oxel::misc::Vector<float>(_x, _y), 1.0f, nullptr));
}

void CGameField::AddTextClip(const std::string& _clip_id, const std::wstring& _text,
                             const oxel::misc::Vector<float>& _pos, float _scale, oxel::core::CTimer* _timer)
{
    AddVisualEffect(new effects::visual::CTextClip(_clip_id, _text, _pos, _scale, _timer));
}

void CGameField::PlayClipOnField(const std::string& _clip_id)
{
    AddTextClip(_clip_id, std::wstring(), FieldCenterPixels, FieldCenterPixels);
}

// Returns whether the achievement is complete after the call. One that was already complete gives
// true at once, without new progress, popup or count.
bool CGameField::AddAchievementProgress(CProfileAchievements* _profile_sch, const std::string& _id, int _count)
{
    if (!OXEL_ASSERT(_profile_sch))
        return false;
    if (_profile_sch->IsCompleted(_id.c_str()))
        return true;
    const int before = _profile_sch->GetProgress(_id.c_str());
    // A negative count adds nothing; without the limit the cast would turn it into a huge number.
    _profile_sch->AddProgress(_id.c_str(), static_cast<unsigned>(std::max(_count, 0)));
    const int after = _profile_sch->GetProgress(_id.c_str());
    const CAchievements::AchievementSettings& settings = CAchievements::Instance().GetAchievementSettings(_id.c_str());
    const int target = settings.MaxProgress;
    const int step = settings.ShowProgressStep;
    // Tested by equality, so it relies on progress that stops at the target.
    const bool completed = after == target;
    // A counting achievement needs a step; without one only its completion shows.
    const bool step_passed = target > 1 && step > 0 && before / step < after / step;
    if (completed || step_passed)
    {
        effects::PlayEffectSound(L"achievement_take");
        if (m_Lua)
            m_Lua->CallLuaFunction("achievements._ShowPopup", _id, after, completed);
    }
    if (completed)
        CountOneMore(m_SnapShot.AchievementsReceivedCount);
    return completed;
}

void CGameField::SetShakedWidget(oxel::gui::CBaseWidget* _widget)
{
    if (!OXEL_ASSERT(_widget))
        return;
    m_ShakedWidget = _widget;
    // The offset at this moment is kept as the rest position, so the widget should not be in
    // mid-shake when it is handed over.
    m_ShakedWidgetRest = _widget->GetOffset();
}

}  // namespace brim
