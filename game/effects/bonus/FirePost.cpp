// The lightning bonus's fire tails.
#include "game/effects/bonus/FirePost.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "framework/misc/MathUtils.h"
#include "framework/misc/StringConversions.h"
#include "game/effects/EffectSounds.h"
#include "game/effects/visual/CompositeParticleEffect.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/misc/Constants.h"

#include <algorithm>
#include <cmath>

namespace brim::effects::bonus {

namespace {

// Values shared by every FirePost and its tails. CapBlow is a prototype: it is not shown itself,
// but copied for each cell a tail destroys.
struct Settings
{
    float ShakeBase = 0.0f;
    float ShakeIncrease = 0.0f;
    float FlySpeed = FirePost::FallbackFlySpeed;
    std::unique_ptr<visual::CCompositeParticleEffect> CapBlow;
};

// Main thread only: loaded once after the resources.
Settings& ClassSettings()
{
    static Settings settings;
    return settings;
}

// By bit: 1 up, 2 down, 4 left, 8 right.
const oxel::misc::Vector<int> Directions[FirePost::MaxTails] = {
    oxel::misc::Vector<int>(0, -1), oxel::misc::Vector<int>(0, 1), oxel::misc::Vector<int>(-1, 0),
    oxel::misc::Vector<int>(1, 0)};
// By force - 1, the sum of the direction bits above: 13 is 1 + 4 + 8, so force 3 flies up, left
// and right.
const int ForceMasks[FirePost::MaxForce] = {1, 12, 13, 15};

float Distance(const oxel::misc::Vector<float>& _a, const oxel::misc::Vector<float>& _b)
{
    return std::hypot(_a.X - _b.X, _a.Y - _b.Y);
}

}  // namespace

// Without an application or an "Effects" group the answer is false. The name is widened character
// by character, which suits plain ASCII names only.
bool HasCompositeEffect(const std::string& _name)
{
    const oxel::core::CSettingsGroup* effects =
        oxel::core::g_Application ? oxel::core::g_Application->GetSettings().GetChildRef(L"Effects") : nullptr;
    return effects &&
           effects->GetChildByAttributeRef(L"composite", L"id", std::wstring(_name.begin(), _name.end()), true);
}

// ---- CFireTail ----

CFireTail::CFireTail(CFieldCell* _start, CGameField* _field, const oxel::misc::Vector<int>& _direction)
    : m_Field(_field)
{
    const oxel::misc::Vector<int> start = _start->GetCellPos();
    // Starts one step from the bonus cell, which is itself never listed. The walk ends where the
    // field has no cell; a held cell is stepped over without ending it.
    for (int x = start.X + _direction.X, y = start.Y + _direction.Y; m_CellsCount < MaxCells;
         x += _direction.X, y += _direction.Y)
    {
        CFieldCell* cell = m_Field->GetCell(x, y);
        if (!cell)
            break;
        if (!cell->IsFree())
            continue;
        // Holds the cell until Update hands it over, so each lock taken here has its DecLock
        // there.
        cell->AddLock();
        m_CellList[m_CellsCount++] = cell;
    }
    if (m_CellsCount == 0)
    {
        m_Finished = true;
        return;
    }
    const float speed = ClassSettings().FlySpeed;
    m_Start = _start->GetCapPos(true);
    // The speed is in pixels per second, and the factor 1000 turns the times into milliseconds: 60
    // pixels at 1000 take 60 ms. The per-cell time is measured to the first listed cell, the total
    // time to the last.
    m_CellTime = 1000.0f * Distance(m_CellList[0]->GetCapPos(true), m_Start) / speed;
    m_End = m_CellList[m_CellsCount - 1]->GetCapPos(true);
    m_Current = m_Start;
    m_TotalTime = 1000.0f * Distance(m_End, m_Start) / speed;
    const std::string name = "FirePostTail";
    // Without its particles the tail still flies and destroys; it only shows nothing.
    if (!HasCompositeEffect(name))
        oxel::misc::Assert("m_FireTailEffect", __FILE__, __LINE__);
    else
    {
        m_FireTailEffect = new visual::CCompositeParticleEffect(m_Start.X, m_Start.Y, name, m_Field->GetTimer());
        // Kept beside the pointer so that LiveTailEffect can recognise the effect later.
        m_FireTailSerial = m_FireTailEffect->GetSerial();
        m_Field->AddVisualEffect(m_FireTailEffect);
    }
}

visual::CCompositeParticleEffect* CFireTail::LiveTailEffect() const
{
    if (!m_FireTailEffect)
        return nullptr;
    // Searches the field's list by address before reading any serial, so the kept pointer is never
    // followed while it may be stale. The serial then tells the tail's effect from a newer one
    // allocated at the same address.
    for (const visual::CBaseVisualFieldEffect* effect : m_Field->GetEffectLists().GetVisualEffects())
        if (effect == m_FireTailEffect && effect->GetSerial() == m_FireTailSerial)
            return m_FireTailEffect;
    return nullptr;
}

void CFireTail::Update(float _dt)
{
    if (m_Finished)
        return;
    m_Elapsed += _dt;
    // A total time of 0 counts as arrived, which avoids a division by zero.
    const float t = m_TotalTime > 0.0f ? m_Elapsed / m_TotalTime : 1.0f;
    m_Current = m_Start + (m_End - m_Start) * t;
    visual::CCompositeParticleEffect* tail = LiveTailEffect();
    if (tail)
        tail->SetPosition(m_Current - m_Start);
    // A per-cell time of 0 (a cell beside the start at no distance cannot happen, but a zero
    // speed fallback could) hands every cell over at once.
    int n = m_CellTime > 0.0f ? oxel::misc::TruncateToInteger<int>(m_Elapsed / m_CellTime) : m_CellsCount;
    // A long frame can pass several cells at once, or more than there are. With 50 ms per cell and
    // 120 ms elapsed n is 2, so cells 0 and 1 are gone after this update.
    n = std::min(n, m_CellsCount);
    const visual::CCompositeParticleEffect* blow = ClassSettings().CapBlow.get();
    for (int i = m_DestroyedCount; i < n; ++i)
    {
        CFieldCell* cell = m_CellList[i];
        if (blow)
        {
            // The prototype stays untouched; the copy is handed to the field's effects.
            auto* copy = new visual::CCompositeParticleEffect(*blow);
            copy->DropOldPositions();
            copy->SetPosition(cell->GetCapPos(true));
            m_Field->AddVisualEffect(copy);
        }
        // Gives back the constructor's lock just before the field takes over the cell. Clearing
        // the entry and advancing m_DestroyedCount past it ensure this happens once per cell.
        cell->DecLock();
        m_Field->DestroyCap(cell, false, nullptr, nullptr);
        m_CellList[i] = nullptr;
    }
    m_DestroyedCount = std::max(m_DestroyedCount, n);
    if (m_DestroyedCount == m_CellsCount)
    {
        // The field may have dropped the tail meanwhile (its cells destroyed can start effects).
        if ((tail = LiveTailEffect()))
            tail->StopEmission();
        m_Finished = true;
    }
}

// ---- FirePost ----

FirePost::FirePost(CFieldCell* _cell, CGameField* _field, int _force, oxel::core::CTimer* _parent)
    : CBaseFieldEffect(_parent), m_Field(_field)
{
    int force_index = std::max(_force, 0) - 1;           // any int: no overflow below 1
    // After the report the index is clamped so that it stays inside ForceMasks: force 0 becomes
    // index 0, force 9 becomes index 3.
    if (!OXEL_ASSERT(force_index >= 0 && force_index <= 3))
        force_index = std::clamp(force_index, 0, 3);
    // Finishing here leaves the post without tails, and Update returns at once.
    if (!OXEL_ASSERT(_cell && _field))
    {
        SetFinished(true);
        return;
    }
    // Each set bit picks the direction of the same index. Building a tail already locks its cells,
    // so a post holds all its cells before the first update.
    for (int bit = 0; bit < MaxTails; ++bit)
        if (ForceMasks[force_index] & (1 << bit))
            m_Tails[m_TailsCount++] = std::make_unique<CFireTail>(_cell, m_Field, Directions[bit]);

    const oxel::misc::Vector<float> center = _cell->GetCapPos(true);
    const GameplaySettings* gameplay = m_Field->GetGameplaySettings();
    // The settings name the blows once they have read the player's items; until then, the same
    // names are made here.
    std::string blow_name = gameplay ? oxel::misc::ToUtf8(gameplay->FirePostBlowNames[force_index]) : std::string();
    // The number is the force, not the index: force 2 gives "FirePostBlow_2".
    if (blow_name.empty())
        blow_name = "FirePostBlow_" + std::to_string(force_index + 1);
    auto* blow = new visual::CCompositeParticleEffect(center.X, center.Y, blow_name, m_Field->GetTimer());
    blow->SortLayers();
    m_Field->AddVisualEffect(blow);
    // Comes after the tails have locked their cells, so the selection is checked against those
    // locks.
    m_Field->ValidateSelection();
    const Settings& settings = ClassSettings();
    // Force 1 shakes with the base alone, and each further step adds one increase: force 3 gives
    // the base plus twice the increase.
    m_Field->GetFieldShake().AddForce(static_cast<float>(force_index) * settings.ShakeIncrease + settings.ShakeBase);
    PlayEffectSound(L"bonus_fire_use");
}

FirePost::~FirePost() = default;

void FirePost::Update()
{
    if (IsFinished())
        return;
    const float dt = GetTimer() ? GetTimer()->GetFrameDelta() : 0.0f;
    bool finished = true;
    // Every tail is updated even when an earlier one is still flying. Tails without cells are
    // finished from the start, so a post with only such tails ends at its first update.
    for (int i = 0; i < m_TailsCount; ++i)
    {
        m_Tails[i]->Update(dt);
        finished = finished && m_Tails[i]->IsFinished();
    }
    if (finished)
        SetFinished(true);
}

void FirePost::LoadSettings()
{
    Settings& settings = ClassSettings();
    const oxel::core::CSettingsGroup& constants = misc::GetConstants();
    // Cleared first, so that a reload without the "lightning" group leaves no shake from before.
    settings.ShakeBase = 0.0f;
    settings.ShakeIncrease = 0.0f;
    if (const oxel::core::CSettingsGroup* shake = constants.GetChild(L"shake_options").GetChildRef(L"lightning"))
    {
        settings.ShakeBase = shake->GetFloatValue(L"base");
        settings.ShakeIncrease = shake->GetFloatValue(L"incres_by_level");
    }
    const oxel::core::CSettingsGroup& lightning = constants.GetChild(L"lightning_effect");
    settings.FlySpeed = lightning.GetFloatValue(L"fly_speed");
    // Without a speed the tails would never arrive and their cells stay locked for ever.
    if (!(settings.FlySpeed > 0.0f))
    {
        oxel::misc::Assert("m_FlySpeed > 0", __FILE__, __LINE__);
        settings.FlySpeed = FallbackFlySpeed;
    }
    const std::string blow = lightning.GetStringValue(std::string("cap_blow_effect"));
    // Dropped before the name is tested: an empty name leaves no prototype, and destroyed cells
    // then show no blow.
    settings.CapBlow.reset();
    if (!blow.empty())
        settings.CapBlow = std::make_unique<visual::CCompositeParticleEffect>(0.0f, 0.0f, blow, nullptr);
}

void FirePost::ReleaseSettings()
{
    ClassSettings().CapBlow.reset();
}

float FirePost::GetFlySpeed()
{
    return ClassSettings().FlySpeed;
}

// Also null before LoadSettings and after ReleaseSettings; CFireTail::Update tests for this before
// copying.
const visual::CCompositeParticleEffect* FirePost::GetCapBlowPrototype()
{
    return ClassSettings().CapBlow.get();
}

}  // namespace brim::effects::bonus
