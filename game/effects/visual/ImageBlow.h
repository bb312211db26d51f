// A destroyed cap's image bursting into shards. For now it only marks where and what: it draws
// nothing and ends at its first update.
#pragma once

#include "game/effects/visual/BaseVisualFieldEffect.h"

#include <string>

namespace brim::effects::visual {

class CImageBlow : public CBaseVisualFieldEffect
{
public:
    static constexpr int32_t Layer = 10;

    CImageBlow(float _x, float _y, const std::wstring& _image_id, const std::string& _particle_id,
               oxel::core::CTimer* _parent);

    void Update() override { SetFinished(true); }

    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    const std::wstring& GetImageId() const { return m_ImageId; }
    const std::string& GetParticleId() const { return m_ParticleId; }

private:
    float m_X;
    float m_Y;
    std::wstring m_ImageId;
    std::string m_ParticleId;
};

}  // namespace brim::effects::visual
