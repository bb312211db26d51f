// A composite particle effect.
#include "game/effects/visual/CompositeParticleEffect.h"

namespace brim::effects::visual {

CCompositeParticleEffect::CCompositeParticleEffect(float _x, float _y, const std::string& _name,
                                                   oxel::core::CTimer* _parent)
    : CBaseVisualFieldEffect(_parent, Layer), m_X(_x), m_Y(_y), m_Name(_name)
{
}

CCompositeParticleEffect::CCompositeParticleEffect(const CCompositeParticleEffect& _other)
    : CBaseVisualFieldEffect(_other.GetTimer() ? _other.GetTimer()->GetParent() : nullptr, Layer),
      m_X(_other.m_X),
      m_Y(_other.m_Y),
      m_Name(_other.m_Name)
{
}

}  // namespace brim::effects::visual
