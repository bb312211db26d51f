// The whole field falling away.
#include "game/effects/DropField.h"

#include "framework/misc/Assert.h"
#include "game/effects/DropNewCaps.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"

#include <algorithm>

namespace brim::effects {

CDropField::CDropField(CGameField* _field, oxel::core::CTimer* _parent) : CBaseFieldEffect(_parent), m_Field(_field)
{
    if (!OXEL_ASSERT(m_Field))
        return;
    for (int x = 0; x < CGameField::FieldSize; ++x)
    {
        for (int y = 0; y < CGameField::FieldSize; ++y)
        {
            CFieldCell* cell = m_Field->GetCell(x, y);
            if (OXEL_ASSERT(cell))
                cell->AddLock();
        }
    }
    m_Field->ValidateSelection();
}

void CDropField::Update()
{
    if (IsFinished() || !m_Field)
        return;
    const oxel::core::CTimer* timer = GetTimer();
    const float time = timer ? timer->GetTime() : 0.0f;
    const float k = std::min(time / m_Duration, 1.0f);
    for (int x = 0; x < CGameField::FieldSize; ++x)
    {
        for (int y = CGameField::FieldSize - 1; y >= 0; --y)
        {
            CFieldCell* cell = m_Field->GetCell(x, y);
            if (OXEL_ASSERT(cell))
                cell->SetCapOffset(cell->GetCapOffset().X, k * FallPixels);
        }
    }
    if (k != 1.0f)
        return;
    for (int x = 0; x < CGameField::FieldSize; ++x)
    {
        for (int y = 0; y < CGameField::FieldSize; ++y)
        {
            CFieldCell* cell = m_Field->GetCell(x, y);
            if (!OXEL_ASSERT(cell))
                continue;
            cell->DecLock();
            cell->SetCapOffset(cell->GetCapOffset().X, 0.0f);
        }
    }
    m_Field->GenerateField(false, true, true);
    m_Field->AddEffect(new CDropNewCaps(m_Field, true, m_Field->GetTimer()));
    SetFinished(true);
}

}  // namespace brim::effects
