// A named group of particle systems played at a point: blasts, bonus arrivals, frenzy bursts.
// For now it only marks what and where: it draws nothing and ends at its first update.
#pragma once

#include "game/effects/visual/BaseVisualFieldEffect.h"

#include <string>

namespace brim::effects::visual {

class CCompositeParticleEffect : public CBaseVisualFieldEffect
{
public:
    static constexpr int32_t Layer = 15;

    CCompositeParticleEffect(float _x, float _y, const std::string& _name, oxel::core::CTimer* _parent);
    // A copy of a template, with a timer of its own.
    CCompositeParticleEffect(const CCompositeParticleEffect& _other);

    void Update() override { SetFinished(true); }
    void SetPosition(float _x, float _y)
    {
        m_X = _x;
        m_Y = _y;
    }
    void SortLayers() {}

    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    const std::string& GetName() const { return m_Name; }

private:
    float m_X;
    float m_Y;
    std::string m_Name;
};

}  // namespace brim::effects::visual
