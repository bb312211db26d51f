// Dust, then a glow, puffed under the caps where a cap was destroyed.
#pragma once

#include "framework/graphics/ParticleSystem.h"
#include "game/effects/visual/BaseVisualFieldEffect.h"

#include <memory>

namespace brim::effects::visual {

class CCapDust : public CBaseVisualFieldEffect
{
public:
    static constexpr int32_t Layer = 5;

    // Copies of the "cap_dust" and "cap_dust02" prototypes at (x, y), on timers under _parent.
    // Before LoadSettings the dust shows nothing and ends at its first update.
    CCapDust(float _x, float _y, oxel::core::CTimer* _parent);

    // Finished once both systems are dead.
    void Update() override;
    void DrawUnderCaps(oxel::graphics::CRenderer* _renderer) override;

    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    const oxel::graphics::CParticleSystem& GetDust() const { return m_Dust; }
    const oxel::graphics::CParticleSystem& GetGlow() const { return m_Glow; }

    // A missing description is reported and gives an empty system, dead at once.
    static void LoadSettings();
    static void ReleaseSettings();

private:
    float m_X;
    float m_Y;
    oxel::graphics::CParticleSystem m_Dust;
    oxel::graphics::CParticleSystem m_Glow;

    static std::unique_ptr<oxel::graphics::CParticleSystem> m_DustGroup;
    static std::unique_ptr<oxel::graphics::CParticleSystem> m_GlowGroup;
};

}  // namespace brim::effects::visual
