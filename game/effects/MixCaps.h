// The mix: after the field has shuffled its caps, every cap glides from its old place into its
// new cell.
#pragma once

#include "framework/misc/Vector.h"
#include "game/effects/BaseFieldEffect.h"

namespace brim {
class CFieldCell;
class CGameField;
}  // namespace brim

namespace brim::effects {

class CMixCaps : public CBaseFieldEffect
{
public:
    static constexpr float DefaultMixTime = 850.0f;
    static constexpr int FieldSize = 8;

    // Locks every cell and keeps the cap offsets the shuffle set (each cap still drawn at its
    // old place).
    CMixCaps(CGameField* _field, oxel::core::CTimer* _parent);

    // Eases every offset to nothing; at the end the offsets are exactly (0, 0) and the cells free.
    void Update() override;

    // "Constants"/"mix_field"'s "mix_time" when present; a group without it keeps the time.
    static void LoadSettings();
    static float GetMixTime() { return s_MixTime; }
    static void SetMixTime(float _ms) { s_MixTime = _ms; }

private:
    CGameField* m_Field;                                        // not owned: the field owns the effect
    oxel::misc::Vector<float> m_StartOffsets[FieldSize][FieldSize];     // [x][y]
    CFieldCell* m_Cells[FieldSize][FieldSize] = {};                     // [x][y]

    static float s_MixTime;                                     // milliseconds
};

}  // namespace brim::effects
