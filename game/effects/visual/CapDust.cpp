// Cap dust.
#include "game/effects/visual/CapDust.h"

namespace brim::effects::visual {

CCapDust::CCapDust(float _x, float _y, oxel::core::CTimer* _parent)
    : CBaseVisualFieldEffect(_parent, Layer), m_X(_x), m_Y(_y)
{
}

}  // namespace brim::effects::visual
