// The refill of the field.
#include "game/effects/DropNewCaps.h"

#include "framework/misc/Assert.h"
#include "game/effects/EffectSounds.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "game/misc/GameMath.h"

#include <algorithm>
#include <cmath>

namespace brim::effects {

CDropNewCaps::CDropNewCaps(CGameField* _field, bool _whole_field, oxel::core::CTimer* _parent)
    : CBaseFieldEffect(_parent), m_Field(_field)
{
    if (!OXEL_ASSERT(m_Field))
        return;
    constexpr int size = CGameField::FieldSize;
    constexpr float pitch = static_cast<float>(CFieldCell::CellSize);
    std::vector<CFieldCell*> new_cells;         // column by column, top to bottom
    int new_counts[size] = {};                  // new caps per column
    if (!_whole_field)
    {
        for (int x = 0; x < size; ++x)
        {
            int holes = 0;
            for (int y = size - 1; y >= 0; --y)
            {
                CFieldCell* cell = m_Field->GetCell(x, y);
                if (!OXEL_ASSERT(cell))
                    continue;
                if (!cell->GetCap())
                {
                    ++holes;
                    continue;
                }
                if (holes == 0)
                    continue;
                // The cap takes its place at once and is drawn where it was, to fall from there.
                CFieldCell* target = m_Field->GetCell(x, y + holes);
                if (!OXEL_ASSERT(target))
                    continue;
                target->SwapCap(*cell);
                target->SetCapOffset(target->GetCapOffset().X, -holes * pitch);
                m_FallingCells.push_back(target);
            }
            for (int y = 0; y < holes; ++y)
            {
                CFieldCell* cell = m_Field->GetCell(x, y);
                if (OXEL_ASSERT(cell))
                    new_cells.push_back(cell);
            }
            new_counts[x] = holes;
        }
        m_Field->FillEmptyCells();
    }
    else
    {
        for (int x = 0; x < size; ++x)
        {
            for (int y = 0; y < size; ++y)
            {
                CFieldCell* cell = m_Field->GetCell(x, y);
                if (OXEL_ASSERT(cell))
                    new_cells.push_back(cell);
            }
            new_counts[x] = size;
        }
    }

    // New caps start above the field, a column's caps 83 + 70 px apart, each up to 30 px higher
    // at random.
    for (CFieldCell* cell : new_cells)
    {
        const int x = cell->GetCellPos().X;
        const float n = static_cast<float>(new_counts[x]);
        const float i = static_cast<float>(cell->GetCellPos().Y);
        const float r = misc::Random();
        cell->SetCapOffset(cell->GetCapOffset().X, -n * pitch - (n - i) * m_NewCapSpacing - r * m_RandomLift);
        m_FallingCells.push_back(cell);
    }

    float highest = 0.0f;
    m_StartHeights.reserve(m_FallingCells.size());
    for (CFieldCell* cell : m_FallingCells)
    {
        cell->AddLock();
        const float height = cell->GetCapOffset().Y;
        m_StartHeights.push_back(height);
        highest = std::max(highest, std::fabs(height));
    }
    // The time in which the highest cap, starting at the start speed, covers its height.
    m_Duration = std::fabs((m_StartSpeed - std::sqrt(m_StartSpeed * m_StartSpeed + 2.0f * m_Acceleration * highest)) /
                           m_Acceleration) *
                 1000.0f;
    m_Field->ValidateSelection();
}

void CDropNewCaps::Update()
{
    if (IsFinished() || !m_Field)
        return;
    const oxel::core::CTimer* timer = GetTimer();
    const float time = timer ? timer->GetTime() : 0.0f;
    // Nothing to fall: done at the first update in which time has passed.
    float k = 0.0f;
    if (m_Duration > 0.0f)
        k = std::min(time / m_Duration, 1.0f);
    else if (time > 0.0f)
        k = 1.0f;
    const float t = k * m_Duration / 1000.0f;
    const float fallen = m_Acceleration * t * t / 2.0f + m_StartSpeed * t;

    bool landed = false;
    for (size_t i = 0; i < m_FallingCells.size(); ++i)
    {
        CFieldCell* cell = m_FallingCells[i];
        const oxel::misc::Vector<float>& offset = cell->GetCapOffset();
        if (offset.Y >= 0.0f)
            continue;
        const float y = m_StartHeights[i] + fallen;
        // At the end every cap has arrived, whatever the rounding of the last step.
        if (y >= 0.0f || k == 1.0f)
        {
            cell->SetCapOffset(offset.X, 0.0f);
            if (cell->GetCap())
                landed = true;
        }
        else
        {
            cell->SetCapOffset(offset.X, y);
        }
    }
    if (landed)
        PlayEffectSound(L"cap_drop");

    if (k == 1.0f)
    {
        for (CFieldCell* cell : m_FallingCells)
        {
            cell->DecLock();
            cell->SetCapOffset(cell->GetCapOffset().X, 0.0f);
        }
        SetFinished(true);
        m_Field->InitMatchesCheck();
    }
}

}  // namespace brim::effects
