// An image blow.
#include "game/effects/visual/ImageBlow.h"

namespace brim::effects::visual {

CImageBlow::CImageBlow(float _x, float _y, const std::wstring& _image_id, const std::string& _particle_id,
                       oxel::core::CTimer* _parent)
    : CBaseVisualFieldEffect(_parent, Layer), m_X(_x), m_Y(_y), m_ImageId(_image_id), m_ParticleId(_particle_id)
{
}

}  // namespace brim::effects::visual
