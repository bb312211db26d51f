// The whole field falling away.
#include "game/effects/DropField.h"

#include "framework/misc/Assert.h"
#include "game/effects/DropNewCaps.h"
#include "game/effects/WholeField.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"

#include <algorithm>

namespace brim::effects {

// Locks the whole field, slides it down in step with the timer, and in the last update unlocks it,
// generates new caps and queues the effect that drops them in.
CDropField::CDropField(CGameField* _field, oxel::core::CTimer* _parent) : CBaseFieldEffect(_parent), m_Field(_field)
{
    if (OXEL_ASSERT(m_Field))
        LockWholeField(*m_Field);
}

void CDropField::Update()
{
    if (IsFinished() || !m_Field)
        return;
    const oxel::core::CTimer* timer = GetTimer();
    const float time = timer ? timer->GetTime() : 0.0f;
    const float k = std::min(time / m_Duration, 1.0f);
    // At 425 ms k is 0.5 and the shift is 332 pixels.
    SlideWholeField(*m_Field, k * FallPixels);
    if (k != 1.0f)
        return;
    UnlockWholeField(*m_Field, true);
    // Comes before the drop effect, whose whole-field mode only places caps that already exist.
    m_Field->GenerateField(false, true, true);
    m_Field->AddEffect(new CDropNewCaps(m_Field, true, m_Field->GetTimer()));
    SetFinished(true);
}

}  // namespace brim::effects
