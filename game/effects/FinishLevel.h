// The end-of-level sweep: every cap slides down out of the field in 1250 ms.
#pragma once

#include "game/effects/BaseFieldEffect.h"

namespace brim {
class CGameField;
}

namespace brim::effects {

class CFinishLevel : public CBaseFieldEffect
{
public:
    static constexpr float DurationMs = 1250.0f;
    static constexpr float DropPixels = 864.0f;

    // Locks every cell.
    CFinishLevel(CGameField* _field, oxel::core::CTimer* _parent);

    // Slides the caps down; at the end the cells are free again and the caps stay out of sight.
    void Update() override;

private:
    float m_Duration = DurationMs;
    CGameField* m_Field;                        // not owned: the field owns the effect
};

}  // namespace brim::effects
