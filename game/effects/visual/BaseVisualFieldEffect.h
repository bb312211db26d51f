// The base of the field effects that only draw, ordered in the field by a draw layer.
#pragma once

#include "game/effects/BaseFieldEffect.h"

#include <cstdint>

namespace brim::effects::visual {

class CBaseVisualFieldEffect : public CBaseFieldEffect
{
public:
    // A null parent attaches the own timer under the time manager's root.
    CBaseVisualFieldEffect(oxel::core::CTimer* _parent, int32_t _layer);

    bool IsVisual() const override { return true; }
    // While the colour-to-offset pass draws into its offset surface.
    virtual void DrawShaderPass(oxel::graphics::CRenderer* /*_renderer*/) {}

    int32_t GetLayer() const { return m_Layer; }

private:
    int32_t m_Layer;                            // lower layers draw first
};

}  // namespace brim::effects::visual
