// The solidarity bonus's lightning path.
#include "game/effects/bonus/Solidarity.h"

#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "framework/misc/MathUtils.h"
#include "framework/misc/RuntimeRandom.h"
#include "game/effects/EffectSounds.h"
#include "game/effects/LightningDraw.h"
#include "game/effects/visual/CompositeParticleEffect.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/misc/Constants.h"

#include <cmath>
#include <utility>

namespace brim::effects::bonus {

namespace {

// Sends a lightning from the start cap through a shuffled list of targets and blows up each cell
// it reaches one step later. The constructor gathers the targets and takes the first step; after
// that Update runs two clocks, one adding path points and one dropping the oldest. Draw turns the
// progress of both into cuts of the newest and oldest lightning. Times, shakes and particle
// prototypes are shared through one static object, which LoadSettings fills before the effects use
// it.
constexpr float Pi = 3.1415927f;
constexpr float CutEndMargin = 0.0001f;

struct Settings
{
    bool MomentalEnd = false;
    bool MomentalBegin = false;
    float StepDelay = CSolidarity::FallbackStepDelay;
    float FadeDelay = 2.0f * CSolidarity::FallbackStepDelay;
    float StepShake = 0.0f;
    float BlowUpStartShake = 0.0f;
    std::unique_ptr<visual::CCompositeParticleEffect> Step;
    std::unique_ptr<visual::CCompositeParticleEffect> Path;
};

// Main thread only: loaded once after the resources.
Settings& ClassSettings()
{
    static Settings settings;
    return settings;
}

// Each element from the second on swaps with one drawn from the first up to itself.
void Shuffle(std::vector<CFieldCell*>& _cells)
{
    for (size_t i = 1; i < _cells.size(); ++i)
        std::swap(_cells[i], _cells[static_cast<size_t>(oxel::misc::RuntimeRand()) % (i + 1)]);
}

}  // namespace

CSolidarity::CSolidarity(CFieldCell* _start, CGameField* _field, int _force, oxel::core::CTimer* _parent)
    : CBaseFieldEffect(_parent), m_Field(_field), m_StartCell(_start)
{
    const Settings& settings = ClassSettings();
    // Reported only; the effect goes on. With a step of 100 and a fade of 40, the second fade at
    // 80 would raise m_FirstLive to 2, equal to m_PathCount, and end the effect before the first
    // target is blown up.
    if (!(settings.StepDelay < settings.FadeDelay))
        oxel::misc::Assert("m_StepDelay < m_DestroyCupDelay", __FILE__, __LINE__);
    if (!OXEL_ASSERT(_start && _field) || !_start->GetCap())
    {
        SetFinished(true);
        return;
    }
    const float share = _force > 1 ? 1.0f : 0.66f;
    const bool take_steel = _force > 2;
    m_BlowUpStart = _force > 3;
    m_StepStart = m_FadeStart = GetTimer() ? GetTimer()->GetTime() : 0.0f;

    const int colour = _start->GetCap()->GetType();
    std::vector<CFieldCell*> same;
    std::vector<CFieldCell*> steel;
    for (int x = 0; x < CGameField::FieldSize; ++x)
    {
        for (int y = 0; y < CGameField::FieldSize; ++y)
        {
            CFieldCell* cell = m_Field->GetCell(x, y);
            if (!OXEL_ASSERT(cell) || cell == _start || !cell->GetCap())
                continue;
            if (cell->GetCap()->GetType() == colour)
                same.push_back(cell);
            else if (take_steel && cell->GetCap()->IsSteel())
                steel.push_back(cell);
        }
    }
    // Rounds down: at force 1, ten other caps give 6.6 and so 6 targets, and a single one gives 0.
    // A list to be shortened is shuffled first, so the cut keeps a random share and not the cells
    // scanned first.
    const size_t n = oxel::misc::TruncateToInteger<size_t>(static_cast<float>(same.size()) * share);
    if (n < same.size())
        Shuffle(same);
    m_Targets.assign(same.begin(), same.begin() + static_cast<std::ptrdiff_t>(n));
    if (take_steel)
        m_Targets.insert(m_Targets.end(), steel.begin(), steel.end());
    Shuffle(m_Targets);

    // Point 0 is the origin and carries no lightning. The first fade uses it up, which gives the
    // first real lightning a full fade time before its own cut begins.
    m_Path[0].Position = _start->GetCapPos(true);
    m_PathCount = 1;
    TakeStep();

    if (m_BlowUpStart)
    {
        m_BlowUpStart = false;
        m_Field->BlowUpCell(_start, 2, settings.BlowUpStartShake, 0.0f);
        const oxel::misc::Vector<float> center = _start->GetCapPos(true);
        m_Field->AddVisualEffect(
            new visual::CCompositeParticleEffect(center.X, center.Y, "SolidarityBlow", m_Field->GetTimer()));
    }
    PlayEffectSound(L"bonus_solidarity_use");
}

CSolidarity::~CSolidarity() = default;

bool CSolidarity::TakeStep()
{
    const int count = static_cast<int>(m_Targets.size());
    int found = -1;
    // The cursor stays on the cell found last, and m_LastVisited keeps that cell from being picked
    // twice. With three free targets the calls find 0, 1 and 2 while the cursor goes 0, 1, 3, and
    // a fourth call finds nothing.
    for (int i = m_SearchCursor; i < count; ++i)
    {
        const CFieldCell* cell = m_Targets[i];
        if (cell->IsFree() && cell->GetCap() && i != m_LastVisited)
        {
            found = i;
            break;
        }
    }
    // The path holds every cell at most once, but stays within its room whatever happens.
    if (found < 0 || m_PathCount >= MaxPathPoints)
        return false;
    if (m_SearchCursor < found)
    {
        m_SearchCursor = found;
        if (found == count - 1)
            m_SearchCursor = count;
    }
    m_LastVisited = found;
    m_Pending = found;

    // Taken from the path and not from the previous cell, because Update blows that cell up before
    // it calls here.
    const oxel::misc::Vector<float> from = m_Path[m_PathCount - 1].Position;
    const oxel::misc::Vector<float> to = m_Targets[found]->GetCapPos(true);
    PathPoint& point = m_Path[m_PathCount++];
    point.Position = to;
    point.TargetIndex = found;
    point.Lightning = std::make_unique<CLightningDraw>(from, to, GetTimer());

    if (const visual::CCompositeParticleEffect* prototype = ClassSettings().Path.get())
    {
        const float dx = to.X - from.X;
        const float dy = to.Y - from.Y;
        const float length = std::hypot(dx, dy);
        // acos covers 0 to Pi, so a positive dy is mirrored into the other half: dx 0 with dy 10
        // gives 1.57 and then 4.71, while dy -10 stays at 1.57. Two equal points get angle 0
        // instead of a division by zero.
        float angle = length > 0.0f ? std::acos(dx / length) : 0.0f;
        if (dy > 0.0f)
            angle = 2.0f * Pi - angle;
        auto* path = new visual::CCompositeParticleEffect(*prototype);
        path->DropOldPositions();
        path->SetPosition((from + to) * 0.5f);
        path->SetDirection(angle);
        path->SetEmitterSize(oxel::misc::Vector<float>(length, 0.1f), true);
        m_Field->AddVisualEffect(path);
    }
    PlayEffectSound(L"bonus_solidarity_use");
    return true;
}

void CSolidarity::Update()
{
    if (IsFinished())
        return;
    const Settings& settings = ClassSettings();
    const float now = GetTimer() ? GetTimer()->GetTime() : 0.0f;
    m_StepProgress = (now - m_StepStart) / settings.StepDelay;
    m_FadeProgress = (now - m_FadeStart) / settings.FadeDelay;
    if (m_StepProgress >= 1.0f)
    {
        m_StepProgress = 0.0f;
        // The clock restarts from now and not from when the step was due, so a long frame takes
        // one step and the lost time is not made up.
        m_StepStart = now;
        // The cell reached by the last step goes first, because TakeStep overwrites m_Pending.
        // Clearing it afterwards keeps that cell from being blown up again when no new target is
        // found.
        if (m_Pending >= 0)
        {
            CFieldCell* cell = m_Targets[m_Pending];
            // The lock is held just for ValidateSelection, so the selection is checked while this
            // cell is locked, and it is released before the cell is blown up.
            cell->AddLock();
            m_Field->ValidateSelection();
            cell->DecLock();
            m_Field->BlowUpCell(cell, 0, settings.StepShake, 0.0f);
            if (settings.Step)
            {
                auto* step = new visual::CCompositeParticleEffect(*settings.Step);
                step->DropOldPositions();
                step->SetPosition(cell->GetCapPos(true));
                m_Field->AddVisualEffect(step);
            }
            m_Pending = -1;
        }
        // Once no target was left, one freed later is not taken: each is tried at its turn.
        if (!m_Done && !TakeStep())
            m_Done = true;
    }
    if (m_FadeProgress >= 1.0f)
    {
        m_FadeProgress = 0.0f;
        m_FadeStart = now;
        m_Path[m_FirstLive].Lightning.reset();
        if (++m_FirstLive >= m_PathCount)
            SetFinished(true);
    }
}

void CSolidarity::GetCuts(int _index, float& _cut_start, float& _cut_end) const
{
    const Settings& settings = ClassSettings();
    _cut_start = _index == m_FirstLive && !settings.MomentalEnd ? m_FadeProgress : -1.0f;
    // Grows the newest lightning in. The step clock keeps restarting after m_Done is set, and
    // without that test the last lightning would grow in again each time.
    _cut_end = _index == m_PathCount - 1 && !settings.MomentalBegin && !m_Done ? m_StepProgress : -1.0f;
    // Lifts a progress of 0 to 0.0001, since an end of 0 or less means no cut and a new lightning
    // would show whole at once. The -1 becomes -0.9999 and still means no cut.
    _cut_end += CutEndMargin;
}

void CSolidarity::Draw(oxel::graphics::CRenderer* _renderer)
{
    if (IsFinished() || !_renderer)
        return;
    for (int i = m_FirstLive; i < m_PathCount; ++i)
    {
        if (!m_Path[i].Lightning)
            continue;
        float cut_start = 0.0f;
        float cut_end = 0.0f;
        GetCuts(i, cut_start, cut_end);
        m_Path[i].Lightning->Draw(_renderer, cut_start, cut_end);
    }
}

void CSolidarity::LoadSettings()
{
    Settings& settings = ClassSettings();
    const oxel::core::CSettingsGroup& constants = misc::GetConstants();
    settings.MomentalEnd = false;
    settings.MomentalBegin = false;
    // Set to a value the checks below refuse, so a missing group leads to the fallbacks and not to
    // the times of an earlier load.
    settings.StepDelay = -1.0f;
    settings.FadeDelay = -1.0f;
    if (const oxel::core::CSettingsGroup* group = constants.GetChildRef(L"solidarity_effect"))
    {
        settings.MomentalEnd = group->GetBoolValue(L"momental_end");
        settings.MomentalBegin = group->GetBoolValue(L"momental_begin");
        settings.StepDelay = group->GetFloatValue(L"new_cap_step_time");
        settings.FadeDelay = group->GetFloatValue(L"last_step_time");
    }
    // Without positive times the effect would never step or fade, and the field would stay busy.
    if (!(settings.StepDelay > 0.0f))
    {
        oxel::misc::Assert("m_StepDelay > 0", __FILE__, __LINE__);
        settings.StepDelay = FallbackStepDelay;
    }
    if (!(settings.FadeDelay > 0.0f))
    {
        oxel::misc::Assert("m_DestroyCupDelay > 0", __FILE__, __LINE__);
        // Built on the step time already corrected above, so the fade stays longer: a step of 50
        // gives 100, and with both missing the times are 100 and 200.
        settings.FadeDelay = 2.0f * settings.StepDelay;
    }
    settings.StepShake = 0.0f;
    settings.BlowUpStartShake = 0.0f;
    if (const oxel::core::CSettingsGroup* shake = constants.GetChild(L"shake_options").GetChildRef(L"solidarity"))
    {
        settings.StepShake = shake->GetFloatValue(L"step");
        settings.BlowUpStartShake = shake->GetFloatValue(L"blow_up_start_cell");
    }
    settings.Step = std::make_unique<visual::CCompositeParticleEffect>(0.0f, 0.0f, "SolidarityStep", nullptr);
    settings.Path = std::make_unique<visual::CCompositeParticleEffect>(0.0f, 0.0f, "SolidarityPath", nullptr);
}

void CSolidarity::ReleaseSettings()
{
    // The static object lives until the program ends, so its composites are dropped here. Running
    // effects test both pointers before copying and go on without these particles.
    ClassSettings().Step.reset();
    ClassSettings().Path.reset();
}

float CSolidarity::GetStepDelay()
{
    return ClassSettings().StepDelay;
}

float CSolidarity::GetFadeDelay()
{
    return ClassSettings().FadeDelay;
}

}  // namespace brim::effects::bonus
