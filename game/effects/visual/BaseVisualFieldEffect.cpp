// The base of the field effects that only draw.
#include "game/effects/visual/BaseVisualFieldEffect.h"

namespace brim::effects::visual {

CBaseVisualFieldEffect::CBaseVisualFieldEffect(oxel::core::CTimer* _parent, int32_t _layer)
    : CBaseFieldEffect(_parent), m_Layer(_layer)
{
}

}  // namespace brim::effects::visual
