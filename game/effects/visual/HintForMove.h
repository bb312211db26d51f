// The hint between two cells that make a possible move. For now it only marks the move: it
// draws nothing, and ends after its time or once a cell is taken by an effect or loses its cap.
#pragma once

#include "framework/misc/Vector.h"
#include "game/effects/visual/BaseVisualFieldEffect.h"

namespace brim {
class CFieldCell;
}

namespace brim::effects::visual {

class CHintForMove : public CBaseVisualFieldEffect
{
public:
    static constexpr int32_t Layer = 0;

    // Cells that are locked or without a cap end the hint at once.
    CHintForMove(CFieldCell* _a, CFieldCell* _b, float _duration, oxel::core::CTimer* _parent);

    void Update() override;

    CFieldCell* GetCellA() const { return m_CellA; }
    CFieldCell* GetCellB() const { return m_CellB; }
    float GetDuration() const { return m_Duration; }
    // The middle of the two caps, where the hint shows.
    oxel::misc::Vector<float> GetCenter() const { return (m_CenterA + m_CenterB) * 0.5f; }

private:
    // Both cells free and holding caps; the caps' centres read anew.
    bool CheckCells();

    CFieldCell* m_CellA;                        // not owned: the field's
    CFieldCell* m_CellB;
    oxel::misc::Vector<float> m_CenterA;
    oxel::misc::Vector<float> m_CenterB;
    float m_Duration;                           // milliseconds
};

}  // namespace brim::effects::visual
