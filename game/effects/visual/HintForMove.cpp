// The hint of a move.
#include "game/effects/visual/HintForMove.h"

#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "framework/misc/animation/Clip.h"
#include "game/gameplay/FieldCell.h"
#include "game/misc/Constants.h"

#include <algorithm>
#include <string>

namespace brim::effects::visual {

namespace {

// Marks a possible move with a copy of a shared clip placed midway between two caps. The
// constructor checks the cells, then places, turns and starts the copy; LoadSettings has to run
// before it. Update checks the cells again and ends the hint when they fail or the time is up. The
// clip is placed just once, while later checks refresh the centres behind GetCenter.
constexpr float QuarterTurn = 1.57079633f;

std::unique_ptr<oxel::misc::anim::CClip>& Prototype()
{
    static std::unique_ptr<oxel::misc::anim::CClip> prototype;
    return prototype;
}

}  // namespace

CHintForMove::CHintForMove(CFieldCell* _a, CFieldCell* _b, float _duration, oxel::core::CTimer* _parent)
    : CBaseVisualFieldEffect(_parent, Layer), m_CellA(_a), m_CellB(_b), m_Duration(_duration)
{
    if (!CheckCells())
    {
        SetFinished(true);
        return;
    }
    const oxel::misc::anim::CClip* m_BaseClip = Prototype().get();
    if (!OXEL_ASSERT(m_BaseClip && "Base CLip for Hint effect not setted"))
        return;
    m_Clip = std::make_unique<oxel::misc::anim::CClip>(*m_BaseClip);
    m_Clip->SetPos(GetCenter());
    // Caps of one row share a Y. Centres (100, 50) and (100, 90) differ in it, so the clip is
    // turned and sits at (100, 70).
    if (m_CenterA.Y != m_CenterB.Y)
        m_Clip->SetAngle(QuarterTurn);
    m_Clip->Play();
}

CHintForMove::~CHintForMove() = default;

bool CHintForMove::CheckCells()
{
    // The null tests come before the calls on the cells. On failure the centres keep their last
    // values.
    if (!m_CellA || !m_CellB || !m_CellA->IsFree() || !m_CellB->IsFree() || !m_CellA->GetCap() || !m_CellB->GetCap())
        return false;
    m_CenterA = m_CellA->GetCapPos(true);
    m_CenterB = m_CellB->GetCapPos(true);
    return true;
}

void CHintForMove::Update()
{
    if (IsFinished())
        return;
    if (!m_Clip)
    {
        SetFinished(true);
        return;
    }
    m_Clip->Update();
    const float time = GetTimer() ? GetTimer()->GetTime() : 0.0f;
    // A time of 500 in a duration of 2000 gives 0.25. A duration of zero or less counts as already
    // over, which also avoids the division.
    const float t = m_Duration > 0.0f ? std::min(time / m_Duration, 1.0f) : 1.0f;
    if (!CheckCells() || t >= 1.0f)
        SetFinished(true);
}

void CHintForMove::Draw(oxel::graphics::CRenderer* _renderer)
{
    if (!IsFinished() && m_Clip)
        m_Clip->Draw(_renderer);
}

void CHintForMove::LoadSettings()
{
    const oxel::core::CSettingsGroup* _info = misc::GetConstants().GetChildRef(L"hint_on_field");
    if (!OXEL_ASSERT(_info))
        return;
    auto clip = std::make_unique<oxel::misc::anim::CClip>();
    clip->Load(_info->GetStringValue(std::string("clip_id")), true);
    clip->Stop();
    // Replaced only after the new clip is loaded; if the settings group is missing, the earlier
    // prototype stays. Running hints own their copies.
    Prototype() = std::move(clip);
}

void CHintForMove::ReleaseSettings()
{
    Prototype().reset();
}

const oxel::misc::anim::CClip* CHintForMove::GetPrototype()
{
    return Prototype().get();
}

}  // namespace brim::effects::visual
