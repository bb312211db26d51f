// The end-of-level sweep.
#include "game/effects/FinishLevel.h"

#include "game/effects/WholeField.h"

#include <algorithm>

namespace brim::effects {

CFinishLevel::CFinishLevel(CGameField* _field, oxel::core::CTimer* _parent) : CBaseFieldEffect(_parent), m_Field(_field)
{
    LockWholeField(*m_Field);
}

void CFinishLevel::Update()
{
    if (IsFinished())
        return;
    const float time = GetTimer() ? GetTimer()->GetTime() : 0.0f;
    const float k = std::min(time / m_Duration, 1.0f);
    SlideWholeField(*m_Field, k * DropPixels);
    if (k < 1.0f)
        return;
    // The caps stay below the field, out of sight.
    UnlockWholeField(*m_Field, false);
    SetFinished(true);
}

}  // namespace brim::effects
