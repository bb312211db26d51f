// The field's scoring: scores, bonuses placed by scripts, explosions, the score frenzy and the
// achievements the field counts.
#include "game/gameplay/GameField.h"

#include "framework/core/Application.h"
#include "framework/gui/BaseWidget.h"
#include "framework/lua/Lua.h"
#include "framework/misc/Assert.h"
#include "framework/misc/Format.h"
#include "framework/sound/AudioManager.h"
#include "game/effects/Explosion.h"
#include "game/effects/visual/CompositeParticleEffect.h"
#include "game/effects/visual/FlyScore.h"
#include "game/effects/visual/TextClip.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/BaseProfileData.h"
#include "game/profiles/ProfileAchievements.h"

#include <algorithm>
#include <string>

namespace brim {

bool g_ShowBlowImages = true;
bool g_ShowCapDust = true;
bool g_ShowFlyScores = true;

namespace {

constexpr float BlowUpDelayMs = 250.0f;
constexpr int MinDynamiteForce = 1;
constexpr int MaxDynamiteForce = 4;
constexpr float FieldCenter = 332.0f;

void PlaySound(const wchar_t* _name)
{
    oxel::core::CApplication* application = oxel::core::g_Application;
    if (application && application->GetAudioManager())
        application->GetAudioManager()->Play(_name, -2.0f, -2.0f, -2, -2, -2.0f);
}

}  // namespace

void CGameField::NotifyAddScore()
{
    if (m_Lua)
        m_Lua->CallLuaFunction("game.OnAddScore");
}

void CGameField::AddScore(int _multipliers, int _value, float _x, float _y)
{
    OXEL_ASSERT(_value);
    int value = m_Frenzy ? 2 * _value : _value;
    std::wstring text = std::to_wstring(value);
    int koef = 1;
    for (int i = 0; i < _multipliers; ++i)
    {
        text += m_GameplaySettings->ScoreMulText;
        koef *= m_GameplaySettings->ScoreMulKoef;
    }
    if (_multipliers >= 1)
    {
        value *= koef;
        text += L"=" + std::to_wstring(value);
    }
    const float points = static_cast<float>(value);
    float scale;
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
        AddVisualEffect(new effects::visual::CFlyScore(text, _x, _y, scale, m_GameTimer));
    AddScoreToProfile(value);
}

void CGameField::AddScoreToProfile(int _value)
{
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
    if (_force > 0)
        cap->SetBonusForce(_force);
    cap->SetBonus(static_cast<bonus::BonusTypes>(_type));
    if (!_quiet)
    {
        const oxel::misc::Vector<float> center = _cell->GetCapPos(true);
        AddVisualEffect(new effects::visual::CCompositeParticleEffect(center.X, center.Y, "BonusAdd", m_GameTimer));
    }
    CreateCapEffects(cap);
}

void CGameField::BlowUpCell(CFieldCell* _cell, int _force, float _shake_force)
{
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
    m_FieldShake.AddForce(_shake_force);
    AddEffect(new effects::CExplosion(_cell, this, _force, m_GameTimer, _delay));
}

void CGameField::BlowDynamite(CFieldCell* _cell, int _force)
{
    if (!OXEL_ASSERT(_cell))
        return;
    // Templates and shake forces exist for forces 1..4 only.
    if (!OXEL_ASSERT(_force >= MinDynamiteForce && _force <= MaxDynamiteForce))
        _force = std::clamp(_force, MinDynamiteForce, MaxDynamiteForce);
    PlaySound(L"bonus_tnt_use");
    const oxel::misc::Vector<float> center = _cell->GetCapPos(true);
    auto* blow = new effects::visual::CCompositeParticleEffect(
        center.X, center.Y, "DynamiteBlow_" + std::to_string(_force), m_GameTimer);
    blow->SortLayers();
    AddVisualEffect(blow);
    m_FieldShake.AddForce(m_GameplaySettings->GetDynamiteShake(_force));
    BlowUpCell(_cell, _force + 1, 0.0f);
}

void CGameField::RunScoreFrenzy()
{
    ++m_SnapShot.ScoreFrenzyCount;
    PlaySound(L"score_frenzy");
    m_FieldShake.AddForce(m_GameplaySettings->FrenzyStartShake);
    m_Frenzy = true;
    m_SnapShot.DustCount = 0.0f;
    m_DisplayedFill = 0.0f;
    m_FrenzyTimeLeft = m_GameplaySettings->ScoreFrenzyTime;
    AddTextClip("score_frenzy01", std::wstring(), FieldCenter, FieldCenter);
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
    m_Frenzy = false;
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
    AddVisualEffect(new effects::visual::CCompositeParticleEffect(_x - m_OffsetOnGameWindow.X,
                                                                  _y - m_OffsetOnGameWindow.Y, _name, m_GameTimer));
}

void CGameField::AddTextClip(const std::string& _clip_id, const std::wstring& _text, float _x, float _y)
{
    AddVisualEffect(new effects::visual::CTextClip(_clip_id, _text, oxel::misc::Vector<float>(_x, _y), 1.0f, nullptr));
}

void CGameField::PlayClipOnField(const std::string& _clip_id)
{
    AddTextClip(_clip_id, std::wstring(), FieldCenter, FieldCenter);
}

bool CGameField::AddAchievementProgress(CProfileAchievements* _profile_sch, const std::string& _id, int _count)
{
    if (!OXEL_ASSERT(_profile_sch))
        return false;
    if (_profile_sch->IsCompleted(_id.c_str()))
        return true;
    const int before = _profile_sch->GetProgress(_id.c_str());
    _profile_sch->AddProgress(_id.c_str(), static_cast<unsigned>(std::max(_count, 0)));
    const int after = _profile_sch->GetProgress(_id.c_str());
    const CAchievements::AchievementSettings& settings = CAchievements::Instance().GetAchievementSettings(_id.c_str());
    const int target = settings.MaxProgress;
    const int step = settings.ShowProgressStep;
    const bool completed = after == target;
    // A counting achievement needs a step; without one only its completion shows.
    const bool step_passed = target > 1 && step > 0 && before / step < after / step;
    if (completed || step_passed)
    {
        PlaySound(L"achievement_take");
        if (m_Lua)
            tether::CallLuaFunction(*m_Lua, "achievements._ShowPopup", 3, _id, after, completed);
    }
    if (completed)
        ++m_SnapShot.AchievementsReceivedCount;
    return completed;
}

void CGameField::SetShakedWidget(oxel::gui::CBaseWidget* _widget)
{
    if (!OXEL_ASSERT(_widget))
        return;
    m_ShakedWidget = _widget;
    m_ShakedWidgetRest = _widget->GetOffset();
}

}  // namespace brim
