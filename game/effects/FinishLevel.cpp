// The end-of-level sweep.
#include "game/effects/FinishLevel.h"

#include "framework/misc/Assert.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"

#include <algorithm>

namespace brim::effects {

CFinishLevel::CFinishLevel(CGameField* _field, oxel::core::CTimer* _parent) : CBaseFieldEffect(_parent), m_Field(_field)
{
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

void CFinishLevel::Update()
{
    if (IsFinished())
        return;
    const float time = GetTimer() ? GetTimer()->GetTime() : 0.0f;
    const float k = std::min(time / m_Duration, 1.0f);
    for (int x = 0; x < CGameField::FieldSize; ++x)
    {
        for (int y = CGameField::FieldSize - 1; y >= 0; --y)
        {
            CFieldCell* cell = m_Field->GetCell(x, y);
            if (OXEL_ASSERT(cell))
                cell->SetCapOffset(cell->GetCapOffset().X, k * DropPixels);
        }
    }
    if (k < 1.0f)
        return;
    for (int x = 0; x < CGameField::FieldSize; ++x)
        for (int y = 0; y < CGameField::FieldSize; ++y)
            if (CFieldCell* cell = m_Field->GetCell(x, y))
                cell->DecLock();
    SetFinished(true);
}

}  // namespace brim::effects
