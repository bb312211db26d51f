// The explosion: after a delay, destroys the free cells in a pattern around a centre cell whose
// size grows with the force.
#pragma once

#include "game/effects/BaseFieldEffect.h"

#include <vector>

namespace brim {
class CFieldCell;
class CGameField;
}  // namespace brim

namespace brim::effects {

class CExplosion : public CBaseFieldEffect
{
public:
    static constexpr int MinForce = 0;
    static constexpr int MaxForce = 5;

    // Locks the free cells the force's pattern selects; cells locked by other effects are left
    // out. The force must lie in 0..5.
    CExplosion(CFieldCell* _center, CGameField* _field, int _force, oxel::core::CTimer* _parent, float _delay);

    // At the end of the delay the field destroys the cells, not as a match.
    void Update() override;

    const std::vector<CFieldCell*>& GetCells() const { return m_Cells; }
    float GetDuration() const { return m_Duration; }

private:
    float m_Duration;                           // the delay, milliseconds
    CGameField* m_Field;                        // not owned: the field owns the effect
    CFieldCell* m_CenterCell;
    std::vector<CFieldCell*> m_Cells;           // the cells taken, each with one lock
};

}  // namespace brim::effects
