// Dust where a cap was destroyed. For now it only marks the place: it draws nothing and ends at
// its first update.
#pragma once

#include "game/effects/visual/BaseVisualFieldEffect.h"

namespace brim::effects::visual {

class CCapDust : public CBaseVisualFieldEffect
{
public:
    static constexpr int32_t Layer = 5;

    CCapDust(float _x, float _y, oxel::core::CTimer* _parent);

    void Update() override { SetFinished(true); }

    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }

private:
    float m_X;
    float m_Y;
};

}  // namespace brim::effects::visual
