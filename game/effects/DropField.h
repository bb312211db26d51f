// The whole field falling away: every cap slides down out of the field in 850 ms, then the
// field is made anew and its caps drop in from above.
#pragma once

#include "game/effects/BaseFieldEffect.h"

namespace brim {
class CGameField;
}

namespace brim::effects {

class CDropField : public CBaseFieldEffect
{
public:
    static constexpr float DurationMs = 850.0f;
    static constexpr float FallPixels = 664.0f;         // the field's height

    // Locks all 64 cells once.
    CDropField(CGameField* _field, oxel::core::CTimer* _parent);

    // At the end: the locks go, a new field is generated keeping its fixed caps, and a
    // whole-field drop of new caps follows.
    void Update() override;

private:
    float m_Duration = DurationMs;
    CGameField* m_Field;                        // not owned: the field owns the effect
};

}  // namespace brim::effects
