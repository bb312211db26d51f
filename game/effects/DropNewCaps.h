// The refill: caps above empty cells fall into them, new caps fill each column from the top,
// and all of them fall with constant acceleration into their cells; then the field checks
// for matches.
#pragma once

#include "game/effects/BaseFieldEffect.h"

#include <vector>

namespace brim {
class CFieldCell;
class CGameField;
}  // namespace brim

namespace brim::effects {

class CDropNewCaps : public CBaseFieldEffect
{
public:
    static constexpr float AccelerationPx = 2050.0f;    // pixels per second squared
    static constexpr float StartSpeedPx = 300.0f;       // pixels per second, downwards
    static constexpr float RandomLiftPx = 30.0f;        // a new cap starts up to this much higher
    static constexpr float NewCapSpacingPx = 70.0f;     // extra gap per place between new caps

    // Without _whole_field the caps move down into the holes at once (drawn where they were)
    // and the field fills the empty cells; with it every cap of the field, just made, drops in
    // from above. Each falling cell is locked once.
    CDropNewCaps(CGameField* _field, bool _whole_field, oxel::core::CTimer* _parent);

    // The caps fall; "cap_drop" sounds once in a frame in which any cap lands. At the end the
    // locks go and the field is asked for a match check.
    void Update() override;

    // Milliseconds: the time the highest cap takes to fall; 0 when nothing falls.
    float GetDuration() const { return m_Duration; }
    const std::vector<CFieldCell*>& GetFallingCells() const { return m_FallingCells; }

private:
    float m_Duration = 0.0f;
    CGameField* m_Field;                        // not owned: the field owns the effect
    float m_Acceleration = AccelerationPx;
    float m_StartSpeed = StartSpeedPx;
    float m_RandomLift = RandomLiftPx;
    float m_NewCapSpacing = NewCapSpacingPx;
    std::vector<CFieldCell*> m_FallingCells;
    std::vector<float> m_StartHeights;          // 0 or negative: above the cell
};

}  // namespace brim::effects
