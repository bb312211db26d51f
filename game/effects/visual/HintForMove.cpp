// The hint of a move.
#include "game/effects/visual/HintForMove.h"

#include "game/gameplay/FieldCell.h"

#include <algorithm>

namespace brim::effects::visual {

CHintForMove::CHintForMove(CFieldCell* _a, CFieldCell* _b, float _duration, oxel::core::CTimer* _parent)
    : CBaseVisualFieldEffect(_parent, Layer), m_CellA(_a), m_CellB(_b), m_Duration(_duration)
{
    if (!CheckCells())
        SetFinished(true);
}

bool CHintForMove::CheckCells()
{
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
    const float time = GetTimer() ? GetTimer()->GetTime() : 0.0f;
    const float t = m_Duration > 0.0f ? std::min(time / m_Duration, 1.0f) : 1.0f;
    if (!CheckCells() || t >= 1.0f)
        SetFinished(true);
}

}  // namespace brim::effects::visual
